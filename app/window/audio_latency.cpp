/*
 * Tracks the least the stream held during each second and, if that exceeds 45 ms of sound, asks
 * for the part above 30 ms to be dropped.
 */
#include "app/window/audio_latency.h"

namespace {

constexpr uint64_t WATCH_NS = 1000000000;                 // a second
constexpr int TRIM_ABOVE_BYTES = 45 * AUDIO_BYTES_PER_MS; // a floor above this is lag
constexpr int KEEP_BYTES = 30 * AUDIO_BYTES_PER_MS;       // the floor kept as a margin
constexpr int FRAME_BYTES = 4;

} // namespace

int audio_latency_trim(AudioLatency& latency, int queued_bytes, uint64_t now_ns)
{
    if (latency.lowest_queued < 0 || queued_bytes < latency.lowest_queued)
        latency.lowest_queued = queued_bytes;
    if (latency.second_start == 0) {
        latency.second_start = now_ns;
        return 0;
    }
    if (now_ns - latency.second_start < WATCH_NS)
        return 0;
    int lowest = latency.lowest_queued;
    latency = AudioLatency{-1, now_ns};
    if (lowest <= TRIM_ABOVE_BYTES)
        return 0;
    // A floor of 8000 bytes gives 8000 - 4530 = 3470, cut to 3468, which is 867 whole frames.
    return (lowest - KEEP_BYTES) / FRAME_BYTES * FRAME_BYTES;
}
