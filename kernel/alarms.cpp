/*
 * Holds the alarms that send a signal to a process at a given tick, once or repeatedly. call_alarm
 * serves the program's requests from its registers and fills or clears records in a fixed table,
 * where id 0 marks a free one. fire_alarms then sends the signals that are due, while
 * next_alarm_tick tells how far ahead the next one lies. Times are absolute ticks, compared with
 * tick_count().
 */
#include "kernel/alarms.h"

#include "cpu/m68k.h"
#include "kernel/dispatcher.h"
#include "kernel/kernel_state.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "kernel/signals.h"
#include "machine/log.h"
#include "machine/state.h"

AlarmRecord alarm_table[ALARM_TABLE_SIZE];

namespace {

// Ids are never reused within a run, so the counter survives the kernel reset.
uint32_t next_alarm_id = 1;

enum AlarmFunction : uint32_t {
    A_DELETE = 0,
    A_SET = 1,
    A_CYCLE = 2,
};

constexpr uint32_t TIME_IN_256THS = 0x80000000; // else the time is in ticks

// D3 of A$Set and A$Cycle in ticks; never 0, so an alarm always lies ahead.
uint64_t alarm_ticks(uint32_t time)
{
    // 64 bits are needed because the product with 100 can exceed 32. For example, 0x80000080 is
    // 128/256 of a second: 128 * 100 >> 8 = 50 ticks. 0x80000001 comes to 0 and is raised to 1.
    uint64_t ticks = time;
    if (time & TIME_IN_256THS)
        ticks = (uint64_t(time & ~TIME_IN_256THS) * 100) >> 8;
    return ticks != 0 ? ticks : 1;
}

AlarmRecord* lowest_free_alarm()
{
    for (AlarmRecord& alarm : alarm_table)
        if (alarm.alarm_id == 0)
            return &alarm;
    return nullptr;
}

void set_alarm(bool cyclic)
{
    // Looked up before an id is drawn, so a refused call uses up no number.
    AlarmRecord* alarm = lowest_free_alarm();
    if (!alarm) {
        log_line(" A$%s: table full\n", cyclic ? "Cycle" : "Set");
        call_fail(E_MEMORY_FULL);
        return;
    }
    uint64_t ticks = alarm_ticks(call_reg(M68K_REG_D3));
    alarm->alarm_id = next_alarm_id++;
    alarm->owner_pid = current_process->pid;
    alarm->signal_code = call_reg(M68K_REG_D2) & 0xFFFF;
    alarm->next_tick = tick_count() + ticks;
    // An interval of 0 marks a one-shot alarm; alarm_ticks returns at least 1, so a cyclic one
    // cannot be mistaken for it.
    alarm->interval = cyclic ? ticks : 0;
    log_line(" A$%s sig %d every %llu ticks -> id %d\n", cyclic ? "Cycle" : "Set", int(alarm->signal_code),
             (unsigned long long)ticks, int(alarm->alarm_id));
    call_set_reg(M68K_REG_D0, alarm->alarm_id);
    call_succeed();
}

// D0 0 removes every alarm of the caller; other processes' alarms stay.
void delete_alarms()
{
    uint32_t id = call_reg(M68K_REG_D0);
    uint32_t owner = current_process->pid;
    log_line(" A$Delete %d\n", int(id));
    // An id that is unknown or belongs to another process changes nothing, and the call still
    // succeeds.
    for (AlarmRecord& alarm : alarm_table)
        if (alarm.alarm_id != 0 && alarm.owner_pid == owner && (id == 0 || alarm.alarm_id == id))
            alarm = AlarmRecord{};
    call_succeed();
}

} // namespace

void alarms_reset()
{
    for (AlarmRecord& alarm : alarm_table)
        alarm = AlarmRecord{};
    next_alarm_id = 1; // a machine booted again numbers its alarms as a fresh one
}

void fire_alarms()
{
    uint64_t now = tick_count();
    for (AlarmRecord& alarm : alarm_table) {
        if (alarm.alarm_id == 0 || alarm.next_tick > now)
            continue;
        // Sent before the record is cleared, since the receiver and the code are read from it.
        send_signal_to_pid(alarm.owner_pid, uint16_t(alarm.signal_code));
        // A cyclic alarm moves on from its due tick, not from now, so late calls cause no drift:
        // due at 100 with interval 10 and served at 103, it is next due at 110. One call sends at
        // most one signal per alarm, even when several intervals have passed.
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
        // `found` is tested first because `*tick` holds nothing usable until an alarm has been
        // seen. With no alarm set, the caller's value stays unchanged.
        if (alarm.alarm_id == 0 || (found && alarm.next_tick >= *tick))
            continue;
        *tick = alarm.next_tick;
        found = true;
    }
    return found;
}

void call_alarm()
{
    uint32_t function = call_reg(M68K_REG_D1) & 0xFFFF;
    switch (function) {
    case A_DELETE:
        delete_alarms();
        break;
    case A_SET:
        set_alarm(false);
        break;
    case A_CYCLE:
        set_alarm(true);
        break;
    default:
        log_line(" A$ fn %d unsupported\n", int(function));
        call_fail(E_UNKNOWN_SERVICE);
        break;
    }
}

void alarms_state_save(StateWriter& writer)
{
    writer.begin_section("ALRM");
    for (const AlarmRecord& alarm : alarm_table) {
        writer.u32(alarm.alarm_id);
        writer.u32(alarm.owner_pid);
        writer.u32(alarm.signal_code);
        writer.u64(alarm.next_tick);
        writer.u64(alarm.interval);
    }
    // Saved with the table so that alarms set after a load do not get the ids of alarms still
    // pending.
    writer.u32(next_alarm_id);
    writer.end_section();
}

void alarms_state_load(StateReader& reader)
{
    if (!reader.open_section("ALRM"))
        return;
    // Fields must be read in the order alarms_state_save writes them. They go straight into the
    // live table, but only once the section has been opened.
    for (AlarmRecord& alarm : alarm_table) {
        alarm.alarm_id = reader.u32();
        alarm.owner_pid = reader.u32();
        alarm.signal_code = reader.u32();
        alarm.next_tick = reader.u64();
        alarm.interval = reader.u64();
    }
    next_alarm_id = reader.u32();
}
