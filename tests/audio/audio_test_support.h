// A quiet machine for the audio tests: RAM, the emulated clock at 0 and the
// audio output reset; emulated time is moved by hand, in 37 800 Hz frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/adpcm.h"
#include "audio/attenuation.h"
#include "audio/mixer.h"
#include "audio/voice.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
#include "machine/memory.h"

namespace audio_test {

struct Frame {
    int16_t left, right;
    bool operator==(const Frame&) const = default;
};

// The first cycle whose frame number is `frame`.
inline uint64_t cycle_of_frame(uint64_t frame)
{
    uint64_t clock = scheduler_clock.cycles_per_second;
    return (frame * clock + AUDIO_FRAMES_PER_SECOND - 1) / AUDIO_FRAMES_PER_SECOND;
}

inline void set_now(uint64_t frame)
{
    scheduler_clock.cycle_count = cycle_of_frame(frame);
}

// Everything the ring holds, oldest first.
inline std::vector<Frame> pull_all()
{
    std::vector<Frame> out;
    int16_t batch[2 * 4096];
    for (int count; (count = audio_pull(batch, 4096)) > 0;)
        for (int i = 0; i < count; ++i)
            out.push_back({batch[2 * i], batch[2 * i + 1]});
    return out;
}

// `count` frames of one value, interleaved as the mixer takes them.
inline std::vector<int16_t> constant_frames(uint32_t count, int16_t left, int16_t right)
{
    std::vector<int16_t> frames;
    for (uint32_t i = 0; i < count; ++i) {
        frames.push_back(left);
        frames.push_back(right);
    }
    return frames;
}

// Sound groups whose every sample decodes to `value` (filter 0, range 12, so
// a nibble n gives n; 8-bit, range 8, gives the byte).
inline void put_constant_groups(uint32_t address, uint32_t groups, uint8_t coding, int value)
{
    bool eight_bit = (coding & ADPCM_CODING_8_BIT) != 0;
    uint8_t parameters = eight_bit ? 0x08 : 0x0C;
    uint8_t sample = eight_bit ? uint8_t(value) : uint8_t((value & 0x0F) | (value & 0x0F) << 4);
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t at = address + g * ADPCM_GROUP_BYTES;
        for (uint32_t i = 0; i < 16; ++i)
            mem_put_byte(at + i, parameters);
        for (uint32_t i = 16; i < ADPCM_GROUP_BYTES; ++i)
            mem_put_byte(at + i, sample);
    }
}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        log_set_stream(nullptr);
        mem_init();
        scheduler_set_clock(15000000, 50);
        scheduler_reset();
        audio_reset();
    }
};

} // namespace audio_test
