// The event table and the line event; the F$Event call is not served yet.
#include "kernel/events.h"

#include "cpu/m68k.h"
#include "kernel/dispatcher.h"
#include "kernel/process.h"

#include <cstdio>

EventRecord event_table[EVENT_TABLE_SIZE];

namespace {

constexpr uint32_t FIRST_EVENT_ID = 0x10000;
uint32_t next_event_id = FIRST_EVENT_ID;

bool releases(const ProcessDescriptor& process, const EventRecord& event)
{
    return process.state == PROC_EVENT_WAIT && process.wait_event_id == event.id && process.wait_min <= event.value &&
           event.value <= process.wait_max;
}

void release(ProcessDescriptor& process, EventRecord& event)
{
    scratch_context_enter(process);
    call_set_reg(M68K_REG_D1, uint32_t(event.value));
    call_succeed();
    scratch_context_leave(process);
    event.value += event.wait_increment;
    process.state = PROC_ACTIVE;
}

}  // namespace

void events_reset()
{
    for (EventRecord& event : event_table)
        event = EventRecord{};
    EventRecord& line = event_table[0];
    line.id = next_event_id++;
    line.link_count = 1;
    std::snprintf(line.name, sizeof line.name, "line_event");
    line.signal_increment = 1;
}

bool line_event_exists() { return event_table[0].id != 0; }

uint32_t line_event_id() { return event_table[0].id; }

void wake_event_waiters(EventRecord& event, bool all)
{
    for (ProcessDescriptor& process : process_table) {
        if (!releases(process, event))
            continue;
        release(process, event);
        if (!all)
            return;
    }
}

void pulse_line_event()
{
    EventRecord& line = event_table[0];
    int32_t remembered = line.value;
    line.value = 1;
    wake_event_waiters(line, true);
    line.value = remembered;
}

void call_event() { call_unimplemented(); }
