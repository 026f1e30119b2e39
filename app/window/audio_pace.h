// Keeps the sound waiting on the host audio stream near a small level, so
// that it follows the picture closely and never runs dry. The device takes
// sound by its own clock, which never quite matches the wall clock the
// machine is paced by (a dummy or loaded device can be a few percent off):
// left alone, the stream would slowly fill up or starve. Instead of cutting
// the surplus, the window runs the machine a little slower or faster (5 % at
// most) until the level is back. Only when the machine's fields are made
// changes, never what they hold.
//
// The level is what the device takes at once (a period of about 10 ms;
// about half of it waits on average) plus how late the hand-offs came
// lately. Longer gaps (a present that takes tens of milliseconds on a busy
// host) are the sound keeper's: it runs fields on a thread of its own when
// the stream is about to run dry.
#pragma once

#include <cstdint>

constexpr int AUDIO_PACE_RATE_HZ = 37800; // frames a second
// The level of a host whose hand-offs come on time: a device period and a
// margin, for periods of 10 ms or less; longer ones add what they are longer.
constexpr int AUDIO_PACE_MARGIN_FRAMES = 2 * AUDIO_PACE_RATE_HZ / 1000;
constexpr int AUDIO_PACE_BASE_FRAMES = 10 * AUDIO_PACE_RATE_HZ / 1000 + AUDIO_PACE_MARGIN_FRAMES;
// The most lateness the level covers.
constexpr int AUDIO_PACE_COVER_MAX_FRAMES = 5 * AUDIO_PACE_RATE_HZ / 1000;

struct AudioPace {
    bool live = false;     // the stream is playing the machine's sound
    int device_period = 0; // frames the device takes at once; 0 until it has asked
    uint64_t last_ns = 0;  // the last hand-off
    int last_frames = 0;   // the frames it handed over
    double cover = 0;      // frames: the lateness of hand-offs lately, forgotten slowly
    double level = 0;      // frames waiting before the hand-offs, smoothed
    double drift = 0;      // the lasting share of the correction: the device against the wall clock
    double rate = 0;       // how much slower than the wall clock the machine runs; negative: faster
};

// The frames the level aims at now.
int audio_pace_target(const AudioPace& pace);

// The sound begins (again) with `queued_frames` left in the stream: returns
// the frames of silence to put before it, so that it starts at the level.
int audio_pace_begin(AudioPace& pace, int queued_frames, uint64_t now_ns);

// Before a hand-off's sound goes in, `queued_frames` still wait.
void audio_pace_measure(AudioPace& pace, int queued_frames, uint64_t now_ns);

// After the hand-off: it brought `frames` frames, so that the next one is due
// that much later.
void audio_pace_handed(AudioPace& pace, int frames);

// The machine's sound stops reaching the stream (paused, menu, fast-forward,
// a jump in time): the machine follows the wall clock alone until it begins
// again. The drift is kept: it belongs to the device.
void audio_pace_stop(AudioPace& pace);
