// Save states, rewind, fast-forward and screenshots in the window, asked for
// by the bindings (F5 save, F6 next slot, F7 load, R held rewind, Tab held or
// F9 fast forward, F12 screenshot; their gamepad buttons) or by the menu.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

#include "app/window/pacing.h"

constexpr int STATE_SLOTS = 9;                    // slots 1-9, one file each
constexpr int REWIND_CAPTURE_FIELDS = 5;          // a state kept every 5 fields: 10 per second at 50 Hz
constexpr uint64_t NOTE_SHOWN_NS = 2000000000;    // a confirmation stays in the title 2 s
constexpr uint64_t SPEED_MEASURE_NS = 500000000;  // the fast-forward speed shown is measured over 0.5 s
constexpr int FAST_FORWARD_SPEEDS[] = {2, 4, 10}; // times the pace, as the menu offers them

// What the player asked for; none of it is emulated state.
struct PlayTools {
    int slot = 1;
    int save_slot = 0, load_slot = 0; // a save or load asked for, of this slot; 0: none
    bool screenshot_requested = false;
    bool rewind_key = false, rewind_pad = false; // held on the keyboard, on a gamepad
    bool fast_forward_key = false, fast_forward_pad = false, fast_forward_toggled = false;
    // Choices kept in settings.txt: fast forward while held or on/off, its
    // speed, and rewind at all.
    bool fast_forward_toggles = false;
    int fast_forward_speed = 10;
    bool rewind_enabled = true;
    int captured_field = -1; // field count at the last rewind capture
    char note[96] = "";      // confirmation shown in the title
    uint64_t note_until_ns = 0;
    bool was_rewinding = false, was_fast_forwarding = false; // for the messages when they begin and end
    // Fast-forward speed: emulated against wall time since the measure began.
    uint64_t measure_wall_ns = 0, measure_cycles = 0;
    double speed = 0;
    uint64_t last_pass_ns = 0;         // wall time of the previous pass, for the fast-forward's share
    char title_note[sizeof note] = ""; // the title's addition, built for the title
    char shown[96] = "";               // the title's addition as last set
};
extern PlayTools play_tools;

// The choices from settings.txt.
void play_tools_load_settings();
void play_tools_set_fast_forward_mode(bool toggles);
void play_tools_set_fast_forward_speed(int speed);
void play_tools_set_rewind(bool enabled);

// Asked for by the bindings and the menu.
void play_tools_request_save(int slot = 0); // 0: the current slot
void play_tools_request_load(int slot = 0);
void play_tools_next_slot();
void play_tools_request_screenshot();
void play_tools_set_rewind_key(bool held);
void play_tools_set_rewind_pad(bool held);
void play_tools_set_fast_forward_key(bool held);
void play_tools_set_fast_forward_pad(bool held);
void play_tools_toggle_fast_forward();

// Once a pass, before the machine runs: saves, loads, screenshots and a
// rewind step. Returns the cycle count to run to: while rewinding the present
// one, while fast-forwarding the chosen speed times the pass's wall time
// ahead, else `target`. Fast forward waits while `frozen`. A load or rewind
// lets a stopped machine run again (`status` becomes 1).
uint64_t play_tools_target(uint64_t target, bool frozen, int& status, uint64_t now_ns);
// After the machine ran: keeps a rewind state every REWIND_CAPTURE_FIELDS
// fields, holds the pacing epoch while time does not follow the wall clock,
// and updates the title.
void play_tools_after_run(PacingEpoch& epoch, uint64_t now_ns);
// The machine begins another timeline (a reset, another disc): the rewind
// states of the old one are gone, the next capture comes at once.
void play_tools_forget_past();
// True while the sound is dropped: fast-forward and rewind.
bool play_tools_quiet();
// What the title adds: a confirmation, the fast-forward speed, "rewinding".
const char* play_tools_title_note();

// A slot as the menu lists it: its state file, when it was saved, the
// emulated time in it, and its thumbnail (a BMP beside the state file).
struct SlotInfo {
    bool used = false;
    char saved[32] = ""; // local date and time
    double seconds = 0;  // emulated time
    char thumbnail[1200] = "";
};
void play_tools_slot_info(int slot, SlotInfo& info);
