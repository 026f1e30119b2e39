// The ADPCM encoder of the authoring tools: the parameters it picks for
// crafted units, the layout of what it writes, and how closely its sound
// comes back.

#include "tools/adpcm_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const int K0[4] = {0, 60, 115, 98};
const int K1[4] = {0, 0, -52, -55};

const uint8_t ALL_CODINGS[] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15};

int channels_of(uint8_t coding)
{
    return (coding & ADPCM_CODING_STEREO) ? 2 : 1;
}

// A test tone: in stereo a different pitch on the right, both with a slow
// swell, so that every unit meets another level.
std::vector<int16_t> tone(uint8_t coding, size_t frames)
{
    double rate = (coding & ADPCM_CODING_18900) ? 18900 : 37800;
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        double swell = 0.3 + 0.7 * std::sin(3.14159 * t);
        samples.push_back(static_cast<int16_t>(20000 * swell * std::sin(2 * 3.14159 * 440 * t)));
        if (channels_of(coding) == 2) {
            samples.push_back(static_cast<int16_t>(12000 * swell * std::sin(2 * 3.14159 * 1250 * t)));
        }
    }
    return samples;
}

double snr_db(const std::vector<int16_t>& input, const std::vector<int16_t>& output)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        signal += static_cast<double>(input[i]) * input[i];
        noise += static_cast<double>(input[i] - output[i]) * (input[i] - output[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

TEST(AdpcmEncoder, GroupFramesFollowTheCoding)
{
    const size_t expected[] = {224, 112, 224, 112, 112, 56, 112, 56};
    for (size_t i = 0; i < std::size(ALL_CODINGS); ++i) {
        EXPECT_EQ(adpcm_group_frames(ALL_CODINGS[i]), expected[i]) << int(ALL_CODINGS[i]);
    }
}

// Units whose samples one filter and range reproduce exactly: a first value,
// then what the filter predicts with every further code 0. The encoder must
// find that filter, and the finest range whose codes reach the first value.
TEST(AdpcmEncoder, CraftedUnitsGetTheFilterAndRangeThatReproduceThem)
{
    const struct {
        uint8_t coding;
        int filter;
        int first;
        int range;
    } cases[] = {
        {0x00, 0, 0, 12},     // silence: filter 0, the finest step
        {0x00, 0, -32768, 0}, // -8 << 12: the coarsest step
        {0x00, 0, 7, 12},     // 7 with step 1
        {0x00, 1, 4096, 2},   // 4 << 10 (8 << 9 is out of reach)
        {0x01, 2, 2048, 3},   // 4 << 9
        {0x05, 3, -1536, 4},  // -6 << 8
        {0x10, 2, 2048, 3},   // 8-bit: 64 << 5
        {0x11, 1, -32768, 0}, // 8-bit: -128 << 8
        {0x14, 3, -3072, 3},  // 8-bit: -96 << 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "coding " << int(c.coding) << " filter " << c.filter << " first " << c.first);
        int channels = channels_of(c.coding);
        std::vector<int16_t> frames(adpcm_group_frames(c.coding) * channels, 0);
        // Unit 0 holds the first 28 samples of the left (or only) channel.
        int s1 = c.first, s2 = 0;
        frames[0] = static_cast<int16_t>(c.first);
        for (int k = 1; k < 28; ++k) {
            int next = (K0[c.filter] * s1 + K1[c.filter] * s2 + 32) >> 6;
            frames[k * channels] = static_cast<int16_t>(next);
            s2 = s1;
            s1 = next;
        }
        AdpcmEncoderState state;
        uint8_t group[128];
        std::vector<int16_t> decoded(frames.size());
        AdpcmUnitChoice choices[8];
        adpcm_encode_group(&state, c.coding, frames.data(), group, decoded.data(), choices);
        EXPECT_EQ(choices[0].filter, c.filter);
        EXPECT_EQ(choices[0].range, c.range);
        EXPECT_EQ(choices[0].squared_error, 0);
        EXPECT_EQ(group[4], c.filter << 4 | c.range); // unit 0's parameters
        for (int k = 0; k < 28; ++k) {
            ASSERT_EQ(decoded[k * channels], frames[k * channels]) << "sample " << k;
        }
        // The state is the decoder's after the whole group.
        size_t last = (adpcm_group_frames(c.coding) - 1) * channels;
        EXPECT_EQ(state.s1[0], decoded[last]);
        EXPECT_EQ(state.s2[0], decoded[last - channels]);
    }
}

// Sector payloads hold 18 groups and 20 zero bytes; both copies of every
// group's sound parameters agree; the stream's end is completed with silence.
TEST(AdpcmEncoder, SectorsHoldEighteenGroupsWithAgreeingParameterCopies)
{
    for (uint8_t coding : ALL_CODINGS) {
        SCOPED_TRACE(int(coding));
        size_t sector_frames = adpcm_group_frames(coding) * 18;
        std::vector<int16_t> frames = tone(coding, sector_frames + 10); // 10 frames into a second sector
        std::vector<uint8_t> sectors = adpcm_encode_sectors(coding, frames.data(), sector_frames + 10);
        ASSERT_EQ(sectors.size(), 2 * 2324u);
        for (int s = 0; s < 2; ++s) {
            const uint8_t* payload = sectors.data() + s * 2324;
            for (int g = 0; g < 18; ++g) {
                const uint8_t* group = payload + g * 128;
                EXPECT_EQ(0, memcmp(group, group + 4, 4)) << "sector " << s << " group " << g;
                EXPECT_EQ(0, memcmp(group + 8, group + 12, 4)) << "sector " << s << " group " << g;
            }
            EXPECT_EQ(std::vector<uint8_t>(payload + 2304, payload + 2324), std::vector<uint8_t>(20, 0));
        }
        // Groups 1-17 of the second sector encode silence from a silent state.
        std::vector<uint8_t> groups = adpcm_encode_groups(coding, frames.data(), sector_frames + 10);
        EXPECT_EQ(groups.size(), 19 * 128u);
        EXPECT_EQ(0, memcmp(groups.data(), sectors.data(), 18 * 128));
    }
}

// The encoder's own idea of the decoded sound stays close to the input in
// every mode, and holds its state from group to group.
TEST(AdpcmEncoder, ToneComesBackCloseToTheInput)
{
    for (uint8_t coding : ALL_CODINGS) {
        SCOPED_TRACE(int(coding));
        size_t group_frames = adpcm_group_frames(coding);
        size_t frames = group_frames * 100;
        std::vector<int16_t> input = tone(coding, frames);
        std::vector<int16_t> output(input.size());
        AdpcmEncoderState state;
        uint8_t group[128];
        size_t step = group_frames * channels_of(coding);
        for (size_t at = 0; at < input.size(); at += step) {
            adpcm_encode_group(&state, coding, input.data() + at, group, output.data() + at);
        }
        EXPECT_GT(snr_db(input, output), (coding & ADPCM_CODING_8BIT) ? 65 : 40);
    }
}

} // namespace
