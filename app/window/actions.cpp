/*
 * Carries out what the player asks for, whether it comes from a key, a gamepad or the menu.
 * One-time actions go through window_act, which passes them on to the menu, the play tools, the
 * play control or a function here; held ones go through window_hold and window_hold_pad, which
 * need the release as well as the press. The functions that change a display or pace setting apply
 * it, store it with settings_set and show a short message, so the three stay in step.
 */
#include <cstdio>
#include <cstring>

#include "app/options.h"
#include "app/settings.h"
#include "app/window/choices.h"
#include "app/window/menu.h"
#include "app/window/messages.h"
#include "app/window/play_control.h"
#include "app/window/play_tools.h"
#include "app/window/window_state.h"

namespace {

const char* scale_mode_name(const char* mode)
{
    if (std::strcmp(mode, "nearest") == 0)
        return "nearest pixels";
    if (std::strcmp(mode, "linear") == 0)
        return "smooth";
    // Any mode without a case above is announced as sharp.
    return "sharp";
}

// A release clears the bit in keyboard_buttons only. pressed_since_pass keeps it, so that a press
// and release between two passes still leaves a trace.
void press_keyboard_button(int bit, bool down)
{
    if (down) {
        window_state.keyboard_buttons |= bit;
        window_state.pressed_since_pass |= bit;
    } else {
        window_state.keyboard_buttons &= ~bit;
    }
}

} // namespace

void window_toggle_fullscreen()
{
    // The state before the switch, which is why the stored value and the message below are its
    // opposite: true here stores "0" and says "Windowed".
    bool fullscreen = (SDL_GetWindowFlags(window_state.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_state.window, !fullscreen);
    settings_set("fullscreen", fullscreen ? "0" : "1");
    message_note(fullscreen ? "Windowed" : "Fullscreen");
}

void window_next_scale()
{
    const char* mode = next_scale_mode(window_state.scale_mode);
    window_set_scale_mode(mode);
}

void window_set_scale_mode(const char* mode)
{
    std::snprintf(window_state.scale_mode, sizeof window_state.scale_mode, "%s", mode);
    settings_set("scale", mode);
    SDL_Log("scale mode: %s", mode);
    message_note("Scaling: %s", scale_mode_name(mode));
}

void window_toggle_border_crop()
{
    // The flag is flipped on the next line, so the value stored here is the opposite of the old
    // one; swapping the two lines would store the wrong state.
    settings_set("crop_top", window_state.border_crop ? "0" : "1");
    window_state.border_crop = !window_state.border_crop;
    message_note(window_state.border_crop ? "Border rows hidden" : "Border rows shown");
}

void window_set_planet_pace(int pace)
{
    machine_set_planet_pace(pace);
    if (window_state.options)
        window_state.options->planet_pace = pace; // a reset keeps it
    char text[16];
    // 16 characters hold any 32-bit int with its sign and the final zero.
    std::snprintf(text, sizeof text, "%d", pace);
    settings_set("planet_pace", text);
    window_set_title();
    message_note("Planet pace %d %%%s", pace, pace >= 100 ? " (the original CD-i pace)" : "");
}

void window_after_jump()
{
    // Call this once the machine is already at its new point in time: the pacing is given the
    // present cycle count together with the present host time.
    WindowState& w = window_state;
    window_clear_audio();
    // The picture may be another one under the same field count.
    window_forget_picture();
    pacing_hold(w.epoch, SDL_GetTicksNS(), machine_cycle_count());
}

void window_act(Action action)
{
    switch (action) {
    case ACTION_MENU:
        menu_toggle();
        break;
    case ACTION_CONTROLS:
        menu_open(MENU_CONTROLS);
        break;
    case ACTION_FULLSCREEN:
        window_toggle_fullscreen();
        break;
    case ACTION_SCALING:
        window_next_scale();
        break;
    case ACTION_BORDER:
        window_toggle_border_crop();
        break;
    case ACTION_PACE:
        window_set_planet_pace(next_planet_pace(machine_planet_pace()));
        break;
    case ACTION_SAVE_STATE:
        play_tools_request_save();
        break;
    case ACTION_LOAD_STATE:
        play_tools_request_load();
        break;
    case ACTION_NEXT_SLOT:
        play_tools_next_slot();
        break;
    case ACTION_FAST_FORWARD:
        // Acts on the press only when the setting makes this key a toggle; otherwise window_hold
        // follows the press and the release. The two tests exclude each other, so one press never
        // does both.
        if (play_tools.fast_forward_toggles)
            play_tools_toggle_fast_forward();
        break;
    case ACTION_FAST_FORWARD_TOGGLE:
        play_tools_toggle_fast_forward();
        break;
    case ACTION_SCREENSHOT:
        play_tools_request_screenshot();
        break;
    case ACTION_PAUSE:
        play_control_toggle_pause();
        break;
    case ACTION_FRAME_ADVANCE:
        play_control_advance();
        break;
    case ACTION_MUTE:
        play_control_toggle_mute();
        break;
    case ACTION_QUIT:
        window_state.running = false;
        break;
    default: // the held actions act through window_hold
        break;
    }
}

void window_hold(Action action, bool down)
{
    switch (action) {
    case ACTION_BUTTON_1:
        press_keyboard_button(HOST_BUTTON_1, down);
        break;
    case ACTION_BUTTON_2:
        press_keyboard_button(HOST_BUTTON_2, down);
        break;
    case ACTION_REWIND:
        play_tools_set_rewind_key(down);
        break;
    case ACTION_FAST_FORWARD:
        if (!play_tools.fast_forward_toggles)
            play_tools_set_fast_forward_key(down);
        break;
    default: // the pointer's directions are read from the keyboard's state
        break;
    }
}

// The gamepad reports rewind and fast forward apart from the keyboard's window_hold, through
// setters of its own. Other actions are ignored here.
void window_hold_pad(Action action, bool down)
{
    if (action == ACTION_REWIND)
        play_tools_set_rewind_pad(down);
    else if (action == ACTION_FAST_FORWARD && !play_tools.fast_forward_toggles)
        play_tools_set_fast_forward_pad(down);
}
