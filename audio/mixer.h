// The audio mixer and its output ring of 37 800 Hz stereo frames.
#pragma once

#include <cstdint>

// Produces sound up to `end_frame` (emulated time in 37 800 Hz frames).
void audio_catch_up(uint64_t end_frame);
