#include "audio/mixer.h"

#include "audio/attenuation.h"
#include "audio/voice.h"
#include "kernel/scheduler.h"

#include <cstring>

AudioRing audio_ring;
uint64_t frames_written;
uint64_t frames_settled;
AudioOpenFrames audio_open;

namespace {

constexpr uint32_t OPEN_MASK = AUDIO_OPEN_SLOTS - 1;
// Frames handled at a time: the voice's share is taken into a buffer of this
// size first.
constexpr uint32_t CHUNK = 256;

float* open_frame(uint64_t frame)
{
    return audio_open.frames[frame & OPEN_MASK];
}

// Truncated toward zero, then clamped to 16 bits.
int16_t clamp_sample(float value)
{
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return int16_t(value);
}

uint32_t smaller(uint64_t a, uint32_t b)
{
    return a < b ? uint32_t(a) : b;
}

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

// Decoded CD frames as the output takes them: output frame i of the input is
// input frame i >> doubling (18 900 Hz frames play twice).
struct CdFrames {
    const int16_t* frames;
    uint32_t doubling;
    const int16_t* at(uint32_t output_index) const { return frames + 2 * (output_index >> doubling); }
};

// Left and right after the gains: left = LL x left in + RL x right in,
// right = LR x left in + RR x right in, in single precision.
void mix(const Attenuation& gains, int32_t left_in, int32_t right_in, float* out)
{
    float left = float(left_in), right = float(right_in);
    out[0] = gains.ll * left + gains.rl * right;
    out[1] = gains.lr * left + gains.rr * right;
}

// Produces `count` frames at the end of the stream: the voice, plus the CD
// frames from output index `cd_index` on when `cd` is given.
void produce(uint32_t count, const CdFrames* cd, uint32_t cd_index)
{
    while (count > 0) {
        uint32_t n = count < CHUNK ? count : CHUNK;
        int32_t in[CHUNK][2];
        uint32_t voiced = voice_fill(in, n);
        for (uint32_t i = voiced; i < n; ++i)
            in[i][0] = in[i][1] = 0;
        if (cd)
            for (uint32_t i = 0; i < n; ++i) {
                const int16_t* frame = cd->at(cd_index + i);
                in[i][0] += frame[0];
                in[i][1] += frame[1];
            }
        const Attenuation gains = attenuation;
        for (uint32_t i = 0; i < n; ++i)
            mix(gains, in[i][0], in[i][1], open_frame(frames_written + i));
        frames_written += n;
        cd_index += n;
        count -= n;
    }
}

// Adds `count` CD frames into open frames from `first` on: a second play
// sounding together with the one that produced them.
void sum_into_open(uint64_t first, uint32_t count, const CdFrames& cd)
{
    const Attenuation gains = attenuation;
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t* frame = cd.at(i);
        float added[2];
        mix(gains, frame[0], frame[1], added);
        float* open = open_frame(first + i);
        open[0] += added[0];
        open[1] += added[1];
    }
}

// Rounds the open frames before `end` and hands them to the ring.
void settle_to(uint64_t end)
{
    while (frames_settled < end) {
        uint32_t n = smaller(end - frames_settled, CHUNK);
        int16_t out[CHUNK][2];
        for (uint32_t i = 0; i < n; ++i) {
            const float* frame = open_frame(frames_settled + i);
            out[i][0] = clamp_sample(frame[0]);
            out[i][1] = clamp_sample(frame[1]);
        }
        ring_append(out, n);
        frames_settled += n;
    }
}

} // namespace

void audio_reset()
{
    audio_ring.head = audio_ring.tail = 0;
    frames_written = 0;
    frames_settled = 0;
    std::memset(&audio_open, 0, sizeof audio_open);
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

void audio_catch_up(uint64_t end)
{
    if (frames_written < end) {
        settle_to(frames_written);
        if (end - frames_written > AUDIO_CATCH_UP_MAX)
            frames_written = frames_settled = end - AUDIO_CATCH_UP_MAX;
        produce(uint32_t(end - frames_written), nullptr, 0);
    }
    settle_to(end);
    voice_report_end();
}

void audio_cd_stream_begin(int stream, bool alongside_others)
{
    if (stream >= 0 && stream < AUDIO_CD_STREAMS)
        audio_open.cursor[stream] = alongside_others ? frames_settled : frames_written;
}

uint32_t audio_cd_input(int stream, const int16_t* frames, uint32_t count, int rate)
{
    if (stream < 0 || stream >= AUDIO_CD_STREAMS)
        return count;
    uint64_t& cursor = audio_open.cursor[stream];
    uint64_t position = cursor > frames_settled ? cursor : frames_settled;
    if (position > frames_written) // only a damaged state gets here
        position = frames_written;
    CdFrames cd{frames, rate == 18900 ? 1u : 0u};
    uint64_t wanted = uint64_t(count) << cd.doubling;
    uint64_t limit = frames_settled + AUDIO_CD_AHEAD_MAX;
    uint32_t taken = position < limit ? smaller(limit - position, uint32_t(wanted)) : 0;
    uint32_t summed = smaller(frames_written - position, taken);
    sum_into_open(position, summed, cd);
    produce(taken - summed, &cd, summed);
    cursor = position + taken;
    voice_report_end();
    return uint32_t(wanted - taken);
}

void audio_settle_all()
{
    settle_to(frames_written);
}

uint32_t audio_ring_held()
{
    return (audio_ring.head + AUDIO_RING_SLOTS - audio_ring.tail) % AUDIO_RING_SLOTS;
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
