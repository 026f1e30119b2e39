#include "audio_test_support.h"

using namespace audio_test;

namespace {

constexpr uint32_t SOUND = 0x200000; // sound groups for the voice
constexpr uint32_t LEAD = AUDIO_CD_START_LEAD;

class Mixer : public AudioTest {};

int voice_ends = 0;
int last_ended = 0;
void count_end(int argument)
{
    ++voice_ends;
    last_ended = argument;
}

TEST_F(Mixer, NothingPlayingGivesOneSecondOfSilencePerSecond)
{
    set_now(AUDIO_FRAMES_PER_SECOND);
    audio_catch_up(audio_now());
    EXPECT_EQ(frames_written, 37800u);
    std::vector<Frame> out = pull_all();
    ASSERT_EQ(out.size(), 37800u);
    for (const Frame& frame : out)
        ASSERT_EQ(frame, (Frame{0, 0}));
    EXPECT_EQ(audio_pull(nullptr, 4096), 0);
}

TEST_F(Mixer, CatchUpNeverGoesBackAndMakesUpAtMostOneSecond)
{
    audio_render(1000);
    audio_catch_up(400); // behind the output: nothing, and the clock stays
    EXPECT_EQ(frames_written, 1000u);
    audio_catch_up(1000 + 3 * 37800);
    EXPECT_EQ(frames_written, 1000u + 3 * 37800);
    EXPECT_EQ(pull_all().size(), 1000u + 37800); // only the last second was rendered
}

TEST_F(Mixer, FullRingDropsItsOldestFrames)
{
    std::vector<int16_t> ramp;
    for (uint32_t i = 0; i < 30000; ++i) {
        ramp.push_back(int16_t(i));
        ramp.push_back(0);
    }
    audio_cd_input(0, ramp.data(), 30000, 37800); // sounds from frame LEAD on
    audio_render(37800);
    audio_render(75600);
    std::vector<Frame> out = pull_all();
    ASSERT_EQ(out.size(), 75599u);
    // Frame 0 was dropped: the ring starts at frame 1.
    EXPECT_EQ(out[LEAD - 1].left, 0);
    EXPECT_EQ(out[LEAD].left, 1);
    EXPECT_EQ(out[LEAD + 100].left, 101);
}

TEST_F(Mixer, CdSoundStartsAfterTheLeadAndHalfRateFramesPlayTwice)
{
    std::vector<int16_t> sector = constant_frames(4032, 1000, -1000);
    set_now(5000);
    EXPECT_EQ(audio_cd_input(0, sector.data(), 4032, 18900), 0u);
    EXPECT_EQ(frames_written, 5000u); // brought up to the moment of arrival
    audio_render(5000 + LEAD + 8064 + 10);
    std::vector<Frame> out = pull_all();
    uint32_t first = 5000 + LEAD;
    EXPECT_EQ(out[first - 1], (Frame{0, 0}));
    for (uint32_t i = first; i < first + 8064; ++i)
        ASSERT_EQ(out[i], (Frame{1000, -1000})) << i;
    EXPECT_EQ(out[first + 8064], (Frame{0, 0}));
}

// Sectors of a properly interleaved stream arrive on 10 ms steps, unevenly;
// the stream still plays without a gap, and the output never runs ahead.
TEST_F(Mixer, InterleavedSectorsPlayWithoutGaps)
{
    std::vector<int16_t> sector = constant_frames(4032, 500, 500);
    uint64_t clock = scheduler_clock.cycles_per_second;
    uint32_t sent = 0;
    std::vector<Frame> out;
    for (uint32_t step = 1, pace = 0, read = 0; step <= 300; ++step) {
        scheduler_clock.cycle_count = step * (clock / 100) + (step % 7) * (clock / 400) / 7; // late slices
        for (pace += 75; pace >= 100; pace -= 100)
            if (read++ % 8 == 2) { // the first audio sector comes in on time, later ones late
                audio_cd_input(1, sector.data(), 4032, 37800);
                ++sent;
            }
        audio_catch_up(audio_now());
        EXPECT_EQ(frames_written, audio_now());
        for (const Frame& frame : pull_all())
            out.push_back(frame);
    }
    size_t first = 0;
    while (first < out.size() && out[first].left == 0)
        ++first;
    size_t sounding = 0;
    for (size_t i = first; i < out.size() && out[i].left == 500; ++i)
        ++sounding;
    EXPECT_GE(sounding, (sent - 1) * 4032u); // all but the last sector without a break
}

TEST_F(Mixer, ConcurrentStreamsSoundTogetherAndClamp)
{
    std::vector<int16_t> loud = constant_frames(100, 20000, -20000);
    std::vector<int16_t> quiet = constant_frames(100, 5, 7);
    audio_cd_input(0, loud.data(), 100, 37800);
    audio_cd_input(1, loud.data(), 100, 37800);
    audio_cd_input(2, quiet.data(), 100, 37800);
    audio_render(LEAD + 100);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[LEAD], (Frame{32767, -32768})); // 40005 and -39993
    set_now(LEAD + 100);
    audio_cd_input(3, quiet.data(), 100, 37800);
    audio_cd_input(2, quiet.data(), 100, 37800);
    audio_render(2 * LEAD + 300);
    out = pull_all();
    EXPECT_EQ(out[LEAD], (Frame{10, 14})); // both streams start after the same lead
}

TEST_F(Mixer, StreamDeliveringFasterThanItPlaysIsCutAtOneSecondAhead)
{
    std::vector<int16_t> sector = constant_frames(4032, 1, 1);
    uint32_t dropped = 0;
    for (int i = 0; i < 12; ++i)
        dropped += audio_cd_input(0, sector.data(), 4032, 37800);
    EXPECT_EQ(dropped, 12u * 4032 - (37800 - LEAD));
    audio_render(37800);
    audio_render(2 * 37800);
    size_t sounding = 0;
    for (const Frame& frame : pull_all())
        sounding += frame.left == 1;
    EXPECT_EQ(sounding, 37800u - LEAD);
}

TEST_F(Mixer, AttenuationBytes)
{
    struct Case {
        uint32_t d3;
        Attenuation expected;
    } cases[] = {
        {0x00800080, {1.0f, 0.0f, 1.0f, 0.0f}},
        {0x0C000C00, {0.501187f, 1.0f, 0.501187f, 1.0f}},
        {0xFF000000, {0.0f, 1.0f, 1.0f, 1.0f}}, // bit 31 mutes whatever bits 24-30 say
        {0x80808080, {0.0f, 0.0f, 0.0f, 0.0f}},
        {0x7F140000, {0.000668f, 0.316228f, 1.0f, 1.0f}}, // 63.5 dB and 10 dB
    };
    for (const Case& c : cases) {
        audio_set_attenuation(c.d3);
        EXPECT_NEAR(attenuation.ll, c.expected.ll, 1e-5) << std::hex << c.d3;
        EXPECT_NEAR(attenuation.lr, c.expected.lr, 1e-5) << std::hex << c.d3;
        EXPECT_NEAR(attenuation.rr, c.expected.rr, 1e-5) << std::hex << c.d3;
        EXPECT_NEAR(attenuation.rl, c.expected.rl, 1e-5) << std::hex << c.d3;
    }
}

TEST_F(Mixer, MatrixRoutesEachInputSide)
{
    std::vector<int16_t> frames = constant_frames(10000, 10000, 2000);
    audio_cd_input(0, frames.data(), 10000, 37800);
    set_now(LEAD + 100);
    audio_set_attenuation(0x00000000); // everything to both sides
    set_now(LEAD + 200);
    audio_set_attenuation(0x80800080); // left input muted, right only to right
    set_now(LEAD + 300);
    audio_set_attenuation(0x0C800C80); // 6 dB down, no crossing
    audio_render(LEAD + 400);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[LEAD + 99], (Frame{10000, 2000})); // the defaults
    EXPECT_EQ(out[LEAD + 100], (Frame{12000, 12000}));
    EXPECT_EQ(out[LEAD + 199], (Frame{12000, 12000})); // a change holds from its own moment on
    EXPECT_EQ(out[LEAD + 200], (Frame{0, 2000}));
    EXPECT_EQ(out[LEAD + 300], (Frame{5011, 1002})); // truncated toward zero
    audio_reset();
    EXPECT_EQ(attenuation.ll, 1.0f);
    EXPECT_EQ(attenuation.lr, 0.0f);
}

TEST_F(Mixer, HalfRateVoiceEndsAfterTwiceItsFramesAndReportsOnce)
{
    voice_ends = 0;
    put_constant_groups(SOUND, 5, ADPCM_CODING_HALF_RATE, 3); // 5 x 224 frames at 18 900 Hz
    voice_start(SOUND, 5, 1, ADPCM_CODING_HALF_RATE, count_end, 42);
    audio_catch_up(2239);
    EXPECT_EQ(voice_ends, 0);
    EXPECT_TRUE(sound_voice.active);
    audio_catch_up(2240);
    EXPECT_EQ(voice_ends, 1);
    EXPECT_EQ(last_ended, 42);
    audio_catch_up(5000);
    voice_stop();
    EXPECT_EQ(voice_ends, 1);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[2239], (Frame{3, 3}));
    EXPECT_EQ(out[2240], (Frame{0, 0}));
}

TEST_F(Mixer, VoiceEndIsReportedAtTheNextCatchUpNotWhenRendered)
{
    voice_ends = 0;
    put_constant_groups(SOUND, 1, 0, 1);
    voice_start(SOUND, 1, 1, 0, count_end, 1);
    audio_render(1000); // a WAV pump, say: renders past the end
    EXPECT_FALSE(sound_voice.active);
    EXPECT_EQ(voice_ends, 0);
    audio_catch_up(1000);
    EXPECT_EQ(voice_ends, 1);
}

TEST_F(Mixer, NewVoiceReportsTheOldOneFirst)
{
    voice_ends = 0;
    put_constant_groups(SOUND, 2, 0, 2);
    voice_start(SOUND, 2, 1, 0, count_end, 1);
    set_now(100);
    voice_start(SOUND, 1, 1, 0, count_end, 2);
    EXPECT_EQ(voice_ends, 1);
    EXPECT_EQ(last_ended, 1);
    audio_catch_up(1000);
    EXPECT_EQ(voice_ends, 2);
    EXPECT_EQ(last_ended, 2);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[99], (Frame{2, 2}));
    EXPECT_EQ(out[100 + 223], (Frame{2, 2})); // the new sound from its own start
    EXPECT_EQ(out[100 + 224], (Frame{0, 0}));
}

TEST_F(Mixer, LoopedVoiceCarriesItsStateAndStopsOnRequest)
{
    voice_ends = 0;
    // Filter 1 keeps history: each repetition starts from the last one's end,
    // so the second pass is louder than the first.
    for (uint32_t i = 0; i < 16; ++i)
        mem_put_byte(SOUND + i, 0x1C);
    for (uint32_t i = 16; i < 128; ++i)
        mem_put_byte(SOUND + i, 0x11);
    voice_start(SOUND, 1, 65535, 0, count_end, 7);
    audio_catch_up(37800 * 10);
    EXPECT_TRUE(sound_voice.active);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[0].left, 1);
    EXPECT_GT(out[224].left, out[0].left);
    voice_stop();
    EXPECT_EQ(voice_ends, 1);
    EXPECT_FALSE(sound_voice.active);
}

// A sound of 4096 groups played 65 535 times (about 6 x 10^10 frames) starts
// at once, plays a minute of emulated time as it goes and holds no more than
// its own groups.
TEST_F(Mixer, HugeLoopedVoiceIsProducedAsTimeNeedsIt)
{
    put_constant_groups(SOUND, 4096, 0, 1);
    voice_start(SOUND, 4096, 65535, 0, count_end, 0);
    for (int second = 0; second < 60; ++second) {
        audio_catch_up(uint64_t(second + 1) * 37800);
        pull_all();
    }
    EXPECT_TRUE(sound_voice.active);
    EXPECT_EQ(sound_voice.loops_left, 65534u - 60 * 37800 / (4096 * 224));
    voice_stop();
}

// Events at fixed moments, rendered in one go or in arbitrary pieces, give
// the same stream.
TEST_F(Mixer, OutputDependsOnlyOnWhenThingsHappen)
{
    const uint8_t coding = ADPCM_CODING_STEREO | ADPCM_CODING_HALF_RATE; // each frame twice
    put_constant_groups(SOUND, 3, coding, 4);
    std::vector<int16_t> sector = constant_frames(2016, 300, 200);
    auto play = [&](const std::vector<uint64_t>& renders) {
        audio_reset();
        scheduler_reset();
        size_t next = 0;
        auto render_until = [&](uint64_t frame) {
            for (; next < renders.size() && renders[next] < frame; ++next)
                audio_render(renders[next]);
        };
        render_until(700);
        set_now(700);
        audio_cd_input(0, sector.data(), 2016, 18900);
        render_until(1500);
        set_now(1500);
        voice_start(SOUND, 3, 2, coding, nullptr, 0);
        render_until(2500);
        set_now(2500);
        audio_set_attenuation(0x10001000);
        render_until(6000);
        audio_catch_up(6000);
        return pull_all();
    };
    std::vector<Frame> whole = play({});
    ASSERT_EQ(whole.size(), 6000u);
    EXPECT_EQ(play({1, 699, 701, 1200, 1499, 1501, 1502, 1757, 2499, 3000, 5999}), whole);
    EXPECT_EQ(whole[1500 + 10], (Frame{304, 204}));
}

} // namespace
