#include <gtest/gtest.h>

#include "app/window/pacing.h"

namespace {

constexpr uint64_t CLOCK = 15000000;
constexpr uint64_t FIELD = 300000;
constexpr uint64_t MS = 1000000; // nanoseconds

TEST(Pacing, TargetFollowsTheWallClockFromTheEpoch)
{
    PacingEpoch epoch{1000 * MS, 600000};
    EXPECT_EQ(pacing_target(epoch, 1020 * MS, 600000, CLOCK, FIELD), 600000u + 300000u); // 20 ms: one field
    EXPECT_EQ(pacing_target(epoch, 1050 * MS, 800000, CLOCK, FIELD), 600000u + 750000u);
    EXPECT_EQ(epoch.cycles, 600000u);
}

// A slow pass runs four fields at most; the time lost is not made up.
TEST(Pacing, FallingBehindRunsFourFieldsAndMovesTheEpoch)
{
    PacingEpoch epoch{0, 0};
    EXPECT_EQ(pacing_target(epoch, 500 * MS, 0, CLOCK, FIELD), 4 * FIELD);
    EXPECT_EQ(pacing_target(epoch, 500 * MS, 4 * FIELD, CLOCK, FIELD), 4 * FIELD) << "no catch-up";
    EXPECT_EQ(pacing_target(epoch, 520 * MS, 4 * FIELD, CLOCK, FIELD), 5 * FIELD) << "in step again";
}

TEST(Pacing, ExactlyFourFieldsBehindIsNotLimited)
{
    PacingEpoch epoch{0, 0};
    EXPECT_EQ(pacing_target(epoch, 80 * MS, 0, CLOCK, FIELD), 4 * FIELD);
    EXPECT_EQ(epoch.cycles, 0u);
}

// A minimised window keeps moving the epoch to the present, so a minute
// away brings no burst of emulation when the window comes back.
TEST(Pacing, EpochMovedWhilePausedGivesNoBurst)
{
    PacingEpoch epoch{0, 0};
    uint64_t cycles = pacing_target(epoch, 100 * MS, 0, CLOCK, FIELD);
    for (uint64_t now = 100 * MS; now <= 60100 * MS; now += 50 * MS)
        pacing_hold(epoch, now, cycles);
    EXPECT_EQ(pacing_target(epoch, 60120 * MS, cycles, CLOCK, FIELD), cycles + FIELD);
}

// The next field is due at the first moment the target reaches the next
// field boundary, wherever the epoch lies.
TEST(Pacing, NextFieldIsDueWhenTheTargetReachesItsBoundary)
{
    struct Case {
        PacingEpoch epoch;
        uint64_t cycle_count, boundary;
    } cases[] = {{{1000 * MS, 600000}, 600000, 900000},        // at a boundary: the one after it
                 {{1000 * MS, 600000}, 750000, 900000},        // inside a field
                 {{0, 1}, 1, 300000},                          // an epoch off the cycle grid
                 {{5 * MS, uint64_t(0) - 123457}, 10, 300000}, // an epoch moved below cycle 0
                 // An hour after the epoch: cycles times nanoseconds would
                 // pass 64 bits.
                 {{7 * MS, 1}, 54000000000, 54000300000},
                 {{7 * MS, 1}, 54000150001, 54000300000}};
    for (const Case& c : cases) {
        PacingEpoch epoch = c.epoch;
        uint64_t due = pacing_next_field_ns(epoch, c.cycle_count, CLOCK, FIELD);
        EXPECT_GE(pacing_target(epoch, due, c.boundary, CLOCK, FIELD), c.boundary) << c.cycle_count;
        EXPECT_LT(pacing_target(epoch, due - 1, c.boundary, CLOCK, FIELD), c.boundary) << c.cycle_count;
    }
}

} // namespace
