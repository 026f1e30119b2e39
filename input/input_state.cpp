/*
 * Saves and restores three pieces of input state, each in its own tagged section: the pointer, the
 * input script's progress and the replay position. Each load reads its fields in the order the
 * matching save wrote them, and a section that cannot be opened leaves the current state as it is.
 * The script and the recording themselves are not restored, only how far they have come, so both
 * have to be loaded before these functions run.
 */
#include "input/input_state.h"

#include "input/pointer.h"
#include "input/replay.h"
#include "input/script.h"
#include "kernel/scheduler.h"
#include "machine/state.h"

void pointer_state_save(StateWriter& writer)
{
    const PointerState& pointer = pointer_state;
    writer.begin_section("PNTR");
    writer.real(pointer.x);
    writer.real(pointer.y);
    writer.i32(pointer.buttons);
    writer.real(pointer.lead_x);
    writer.real(pointer.lead_y);
    writer.real(pointer.stick_x);
    writer.real(pointer.stick_y);
    writer.u64(pointer.last_read);
    writer.end_section();
}

void pointer_state_load(StateReader& reader)
{
    if (!reader.open_section("PNTR"))
        return;
    PointerState& pointer = pointer_state;
    pointer.x = reader.real();
    pointer.y = reader.real();
    pointer.buttons = reader.i32();
    pointer.lead_x = reader.real();
    pointer.lead_y = reader.real();
    pointer.stick_x = reader.real();
    pointer.stick_y = reader.real();
    pointer.last_read = reader.u64();
}

void script_state_save(StateWriter& writer)
{
    writer.begin_section("SCRP");
    writer.u32(uint32_t(input_script.count));
    for (int i = 0; i < input_script.count; ++i) {
        const InputScriptEntry& entry = input_script.entries[i];
        writer.real(entry.time);
        writer.u32(entry.kind);
        writer.real(entry.a);
        writer.real(entry.b);
        writer.u8(entry.fired ? 1 : 0);
        writer.i32(entry.button_value);
        writer.real(entry.duration);
    }
    writer.end_section();
}

namespace {

bool same_entry(const InputScriptEntry& entry, double time, uint32_t kind, double a, double b)
{
    // The comparison is exact: an entry whose time differs at all counts as a different one.
    return entry.time == time && uint32_t(entry.kind) == kind && entry.a == a && entry.b == b;
}

// An entry the saving run did not have: what lies before the state is past.
void take_as_past(InputScriptEntry& entry, double seconds)
{
    if (entry.time >= seconds)
        return;
    entry.fired = true;
    entry.button_value = 0;
    entry.duration = 0;
}

} // namespace

void script_state_load(StateReader& reader)
{
    if (!reader.open_section("SCRP"))
        return;
    uint32_t count = reader.count(INPUT_SCRIPT_MAX);
    bool known[INPUT_SCRIPT_MAX] = {};
    for (uint32_t i = 0; i < count && !reader.failed; ++i) {
        double time = reader.real();
        uint32_t kind = reader.u32();
        double a = reader.real();
        double b = reader.real();
        bool fired = reader.u8() != 0;
        int32_t button_value = reader.i32();
        double duration = reader.real();
        // All seven fields are read before this test, so a skipped entry still leaves the reader
        // at the start of the next. Matching goes by position, so an entry inserted at the front
        // can unmatch those behind it.
        if (int(i) >= input_script.count || !same_entry(input_script.entries[i], time, kind, a, b))
            continue;
        InputScriptEntry& entry = input_script.entries[i];
        entry.fired = fired;
        entry.button_value = button_value;
        entry.duration = duration;
        known[i] = true;
    }
    // The time comes from the running cycle count, which has to be the state's own by now.
    double seconds = double(cycle_count()) / double(scheduler_clock.cycles_per_second);
    for (int i = 0; i < input_script.count; ++i)
        if (!known[i])
            take_as_past(input_script.entries[i], seconds);
}

void replay_state_save(StateWriter& writer)
{
    writer.begin_section("RPLY");
    writer.u64(replay_state.next);
    writer.end_section();
}

void replay_state_load(StateReader& reader)
{
    if (!reader.open_section("RPLY"))
        return;
    uint64_t next = reader.u64();
    // A position past the end, such as 500 with 300 entries, becomes 300, which the replay treats
    // as finished.
    replay_state.next = next < replay_state.entries.size() ? size_t(next) : replay_state.entries.size();
}
