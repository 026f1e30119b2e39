// The run driver: decides how much emulated time passes and when.
#pragma once

#include <cstdint>

struct RunOptions;

// Runs the headless loop until the emulated time is used up or the machine
// stops; prints "run ended (%d), %d fields rendered" and returns the exit code.
// SIGINT or SIGTERM (see catch_stop_signals) ends the run at the next field
// boundary with "run stopped by SIGTERM, %d fields rendered" and 128 + the
// signal's number.
int run_headless(const RunOptions& options);

// Writes a snapshot when the field count has moved into a new multiple of the
// shot interval since the last one.
struct ShotState {
    const char* folder = "";
    int interval = 0;
    int last_index = -1;
};
void shot_check(ShotState& shots, int field_count);
