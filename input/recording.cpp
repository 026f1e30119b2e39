/*
 * Turns changes in pointer_state into text lines, with the output stream, both file names and the
 * last written state held in recording_state. A non-null file there marks a running recording; the
 * step, pace and close calls do nothing without it. A step compares the live pointer with the
 * remembered copy, writes a line on a difference and then updates the copy.
 */
#include "input/recording.h"

#include <cstring>

#include "input/pointer.h"
#include "machine/host_file.h"
#include "machine/log.h"

RecordingState recording_state;

namespace {

// Compares representations, not values: 0.0 and -0.0 differ, as they do in %a output, and an
// unchanged NaN does not count as a change at every step.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool pointer_changed()
{
    const RecordingState& last = recording_state;
    const PointerState& now = pointer_state;
    return !same_bits(last.x, now.x) || !same_bits(last.y, now.y) || !same_bits(last.stick_x, now.stick_x) ||
           !same_bits(last.stick_y, now.stick_y) || !same_bits(last.lead_x, now.lead_x) ||
           !same_bits(last.lead_y, now.lead_y) || last.buttons != now.buttons;
}

void remember_pointer()
{
    RecordingState& last = recording_state;
    const PointerState& now = pointer_state;
    last.x = now.x;
    last.y = now.y;
    last.stick_x = now.stick_x;
    last.stick_y = now.stick_y;
    last.lead_x = now.lead_x;
    last.lead_y = now.lead_y;
    last.buttons = now.buttons;
}

} // namespace

bool recording_start(const char* path, int pace)
{
    // A recording still open is finished first; the reset below would lose its stream.
    recording_close();
    RecordingState& recording = recording_state;
    recording = RecordingState{};
    size_t length = std::strlen(path);
    // A longer path leaves the file null and so ends in the failure branch below.
    if (length <= RECORDING_PATH_MAX) {
        std::memcpy(recording.path, path, length + 1);
        std::memcpy(recording.temporary, path, length);
        std::memcpy(recording.temporary + length, ".tmp", 5);
        // "\n" line ends on every host, so that recordings move between systems.
        recording.file = host_fopen(recording.temporary, "wb");
    }
    if (!recording.file) {
        report_problem("cannot write recording %s: the session is not recorded", path);
        recording = RecordingState{};
        return false;
    }
    std::fprintf(recording.file, "VTREC 1 speed %d\n", pace);
    return true;
}

void recording_step(uint64_t cycle)
{
    if (!recording_state.file || !pointer_changed())
        return;
    const PointerState& p = pointer_state;
    std::fprintf(recording_state.file, "%llu %a %a %a %a %a %a %d\n", static_cast<unsigned long long>(cycle),
                 p.x, p.y, p.stick_x, p.stick_y, p.lead_x, p.lead_y, p.buttons);
    remember_pointer();
}

void recording_pace(uint64_t cycle, int pace)
{
    RecordingState& recording = recording_state;
    if (!recording.file)
        return;
    if (!recording.pace_changed) {
        // "VTREC 1" and "VTREC 2" have the same length: the header is
        // rewritten in place.
        long end = std::ftell(recording.file);
        // Only seven characters are overwritten, so the header keeps the starting pace; the second
        // seek returns to the end for further lines.
        std::fseek(recording.file, 0, SEEK_SET);
        std::fputs("VTREC 2", recording.file);
        std::fseek(recording.file, end, SEEK_SET);
        recording.pace_changed = true;
    }
    std::fprintf(recording.file, "%llu pace %d\n", static_cast<unsigned long long>(cycle), pace);
}

void recording_close()
{
    RecordingState& recording = recording_state;
    if (!recording.file)
        return;
    // Buffered text may reach the disk only here, so a failed close skips the rename.
    bool written = std::fclose(recording.file) == 0;
    recording.file = nullptr;
    if (!written || !host_rename(recording.temporary, recording.path))
        report_problem("cannot write recording %s: the session stays in %s", recording.path,
                       recording.temporary);
}

bool recording_active()
{
    return recording_state.file != nullptr;
}
