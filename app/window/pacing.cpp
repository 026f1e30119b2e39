#include "app/window/pacing.h"

namespace {

constexpr uint64_t NS_PER_SECOND = 1000000000;

// Whole seconds and the rest apart: the products stay within 64 bits however
// long the epoch lies back (a clock of at most 1000 MHz), where one product
// of cycles and nanoseconds would overflow after 20 minutes at 15 MHz.
uint64_t cycles_in_ns(uint64_t ns, uint64_t clock_hz)
{
    return ns / NS_PER_SECOND * clock_hz + ns % NS_PER_SECOND * clock_hz / NS_PER_SECOND;
}

// Rounded up.
uint64_t ns_for_cycles(uint64_t cycles, uint64_t clock_hz)
{
    return cycles / clock_hz * NS_PER_SECOND + (cycles % clock_hz * NS_PER_SECOND + clock_hz - 1) / clock_hz;
}

} // namespace

uint64_t pacing_target(PacingEpoch& epoch, uint64_t now_ns, uint64_t cycle_count, uint64_t clock_hz,
                       uint64_t cycles_per_field)
{
    uint64_t elapsed_ns = now_ns - epoch.wall_ns;
    uint64_t elapsed_cycles = cycles_in_ns(elapsed_ns, clock_hz);
    // Modular arithmetic: an epoch moved below cycle 0 still gives the right target.
    uint64_t target = epoch.cycles + elapsed_cycles;
    uint64_t furthest = cycle_count + PACING_FIELDS_PER_PASS_MAX * cycles_per_field;
    if (furthest < target) {
        target = furthest;
        epoch.cycles = target - elapsed_cycles;
    }
    return target;
}

void pacing_hold(PacingEpoch& epoch, uint64_t now_ns, uint64_t cycle_count)
{
    epoch = PacingEpoch{now_ns, cycle_count};
}

void pacing_slow_down(PacingEpoch& epoch, double fraction, uint64_t pass_ns)
{
    // Modular arithmetic: a negative shift moves the epoch back.
    epoch.wall_ns += uint64_t(int64_t(fraction * double(pass_ns)));
}

uint64_t pacing_next_field_ns(const PacingEpoch& epoch, uint64_t cycle_count, uint64_t clock_hz,
                              uint64_t cycles_per_field)
{
    uint64_t boundary = (cycle_count / cycles_per_field + 1) * cycles_per_field;
    // Rounded up, as the target is rounded down.
    uint64_t cycles = boundary - epoch.cycles;
    return epoch.wall_ns + ns_for_cycles(cycles, clock_hz);
}
