#include "audio/mixer.h"

#include "audio/attenuation.h"
#include "audio/voice.h"
#include "kernel/scheduler.h"

#include <cstring>

AudioRing audio_ring;
uint64_t frames_written;
AudioCdInput audio_cd_input_state;

namespace {

constexpr uint32_t PENDING_MASK = AUDIO_CD_PENDING_FRAMES - 1;

// Truncated toward zero, then clamped to 16 bits.
int16_t clamp_sample(float value)
{
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return int16_t(value);
}

// Frames rendered at a time: the voice's share is taken into a buffer of
// this size first.
constexpr uint32_t RENDER_CHUNK = 256;

// Appends `count` frames to the ring; when it overflows, the oldest frames
// are dropped so that it holds the newest 75 599.
void ring_append(const int16_t (*frames)[2], uint32_t count)
{
    AudioRing& ring = audio_ring;
    uint32_t held = (ring.head + AUDIO_RING_SLOTS - ring.tail) % AUDIO_RING_SLOTS;
    uint32_t first = AUDIO_RING_SLOTS - ring.head < count ? AUDIO_RING_SLOTS - ring.head : count;
    std::memcpy(ring.frames[ring.head], frames, first * sizeof frames[0]);
    std::memcpy(ring.frames[0], frames + first, (count - first) * sizeof frames[0]);
    ring.head = (ring.head + count) % AUDIO_RING_SLOTS;
    if (held + count > AUDIO_RING_SLOTS - 1)
        ring.tail = ring.head + 1 == AUDIO_RING_SLOTS ? 0 : ring.head + 1;
}

int16_t clamp_int(int32_t value)
{
    value = value < -32768 ? -32768 : value;
    return int16_t(value > 32767 ? 32767 : value);
}

bool default_gains(const Attenuation& gains)
{
    return gains.ll == 1.0f && gains.rr == 1.0f && gains.lr == 0.0f && gains.rl == 0.0f;
}

// The next `count` output frames: the CD input due then plus the voice,
// through the matrix.
void render_chunk(uint32_t count)
{
    int32_t in[RENDER_CHUNK][2];
    uint32_t voiced = voice_fill(in, count);
    for (uint32_t i = voiced; i < count; ++i)
        in[i][0] = in[i][1] = 0;
    int16_t out[RENDER_CHUNK][2];
    for (uint32_t i = 0; i < count; ++i) {
        int32_t* cd = audio_cd_input_state.pending[(frames_written + i) & PENDING_MASK];
        in[i][0] += cd[0];
        in[i][1] += cd[1];
        cd[0] = cd[1] = 0;
    }
    const Attenuation gains = attenuation;
    if (default_gains(gains)) {
        // Gains of exactly 1 and 0: the float mix gives the sums themselves.
        for (uint32_t i = 0; i < count; ++i) {
            out[i][0] = clamp_int(in[i][0]);
            out[i][1] = clamp_int(in[i][1]);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            float left_in = float(in[i][0]), right_in = float(in[i][1]);
            out[i][0] = clamp_sample(gains.ll * left_in + gains.rl * right_in);
            out[i][1] = clamp_sample(gains.lr * left_in + gains.rr * right_in);
        }
    }
    ring_append(out, count);
    frames_written += count;
}

// Moves the clock to `frame` without rendering; CD input due in between is
// dropped with the time it belonged to.
void skip_to(uint64_t frame)
{
    uint64_t clear = frame - frames_written;
    if (clear > AUDIO_CD_PENDING_FRAMES)
        clear = AUDIO_CD_PENDING_FRAMES;
    for (uint64_t i = 0; i < clear; ++i) {
        int32_t* cd = audio_cd_input_state.pending[(frames_written + i) & PENDING_MASK];
        cd[0] = cd[1] = 0;
    }
    frames_written = frame;
}

} // namespace

void audio_reset()
{
    audio_ring.head = audio_ring.tail = 0;
    frames_written = 0;
    std::memset(&audio_cd_input_state, 0, sizeof audio_cd_input_state);
    attenuation = ATTENUATION_DEFAULT;
    voice_reset();
}

uint64_t audio_frame_at(uint64_t cycle)
{
    return cycle * AUDIO_FRAMES_PER_SECOND / scheduler_clock.cycles_per_second;
}

uint64_t audio_now()
{
    return audio_frame_at(scheduler_clock.cycle_count);
}

void audio_render(uint64_t end)
{
    // Signed: the output may already be at or past `end`.
    int64_t behind = int64_t(end) - int64_t(frames_written);
    if (behind <= 0)
        return;
    if (behind > int64_t(AUDIO_CATCH_UP_MAX))
        skip_to(end - AUDIO_CATCH_UP_MAX);
    while (frames_written < end) {
        uint64_t left = end - frames_written;
        render_chunk(left < RENDER_CHUNK ? uint32_t(left) : RENDER_CHUNK);
    }
}

void audio_catch_up(uint64_t end)
{
    audio_render(end);
    voice_report_end();
}

uint32_t audio_cd_input(int stream, const int16_t* frames, uint32_t count, int rate)
{
    if (stream < 0 || stream >= AUDIO_CD_STREAMS)
        return count;
    uint64_t now = audio_now();
    audio_render(now);
    uint64_t& cursor = audio_cd_input_state.cursor[stream];
    if (cursor <= frames_written) // a new stream, or one that has run dry
        cursor = frames_written + AUDIO_CD_START_LEAD;
    uint32_t doubling = rate == 18900 ? 1 : 0; // 18 900 Hz frames play twice
    uint64_t room = frames_written + AUDIO_CD_AHEAD_MAX - cursor;
    uint64_t wanted = uint64_t(count) << doubling;
    uint32_t taken = uint32_t(wanted < room ? wanted : room);
    for (uint32_t i = 0; i < taken; ++i) {
        const int16_t* frame = frames + 2 * (i >> doubling);
        int32_t* slot = audio_cd_input_state.pending[(cursor + i) & PENDING_MASK];
        slot[0] += frame[0];
        slot[1] += frame[1];
    }
    cursor += taken;
    return uint32_t(wanted - taken);
}

int audio_pull(int16_t* frames, int max_frames)
{
    AudioRing& ring = audio_ring;
    int copied = 0;
    while (copied < max_frames && ring.tail != ring.head) {
        // The frames up to the head, or up to the end of the slots when the
        // ring has wrapped.
        uint32_t run = (ring.head > ring.tail ? ring.head : AUDIO_RING_SLOTS) - ring.tail;
        if (run > uint32_t(max_frames - copied))
            run = uint32_t(max_frames - copied);
        std::memcpy(frames + 2 * copied, ring.frames[ring.tail], run * sizeof ring.frames[0]);
        ring.tail = (ring.tail + run) % AUDIO_RING_SLOTS;
        copied += int(run);
    }
    return copied;
}
