/*
 * Maps SDL key codes to actions and steps two display settings through their cycles. It keeps no
 * state: the caller has to remember what is held. A key going down gives one action, while a key
 * going up is asked about twice, once for pointer buttons and once for the held actions.
 */
#include "app/window/key_table.h"

#include <cstring>

#include "app/machine_interface.h"

KeyAction key_down_action(SDL_Keycode key, SDL_Keymod modifiers)
{
    bool ctrl_or_cmd = (modifiers & (SDL_KMOD_CTRL | SDL_KMOD_GUI)) != 0;
    switch (key) {
    case SDLK_Q:
        // Q alone does nothing, so a stray press cannot end the program.
        return ctrl_or_cmd ? KEY_QUIT : KEY_NONE;
    case SDLK_F11:
        return KEY_TOGGLE_FULLSCREEN;
    case SDLK_RETURN:
        // Alt+Enter is the fullscreen toggle, not a press.
        return ctrl_or_cmd || (modifiers & SDL_KMOD_ALT) ? KEY_TOGGLE_FULLSCREEN : KEY_PRESS_BUTTON_1;
    case SDLK_F:
        return ctrl_or_cmd ? KEY_TOGGLE_FULLSCREEN : KEY_NONE;
    case SDLK_F1:
        return KEY_SHOW_CONTROLS;
    case SDLK_F2:
        return KEY_NEXT_SCALE_MODE;
    case SDLK_F3:
        return KEY_TOGGLE_BORDER_CROP;
    case SDLK_F4:
        return KEY_NEXT_PLANET_PACE;
    case SDLK_SPACE:
    case SDLK_Z:
        return KEY_PRESS_BUTTON_1;
    case SDLK_BACKSPACE:
    case SDLK_X:
        return KEY_PRESS_BUTTON_2;
    case SDLK_ESCAPE:
        return KEY_RELEASE_MOUSE;
    case SDLK_F5:
        return KEY_SAVE_STATE;
    case SDLK_F6:
        return KEY_NEXT_STATE_SLOT;
    case SDLK_F7:
        return KEY_LOAD_STATE;
    case SDLK_F9:
        return KEY_TOGGLE_FAST_FORWARD;
    case SDLK_F12:
        return KEY_SCREENSHOT;
    case SDLK_R:
        return ctrl_or_cmd ? KEY_NONE : KEY_REWIND;
    case SDLK_TAB:
        // Alt+Tab and Cmd+Tab switch programs.
        return modifiers & (SDL_KMOD_ALT | SDL_KMOD_GUI) ? KEY_NONE : KEY_FAST_FORWARD;
    default:
        return KEY_NONE;
    }
}

// Modifiers are left out on purpose of the match: a button pressed with Space is released even if
// Ctrl went down meanwhile. Return also reports button 1 after a fullscreen toggle that pressed
// nothing.
int key_up_buttons(SDL_Keycode key)
{
    switch (key) {
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_Z:
        return HOST_BUTTON_1;
    case SDLK_BACKSPACE:
    case SDLK_X:
        return HOST_BUTTON_2;
    default:
        return 0;
    }
}

KeyAction key_up_action(SDL_Keycode key)
{
    return key == SDLK_R ? KEY_REWIND : key == SDLK_TAB ? KEY_FAST_FORWARD : KEY_NONE;
}

const char* next_scale_mode(const char* mode)
{
    if (std::strcmp(mode, "sharp") == 0)
        return "nearest";
    if (std::strcmp(mode, "nearest") == 0)
        return "linear";
    return "sharp";
}

// Compares by range, so a pace outside the cycle finds its way back in: 120 goes to 70, 85 to 50
// and 30 to 100.
int next_planet_pace(int pace)
{
    if (pace >= 100)
        return 70;
    if (pace >= 70)
        return 50;
    return 100;
}
