#include "tools/adpcm_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int UNIT_SAMPLES = 28;

// Prediction coefficients in 64ths, by filter number.
constexpr int FILTER_K0[4] = {0, 60, 115, 98};
constexpr int FILTER_K1[4] = {0, 0, -52, -55};

struct UnitLayout {
    int units;     // units per group: 8 (4-bit) or 4 (8-bit)
    int channels;  // 1 or 2
    int max_range; // the finest range: the step is 1 sample unit there
    int min_code;  // the signed code values of one sample
    int max_code;
};

UnitLayout layout_for(uint8_t coding)
{
    bool eight_bit = coding & ADPCM_CODING_8_BIT;
    return UnitLayout{eight_bit ? 4 : 8, (coding & ADPCM_CODING_STEREO) ? 2 : 1, eight_bit ? 8 : 12,
                      eight_bit ? -128 : -8, eight_bit ? 127 : 7};
}

int clamp_sample(int value)
{
    return std::clamp(value, -32768, 32767);
}

int floor_divide(int numerator, int denominator)
{
    int quotient = numerator / denominator;
    return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// One unit encoded with a given filter and range: the codes, what the
// decoder makes of them, and its state afterwards.
struct UnitTrial {
    int codes[UNIT_SAMPLES];
    int decoded[UNIT_SAMPLES];
    int s1, s2;
    int64_t squared_error;
};

// Encodes 28 samples sample by sample, each time taking the code whose
// decoded value lies nearest the input, from the decoder's state.
void try_unit(const UnitLayout& layout, const int* samples, int s1, int s2, int filter, int range,
              UnitTrial* trial)
{
    int step = 1 << (layout.max_range - range); // the decoder's (code << 12 or 8) >> range
    trial->squared_error = 0;
    for (int k = 0; k < UNIT_SAMPLES; ++k) {
        int prediction = (FILTER_K0[filter] * s1 + FILTER_K1[filter] * s2 + 32) >> 6;
        int below = std::clamp(floor_divide(samples[k] - prediction, step), layout.min_code, layout.max_code);
        int above = std::min(below + 1, layout.max_code);
        int from_below = clamp_sample(below * step + prediction);
        int from_above = clamp_sample(above * step + prediction);
        bool take_above = std::abs(samples[k] - from_above) < std::abs(samples[k] - from_below);
        int code = take_above ? above : below;
        int value = take_above ? from_above : from_below;
        int64_t error = samples[k] - value;
        trial->squared_error += error * error;
        trial->codes[k] = code;
        trial->decoded[k] = value;
        s2 = s1;
        s1 = value;
    }
    trial->s1 = s1;
    trial->s2 = s2;
}

// Tries every filter, and every range from the finest step to the coarsest,
// keeping the first with the least error: silence gets filter 0 and the
// finest range.
void choose_unit(const UnitLayout& layout, const int* samples, int s1, int s2, UnitTrial* best,
                 AdpcmUnitChoice* choice)
{
    UnitTrial trial;
    bool have_best = false;
    for (int filter = 0; filter < 4; ++filter) {
        for (int range = layout.max_range; range >= 0; --range) {
            try_unit(layout, samples, s1, s2, filter, range, &trial);
            if (!have_best || trial.squared_error < best->squared_error) {
                *best = trial;
                *choice = AdpcmUnitChoice{filter, range, trial.squared_error};
                have_best = true;
            }
        }
    }
}

void store_unit_codes(const UnitLayout& layout, int unit, const int* codes, uint8_t* group)
{
    for (int k = 0; k < UNIT_SAMPLES; ++k) {
        if (layout.units == 4) {
            group[16 + 4 * k + unit] = static_cast<uint8_t>(codes[k]);
            continue;
        }
        uint8_t* byte = &group[16 + 4 * k + (unit >> 1)];
        uint8_t nibble = static_cast<uint8_t>(codes[k] & 0x0F);
        *byte = (unit & 1) ? static_cast<uint8_t>((*byte & 0x0F) | nibble << 4)
                           : static_cast<uint8_t>((*byte & 0xF0) | nibble);
    }
}

// Both copies of the sound parameters: bytes 4-7 (units 0-3) and 8-11 (units
// 4-7), each repeated (0-3, 12-15); 8-bit groups repeat units 0-3 four times.
void store_parameters(const UnitLayout& layout, const uint8_t* parameters, uint8_t* group)
{
    memcpy(group + 4, parameters, 4);
    memcpy(group + 8, layout.units == 8 ? parameters + 4 : parameters, 4);
    memcpy(group + 0, group + 4, 4);
    memcpy(group + 12, group + 8, 4);
}

} // namespace

void adpcm_encode_group(AdpcmEncoderState* state, uint8_t coding, const int16_t* frames, uint8_t group[128],
                        int16_t* decoded, AdpcmUnitChoice* choices)
{
    UnitLayout layout = layout_for(coding);
    memset(group, 0, ADPCM_GROUP_BYTES);
    uint8_t parameters[8] = {};
    for (int unit = 0; unit < layout.units; ++unit) {
        // In stereo even units are left and odd units right; each unit
        // continues its channel where the previous unit of that channel ended.
        int channel = layout.channels == 2 ? unit & 1 : 0;
        int first_frame = (layout.channels == 2 ? unit >> 1 : unit) * UNIT_SAMPLES;
        int samples[UNIT_SAMPLES];
        for (int k = 0; k < UNIT_SAMPLES; ++k) {
            samples[k] = frames[(first_frame + k) * layout.channels + channel];
        }
        UnitTrial best;
        AdpcmUnitChoice choice;
        choose_unit(layout, samples, state->s1[channel], state->s2[channel], &best, &choice);
        state->s1[channel] = best.s1;
        state->s2[channel] = best.s2;
        parameters[unit] = static_cast<uint8_t>(choice.filter << 4 | choice.range);
        store_unit_codes(layout, unit, best.codes, group);
        if (decoded) {
            for (int k = 0; k < UNIT_SAMPLES; ++k) {
                decoded[(first_frame + k) * layout.channels + channel] =
                    static_cast<int16_t>(best.decoded[k]);
            }
        }
        if (choices) {
            choices[unit] = choice;
        }
    }
    store_parameters(layout, parameters, group);
}

namespace {

// Encodes `group_count` groups into `out`, one after another from `state`,
// taking silence where the input has no more frames.
void encode_groups_into(AdpcmEncoderState* state, uint8_t coding, const int16_t* frames, size_t frame_count,
                        size_t first_frame, size_t group_count, uint8_t* out)
{
    size_t channels = (coding & ADPCM_CODING_STEREO) ? 2 : 1;
    size_t group_frames = adpcm_group_frames(coding);
    std::vector<int16_t> padded(group_frames * channels);
    for (size_t g = 0; g < group_count; ++g) {
        size_t start = first_frame + g * group_frames;
        size_t available = start < frame_count ? std::min(group_frames, frame_count - start) : 0;
        std::fill(padded.begin(), padded.end(), 0);
        if (available > 0) {
            std::copy(frames + start * channels, frames + (start + available) * channels, padded.begin());
        }
        adpcm_encode_group(state, coding, padded.data(), out + g * ADPCM_GROUP_BYTES);
    }
}

} // namespace

std::vector<uint8_t> adpcm_encode_groups(uint8_t coding, const int16_t* frames, size_t frame_count)
{
    size_t group_frames = adpcm_group_frames(coding);
    size_t group_count = (frame_count + group_frames - 1) / group_frames;
    std::vector<uint8_t> groups(group_count * ADPCM_GROUP_BYTES);
    AdpcmEncoderState state;
    encode_groups_into(&state, coding, frames, frame_count, 0, group_count, groups.data());
    return groups;
}

std::vector<uint8_t> adpcm_encode_sectors(uint8_t coding, const int16_t* frames, size_t frame_count)
{
    size_t sector_frames = adpcm_group_frames(coding) * ADPCM_SECTOR_GROUPS;
    size_t sector_count = (frame_count + sector_frames - 1) / sector_frames;
    std::vector<uint8_t> payloads(sector_count * ADPCM_SECTOR_PAYLOAD_BYTES, 0);
    AdpcmEncoderState state;
    for (size_t s = 0; s < sector_count; ++s) {
        encode_groups_into(&state, coding, frames, frame_count, s * sector_frames, ADPCM_SECTOR_GROUPS,
                           payloads.data() + s * ADPCM_SECTOR_PAYLOAD_BYTES);
    }
    return payloads;
}
