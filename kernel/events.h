// Events: the 32 system-wide counting semaphores, the F$Event call and the
// line event that the field work pulses.
#pragma once

#include <cstdint>

constexpr int EVENT_TABLE_SIZE = 32;
constexpr int EVENT_NAME_MAX_LENGTH = 31;

struct EventRecord {
    uint32_t id = 0; // 0 = free
    int32_t link_count = 0;
    char name[EVENT_NAME_MAX_LENGTH + 1] = {};
    int32_t value = 0;
    int16_t wait_increment = 0;
    int16_t signal_increment = 0;
};

extern EventRecord event_table[EVENT_TABLE_SIZE];

// Kernel reset: clears the table and creates the line event in record 0.
void events_reset();
// True when record 0 holds an event.
bool line_event_exists();
// Id of the line event (record 0), 0 when it is gone.
uint32_t line_event_id();
// One pulse of the line event: waiters whose range holds 1 are released.
void pulse_line_event();
void wake_event_waiters(EventRecord& event, bool all);

// F$Event; completes the trace line the dispatcher began.
void call_event();
