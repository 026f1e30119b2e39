// The output attenuation matrix set by I$SetStt 0x3D on /audio: D3 holds four
// bytes (LL, LR, RR, RL from the top), each 0.5 dB per unit, bit 7 = silent.
#pragma once

#include <cstdint>

void audio_set_attenuation(uint32_t matrix);
