// The alarm table and its firing; the F$Alarm call is not served yet.
#include "kernel/alarms.h"

#include "kernel/dispatcher.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "kernel/signals.h"

AlarmRecord alarm_table[ALARM_TABLE_SIZE];

void alarms_reset()
{
    for (AlarmRecord& alarm : alarm_table)
        alarm = AlarmRecord{};
}

void fire_alarms()
{
    uint64_t now = tick_count();
    for (AlarmRecord& alarm : alarm_table) {
        if (alarm.alarm_id == 0 || alarm.next_tick > now)
            continue;
        send_signal_to_pid(alarm.owner_pid, uint16_t(alarm.signal_code));
        if (alarm.interval == 0)
            alarm = AlarmRecord{};
        else
            alarm.next_tick += alarm.interval;
    }
}

void remove_alarms_of(uint32_t pid)
{
    for (AlarmRecord& alarm : alarm_table)
        if (alarm.alarm_id != 0 && alarm.owner_pid == pid)
            alarm = AlarmRecord{};
}

bool next_alarm_tick(uint64_t* tick)
{
    bool found = false;
    for (const AlarmRecord& alarm : alarm_table) {
        if (alarm.alarm_id == 0 || (found && alarm.next_tick >= *tick))
            continue;
        *tick = alarm.next_tick;
        found = true;
    }
    return found;
}

void call_alarm() { call_unimplemented(); }
