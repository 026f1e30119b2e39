#include <gtest/gtest.h>

#include "app/window/audio_latency.h"

namespace {

constexpr uint64_t MS = 1000000; // nanoseconds
constexpr int BYTES_MS = AUDIO_BYTES_PER_MS;

// Feeds one pass every 20 ms with `queued` bytes waiting; returns the total
// left out over `passes` passes.
int feed(AudioLatency& latency, uint64_t& now, int queued, int passes)
{
    int trimmed = 0;
    for (int i = 0; i < passes; ++i, now += 20 * MS)
        trimmed += audio_latency_trim(latency, queued, now);
    return trimmed;
}

TEST(AudioLatency, AFloorOfLagIsCutOnceASecondDownToThirtyMilliseconds)
{
    struct Case {
        int floor_ms;
        int trimmed_ms; // over the first second and a bit
    } cases[] = {{10, 0}, {45, 0}, {46, 16}, {80, 50}, {250, 220}};
    for (const Case& c : cases) {
        AudioLatency latency;
        uint64_t now = 1000 * MS;
        int trimmed = feed(latency, now, c.floor_ms * BYTES_MS, 52);
        EXPECT_EQ(trimmed, c.trimmed_ms * BYTES_MS / 4 * 4) << c.floor_ms;
        EXPECT_EQ(trimmed % 4, 0) << "whole frames";
    }
}

// One pass close to running dry in a second means there is no lag to cut.
TEST(AudioLatency, ALowPassInTheSecondKeepsEverything)
{
    AudioLatency latency;
    uint64_t now = 1000 * MS;
    int trimmed = feed(latency, now, 100 * BYTES_MS, 20);
    trimmed += feed(latency, now, 10 * BYTES_MS, 1);
    trimmed += feed(latency, now, 100 * BYTES_MS, 31);
    EXPECT_EQ(trimmed, 0);
    EXPECT_EQ(feed(latency, now, 100 * BYTES_MS, 51), 70 * BYTES_MS / 4 * 4) << "the next second cuts";
}

} // namespace
