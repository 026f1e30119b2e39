#include "app/window/audio_pace.h"

namespace {

constexpr double SMOOTHING_SECONDS = 0.15; // evens out the beat of fields against the device's periods
constexpr double GAIN = 2.0;               // rate per second of surplus: 10 ms too much, 2 % slower
constexpr double DRIFT_GAIN = 1.5;         // drift per second of surplus, each second
constexpr double DRIFT_SPAN = 15.0 / 1000; // seconds of surplus: further off, the drift is left alone
constexpr double DRIFT_MAX = 0.04;
constexpr double RATE_MAX = 0.05;
constexpr double FORGET_PER_SECOND = 0.002 * AUDIO_PACE_RATE_HZ; // frames of cover: 2 ms a second

double limited(double value, double most)
{
    return value > most ? most : value < -most ? -most : value;
}

} // namespace

int audio_pace_target(const AudioPace& pace)
{
    int base = pace.device_period + AUDIO_PACE_MARGIN_FRAMES;
    return (base > AUDIO_PACE_BASE_FRAMES ? base : AUDIO_PACE_BASE_FRAMES) + int(pace.cover);
}

int audio_pace_begin(AudioPace& pace, int queued_frames, uint64_t now_ns)
{
    pace.live = true;
    pace.last_ns = now_ns;
    // Half as much again: wherever the device's period stands against the
    // fields, the first hand-offs find sound waiting; the surplus goes in a
    // few tenths of a second.
    int start = audio_pace_target(pace) * 3 / 2;
    pace.level = start;
    pace.rate = pace.drift;
    return queued_frames < start ? start - queued_frames : 0;
}

void audio_pace_measure(AudioPace& pace, int queued_frames, uint64_t now_ns)
{
    double seconds = double(now_ns - pace.last_ns) / 1e9;
    pace.last_ns = now_ns;
    double late = seconds * AUDIO_PACE_RATE_HZ - pace.last_frames;
    pace.cover -= FORGET_PER_SECOND * seconds;
    if (pace.cover < late)
        pace.cover = late < AUDIO_PACE_COVER_MAX_FRAMES ? late : AUDIO_PACE_COVER_MAX_FRAMES;
    if (pace.cover < 0)
        pace.cover = 0;
    double share = seconds < SMOOTHING_SECONDS ? seconds / SMOOTHING_SECONDS : 1;
    pace.level += (queued_frames - pace.level) * share;
    double surplus = (pace.level - audio_pace_target(pace)) / AUDIO_PACE_RATE_HZ; // seconds
    // A burst (the catch-up after a stall) is no sign of the device's clock:
    // only the proportional share undoes it, so that no drift is left over.
    if (surplus > -DRIFT_SPAN && surplus < DRIFT_SPAN)
        pace.drift = limited(pace.drift + DRIFT_GAIN * surplus * seconds, DRIFT_MAX);
    pace.rate = limited(pace.drift + GAIN * surplus, RATE_MAX);
}

void audio_pace_handed(AudioPace& pace, int frames)
{
    pace.last_frames = frames;
}

void audio_pace_stop(AudioPace& pace)
{
    pace.live = false;
    pace.rate = 0;
}
