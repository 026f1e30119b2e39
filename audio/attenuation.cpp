#include "audio/attenuation.h"

// Nothing is mixed yet, so the matrix has nothing to scale.
void audio_set_attenuation(uint32_t) {}
