#include "audio/attenuation.h"

#include <cmath>

Attenuation attenuation = ATTENUATION_DEFAULT;

namespace {

// Bit 7 mutes; otherwise each unit is 0.5 dB below full level.
float gain_of(uint32_t byte)
{
    if (byte & 0x80)
        return 0.0f;
    // A byte of 20 is 10 dB down, a gain of about 0.316.
    return float(std::pow(10.0, -0.5 * double(byte) / 20.0));
}

} // namespace

void audio_set_attenuation(uint32_t matrix)
{
    attenuation.ll = gain_of((matrix >> 24) & 0xFF);
    attenuation.lr = gain_of((matrix >> 16) & 0xFF);
    attenuation.rr = gain_of((matrix >> 8) & 0xFF);
    attenuation.rl = gain_of(matrix & 0xFF);
}
