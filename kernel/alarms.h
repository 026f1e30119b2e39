// Alarms: signals sent to their owner after a number of ticks, once or cyclically.
#pragma once

#include <cstdint>

constexpr int ALARM_TABLE_SIZE = 32;

struct AlarmRecord {
    uint32_t alarm_id = 0; // 0 = free
    uint32_t owner_pid = 0;
    uint32_t signal_code = 0;
    uint64_t next_tick = 0;
    uint64_t interval = 0; // ticks; 0 = fires once
};

extern AlarmRecord alarm_table[ALARM_TABLE_SIZE];

void alarms_reset();
// Called each time the tick count has grown by one.
void fire_alarms();
void remove_alarms_of(uint32_t pid);
// The earliest next_tick of the live alarms; false when there is none.
bool next_alarm_tick(uint64_t* tick);

// F$Alarm; completes the trace line the dispatcher began.
void call_alarm();
