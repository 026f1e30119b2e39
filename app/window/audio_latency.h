// Keeps the sound waiting on the host audio stream short. The hand-off lets up
// to a quarter of a second build up, so that slow passes do not starve the
// device; but whatever a burst adds (the first frames, the catch-up after a
// stall, a device that plays a little slower than the clock) would otherwise
// stay as lag behind the picture for good. When the stream has not come
// close to running dry for a whole second, the surplus is left out of the new
// sound, once.
#pragma once

#include <cstdint>

constexpr int AUDIO_BYTES_PER_MS = 37800 * 4 / 1000; // stereo 16-bit frames at 37 800 Hz, rounded down

struct AudioLatency {
    int lowest_queued = -1;    // bytes: the least the stream held in this second; -1: none seen yet
    uint64_t second_start = 0; // ns
};

// Given the bytes queued on the host stream before this pass's sound goes in,
// returns how many bytes of that sound to leave out (a whole number of frames).
int audio_latency_trim(AudioLatency& latency, int queued_bytes, uint64_t now_ns);
