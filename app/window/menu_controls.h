// The Controls page's rebinding: the next key or gamepad input pressed
// becomes the binding chosen on the page.
#pragma once

#include <SDL3/SDL.h>

#include "app/window/bindings.h"

// Takes a key for the binding being chosen: true when it was taken (Esc
// cancels, Delete clears the binding).
bool controls_capture_key(const SDL_KeyboardEvent& key);
bool controls_capturing_pad();
void controls_capture_pad(PadBinding pad);
void controls_cancel_capture();
// A gamepad input was taken since the last time this was asked (so that B
// taken as a binding does not also leave the page).
bool controls_just_captured();
