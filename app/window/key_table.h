// What a key does in the window, by the key code the host's keyboard layout
// gives and the modifiers held.
#pragma once

#include <SDL3/SDL_keycode.h>

enum KeyAction {
    KEY_NONE,
    KEY_QUIT,
    KEY_TOGGLE_FULLSCREEN,
    KEY_SHOW_CONTROLS,
    KEY_NEXT_SCALE_MODE,
    KEY_TOGGLE_BORDER_CROP,
    KEY_NEXT_PLANET_PACE,
    KEY_PRESS_BUTTON_1,
    KEY_PRESS_BUTTON_2,
    KEY_RELEASE_MOUSE,
    KEY_SAVE_STATE,
    KEY_NEXT_STATE_SLOT,
    KEY_LOAD_STATE,
    KEY_REWIND,       // while held
    KEY_FAST_FORWARD, // while held
    KEY_TOGGLE_FAST_FORWARD,
    KEY_SCREENSHOT,
};

// The action of a key going down (repeats included).
KeyAction key_down_action(SDL_Keycode key, SDL_Keymod modifiers);

// The pointer button bits that a key going up releases.
int key_up_buttons(SDL_Keycode key);
// The held action (KEY_REWIND, KEY_FAST_FORWARD) that a key going up ends,
// else KEY_NONE.
KeyAction key_up_action(SDL_Keycode key);

// The scale mode after `mode`: sharp, nearest, linear, then sharp again;
// any other text goes to sharp.
const char* next_scale_mode(const char* mode);

// The planet pace after `pace` percent: 100, 70, 50, then 100 again.
int next_planet_pace(int pace);
