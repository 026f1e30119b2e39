#include "audio/mixer.h"

#include "audio/attenuation.h"
#include "audio/voice.h"
#include "kernel/scheduler.h"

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

void ring_write(int16_t left, int16_t right)
{
    AudioRing& ring = audio_ring;
    ring.frames[ring.head][0] = left;
    ring.frames[ring.head][1] = right;
    ring.head = ring.head + 1 == AUDIO_RING_SLOTS ? 0 : ring.head + 1;
    if (ring.head == ring.tail)
        ring.tail = ring.tail + 1 == AUDIO_RING_SLOTS ? 0 : ring.tail + 1;
}

// One output frame: the CD input due now plus the voice, through the matrix.
void render_frame()
{
    int32_t* cd = audio_cd_input_state.pending[frames_written & PENDING_MASK];
    int32_t voice_left = 0, voice_right = 0;
    voice_take(voice_left, voice_right);
    float left_in = float(voice_left + cd[0]);
    float right_in = float(voice_right + cd[1]);
    cd[0] = cd[1] = 0;
    const Attenuation& gains = attenuation;
    ring_write(clamp_sample(gains.ll * left_in + gains.rl * right_in),
               clamp_sample(gains.lr * left_in + gains.rr * right_in));
    ++frames_written;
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
    audio_cd_input_state = AudioCdInput{};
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
    while (frames_written < end)
        render_frame();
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
    uint32_t repeats = rate == 18900 ? 2 : 1;
    uint64_t limit = frames_written + AUDIO_CD_AHEAD_MAX;
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t r = 0; r < repeats; ++r) {
            if (cursor >= limit) {
                ++dropped;
                continue;
            }
            int32_t* slot = audio_cd_input_state.pending[cursor & PENDING_MASK];
            slot[0] += frames[2 * i];
            slot[1] += frames[2 * i + 1];
            ++cursor;
        }
    }
    return dropped;
}

int audio_pull(int16_t* frames, int max_frames)
{
    AudioRing& ring = audio_ring;
    int copied = 0;
    while (copied < max_frames && ring.tail != ring.head) {
        frames[2 * copied] = ring.frames[ring.tail][0];
        frames[2 * copied + 1] = ring.frames[ring.tail][1];
        ring.tail = ring.tail + 1 == AUDIO_RING_SLOTS ? 0 : ring.tail + 1;
        ++copied;
    }
    return copied;
}
