/*
 * Checks the ADPCM decoder against samples worked out by hand, from single nibbles up to whole
 * sectors and groups read from emulated memory. Most tests build a 128-byte sound group with
 * Group, seed the prediction history with state_with and pass both to decode, which splits the
 * interleaved output into left and right. The history lives in adpcm_state and moves on with each
 * decode, so a test that needs a known start takes a new state first. The sector and memory tests
 * use pseudo-random groups instead.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "audio/adpcm.h"
#include "machine/memory.h"

namespace {

// Bit 0 selects stereo and bit 4 selects 8-bit samples; the rate bit 0x04 is added by the tests
// that need it.
constexpr uint8_t MONO_4 = 0x00, STEREO_4 = 0x01, MONO_8 = 0x10, STEREO_8 = 0x11;

// A sound group with the parameters of its units (both copies) and room for
// sample bytes.
struct Group {
    std::array<uint8_t, ADPCM_GROUP_BYTES> bytes{};

    // Parameters 0-3 land in bytes 0-3 and 4-7, parameters 4-7 in bytes 8-11 and 12-15, so bytes 4
    // to 11 hold all eight in unit order. A shorter list leaves the rest at 0, which is filter 0
    // at range 0.
    explicit Group(std::array<uint8_t, 8> parameters = {})
    {
        for (int u = 0; u < 4; ++u) {
            bytes[size_t(u)] = bytes[size_t(4 + u)] = parameters[size_t(u)];
            bytes[size_t(8 + u)] = bytes[size_t(12 + u)] = parameters[size_t(4 + u)];
        }
    }
    // 8-bit sample k of unit u.
    Group& byte_sample(int unit, int k, uint8_t value)
    {
        // The four units are interleaved byte by byte after the 16 parameter bytes. With unit 0-3
        // and k 0-27 the last index is 16 + 4 * 27 + 3 = 127, the final byte of the group.
        bytes[size_t(16 + 4 * k + unit)] = value;
        return *this;
    }
    // 4-bit sample k of unit u: the low nibble for even units, high for odd.
    Group& nibble_sample(int unit, int k, uint8_t value)
    {
        // Two units share a byte: unit 5 at k = 0 is the high nibble of byte 16 + 2 = 18.
        uint8_t& byte = bytes[size_t(16 + 4 * k + (unit >> 1))];
        // The neighbour's nibble is kept, so the two units of a byte can be set in either order.
        byte = (unit & 1) ? uint8_t((byte & 0x0F) | value << 4) : uint8_t((byte & 0xF0) | (value & 0x0F));
        return *this;
    }
};

struct Decoded {
    uint32_t frames;
    std::vector<int16_t> left, right;
};

Decoded decode(adpcm_state& state, const Group& group, uint8_t coding)
{
    // Room for the largest group, filled with 0x5555 so that a frame counted but not written shows
    // as a wrong sample instead of passing for silence.
    std::vector<int16_t> frames(2 * ADPCM_GROUP_FRAMES_MAX, 0x5555);
    uint32_t count = adpcm_decode_group(state, group.bytes.data(), coding, frames.data());
    Decoded result{count, {}, {}};
    for (uint32_t i = 0; i < count; ++i) {
        result.left.push_back(frames[2 * i]);
        result.right.push_back(frames[2 * i + 1]);
    }
    return result;
}

// s1 is the latest sample and s2 the one before it. Index 0 is the left side, whose history mono
// uses too.
adpcm_state state_with(int left_s1, int left_s2, int right_s1 = 0, int right_s2 = 0)
{
    adpcm_state state;
    // The reset comes first, as it would wipe histories set before it.
    adpcm_reset(state);
    state.s1[0] = left_s1;
    state.s2[0] = left_s2;
    state.s1[1] = right_s1;
    state.s2[1] = right_s2;
    return state;
}

TEST(Adpcm, SilentGroupStaysSilentInEveryCoding)
{
    for (uint8_t coding : {MONO_4, STEREO_4, MONO_8, STEREO_8, uint8_t(0x04), uint8_t(0xEA)}) {
        adpcm_state state = state_with(0, 0);
        // With zero history the prediction is (0 + 32) >> 6 = 0, so the rounding term adds no
        // sound of its own.
        Decoded out = decode(state, Group(), coding);
        for (uint32_t i = 0; i < out.frames; ++i)
            ASSERT_TRUE(out.left[i] == 0 && out.right[i] == 0) << int(coding) << " frame " << i;
        // The OR is 0 only when all four histories are 0.
        EXPECT_EQ(state.s1[0] | state.s2[0] | state.s1[1] | state.s2[1], 0);
    }
}

TEST(Adpcm, FramesPerGroupAndRateFollowTheCoding)
{
    // A unit has 28 samples: 8 units of 4 bits give 8 * 28 = 224 mono frames, 4 units of 8 bits
    // give 112, and stereo halves either. 0xEA has none of bits 0, 2 and 4, so it must act like
    // 0x00; 0xEE adds bit 2 and with it the lower rate.
    struct Case {
        uint8_t coding;
        uint32_t frames;
        int rate;
    } cases[] = {
        {MONO_4, 224, 37800}, {STEREO_4, 112, 37800}, {MONO_8, 112, 37800}, {STEREO_8, 56, 37800},
        {0x04, 224, 18900},   {0x15, 56, 18900},      {0xEA, 224, 37800}, // bits 1, 3, 5, 6, 7 mean nothing
        {0xEE, 224, 18900}};
    for (const Case& c : cases) {
        adpcm_state state = state_with(0, 0);
        EXPECT_EQ(decode(state, Group(), c.coding).frames, c.frames) << int(c.coding);
        EXPECT_EQ(adpcm_group_frames(c.coding), c.frames) << int(c.coding);
        EXPECT_EQ(adpcm_rate(c.coding), c.rate) << int(c.coding);
    }
}

// Single samples worked out by hand: raw value, range shift (arithmetic, so
// negative values round down), prediction and clamping.
TEST(Adpcm, FourBitSamplesWorkedByHand)
{
    // The nibble forms the top four bits of a 16-bit word, which is shifted right by the low digit
    // of the parameters; the high digit picks the filter. Nibble F at range 13 is -4096 >> 13 =
    // -0.5, rounded down to -1. Filter 2 at full scale is ((115 - 52) * 32767 + 32) >> 6 = 2064353
    // >> 6 = 32255.
    struct Case {
        const char* what;
        uint8_t parameters; // unit 0
        uint8_t nibble;
        int s1, s2;
        int16_t expected;
    } cases[] = {
        {"nibble 8, range 0", 0x00, 0x8, 0, 0, -32768},
        {"nibble 7, range 12", 0x0C, 0x7, 0, 0, 7},
        {"nibble 9 (-7), range 12 rounds down", 0x0C, 0x9, 0, 0, -7},
        {"nibble F (-1), range 13", 0x0D, 0xF, 0, 0, -1},
        {"filter 2 at full scale, zero sample", 0x20, 0x0, 32767, 32767, 32255},
        {"filter 1", 0x10, 0x0, 6400, 0, 6000},
        {"filter 1, negative: the shift rounds down", 0x10, 0x0, -6400, 0, -6000},
        {"filter 3: 4096 + (98*1000 - 55*2000 + 32) >> 6 = 4096 - 187", 0x30, 0x1, 1000, 2000, 3909},
        {"clamped high", 0x10, 0x7, 32767, 0, 32767},
        {"clamped low", 0x20, 0x8, -32768, 0, -32768},
    };
    for (const Case& c : cases) {
        adpcm_state state = state_with(c.s1, c.s2);
        // Just the first sample of unit 0 is set, so frame 0 holds the result, and mono puts it on
        // both sides.
        Decoded out = decode(state, Group({c.parameters}).nibble_sample(0, 0, c.nibble), MONO_4);
        EXPECT_EQ(out.left[0], c.expected) << c.what;
        EXPECT_EQ(out.right[0], c.expected) << c.what;
    }
}

TEST(Adpcm, ClampedSampleIsAlsoTheNextPrediction)
{
    // Were the history kept unclamped, the first sample would count as 59391 and the next
    // prediction would be 55679, clamped to 32767 instead of 30719.
    adpcm_state state = state_with(32767, 0);
    // filter 1 range 0: 28672 + 30719 is clamped; the next zero sample
    // predicts from the clamped 32767: (60 * 32767 + 32) >> 6 = 30719.
    Decoded out = decode(state, Group({0x10}).nibble_sample(0, 0, 0x7), MONO_4);
    EXPECT_EQ(out.left[0], 32767);
    EXPECT_EQ(out.left[1], 30719);
}

TEST(Adpcm, ParametersComeFromBytesFourToEleven)
{
    // Range 12 turns nibble 7 into 7 while range 0 would give 28672, so the result tells which
    // copy was read. Filter 3 adds nothing while the history is 0.
    Group group({0x3C});
    group.bytes[0] = 0x00; // the first copy disagrees; it is not read
    group.nibble_sample(0, 0, 0x7);
    adpcm_state state = state_with(0, 0);
    EXPECT_EQ(decode(state, group, MONO_4).left[0], 7); // range 12 from byte 4
    // The fifth parameter belongs to unit 4 and goes to bytes 8 and 12; with byte 12 cleared, the
    // range must come from byte 8.
    Group upper({0, 0, 0, 0, 0x0C});
    upper.bytes[12] = 0x00; // the second copy of units 4-7
    upper.nibble_sample(4, 0, 0x7);
    state = state_with(0, 0);
    // In 4-bit mono the units follow each other with 28 frames each, so unit 4 starts at frame
    // 112.
    EXPECT_EQ(decode(state, upper, MONO_4).left[4 * 28], 7);
}

TEST(Adpcm, FourBitUnitsAndNibblesInOrder)
{
    // Unit u's first sample is the nibble u + 1 at range 12 (filter 0), so
    // the output shows which unit lands where (nibble 8 is -8).
    Group group;
    for (int u = 0; u < 8; ++u) {
        group.bytes[size_t(4 + u)] = 0x0C;
        // The other copy sits in bytes 0-3 for units 0-3 and in bytes 12-15 for units 4-7.
        group.bytes[size_t(u < 4 ? u : 8 + u)] = 0x0C;
        group.nibble_sample(u, 0, uint8_t(u + 1));
    }
    adpcm_state state = state_with(0, 0);
    Decoded mono = decode(state, group, MONO_4);
    // Nibbles above 7 are negative in four bits: unit 7 holds nibble 8, and 8 - 16 = -8.
    auto value = [](int unit) { return unit + 1 > 7 ? unit + 1 - 16 : unit + 1; };
    for (int u = 0; u < 8; ++u)
        EXPECT_EQ(mono.left[size_t(28 * u)], value(u)) << u;
    state = state_with(0, 0);
    Decoded stereo = decode(state, group, STEREO_4);
    ASSERT_EQ(stereo.frames, 112u);
    // Each pair plays its even unit on the left and its odd unit on the right. Pair 3 starts at
    // frame 84 with 7 on the left and -8 on the right.
    for (int pair = 0; pair < 4; ++pair) {
        EXPECT_EQ(stereo.left[size_t(28 * pair)], value(2 * pair)) << "left from unit " << 2 * pair;
        EXPECT_EQ(stereo.right[size_t(28 * pair)], value(2 * pair + 1)) << "right from unit " << 2 * pair + 1;
    }
}

// Hand-computed 8-bit vectors: the byte is the sample, times 256, shifted
// right by the range, then predicted from the channel's own history.
TEST(Adpcm, EightBitMonoVectorsWorkedByHand)
{
    // Unit 0, filter 1, range 0: 0x40, 0x00, 0xC0, 0x00.
    //   16384 + 0                                = 16384
    //   0 + (60 * 16384 + 32) >> 6 = 983072 >> 6  = 15360
    //   -16384 + (921632 >> 6 = 14400)            = -1984
    //   0 + (-119008 >> 6)                        = -1860 (rounded down)
    Group group({0x10});
    // Samples 1 and 3 stay 0, so their output is the bare prediction from the sample before.
    group.byte_sample(0, 0, 0x40).byte_sample(0, 2, 0xC0);
    adpcm_state state = state_with(0, 0);
    Decoded out = decode(state, group, MONO_8);
    ASSERT_EQ(out.frames, 112u);
    EXPECT_EQ(std::vector<int16_t>(out.left.begin(), out.left.begin() + 4),
              (std::vector<int16_t>{16384, 15360, -1984, -1860}));
    EXPECT_EQ(out.right[2], -1984);

    // Unit 1 (filter 2, range 4) after a history of s1 = 8192, s2 = 4096:
    //   0x08: 2048 >> 4 = 128;   128 + (115*8192 - 52*4096 + 32) >> 6 = 128 + 11392 = 11520
    //   0xF8: -2048 >> 4 = -128; -128 + (115*11520 - 52*8192 + 32) >> 6 = -128 + 14044 = 13916
    Group second({0x00, 0x24});
    // The last two samples of unit 0 become s2 and s1 for unit 1, so the history must cross from
    // one unit to the next.
    second.byte_sample(0, 26, 0x10).byte_sample(0, 27, 0x20); // unit 0 (filter 0) leaves 4096, 8192
    second.byte_sample(1, 0, 0x08).byte_sample(1, 1, 0xF8);
    state = state_with(0, 0);
    out = decode(state, second, MONO_8);
    EXPECT_EQ(out.left[26], 4096);
    EXPECT_EQ(out.left[27], 8192);
    EXPECT_EQ(out.left[28], 11520);
    EXPECT_EQ(out.left[29], 13916);

    // 0x7F is the highest byte and gives 127 * 256 = 32512; 0x81 at range 12 is -32512 >> 12,
    // about -7.94, rounded down to -8.
    struct Case {
        const char* what;
        uint8_t parameters, byte;
        int s1, s2;
        int16_t expected;
    } cases[] = {
        {"0x80 at range 0", 0x00, 0x80, 0, 0, -32768},
        {"0x7F at range 0", 0x00, 0x7F, 0, 0, 32512},
        {"0x7F at range 12: 32512 >> 12", 0x0C, 0x7F, 0, 0, 7},
        {"0x81 at range 12 rounds down", 0x0C, 0x81, 0, 0, -8},
        {"0x01 at range 8", 0x08, 0x01, 0, 0, 1},
        {"filter 3: 256 + (98*1000 - 55*2000 + 32) >> 6 = 256 - 187", 0x30, 0x01, 1000, 2000, 69},
        {"clamped high", 0x30, 0x7F, 32767, 0, 32767},
        {"clamped low", 0x20, 0x80, -32768, 0, -32768},
    };
    for (const Case& c : cases) {
        adpcm_state s = state_with(c.s1, c.s2);
        EXPECT_EQ(decode(s, Group({c.parameters}).byte_sample(0, 0, c.byte), MONO_8).left[0], c.expected)
            << c.what;
    }
}

TEST(Adpcm, EightBitStereoKeepsEachSideItsOwnHistory)
{
    // Units 0 and 2 are left, 1 and 3 right; filter 1 on units 0 and 1 starts
    // from each side's own s1: (60 * -6400 + 32) >> 6 = -6000 left, 6000 right.
    Group group({0x10, 0x10, 0x08, 0x08});
    // At range 8 the shift undoes the times 256, so 0x01 gives 1 and 0xFF, which is -1, gives -1.
    group.byte_sample(2, 0, 0x01).byte_sample(3, 0, 0xFF);
    // Histories of opposite sign make a mix-up of the two sides visible.
    adpcm_state state = state_with(-6400, 0, 6400, 0);
    Decoded out = decode(state, group, STEREO_8);
    ASSERT_EQ(out.frames, 56u);
    EXPECT_EQ(out.left[0], -6000);
    EXPECT_EQ(out.right[0], 6000);
    EXPECT_EQ(out.left[1], -5625); // (60 * -6000 + 32) >> 6 = -359968 >> 6
    EXPECT_EQ(out.right[1], 5625);
    EXPECT_EQ(out.left[28], 1); // unit 2, range 8, filter 0
    EXPECT_EQ(out.right[28], -1);
    // Units 2 and 3 use filter 0 and end in zero samples, so both histories are 0 whatever units 0
    // and 1 left in them.
    EXPECT_EQ(state.s1[0], 0);
    EXPECT_EQ(state.s2[0], 0);
    EXPECT_EQ(state.s1[1], 0);
    EXPECT_EQ(state.s2[1], 0);
}

// A group of noise whose prediction keeps history: the later group sounds
// different with and without the earlier one, so carried state shows.
std::vector<uint8_t> noisy_groups(uint32_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count * ADPCM_GROUP_BYTES);
    for (uint32_t g = 0; g < count; ++g) {
        for (uint32_t i = 16; i < ADPCM_GROUP_BYTES; ++i) {
            // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on each run.
            // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after a
            // few steps.
            seed = seed * 1103515245u + 12345u;
            bytes[g * ADPCM_GROUP_BYTES + i] = uint8_t(seed >> 16);
        }
        for (uint32_t u = 0; u < 8; ++u) {
            // Filters run through 0 to 3 and ranges through 4 to 11, varying with group and unit.
            // Group 1, unit 2 gets filter 3 and range 4 + 5 = 9, so 0x39.
            uint8_t parameters = uint8_t(((g + u) % 4) << 4 | (4 + (g * 3 + u) % 8));
            uint32_t at = u < 4 ? u : 4 + u;
            bytes[g * ADPCM_GROUP_BYTES + 4 + u] = parameters;
            bytes[g * ADPCM_GROUP_BYTES + at] = parameters;
        }
    }
    return bytes;
}

TEST(Adpcm, SectorDecodesItsEighteenGroupsWithStateCarried)
{
    struct Case {
        uint8_t coding;
        uint32_t frames;
    } cases[] = {{MONO_4, 4032}, {STEREO_4, 2016}, {MONO_8, 2016}, {STEREO_8, 1008}};
    std::vector<uint8_t> payload = noisy_groups(18, 7);
    // Eighteen groups fill 18 * 128 = 2304 bytes; the 20 zero bytes after them are not sound.
    payload.resize(2324, 0);
    for (const Case& c : cases) {
        adpcm_state whole = state_with(0, 0);
        std::vector<int16_t> frames(2 * ADPCM_SECTOR_FRAMES_MAX);
        // Bit 0x04 changes the reported rate but not the samples, so the output can be compared
        // with groups decoded below without it.
        AdpcmOutput out = adpcm_decode_sector(whole, payload.data(), uint32_t(payload.size()),
                                              uint8_t(c.coding | 0x04), frames.data());
        EXPECT_EQ(out.frames, c.frames) << int(c.coding);
        EXPECT_EQ(out.rate, 18900);
        // Group by group with one state gives the same frames.
        adpcm_state pieces = state_with(0, 0);
        std::vector<int16_t> one(2 * ADPCM_GROUP_FRAMES_MAX);
        // Counts frames; the index into the interleaved samples is twice that.
        uint32_t at = 0;
        for (uint32_t g = 0; g < 18; ++g) {
            uint32_t n =
                adpcm_decode_group(pieces, payload.data() + g * ADPCM_GROUP_BYTES, c.coding, one.data());
            ASSERT_TRUE(std::equal(one.begin(), one.begin() + 2 * n, frames.begin() + 2 * at))
                << int(c.coding) << " group " << g;
            at += n;
        }
        EXPECT_EQ(whole.s1[0], pieces.s1[0]);
        EXPECT_EQ(whole.s2[1], pieces.s2[1]);
    }
}

TEST(Adpcm, FormOnePayloadDecodesOnlyTheGroupsItCarries)
{
    // Exactly 2048 bytes: a read past them is caught by the address sanitizer.
    std::vector<uint8_t> payload = noisy_groups(16, 3);
    ASSERT_EQ(payload.size(), 2048u);
    // There is room for a full sector, and the filler shows whether anything lands behind the 16
    // groups.
    std::vector<int16_t> frames(2 * ADPCM_SECTOR_FRAMES_MAX, 0x1234);
    adpcm_state state = state_with(0, 0);
    AdpcmOutput out = adpcm_decode_sector(state, payload.data(), 2048, MONO_4, frames.data());
    EXPECT_EQ(out.frames, 16u * 224u);
    EXPECT_EQ(frames[2 * 16 * 224], 0x1234); // nothing written past the 16 groups
    // 127 bytes are one short of a group, and a partial group gives no frames.
    EXPECT_EQ(adpcm_decode_sector(state, payload.data(), 127, MONO_4, frames.data()).frames, 0u);
}

TEST(Adpcm, GroupsFromEmulatedMemoryWrapAtTheEndOfTheAddressSpace)
{
    mem_init();
    std::vector<uint8_t> bytes = noisy_groups(3, 11);
    // That is 192 bytes before the end: the first group fits, the second has 64 bytes on either
    // side and the third starts at address 64.
    const uint32_t start = MEM_SIZE - ADPCM_GROUP_BYTES - 64; // the second group straddles the end
    for (uint32_t i = 0; i < bytes.size(); ++i)
        mem_put_byte(start + i, bytes[i]);
    std::vector<int16_t> from_memory(2 * 3 * ADPCM_GROUP_FRAMES_MAX);
    std::vector<int16_t> from_host(2 * ADPCM_SECTOR_FRAMES_MAX);
    for (uint8_t coding : {MONO_4, STEREO_8}) {
        // Each call advances the state it gets, so both need their own, starting equal.
        adpcm_state a = state_with(0, 0), b = state_with(0, 0);
        // The high address bits must make no difference to where the groups are read.
        AdpcmOutput out = adpcm_decode_groups(a, start | 0xFF000000, 3, coding, from_memory.data());
        AdpcmOutput expected =
            adpcm_decode_sector(b, bytes.data(), uint32_t(bytes.size()), coding, from_host.data());
        ASSERT_EQ(out.frames, expected.frames);
        EXPECT_TRUE(std::equal(from_memory.begin(), from_memory.begin() + 2 * out.frames, from_host.begin()))
            << int(coding);
    }
}

} // namespace
