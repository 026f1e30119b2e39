// How far the window lets the machine run: emulated time follows the wall
// clock from an epoch, but never more than four fields per pass.
#pragma once

#include <cstdint>

constexpr int PACING_FIELDS_PER_PASS_MAX = 4;

// A wall time (nanoseconds) and the cycle count that belongs to it.
struct PacingEpoch {
    uint64_t wall_ns = 0;
    uint64_t cycles = 0;
};

// The cycle count to run to at `now_ns`. When the machine has fallen more
// than four fields behind, the target is four fields ahead and the epoch
// moves so that the lost time is not made up later.
uint64_t pacing_target(PacingEpoch& epoch, uint64_t now_ns, uint64_t cycle_count, uint64_t clock_hz,
                       uint64_t cycles_per_field);

// While the window is minimised the epoch follows the present, so emulated
// time resumes where it stopped, with no burst to catch up.
void pacing_hold(PacingEpoch& epoch, uint64_t now_ns, uint64_t cycle_count);

// Moves the epoch later by `fraction` of a pass of `pass_ns` nanoseconds
// (earlier when negative): the machine runs that much slower than the wall
// clock, for the sound device's sake.
void pacing_slow_down(PacingEpoch& epoch, double fraction, uint64_t pass_ns);

// The wall time (nanoseconds) at which the target reaches the first field
// boundary after `cycle_count`: when the machine will have a new field.
uint64_t pacing_next_field_ns(const PacingEpoch& epoch, uint64_t cycle_count, uint64_t clock_hz,
                              uint64_t cycles_per_field);
