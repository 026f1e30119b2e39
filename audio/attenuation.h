// The output attenuation matrix set by I$SetStt 0x3D on /audio: D3 holds four
// bytes (LL, LR, RR, RL from the top), each 0.5 dB per unit, bit 7 = silent.
#pragma once

#include <cstdint>

// Gains applied to the mix: left input to left output (ll), left to right
// (lr), right to right (rr), right to left (rl).
struct Attenuation {
    float ll, lr, rr, rl;
};
constexpr Attenuation ATTENUATION_DEFAULT = {1.0f, 0.0f, 1.0f, 0.0f};
extern Attenuation attenuation;

// Acts on the output frames not yet produced.
void audio_set_attenuation(uint32_t matrix);
