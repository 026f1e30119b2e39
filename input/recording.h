// Session recording: a line per change of the pointer state, keyed by the
// cycle count, so that a session can be replayed.
#pragma once

#include <cstdint>

// Writes the pointer state when it changed since the last line. Recording is
// not built yet: nothing is written.
void recording_step(uint64_t cycle_count);
