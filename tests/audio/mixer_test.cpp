#include "audio_test_support.h"

using namespace audio_test;

namespace {

constexpr uint32_t SOUND = 0x200000; // sound groups for the voice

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
    audio_catch_up(1000);
    audio_catch_up(400); // behind the output: nothing, and the clock stays
    EXPECT_EQ(frames_written, 1000u);
    audio_catch_up(1000 + 3 * 37800);
    EXPECT_EQ(frames_written, 1000u + 3 * 37800);
    EXPECT_EQ(pull_all().size(), 1000u + 37800); // only the last second was produced
}

TEST_F(Mixer, FullRingDropsItsOldestFrames)
{
    std::vector<int16_t> ramp;
    for (uint32_t i = 0; i < 30000; ++i) {
        ramp.push_back(int16_t(i));
        ramp.push_back(0);
    }
    audio_cd_input(0, ramp.data(), 30000, 37800);
    audio_catch_up(37800);
    audio_catch_up(75600);
    std::vector<Frame> out = pull_all();
    ASSERT_EQ(out.size(), 75599u);
    // Frame 0 was dropped: the ring starts at frame 1.
    EXPECT_EQ(out[0].left, 1);
    EXPECT_EQ(out[100].left, 101);
    EXPECT_EQ(out[29999].left, 0);
}

// A sector delivered in the middle of a field sounds from the stream's end,
// which the last catch-up left at the field's start; 4032 frames at 18 900 Hz
// give 8064 stream frames, and only settled frames reach the ring.
TEST_F(Mixer, CdSectorSoundsFromTheStreamEndAndHalfRateFramesPlayTwice)
{
    constexpr uint64_t FIELD = 756; // frames
    audio_catch_up(FIELD);
    std::vector<int16_t> sector = constant_frames(4032, 1000, -1000);
    set_now(FIELD + 300);
    EXPECT_EQ(audio_cd_input(0, sector.data(), 4032, 18900), 0u);
    EXPECT_EQ(frames_written, FIELD + 8064);
    EXPECT_EQ(pull_all().size(), FIELD);
    audio_catch_up(2 * FIELD); // the next field: produces nothing, settles its frames
    EXPECT_EQ(frames_written, FIELD + 8064);
    std::vector<Frame> out = pull_all();
    ASSERT_EQ(out.size(), FIELD);
    EXPECT_EQ(out[0], (Frame{1000, -1000}));
    audio_catch_up(FIELD + 8064 + 10);
    for (const Frame& frame : pull_all())
        out.push_back(frame);
    for (uint32_t i = 0; i < 8064; ++i)
        ASSERT_EQ(out[i], (Frame{1000, -1000})) << i;
    EXPECT_EQ(out[8064], (Frame{0, 0}));
}

// One play's sectors follow each other in the stream, whenever they arrive
// while its sound is still ahead; a play that starts as another ends carries
// on after the other's sound.
TEST_F(Mixer, OnePlayAtATimeAppendsToTheStream)
{
    std::vector<int16_t> first = constant_frames(1000, 1, 1), second = constant_frames(1000, 2, 2);
    audio_cd_stream_begin(0, false);
    audio_cd_input(0, first.data(), 1000, 37800);
    set_now(400);
    audio_cd_input(0, second.data(), 1000, 37800);
    EXPECT_EQ(frames_written, 2000u);
    audio_cd_stream_begin(1, false); // the next play, once the first has ended
    audio_cd_input(1, first.data(), 1000, 37800);
    audio_catch_up(3500);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[999], (Frame{1, 1}));
    EXPECT_EQ(out[1000], (Frame{2, 2}));
    EXPECT_EQ(out[1999], (Frame{2, 2}));
    EXPECT_EQ(out[2000], (Frame{1, 1}));
    EXPECT_EQ(out[2999], (Frame{1, 1}));
    EXPECT_EQ(out[3000], (Frame{0, 0}));
}

// Plays sounding at the same time each sound from their own position: a play
// that starts beside another is summed into the frames the other produced
// ahead, from the last catch-up on, and goes on at its own pace after them.
TEST_F(Mixer, ConcurrentPlaysSoundTogetherAndClamp)
{
    std::vector<int16_t> loud = constant_frames(100, 20000, -20000);
    std::vector<int16_t> quiet = constant_frames(300, 5, 7);
    audio_catch_up(500);
    audio_cd_stream_begin(0, false);
    audio_cd_input(0, loud.data(), 100, 37800);
    audio_cd_input(0, loud.data(), 100, 37800);
    audio_cd_stream_begin(1, true);
    audio_cd_input(1, loud.data(), 100, 37800);
    audio_cd_stream_begin(2, true);
    audio_cd_input(2, quiet.data(), 300, 37800);
    EXPECT_EQ(frames_written, 800u);
    audio_catch_up(1000);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[500], (Frame{32767, -32768})); // 40005 and -39993
    EXPECT_EQ(out[600], (Frame{20005, -19993}));
    EXPECT_EQ(out[700], (Frame{5, 7}));
    EXPECT_EQ(out[800], (Frame{0, 0}));
    // Stream 1's next sector follows its own sound, inside stream 0's.
    set_now(1000);
    audio_cd_input(0, loud.data(), 100, 37800);
    audio_cd_input(1, quiet.data(), 100, 37800);
    audio_catch_up(1200);
    out = pull_all();
    EXPECT_EQ(out[0], (Frame{20005, -19993}));
    EXPECT_EQ(out[100], (Frame{0, 0}));
}

TEST_F(Mixer, StreamDeliveringFasterThanItPlaysIsCutAtOneSecondAhead)
{
    std::vector<int16_t> sector = constant_frames(4032, 1, 1);
    uint32_t dropped = 0;
    for (int i = 0; i < 12; ++i)
        dropped += audio_cd_input(0, sector.data(), 4032, 37800);
    EXPECT_EQ(dropped, 12u * 4032 - 37800);
    EXPECT_EQ(frames_written, 37800u);
    audio_catch_up(37800 + 100);
    size_t sounding = 0;
    for (const Frame& frame : pull_all())
        sounding += frame.left == 1;
    EXPECT_EQ(sounding, 37800u);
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

// A change of the matrix acts on the frames produced after it; sound already
// produced ahead keeps the gains it was produced with.
TEST_F(Mixer, MatrixRoutesEachInputSideFromTheNextFrameProduced)
{
    std::vector<int16_t> frames = constant_frames(100, 10000, 2000);
    audio_cd_input(0, frames.data(), 100, 37800); // the defaults
    audio_set_attenuation(0x00000000);            // everything to both sides
    audio_cd_input(0, frames.data(), 100, 37800);
    audio_set_attenuation(0x80800080); // left input muted, right only to right
    audio_cd_input(0, frames.data(), 100, 37800);
    audio_set_attenuation(0x0C800C80); // 6 dB down, no crossing
    audio_cd_input(0, frames.data(), 100, 37800);
    audio_catch_up(400);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[99], (Frame{10000, 2000}));
    EXPECT_EQ(out[100], (Frame{12000, 12000}));
    EXPECT_EQ(out[200], (Frame{0, 2000}));
    EXPECT_EQ(out[300], (Frame{5011, 1002})); // truncated toward zero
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

// A voice started in the middle of a field sounds from the stream's end: the
// field's start, or after CD sound already produced ahead. It ends, and is
// reported, with the frame that takes its last sample, at a catch-up or at a
// CD sector's arrival.
TEST_F(Mixer, VoiceStartsAtTheStreamEndAndEndsWithItsLastFrame)
{
    voice_ends = 0;
    put_constant_groups(SOUND, 1, 0, 1); // 224 frames
    audio_catch_up(756);
    set_now(1000);
    voice_start(SOUND, 1, 1, 0, count_end, 1);
    audio_catch_up(1512);
    EXPECT_EQ(voice_ends, 1);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[755], (Frame{0, 0}));
    EXPECT_EQ(out[756], (Frame{1, 1}));
    EXPECT_EQ(out[756 + 223], (Frame{1, 1}));
    EXPECT_EQ(out[756 + 224], (Frame{0, 0}));

    std::vector<int16_t> sector = constant_frames(300, 10, 10);
    audio_cd_input(0, sector.data(), 300, 37800); // ahead: frames 1512-1811
    voice_start(SOUND, 1, 1, 0, count_end, 2);
    audio_cd_input(0, sector.data(), 300, 37800); // frames 1812-2111, with the voice
    EXPECT_EQ(voice_ends, 2);
    audio_catch_up(2268);
    out = pull_all();
    EXPECT_EQ(out[1811 - 1512], (Frame{10, 10}));
    EXPECT_EQ(out[1812 - 1512], (Frame{11, 11}));
    EXPECT_EQ(out[1812 + 223 - 1512], (Frame{11, 11}));
    EXPECT_EQ(out[1812 + 224 - 1512], (Frame{10, 10}));
}

TEST_F(Mixer, NewVoiceReportsTheOldOneFirst)
{
    voice_ends = 0;
    put_constant_groups(SOUND, 2, 0, 2);
    voice_start(SOUND, 2, 1, 0, count_end, 1);
    audio_catch_up(100);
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

} // namespace
