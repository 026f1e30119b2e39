/*
 * Drives the soundmap calls through the emulated registers and checks what comes back in error
 * codes, descriptor memory, log lines and mixed frames. A create call yields an id and a
 * descriptor in emulated memory; a test writes the group range and loop count there, and a play
 * call starts the mixer's one shared voice from them. Sound advances when the clock is moved and
 * the mixer catches up, and the frames are then pulled out and compared. A play also names a flag
 * word, which reads 0 while the sound runs and 1 once it has ended, been stopped or been refused.
 */
#include <cstdio>
#include <cstdlib>

#include "audio/soundmap.h"
#include "audio_test_support.h"
#include "tests/services/services_test_support.h"

using namespace services_test;
using audio_test::Frame;
using audio_test::pull_all;

namespace {

constexpr uint32_t SOUND = 0x400000; // sound groups
constexpr uint32_t FLAG_1 = 0x3F0000, FLAG_2 = 0x3F0010;
// A group gives 224 frames in the first coding, each output twice because of the half rate, and
// 112 frames in the second.
constexpr uint8_t MONO_4_HALF = 0x04, MONO_8 = 0x10;

class Soundmap : public ServicesTest {
  protected:
    // The slots and the voice are globals, so both are reset for each test; the tests count on the
    // first id being 1.
    void SetUp() override
    {
        ServicesTest::SetUp();
        audio_reset();
        soundmap_reset();
        start("game");
    }

    // Creates a soundmap of `coding` over SOUND; returns its id.
    int create(uint8_t coding, uint32_t buffer = SOUND, uint32_t d4 = 0)
    {
        set_regs({{M68K_REG_D3, coding}, {M68K_REG_D4, d4}, {M68K_REG_A0, buffer}});
        EXPECT_EQ(soundmap_call(0), 0);
        return int(reg(M68K_REG_D0));
    }
    // Ids start at 1 and slots at 0, so id 0 must not be passed here.
    static uint32_t descriptor(int id) { return soundmap_slots[id - 1].descriptor; }
    // Call it after create, which supplies the descriptor. Both group numbers are inclusive: 0 and
    // 1 mean two groups.
    static void describe(int id, uint32_t first, uint32_t last, uint32_t loops)
    {
        mem_put_word(descriptor(id) + 2, first);
        mem_put_word(descriptor(id) + 4, last);
        mem_put_word(descriptor(id) + 6, loops);
    }
    int play(int id, uint32_t flag)
    {
        // The upper half of D3 is filled with ones, so each play also checks that the id is taken
        // from the low word alone.
        set_regs({{M68K_REG_D3, 0xFFFF0000u | uint32_t(id)}, {M68K_REG_A0, flag}});
        return soundmap_call(1);
    }
    // Expects error 0 even for a refused play, which shows up in the log line and the flag
    // instead.
    std::string traced_play(int id, uint32_t flag)
    {
        return capture_trace([&] { EXPECT_EQ(play(id, flag), 0); });
    }
    // Field catch-ups up to `frame`, as the field run makes them.
    static void run_to(uint64_t frame)
    {
        // The frame is absolute, counted from the clock's start and not from the play. The
        // catch-up is what reports a finished voice, so flags change here and not when the clock
        // is set.
        audio_test::set_now(frame);
        audio_catch_up(audio_now());
    }
};

TEST_F(Soundmap, CreateFillsTheDescriptorAndTheNinthIsRefused)
{
    // The top byte of the buffer address and the upper half of D4 are set on purpose: the log
    // shows 24 address bits, the descriptor keeps the full long, and D4 is stored as its low word,
    // 1234.
    std::string trace = capture_trace([&] { EXPECT_EQ(create(0x15, 0xFF123456, 0xABCD1234), 1); });
    uint32_t d = descriptor(1);
    EXPECT_EQ(
        trace, "        soundmap: create 1 coding 15 buffer 123456 -> descriptor " + [&] {
            char text[8];
            std::snprintf(text, sizeof text, "%06x", d);
            return std::string(text);
        }() + "\n");
    EXPECT_EQ(mem_get_long(d + 10), 0xFF123456u);
    EXPECT_EQ(mem_get_word(d + 26), 0x1234u);
    EXPECT_EQ(mem_get_long(d + 0), 0u);
    EXPECT_EQ(mem_get_long(d + 60), 0u);
    for (int id = 2; id <= 8; ++id)
        EXPECT_EQ(create(0), id);
    // A refused create must leave D0 as it was, here still the id 8 from the last success.
    uint32_t d0 = reg(M68K_REG_D0);
    set_regs({{M68K_REG_A0, SOUND}});
    EXPECT_EQ(soundmap_call(0), 207);
    EXPECT_EQ(reg(M68K_REG_D0), d0);
}

TEST_F(Soundmap, CreateWithoutSystemMemoryFailsAndKeepsTheSlot)
{
    // Large blocks use up most of the memory quickly, then 16-byte ones take the remainder; after
    // the first loop alone a descriptor could still fit in a gap.
    while (mem_alloc_system(0x1000) != 0) {
    }
    while (mem_alloc_system(16) != 0) {
    }
    set_regs({{M68K_REG_D0, 0x5A5A}, {M68K_REG_D3, 0}, {M68K_REG_A0, SOUND}});
    std::string trace = capture_trace([&] { EXPECT_EQ(soundmap_call(0), 207); });
    EXPECT_EQ(trace, "        soundmap: create: no system memory for a descriptor\n");
    EXPECT_EQ(reg(M68K_REG_D0), 0x5A5Au);
    EXPECT_FALSE(soundmap_slots[0].in_use);
}

TEST_F(Soundmap, QueryGivesTheDescriptorOfAnIdInUse)
{
    int id = create(0);
    struct Case {
        uint32_t d3;
        int error;
    } cases[] = {{uint32_t(id), 0}, {0x00010000u | uint32_t(id), 0}, {0, 201}, {9, 201}, {2, 201}};
    // An id of 2 is within range but was not created, so it fails just like 0 and 9. A0 holds a
    // marker to show that a failed query leaves it alone.
    for (const Case& c : cases) {
        set_regs({{M68K_REG_D3, c.d3}, {M68K_REG_A0, 0x5A5A}});
        EXPECT_EQ(soundmap_query(0), c.error) << c.d3;
        EXPECT_EQ(reg(M68K_REG_A0), c.error ? 0x5A5Au : descriptor(id)) << c.d3;
    }
    EXPECT_EQ(play(3, 0), 201);
    std::string trace = capture_trace([&] { EXPECT_EQ(soundmap_query(4), 0); });
    EXPECT_EQ(trace, "        soundmap: GetStt sub 4 not implemented\n");
    set_regs({{M68K_REG_D3, 0x77}, {M68K_REG_A0, 0xFF001234}});
    trace = capture_trace([&] { EXPECT_EQ(soundmap_call(3), 0); });
    EXPECT_EQ(trace, "        soundmap: SetStt sub 3 (d3=77 a0=001234) not implemented\n");
}

TEST_F(Soundmap, BadPlaysAreRefusedButReportedDone)
{
    int id = create(0);
    struct Case {
        uint32_t first, last, buffer;
        const char* line;
    } cases[] = {
        {5, 4, SOUND, "        soundmap: bad play 5..4 base 400000\n"},
        {0, 4096, SOUND, "        soundmap: bad play 0..4096 base 400000\n"},
        {0, 1, 0, "        soundmap: bad play 0..1 base 000000\n"},
    };
    for (const Case& c : cases) {
        describe(id, c.first, c.last, 1);
        mem_put_long(descriptor(id) + 10, c.buffer);
        // The marker makes the write visible: a program waiting on its flag gets 1 even though
        // nothing sounds.
        mem_put_word(FLAG_1, 0x7777);
        EXPECT_EQ(traced_play(id, FLAG_1), c.line);
        EXPECT_EQ(mem_get_word(FLAG_1), 1u);
        EXPECT_FALSE(sound_voice.active);
    }
    // The largest range accepted, one group below the refused 0..4096: 4096 x 224 = 917504 frames.
    describe(id, 0, 4095, 1);
    mem_put_long(descriptor(id) + 10, SOUND);
    EXPECT_NE(traced_play(id, FLAG_1).find("play 1 groups 0..4095 x1 (917504 frames at 37800 Hz)"),
              std::string::npos);
    EXPECT_EQ(mem_get_word(FLAG_1), 0u);
    EXPECT_TRUE(sound_voice.active);
}

TEST_F(Soundmap, LoopedSoundPlaysOutAndSetsItsFlag)
{
    audio_test::put_constant_groups(SOUND, 2, MONO_4_HALF, 3);
    int id = create(MONO_4_HALF);
    describe(id, 0, 1, 3);
    mem_put_word(FLAG_1, 0x7777);
    std::string trace = traced_play(id, FLAG_1);
    EXPECT_EQ(trace,
              "        soundmap: play 1 groups 0..1 x3 (1344 frames at 18900 Hz) level 3 roughness 0.00, 2/2 "
              "groups valid\n");
    EXPECT_EQ(mem_get_word(FLAG_1), 0u);
    // 2 groups x 224 frames x 3 passes is 1344 frames, and at half rate each is output twice, so
    // the sound ends at 2688. One frame earlier the flag must still be 0.
    run_to(2687);
    EXPECT_EQ(mem_get_word(FLAG_1), 0u);
    run_to(2688);
    EXPECT_EQ(mem_get_word(FLAG_1), 1u);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[2687], (Frame{3, 3}));
    // The earlier pull emptied the output, so the next one begins at frame 2688, the first silent
    // one.
    run_to(3000);
    EXPECT_EQ(pull_all()[0], (Frame{0, 0}));
}

TEST_F(Soundmap, NewPlayEndsTheOldSoundFirst)
{
    audio_test::put_constant_groups(SOUND, 4, 0, 1);
    int one = create(0), two = create(0);
    // With a loop count of 0 the groups are expected to be done after a single pass.
    describe(one, 0, 3, 0);
    describe(two, 1, 1, 0);
    play(one, FLAG_1);
    run_to(100);
    play(two, FLAG_2);
    EXPECT_EQ(mem_get_word(FLAG_1), 1u);
    EXPECT_EQ(mem_get_word(FLAG_2), 0u);
    // The same flag for both: set by the old sound's end, then cleared for
    // the new one.
    play(one, FLAG_2);
    EXPECT_EQ(mem_get_word(FLAG_2), 0u);
    EXPECT_EQ(soundmap_slots[two - 1].done_flag, 0u);
    // The clock has not moved since frame 100, so the last play started there and its four groups
    // end at 996.
    run_to(100 + 4 * 224);
    EXPECT_EQ(mem_get_word(FLAG_2), 1u);
}

TEST_F(Soundmap, StopEndsTheSoundAndWithoutAFlagNothingIsWritten)
{
    audio_test::put_constant_groups(SOUND, 1, 0, 2);
    int id = create(0);
    describe(id, 0, 0, 100);
    play(id, FLAG_1);
    run_to(500);
    std::string trace = capture_trace([&] {
        // Stop is given no flag address; the word that gets set is the one named by the play.
        set_regs({{M68K_REG_A0, 0}});
        EXPECT_EQ(soundmap_call(2), 0);
    });
    EXPECT_EQ(trace, "        soundmap: stop\n");
    EXPECT_EQ(mem_get_word(FLAG_1), 1u);
    EXPECT_FALSE(sound_voice.active);

    run_to(600);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[499], (Frame{2, 2}));
    EXPECT_EQ(out[500], (Frame{0, 0}));

    // The low 64 KB includes address 0, where a flag address of 0 would land if it were written
    // to. The copy is compared after the sound has run its 100 x 224 frames.
    std::vector<uint8_t> before(mem_ram, mem_ram + 0x10000);
    play(id, 0);
    run_to(600 + 100 * 224);
    EXPECT_FALSE(sound_voice.active);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), mem_ram));
}

TEST_F(Soundmap, GroupsWithDisagreeingParametersAreStillPlayed)
{
    audio_test::put_constant_groups(SOUND, 3, MONO_8, 9);
    mem_put_byte(SOUND + 128 + 2, 0x00);  // group 1: byte 2 differs from byte 6
    mem_put_byte(SOUND + 256 + 13, 0x00); // group 2: byte 13 differs from byte 9
    int id = create(MONO_8);
    describe(id, 0, 2, 1);
    // Disagreeing copies lower the count in the log but do not silence the group: frame 335, the
    // last of the third group, still has its value.
    EXPECT_NE(traced_play(id, 0).find(", 1/3 groups valid\n"), std::string::npos);
    run_to(400);
    std::vector<Frame> out = pull_all();
    EXPECT_EQ(out[3 * 112 - 1], (Frame{9, 9}));
}

// Level and roughness over the left samples, worked by hand: 8-bit bytes
// alternating +100 and -100 (range 8, filter 0) in 2 groups: level 100, and
// (223 steps of 200) / (224 x 100) = 1.99 roughness.
TEST_F(Soundmap, LevelAndRoughnessWorkedByHand)
{
    for (uint32_t g = 0; g < 2; ++g) {
        uint32_t at = SOUND + g * 128;
        for (uint32_t i = 0; i < 16; ++i)
            mem_put_byte(at + i, 0x08);
        // Each of the four units holds 28 samples, an even number, so it ends on -100 and the next
        // begins on +100. The alternation therefore runs unbroken across units and groups.
        for (uint32_t k = 0; k < 28; ++k)
            for (uint32_t u = 0; u < 4; ++u)
                mem_put_byte(at + 16 + 4 * k + u, k % 2 ? 0x9C : 0x64);
    }
    int id = create(MONO_8);
    describe(id, 0, 1, 1);
    EXPECT_NE(traced_play(id, 0).find("(224 frames at 37800 Hz) level 100 roughness 1.99, 2/2"),
              std::string::npos);
    // 0 groups of sound cannot be asked for; one 8-bit stereo group gives 56
    // frames; silence gives 0 and 0.
    for (uint32_t i = 16; i < 128; ++i)
        mem_put_byte(SOUND + i, 0);
    // Silence has a level sum of 0, so roughness cannot be a plain division by it; the line must
    // still read 0.00.
    describe(id, 0, 0, 1);
    EXPECT_NE(traced_play(id, 0).find("level 0 roughness 0.00"), std::string::npos);
}

// A sound played many times is looked at in a few repetitions: the log line
// gives the same figures as decoding every repetition.
TEST_F(Soundmap, LevelOfALongRepetitionMatchesTheWholeSound)
{
    // A fixed seed gives the same noise on each run.
    uint32_t seed = 5;
    for (uint32_t i = 0; i < 3 * 128; ++i) {
        seed = seed * 1103515245u + 12345u;
        mem_put_byte(SOUND + i, uint8_t(seed >> 16));
    }
    // These overwrite the noise in the parameter bytes. The pattern repeats every four bytes, so
    // the copies four bytes apart agree.
    for (uint32_t g = 0; g < 3; ++g)
        for (uint32_t i = 0; i < 16; ++i)
            mem_put_byte(SOUND + 128 * g + i, uint8_t(0x10 + 8 + (g + i) % 4)); // filter 1, ranges 8-11
    const uint32_t loops = 40;
    adpcm_state state;
    // Reset once, outside the loops: filter 1 uses earlier samples, so each repetition has to
    // continue from the end of the last.
    adpcm_reset(state);
    int16_t frames[2 * 224];
    uint64_t sum = 0, steps = 0, count = 0;
    int previous = 0;
    for (uint32_t loop = 0; loop < loops; ++loop)
        for (uint32_t g = 0; g < 3; ++g) {
            uint32_t n = adpcm_decode_groups(state, SOUND + 128 * g, 1, 0x00, frames).frames;
            for (uint32_t i = 0; i < n; ++i, ++count) {
                sum += uint64_t(std::abs(frames[2 * i]));
                // The first frame has no predecessor and adds no step. Later ones do, including
                // across group and repetition borders.
                if (count > 0)
                    steps += uint64_t(std::abs(frames[2 * i] - previous));
                previous = frames[2 * i];
            }
        }
    char expected[80];
    // Compared as text, so the figures need to match only to the digits the log prints.
    std::snprintf(expected, sizeof expected, "level %.0f roughness %.2f", double(sum) / double(count),
                  double(steps) / double(sum));
    int id = create(0);
    describe(id, 0, 2, loops);
    EXPECT_NE(traced_play(id, 0).find(expected), std::string::npos) << expected;
}

// The largest request: 4096 groups 65 535 times, some 6 x 10^10 frames. The
// play call returns at once (the log line too), the sound starts, and its
// data, running off the end of the address space, wraps to its start.
TEST_F(Soundmap, LargestRequestStartsAtOnceAndWrapsAtTheEndOfMemory)
{
    const uint32_t buffer = MEM_SIZE - 4090 * 128; // groups 4090 to 4095 lie at address 0 on
    audio_test::put_constant_groups(buffer, 4090, 0, 4);
    audio_test::put_constant_groups(0, 6, 0, 5);
    int id = create(0, buffer);
    describe(id, 0, 4095, 65535);
    std::string trace = traced_play(id, FLAG_1);
    EXPECT_EQ(trace,
              "        soundmap: play 1 groups 0..4095 x65535 (60128624640 frames at 37800 Hz) level 4 "
              "roughness 0.00, 4096/4096 groups valid\n");
    const uint64_t wrap = 4090 * 224;
    // Steps stay below 37800 frames because one catch-up renders at most the last second, and
    // pulling each time keeps the ring from dropping frames.
    for (uint64_t frame = 30000; frame < wrap; frame += 30000) {
        run_to(frame);
        pull_all();
    }
    // Stops one frame short and empties the output, so the final pull holds exactly two frames:
    // the last from the top of memory and the first from address 0.
    run_to(wrap - 1);
    pull_all();
    run_to(wrap + 1);
    EXPECT_EQ(pull_all(), (std::vector<Frame>{{4, 4}, {5, 5}}));
    EXPECT_TRUE(sound_voice.active);
    EXPECT_EQ(mem_get_word(FLAG_1), 0u);
}

} // namespace
