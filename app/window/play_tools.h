// Save states, rewind, fast-forward and screenshots in the window: keys F5
// (save), F6 (next slot), F7 (load), R held (rewind), Tab held or F9
// (fast-forward), F12 (screenshot); on a gamepad Back+RB saves, Back+LB
// loads, the left trigger rewinds and the right trigger fast-forwards.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

#include "app/window/pacing.h"

constexpr int STATE_SLOTS = 9;                  // slots 1-9, one file each
constexpr int REWIND_CAPTURE_FIELDS = 5;        // a state kept every 5 fields: 10 per second at 50 Hz
constexpr int FAST_FORWARD_FIELDS_PER_PASS = 8; // 8 fields a presented frame: about 10x at 60 frames a second
constexpr uint64_t NOTE_SHOWN_NS = 2000000000;  // a confirmation stays in the title 2 s
constexpr uint64_t SPEED_MEASURE_NS = 500000000; // the fast-forward speed shown is measured over 0.5 s
constexpr int GAMEPAD_TRIGGER_PRESSED = 16384;   // of 32767

// What the player asked for, by key or gamepad; none of it is emulated state.
struct PlayTools {
    int slot = 1;
    bool save_requested = false, load_requested = false, screenshot_requested = false;
    bool rewind_key = false, rewind_trigger = false;
    bool fast_forward_key = false, fast_forward_trigger = false, fast_forward_toggled = false;
    bool gamepad_save_held = false, gamepad_load_held = false; // combinations, for their first pass only
    int captured_field = -1;                                   // field count at the last rewind capture
    char note[96] = "";                                        // confirmation shown in the title
    uint64_t note_until_ns = 0;
    // Fast-forward speed: emulated against wall time since the measure began.
    uint64_t measure_wall_ns = 0, measure_cycles = 0;
    double speed = 0;
    char title_note[sizeof note] = ""; // the title's addition, built for the title
    char shown[96] = "";      // the title's addition as last set
};
extern PlayTools play_tools;

// Keys (from the window's events).
void play_tools_request_save();
void play_tools_request_load();
void play_tools_next_slot();
void play_tools_request_screenshot();
void play_tools_set_rewind_key(bool held);
void play_tools_set_fast_forward_key(bool held);
void play_tools_toggle_fast_forward();

// Once a pass, before the machine runs: gamepad combinations, saves, loads,
// screenshots and a rewind step. Returns the cycle count to run to: while
// rewinding the present one, while fast-forwarding FAST_FORWARD_FIELDS_PER_PASS
// fields ahead, else `target`. A load or rewind lets a stopped machine run again.
uint64_t play_tools_target(uint64_t target, int& status);
// After the machine ran: keeps a rewind state every REWIND_CAPTURE_FIELDS
// fields, holds the pacing epoch while time does not follow the wall clock,
// and updates the title.
void play_tools_after_run(PacingEpoch& epoch, uint64_t now_ns);
// True while the sound is dropped: fast-forward and rewind.
bool play_tools_quiet();
// What the title adds: a confirmation, the fast-forward speed, "rewinding".
const char* play_tools_title_note();
