#include <gtest/gtest.h>

#include <algorithm>

#include "app/window/audio_pace.h"
#include "app/window/pacing.h"

namespace {

constexpr uint64_t CLOCK = 15000000;
constexpr uint64_t FIELD = 300000; // cycles: 756 frames of sound
constexpr uint64_t MS = 1000000;   // nanoseconds
constexpr int FRAMES_MS = AUDIO_PACE_RATE_HZ / 1000;

struct Device {
    double drift; // its clock against the wall clock: 0.015 takes sound 1.5 % slower
    int chunk;    // frames it takes at once
    int late_ms;  // the window's passes come up to this late (a loaded host)
};

struct Figures {
    int underruns = 0; // the device found less than a chunk once the sound began
    double average_ms = 0;
    double most_ms = 0; // waiting before a hand-off, after the first five seconds
    double emulated_seconds = 0;
};

// A minute of the window loop against a device that takes its chunks by its
// own clock: each pass runs the machine to the paced target, hands the
// fields' sound over (756 frames a field) and sleeps until the next field is
// due, waking up to `late_ms` late.
Figures play_a_minute(const Device& device)
{
    AudioPace pace;
    pace.device_period = device.chunk;
    PacingEpoch epoch{0, 0};
    uint64_t cycles = 0, now = 0, previous = 0;
    uint64_t device_period = uint64_t(double(device.chunk) * 1e9 / AUDIO_PACE_RATE_HZ * (1 + device.drift));
    uint64_t next_take = 7 * MS;
    int queued = 0;
    double sum = 0;
    int measured = 0;
    uint32_t noise = 12345;
    Figures figures;
    while (now < 60000 * MS) {
        pacing_slow_down(epoch, pace.rate, now - previous);
        uint64_t target = pacing_target(epoch, now, cycles, CLOCK, FIELD);
        int frames = int((target / FIELD - cycles / FIELD) * 756);
        cycles = target;
        if (frames > 0) {
            if (!pace.live) {
                queued += audio_pace_begin(pace, queued, now);
            } else {
                audio_pace_measure(pace, queued, now);
                if (now > 5000 * MS) {
                    sum += queued;
                    ++measured;
                    figures.most_ms = std::max(figures.most_ms, double(queued) / FRAMES_MS);
                }
            }
            queued += frames;
            audio_pace_handed(pace, frames);
        }
        previous = now;
        noise = noise * 1103515245 + 12345;
        uint64_t late = device.late_ms ? (noise >> 8) % (uint64_t(device.late_ms) * MS) : 0;
        now = pacing_next_field_ns(epoch, cycles, CLOCK, FIELD) + late;
        for (; next_take < now; next_take += device_period) {
            if (queued < device.chunk && pace.live)
                ++figures.underruns;
            queued = queued < device.chunk ? 0 : queued - device.chunk;
        }
    }
    figures.average_ms = sum / measured / FRAMES_MS;
    figures.emulated_seconds = double(cycles) / CLOCK;
    return figures;
}

// Whatever the device's clock and period, the sound waits about the base
// level (a period and a margin), plus what covers the lateness of the
// passes, and the device never runs dry: the machine follows the device, not
// the wall clock, by the few percent they differ.
TEST(AudioPace, TheStreamStaysNearItsLevelWhateverTheDevicesClock)
{
    Device cases[] = {
        {0, 378, 0}, {0.03, 378, 0}, {-0.01, 378, 0}, {0.015, 403, 0}, {0.01, 378, 4}, {-0.01, 378, 5},
        {0, 877, 0}, {-0.01, 877, 5},
    };
    for (const Device& device : cases) {
        const double base_ms =
            double(std::max(AUDIO_PACE_BASE_FRAMES, device.chunk + AUDIO_PACE_MARGIN_FRAMES)) / FRAMES_MS;
        Figures figures = play_a_minute(device);
        SCOPED_TRACE(testing::Message() << "drift " << device.drift << ", chunk " << device.chunk << ", late "
                                        << device.late_ms);
        EXPECT_EQ(figures.underruns, 0);
        EXPECT_GT(figures.average_ms, base_ms - 2);
        EXPECT_LT(figures.average_ms, base_ms + device.late_ms + 2);
        EXPECT_LT(figures.most_ms, base_ms + double(device.chunk) / FRAMES_MS + 2 * device.late_ms + 2);
        EXPECT_NEAR(figures.emulated_seconds, 60 / (1 + device.drift), 0.2);
    }
}

// A stream that stops (a pause) starts again at the level, primed with
// silence, and the machine follows the wall clock meanwhile.
TEST(AudioPace, ABeginningIsPrimedAndAStopFollowsTheWallClock)
{
    AudioPace pace;
    EXPECT_EQ(audio_pace_begin(pace, 0, 0), AUDIO_PACE_BASE_FRAMES * 3 / 2);
    EXPECT_EQ(audio_pace_begin(pace, AUDIO_PACE_BASE_FRAMES, 0), AUDIO_PACE_BASE_FRAMES / 2);
    EXPECT_EQ(audio_pace_begin(pace, 2 * AUDIO_PACE_BASE_FRAMES, 0), 0);
    for (int i = 1; i <= 100; ++i) {
        audio_pace_measure(pace, 3 * AUDIO_PACE_BASE_FRAMES, uint64_t(i) * 20 * MS);
        audio_pace_handed(pace, 756);
    }
    EXPECT_GT(pace.rate, 0) << "too much waiting slows the machine";
    EXPECT_GT(pace.drift, 0);
    audio_pace_stop(pace);
    EXPECT_FALSE(pace.live);
    EXPECT_EQ(pace.rate, 0);
    double drift = pace.drift;
    audio_pace_begin(pace, 0, 5000 * MS);
    EXPECT_EQ(pace.rate, drift) << "the device's drift is kept";
}

} // namespace
