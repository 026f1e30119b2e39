// Session recording: a text file with a line for every change of the pointer,
// keyed by the processor cycle count, so that a headless run can replay the
// session exactly (input/replay.h).
//
//   VTREC 1 speed PACE
//   CYCLES X Y STICK_X STICK_Y LEAD_X LEAD_Y BUTTONS
//
// The six reals are written with printf's %a (hexadecimal floating point),
// which reads back to the identical value. A change of the planet pace during
// the session adds a line of its own, and makes the header "VTREC 2", so
// that a reader that knows only version 1 refuses the file rather than
// replaying it at the wrong pace; a session without one stays version 1:
//
//   CYCLES pace PACE
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int RECORDING_PATH_MAX = 1023;

struct RecordingState {
    FILE* file = nullptr;
    char path[RECORDING_PATH_MAX + 1] = "";      // the recording's name
    char temporary[RECORDING_PATH_MAX + 5] = ""; // written until closed, then renamed
    // The last state written; x -1 and buttons -1 before the first line, so
    // that the first step always writes.
    double x = -1, y = 0, stick_x = 0, stick_y = 0, lead_x = 0, lead_y = 0;
    int buttons = -1;
    bool pace_changed = false; // the header says version 2
};
extern RecordingState recording_state;

// Starts a new recording at `path` (never appended to) with the header line.
// The file is written beside it under a temporary name and takes its name
// when the recording closes. A file that cannot be created leaves recording
// off with a one-line warning on stderr; the run goes on.
bool recording_start(const char* path, int pace);
// Writes a line when the pointer differs from the last line written.
void recording_step(uint64_t cycle);
// Writes the planet pace that holds from `cycle` on.
void recording_pace(uint64_t cycle, int pace);
// Finishes the file and gives it its name. Nothing when not recording.
void recording_close();
bool recording_active();
