// What a front end may use of the emulated machine: running it up to a cycle
// count, the finished field, the sound produced, and the pointer operations.
// The window reaches the machine only through this header.
#pragma once

#include <cstdint>

#include "input/host_mapping.h"

constexpr int MACHINE_FIELD_WIDTH = 768; // pixels per line of the field picture
constexpr int MACHINE_FIELD_LINES = 280;

// Opens the disc image; false when it is not a readable CD-i disc.
bool machine_disc_open(const char* path);

// Runs the machine until its cycle count reaches `target_cycle`: 1 reached,
// 0 no process left, -2 deadlock, -3 fatal stop. Any result but 1 stops the
// machine until it is reset or a state is loaded.
int machine_run_until(uint64_t target_cycle);
uint64_t machine_cycle_count();
uint64_t machine_clock_hz(); // cycles per emulated second
uint64_t machine_cycles_per_field();
int machine_rendered_fields();

// Every field is composed: the window shows them all.
void machine_compose_every_field();

// The last finished field: MACHINE_FIELD_LINES rows of MACHINE_FIELD_WIDTH
// pixels, 0xAARRGGBB.
const uint32_t* machine_field_picture();
// The game's bumper animation draws into the lower border rows.
bool machine_bumper_animation_live();

// Takes up to `max_frames` stereo frames (left and right int16, 37 800 per
// second) of the sound produced so far; returns how many were delivered.
int machine_audio_pull(int16_t* frames, int max_frames);

// Planet pace in percent (100 = the player's own pace). A change is part of
// the session recording, at the cycle count it happens at.
int machine_planet_pace();
void machine_set_planet_pace(int pace);

// Pointer input from the window.
void machine_pointer_mouse_motion(double rel_x, double rel_y, int window_width, int window_height);
void machine_pointer_host_pass(const HostInput& input, double seconds);

// Session recording of the pointer, keyed by the cycle count.
void machine_recording_step();
// The recording being written, or null.
const char* machine_recording_path();

// At the end of the run: completes the trace log.
void machine_end_run();

// A fatal stop in the window leaves the program running: the machine stops
// (machine_run_until answers MACHINE_FATAL_STOP) with its message, until it
// is reset or a state is loaded.
constexpr int MACHINE_FATAL_STOP = -3;
void machine_set_fatal_stop_returns();
bool machine_fatal_stopped();
const char* machine_fatal_message();
// Problems the player should see (a file that cannot be written, a disc that
// cannot be read), each one line, besides stderr.
void machine_set_problem_hook(void (*hook)(const char* line));
