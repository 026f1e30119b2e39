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

// Sound rarely reaches the limits: a branch that is almost never taken costs
// less than always computing both bounds.
int clamp16(int value)
{
    if (uint32_t(value + 32768) > 0xFFFF) [[unlikely]]
        return value < 0 ? -32768 : 32767;
    return value;
}

// One unit being decoded: where its samples are, how to read them, its
// prediction and the filter memory it continues.
struct UnitDecoder {
    const uint8_t* samples; // first sample; the next ones are 4 bytes apart
    int up;                 // left shift that puts the sample's bits at the top of a byte
    uint8_t keep;           // the sample's bits once there
    int range, k0, k1;
    int s1, s2;

    UnitDecoder(const adpcm_state& state, const uint8_t* group, bool eight_bit, int unit, int channel)
    {
        uint8_t parameters = group[PARAMETERS_OFFSET + uint32_t(unit)];
        range = parameters & 0x0F;
        int filter = (parameters >> 4) & 0x03;
        k0 = FILTER_K0[filter];
        k1 = FILTER_K1[filter];
        samples = group + SAMPLES_OFFSET + uint32_t(eight_bit ? unit : unit >> 1);
        up = eight_bit || (unit & 1) ? 0 : 4;
        keep = eight_bit ? 0xFF : 0xF0;
        s1 = state.s1[channel];
        s2 = state.s2[channel];
    }

    // Sample k: its raw value is the nibble or byte as a signed number in the
    // top bits of a 16-bit word (nibble x 4096, byte x 256), shifted right by
    // the range, plus the prediction from the last two samples.
    int16_t next(int k)
    {
        int raw = int(int8_t(uint8_t(samples[ROW_BYTES * uint32_t(k)] << up) & keep)) * 256;
        int s = clamp16((raw >> range) + ((k0 * s1 + k1 * s2 + 32) >> 6));
        s2 = s1;
        s1 = s;
        return int16_t(s);
    }

    void save(adpcm_state& state, int channel) const
    {
        state.s1[channel] = s1;
        state.s2[channel] = s2;
    }
};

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
    int units = eight_bit ? 4 : 8;
    if (coding & ADPCM_CODING_STEREO) {
        // The left and right units of a pair depend on nothing of each other
        // and are decoded side by side.
        for (int unit = 0; unit < units; unit += 2) {
            UnitDecoder left(state, group, eight_bit, unit, 0);
            UnitDecoder right(state, group, eight_bit, unit + 1, 1);
            int16_t* out = frames + 2 * UNIT_SAMPLES * (unit >> 1);
            for (int k = 0; k < UNIT_SAMPLES; ++k) {
                out[2 * k] = left.next(k);
                out[2 * k + 1] = right.next(k);
            }
            left.save(state, 0);
            right.save(state, 1);
        }
    } else {
        for (int unit = 0; unit < units; ++unit) {
            UnitDecoder mono(state, group, eight_bit, unit, 0);
            int16_t* out = frames + 2 * UNIT_SAMPLES * unit;
            for (int k = 0; k < UNIT_SAMPLES; ++k)
                out[2 * k] = out[2 * k + 1] = mono.next(k);
            mono.save(state, 0);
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
