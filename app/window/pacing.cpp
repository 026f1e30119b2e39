/*
 * Converts between wall time and machine cycles, both measured from a shared epoch that moves when
 * the machine falls behind or is held.
 */
#include "app/window/pacing.h"

uint64_t pacing_target(PacingEpoch& epoch, uint64_t now_ns, uint64_t cycle_count, uint64_t clock_hz,
                       uint64_t cycles_per_field)
{
    uint64_t elapsed_ns = now_ns - epoch.wall_ns;
    // Computed in double because the integer product could overflow 64 bits.
    uint64_t elapsed_cycles = uint64_t(double(clock_hz) * double(elapsed_ns) / 1e9);
    // Modular arithmetic: an epoch moved below cycle 0 still gives the right target.
    uint64_t target = epoch.cycles + elapsed_cycles;
    uint64_t furthest = cycle_count + PACING_FIELDS_PER_PASS_MAX * cycles_per_field;
    if (furthest < target) {
        target = furthest;
        // Moved so that this same instant maps to the capped target.
        epoch.cycles = target - elapsed_cycles;
    }
    return target;
}

void pacing_hold(PacingEpoch& epoch, uint64_t now_ns, uint64_t cycle_count)
{
    epoch = PacingEpoch{now_ns, cycle_count};
}

uint64_t pacing_next_field_ns(const PacingEpoch& epoch, uint64_t cycle_count, uint64_t clock_hz,
                              uint64_t cycles_per_field)
{
    // A count already on a boundary gets the next one: 200 with 100 per field gives 300.
    uint64_t boundary = (cycle_count / cycles_per_field + 1) * cycles_per_field;
    // Rounded up, as the target is rounded down.
    uint64_t cycles = boundary - epoch.cycles;
    return epoch.wall_ns + (cycles * 1000000000 + clock_hz - 1) / clock_hz;
}
