#include "audio/adpcm.h"

#include "machine/memory.h"

namespace {

constexpr uint32_t PARAMETERS_OFFSET = 4; // bytes 4-11; bytes 0-3 and 12-15 are copies
constexpr uint32_t SAMPLES_OFFSET = 16;
constexpr uint32_t ROW_BYTES = 4;
constexpr int UNIT_SAMPLES = 28;

// Prediction coefficients K0, K1 in 64ths, by filter number.
constexpr int FILTER_K0[4] = {0, 60, 115, 98};
constexpr int FILTER_K1[4] = {0, 0, -52, -55};

int clamp16(int value)
{
    return value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
}

// Raw sample k of unit u, scaled to the 16-bit range before the range shift.
int raw_sample(const uint8_t* group, bool eight_bit, int unit, int k)
{
    const uint8_t* row = group + SAMPLES_OFFSET + ROW_BYTES * uint32_t(k);
    if (eight_bit)
        return int(int8_t(row[unit])) * 256;
    uint8_t byte = row[unit >> 1];
    int nibble = (unit & 1) ? byte >> 4 : byte & 0x0F;
    return (nibble > 7 ? nibble - 16 : nibble) * 4096;
}

// Decodes the 28 samples of one unit with the filter memory of `channel`.
void decode_unit(adpcm_state& state, const uint8_t* group, bool eight_bit, int unit, int channel,
                 int16_t out[UNIT_SAMPLES])
{
    uint8_t parameters = group[PARAMETERS_OFFSET + uint32_t(unit)];
    int range = parameters & 0x0F;
    int filter = (parameters >> 4) & 0x03;
    int s1 = state.s1[channel];
    int s2 = state.s2[channel];
    for (int k = 0; k < UNIT_SAMPLES; ++k) {
        int d = raw_sample(group, eight_bit, unit, k) >> range;
        int s = clamp16(d + ((FILTER_K0[filter] * s1 + FILTER_K1[filter] * s2 + 32) >> 6));
        s2 = s1;
        s1 = s;
        out[k] = int16_t(s);
    }
    state.s1[channel] = s1;
    state.s2[channel] = s2;
}

} // namespace

void adpcm_reset(adpcm_state& state)
{
    state = adpcm_state{};
}

uint32_t adpcm_group_frames(uint8_t coding)
{
    uint32_t units = (coding & ADPCM_CODING_8_BIT) ? 4 : 8;
    uint32_t samples = units * UNIT_SAMPLES;
    return (coding & ADPCM_CODING_STEREO) ? samples / 2 : samples;
}

int adpcm_rate(uint8_t coding)
{
    return (coding & ADPCM_CODING_HALF_RATE) ? ADPCM_RATE_HALF : ADPCM_RATE_FULL;
}

// Mono: every unit's samples fill both sides of consecutive frames, in unit
// order. Stereo: even units are the left side and odd units the right, so
// units 2j and 2j + 1 together give frames 28j ... 28j + 27.
uint32_t adpcm_decode_group(adpcm_state& state, const uint8_t* group, uint8_t coding, int16_t* frames)
{
    bool eight_bit = (coding & ADPCM_CODING_8_BIT) != 0;
    bool stereo = (coding & ADPCM_CODING_STEREO) != 0;
    int units = eight_bit ? 4 : 8;
    int16_t samples[UNIT_SAMPLES];
    for (int unit = 0; unit < units; ++unit) {
        int channel = stereo ? (unit & 1) : 0;
        decode_unit(state, group, eight_bit, unit, channel, samples);
        uint32_t first_frame = uint32_t(stereo ? unit >> 1 : unit) * UNIT_SAMPLES;
        for (int k = 0; k < UNIT_SAMPLES; ++k) {
            int16_t* frame = frames + 2 * (first_frame + uint32_t(k));
            if (stereo) {
                frame[channel] = samples[k];
            } else {
                frame[0] = samples[k];
                frame[1] = samples[k];
            }
        }
    }
    return adpcm_group_frames(coding);
}

AdpcmOutput adpcm_decode_sector(adpcm_state& state, const uint8_t* data, uint32_t data_bytes, uint8_t coding,
                                int16_t* frames)
{
    uint32_t groups = data_bytes / ADPCM_GROUP_BYTES;
    if (groups > ADPCM_SECTOR_GROUPS)
        groups = ADPCM_SECTOR_GROUPS;
    uint32_t written = 0;
    for (uint32_t g = 0; g < groups; ++g)
        written += adpcm_decode_group(state, data + g * ADPCM_GROUP_BYTES, coding, frames + 2 * written);
    return {written, adpcm_rate(coding)};
}

AdpcmOutput adpcm_decode_groups(adpcm_state& state, uint32_t address, uint32_t groups, uint8_t coding,
                                int16_t* frames)
{
    uint8_t group[ADPCM_GROUP_BYTES];
    uint32_t written = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t start = address + g * ADPCM_GROUP_BYTES;
        for (uint32_t i = 0; i < ADPCM_GROUP_BYTES; ++i)
            group[i] = uint8_t(mem_read_byte(start + i));
        written += adpcm_decode_group(state, group, coding, frames + 2 * written);
    }
    return {written, adpcm_rate(coding)};
}
