// Pause, the next field while paused, the sound's volume and mute, and
// whether the machine can run at all: front-end choices that decide when the
// window runs the machine, never what the machine does.
#pragma once

#include <cstdint>

struct PlayControl {
    bool paused = false;            // P: the machine stands still
    bool advance_requested = false; // one field more while paused
    int volume = 100;               // percent, of the host stream only
    bool muted = false;
    int status = 1;           // the field run's last result; any other than 1 stops the machine
    char stop_text[400] = ""; // why it stopped, for the menu's page
};
extern PlayControl play_control;

// Volume and mute as settings.txt keeps them; then applied to the stream.
void play_control_load_settings();
void play_control_apply_volume();

void play_control_toggle_pause();
// Paused: the machine runs one field, with its sound; running: pauses.
void play_control_advance();
void play_control_toggle_mute();
void play_control_set_volume(int percent);

// Whether the machine stands still this pass: minimised, paused, or the
// menu or a dialog is open (a stopped machine stands still anyway).
bool play_control_frozen();
// The cycle count to run to: `target` while running; while frozen the
// present one, or the end of the next field once when asked.
uint64_t play_control_target(uint64_t target);

// The machine stopped (status other than 1): says why, on stderr and over the
// picture, and opens the menu on its page for it.
void play_control_stopped(int status);
