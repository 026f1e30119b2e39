/*
 * Keeps a table of named events, each with a 32-bit value, and blocks processes until a value
 * falls in the range they wait for. call_event sends creating and linking through the name in A0
 * and all other functions through the id in D0. A waiter's range is stored in its process
 * descriptor, so waking means scanning process_table after each change of a value. events_reset
 * must run first, as it puts the line event in slot 0, where pulse_line_event expects it.
 */
#include "kernel/events.h"

#include "cpu/m68k.h"
#include "kernel/dispatcher.h"
#include "kernel/kernel_state.h"
#include "kernel/modules.h"
#include "kernel/process.h"
#include "machine/log.h"
#include "machine/state.h"

#include <cstdio>

// An id of 0 marks a free slot, which the searches by name and id pass over.
EventRecord event_table[EVENT_TABLE_SIZE];

namespace {

constexpr uint32_t FIRST_EVENT_ID = 0x10000;
// Ids are never reused within a run, so the counter survives the kernel reset.
uint32_t next_event_id = FIRST_EVENT_ID;

// F$Event sub-functions (D1 & 0x7FFF); bit 15 asks to release every waiter.
enum EventFunction : uint32_t {
    EV_LINK = 0,
    EV_UNLINK = 1,
    EV_CREATE = 2,
    EV_DELETE = 3,
    EV_WAIT = 4,
    EV_WAIT_RELATIVE = 5,
    EV_READ = 6,
    EV_INFO = 7,
    EV_SIGNAL = 8,
    EV_PULSE = 9,
    EV_SET = 10,
    EV_SET_RELATIVE = 11,
};
constexpr uint32_t EV_ALL_FLAG = 0x8000;
constexpr uint32_t EV_FUNCTION_MASK = 0x7FFF;
// Sub-functions 0 and 2 (with or without the all flag) name an event.
constexpr uint32_t EV_NAME_BASED_MASK = 0x7FFD;

// Event values are 32-bit registers to the game: sums wrap as on the 68000.
int32_t wrapping_add(int32_t a, int32_t b)
{
    // Added as unsigned because signed overflow is undefined in C++: 0x7FFFFFFF plus 1 gives
    // -2147483648.
    return int32_t(uint32_t(a) + uint32_t(b));
}

EventRecord* find_event_by_name(const char* name)
{
    for (EventRecord& event : event_table)
        if (event.id != 0 && module_names_equal(event.name, name))
            return &event;
    return nullptr;
}

EventRecord* find_event_by_id(uint32_t id)
{
    // Without this test an id of 0 would match the first free slot.
    if (id == 0)
        return nullptr;
    for (EventRecord& event : event_table)
        if (event.id == id)
            return &event;
    return nullptr;
}

EventRecord* lowest_free_event()
{
    for (EventRecord& event : event_table)
        if (event.id == 0)
            return &event;
    return nullptr;
}

// Both bounds are inclusive, and a range whose minimum lies above its maximum never matches.
bool releases(const ProcessDescriptor& process, const EventRecord& event)
{
    return process.state == PROC_EVENT_WAIT && process.wait_event_id == event.id &&
           process.wait_min <= event.value && event.value <= process.wait_max;
}

// Completes the Ev$Wait that the process left unanswered when it blocked. The scratch context
// makes the register helpers act on the waiter instead of the running caller. D1 gets the value
// before the wait increment is added: with value 1 and increment -1, a waiter for [1..1] receives
// 1 and the value drops to 0, so a second such waiter stays blocked even when all are to be
// released.
void release(ProcessDescriptor& process, EventRecord& event)
{
    scratch_context_enter(process);
    call_set_reg(M68K_REG_D1, uint32_t(event.value));
    call_succeed();
    scratch_context_leave(process);
    event.value = wrapping_add(event.value, event.wait_increment);
    process.state = PROC_ACTIVE;
}

// The caller's event id and the address after its name, returned by Ev$Link
// and Ev$Creat.
void return_event(const EventRecord& event, uint32_t after_name)
{
    call_set_reg(M68K_REG_D0, event.id);
    call_set_reg(M68K_REG_A0, after_name);
    call_succeed();
}

// The name is checked before a slot is sought, so a duplicate reports E_EVENT_EXISTS even when the
// table is full.
void create_event(const char* name, uint32_t after_name)
{
    if (find_event_by_name(name)) {
        log_line(" Ev$Creat \"%s\" exists\n", name);
        call_fail(E_EVENT_EXISTS);
        return;
    }
    EventRecord* event = lowest_free_event();
    if (!event) {
        log_line(" Ev$Creat \"%s\": table full\n", name);
        call_fail(E_MEMORY_FULL);
        return;
    }
    event->id = next_event_id++;
    event->link_count = 1;
    std::snprintf(event->name, sizeof event->name, "%s", name);
    event->value = int32_t(call_reg(M68K_REG_D0));
    // The increments are signed low words: 0xFFFF in D2 means -1, whatever the upper half holds.
    event->wait_increment = int16_t(call_reg(M68K_REG_D2));
    event->signal_increment = int16_t(call_reg(M68K_REG_D3));
    log_line(" Ev$Creat \"%s\" value %d winc %d sinc %d -> %x\n", event->name, event->value,
             int(event->wait_increment), int(event->signal_increment), event->id);
    return_event(*event, after_name);
}

void link_event(const char* name, uint32_t after_name)
{
    EventRecord* event = find_event_by_name(name);
    if (!event) {
        log_line(" Ev$Link \"%s\" not found\n", name);
        call_fail(E_EVENT_NOT_FOUND);
        return;
    }
    ++event->link_count;
    log_line(" Ev$Link \"%s\" -> %x\n", name, event->id);
    return_event(*event, after_name);
}

// Receives the function without its all flag, so only EV_CREATE and EV_LINK arrive here.
void serve_name_based(uint32_t function)
{
    char name[MODULE_NAME_BUFFER_SIZE];
    uint32_t after_name = module_parse_name(call_reg(M68K_REG_A0), name);
    if (function == EV_CREATE)
        create_event(name, after_name);
    else
        link_event(name, after_name);
}

// Ev$Wait and Ev$WaitR: returns at once when the value is in range, else the
// caller blocks until a release or a signal ends its wait.
void wait_event(EventRecord& event, bool relative)
{
    int32_t low = int32_t(call_reg(M68K_REG_D2));
    int32_t high = int32_t(call_reg(M68K_REG_D3));
    // Offsets become fixed bounds based on the value at the time of the call: with value 5,
    // offsets 1 and 3 wait for [6..8], and later changes of the value do not move them.
    if (relative) {
        low = wrapping_add(low, event.value);
        high = wrapping_add(high, event.value);
    }
    log_line(" Ev$Wait%s %s [%d..%d] value %d\n", relative ? "R" : "", event.name, low, high, event.value);
    if (low <= event.value && event.value <= high) {
        call_set_reg(M68K_REG_D1, uint32_t(event.value));
        event.value = wrapping_add(event.value, event.wait_increment);
        call_succeed();
        return;
    }
    // No result is written on this way out; release() supplies D1 and the carry flag later. The
    // state and range must be complete before the slice ends, since wakers look at nothing else.
    ProcessDescriptor& caller = *current_process;
    caller.state = PROC_EVENT_WAIT;
    caller.wait_event_id = event.id;
    caller.wait_min = low;
    caller.wait_max = high;
    m68k_end_timeslice();
}

void pulse_event(EventRecord& event, bool all)
{
    int32_t remembered = event.value;
    event.value = int32_t(call_reg(M68K_REG_D2));
    log_line(" Ev$Pulse %s %d\n", event.name, event.value);
    wake_event_waiters(event, all);
    // Also discards the wait increments that released waiters added to the pulsed value.
    event.value = remembered;
}

void set_event(EventRecord& event, bool all, bool relative)
{
    int32_t amount = int32_t(call_reg(M68K_REG_D2));
    event.value = relative ? wrapping_add(event.value, amount) : amount;
    log_line(" Ev$Set%s %s -> %d\n", relative ? "R" : "", event.name, event.value);
    // Read before the waiters are woken, so the caller sees the value it set and not one changed
    // by their wait increments.
    call_set_reg(M68K_REG_D1, uint32_t(event.value));
    wake_event_waiters(event, all);
}

// The id is looked up before the function, so a bad id gives E_EVENT_NOT_FOUND even for an unknown
// function. Functions that leave the switch with break end in the common call_succeed; waiting
// returns directly, because a blocked caller has no result yet, and an unknown function returns to
// keep its carry flag set.
void serve_id_based(uint32_t function_word)
{
    uint32_t id = call_reg(M68K_REG_D0);
    EventRecord* event = find_event_by_id(id);
    if (!event) {
        log_line(" Ev fn %d: bad id %x\n", int(function_word), id);
        call_fail(E_EVENT_NOT_FOUND);
        return;
    }
    bool all = (function_word & EV_ALL_FLAG) != 0;
    switch (function_word & EV_FUNCTION_MASK) {
    case EV_UNLINK:
        log_line(" Ev$UnLnk %s\n", event->name);
        --event->link_count; // never freed by unlinking, even at 0 links
        break;
    case EV_DELETE:
        // Waiters on the id stay blocked until a signal ends their wait.
        log_line(" Ev$Delet %s\n", event->name);
        *event = EventRecord{};
        break;
    case EV_WAIT:
        wait_event(*event, false);
        return;
    case EV_WAIT_RELATIVE:
        wait_event(*event, true);
        return;
    case EV_READ:
        log_line(" Ev$Read %s = %d\n", event->name, event->value);
        call_set_reg(M68K_REG_D1, uint32_t(event->value));
        break;
    case EV_INFO:
        log_line(" Ev$Info %s\n", event->name);
        break;
    case EV_SIGNAL:
        event->value = wrapping_add(event->value, event->signal_increment);
        log_line(" Ev$Signl%s %s -> %d\n", all ? "(all)" : "", event->name, event->value);
        // The caller's D1 is left alone here, unlike in set_event, which returns the new value.
        wake_event_waiters(*event, all);
        break;
    case EV_PULSE:
        pulse_event(*event, all);
        break;
    case EV_SET:
        set_event(*event, all, false);
        break;
    case EV_SET_RELATIVE:
        set_event(*event, all, true);
        break;
    default:
        log_line(" Ev fn %d unknown\n", int(function_word));
        call_fail(E_UNKNOWN_SERVICE);
        return;
    }
    call_succeed();
}

} // namespace

void events_reset()
{
    for (EventRecord& event : event_table)
        event = EventRecord{};
    next_event_id = FIRST_EVENT_ID; // a machine booted again numbers its events as a fresh one
    // Takes the first id, 0x10000, so events created afterwards start at 0x10001. Its value rests
    // at 0 and its wait increment is 0.
    EventRecord& line = event_table[0];
    line.id = next_event_id++;
    line.link_count = 1;
    std::snprintf(line.name, sizeof line.name, "line_event");
    line.signal_increment = 1;
}

bool line_event_exists()
{
    return event_table[0].id != 0;
}

uint32_t line_event_id()
{
    return event_table[0].id;
}

// Goes through the process table in order, so without the all flag the first matching entry wins,
// not the longest waiter. The range test is repeated for each process because release() may have
// changed the value.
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

// Shows the value 1 only while waiters are checked. A process that starts waiting for 1 afterwards
// finds the resting value again and blocks until the next pulse.
void pulse_line_event()
{
    EventRecord& line = event_table[0];
    int32_t remembered = line.value;
    line.value = 1;
    wake_event_waiters(line, true);
    line.value = remembered;
}

void call_event()
{
    uint32_t function_word = call_reg(M68K_REG_D1) & 0xFFFF;
    // The mask drops bit 15 and bit 1, so 0, 2 and 0x8002 give 0 and go by name, while 3 leaves 1
    // and goes by id.
    if ((function_word & EV_NAME_BASED_MASK) == 0)
        serve_name_based(function_word & EV_FUNCTION_MASK);
    else
        serve_id_based(function_word);
}

// Writes every slot, free ones included, so the table needs no count and events keep their
// positions. Waiters are not part of this section; they are found through their process
// descriptors.
void events_state_save(StateWriter& writer)
{
    writer.begin_section("EVNT");
    for (const EventRecord& event : event_table) {
        writer.u32(event.id);
        writer.i32(event.link_count);
        writer.text(event.name, sizeof event.name);
        writer.i32(event.value);
        writer.u16(uint16_t(event.wait_increment));
        writer.u16(uint16_t(event.signal_increment));
    }
    writer.u32(next_event_id);
    writer.end_section();
}

// Must read the fields in the order events_state_save writes them. Without the section the table
// and the id counter stay as they are.
void events_state_load(StateReader& reader)
{
    if (!reader.open_section("EVNT"))
        return;
    for (EventRecord& event : event_table) {
        event.id = reader.u32();
        event.link_count = reader.i32();
        reader.text(event.name, sizeof event.name);
        event.value = reader.i32();
        // The cast restores the sign: an increment of -1 is stored as 65535 and comes back as -1.
        event.wait_increment = int16_t(reader.u16());
        event.signal_increment = int16_t(reader.u16());
    }
    next_event_id = reader.u32();
}
