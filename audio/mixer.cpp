#include "audio/mixer.h"

// No sound sources exist yet: nothing to mix.
void audio_catch_up(uint64_t) {}
