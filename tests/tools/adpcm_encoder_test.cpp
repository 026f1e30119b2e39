// The ADPCM encoder of the authoring tools: the parameters it picks for
// crafted units, the layout of what it writes, and how closely its sound
// comes back.

#include "tools/adpcm_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const uint8_t ALL_CODINGS[] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15};

int channels_of(uint8_t coding)
{
    return (coding & ADPCM_CODING_STEREO) ? 2 : 1;
}

// A test tone: in stereo a different pitch on the right, both with a slow
// swell, so that every unit meets another level.
std::vector<int16_t> tone(uint8_t coding, size_t frames)
{
    double rate = (coding & ADPCM_CODING_HALF_RATE) ? 18900 : 37800;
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

// A group the decoder turns into one filter's response: unit 0 (left or
// mono) starts with `first_code` at `range` and continues with code 0, so
// that the filter alone shapes the rest; every other unit is silence (filter
// 0, the finest range, code 0). Both copies of the parameters are filled in.
std::vector<uint8_t> crafted_group(uint8_t coding, int filter, int range, int first_code)
{
    std::vector<uint8_t> group(128, 0);
    bool eight_bit = coding & ADPCM_CODING_8_BIT;
    uint8_t silent = eight_bit ? 0x08 : 0x0C;
    for (int unit = 0; unit < 8; ++unit) {
        group[4 + unit] = unit == 0 ? static_cast<uint8_t>(filter << 4 | range) : silent;
    }
    if (eight_bit) {
        memcpy(&group[8], &group[4], 4);
    }
    memcpy(&group[0], &group[4], 4);
    memcpy(&group[12], &group[8], 4);
    group[16] = static_cast<uint8_t>(eight_bit ? first_code : first_code & 0x0F);
    return group;
}

// Encoding what the decoder made of a crafted group gives the group back:
// the filter that shapes it, and the finest range whose codes reach its
// first value (one step finer, the first code would be out of reach).
TEST(AdpcmEncoder, EncodingADecodedFilterResponseGivesBackItsGroup)
{
    const struct {
        uint8_t coding;
        int filter;
        int range;
        int first_code;
    } cases[] = {
        {0x00, 0, 12, 0},   // silence: filter 0 with the finest step
        {0x00, 0, 12, 7},   // 7
        {0x00, 0, 0, -8},   // -32768
        {0x00, 1, 2, 4},    // 4096 decaying
        {0x01, 2, 3, 4},    // 2048 ringing
        {0x05, 3, 4, -6},   // -1536
        {0x10, 2, 3, 64},   // 8-bit 2048
        {0x11, 1, 0, -128}, // 8-bit -32768
        {0x14, 3, 3, -96},  // 8-bit -3072
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "coding " << int(c.coding) << " filter " << c.filter << " range " << c.range);
        std::vector<uint8_t> crafted = crafted_group(c.coding, c.filter, c.range, c.first_code);
        adpcm_state decoder_state;
        adpcm_reset(decoder_state);
        int16_t decoded[2 * 224];
        uint32_t frames = adpcm_decode_group(decoder_state, crafted.data(), c.coding, decoded);
        int channels = channels_of(c.coding);
        std::vector<int16_t> input;
        for (uint32_t i = 0; i < frames; ++i) {
            for (int side = 0; side < channels; ++side) {
                input.push_back(decoded[2 * i + side]);
            }
        }

        AdpcmEncoderState state;
        uint8_t group[128];
        AdpcmUnitChoice choices[8];
        adpcm_encode_group(&state, c.coding, input.data(), group, nullptr, choices);
        EXPECT_EQ(choices[0].filter, c.filter);
        EXPECT_EQ(choices[0].range, c.range);
        EXPECT_EQ(choices[0].squared_error, 0);
        EXPECT_EQ(std::vector<uint8_t>(group, group + 128), crafted);
        // The encoder's state is the decoder's after the group.
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(state.s1[side], decoder_state.s1[side]);
            EXPECT_EQ(state.s2[side], decoder_state.s2[side]);
        }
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

// Through the player's decoder the sound comes back exactly as the encoder
// predicted it, group after group with the state carried on, and close to
// the input in every mode.
TEST(AdpcmEncoder, ToneComesBackThroughTheDecoderCloseToTheInput)
{
    for (uint8_t coding : ALL_CODINGS) {
        SCOPED_TRACE(int(coding));
        int channels = channels_of(coding);
        size_t group_frames = adpcm_group_frames(coding);
        std::vector<int16_t> input = tone(coding, group_frames * 100);
        std::vector<int16_t> predicted(input.size());
        std::vector<int16_t> played;
        AdpcmEncoderState state;
        adpcm_state decoder_state;
        adpcm_reset(decoder_state);
        uint8_t group[128];
        int16_t decoded[2 * 224];
        for (size_t at = 0; at < input.size(); at += group_frames * channels) {
            adpcm_encode_group(&state, coding, input.data() + at, group, predicted.data() + at);
            uint32_t frames = adpcm_decode_group(decoder_state, group, coding, decoded);
            ASSERT_EQ(frames, group_frames);
            for (uint32_t i = 0; i < frames; ++i) {
                for (int side = 0; side < channels; ++side) {
                    played.push_back(decoded[2 * i + side]);
                }
                if (channels == 1) {
                    ASSERT_EQ(decoded[2 * i], decoded[2 * i + 1]);
                }
            }
        }
        ASSERT_EQ(played, predicted);
        EXPECT_GT(snr_db(input, played), (coding & ADPCM_CODING_8_BIT) ? 65 : 40);
    }
}

} // namespace
