/*
 * Checks the key lookups as plain functions from a key, and for presses its modifiers, to an
 * action, with no window opened or event sent.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_keyboard.h>

#include "app/window/key_table.h"

namespace {

TEST(PlayKeys, StateRewindFastForwardAndScreenshotKeys)
{
    // Shift keeps R's action, but Ctrl takes it away.
    struct Case {
        SDL_Keycode key;
        SDL_Keymod modifiers;
        KeyAction action;
    } cases[] = {
        {SDLK_F5, SDL_KMOD_NONE, KEY_SAVE_STATE},    {SDLK_F6, SDL_KMOD_NONE, KEY_NEXT_STATE_SLOT},
        {SDLK_F7, SDL_KMOD_NONE, KEY_LOAD_STATE},    {SDLK_F9, SDL_KMOD_NONE, KEY_TOGGLE_FAST_FORWARD},
        {SDLK_F12, SDL_KMOD_NONE, KEY_SCREENSHOT},   {SDLK_R, SDL_KMOD_NONE, KEY_REWIND},
        {SDLK_R, SDL_KMOD_SHIFT, KEY_REWIND},        {SDLK_R, SDL_KMOD_LCTRL, KEY_NONE},
        {SDLK_TAB, SDL_KMOD_NONE, KEY_FAST_FORWARD}, {SDLK_TAB, SDL_KMOD_LALT, KEY_NONE}, // switches programs
        {SDLK_TAB, SDL_KMOD_LGUI, KEY_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_down_action(c.key, c.modifiers), c.action)
            << SDL_GetKeyName(c.key) << " " << c.modifiers;
}

// Release lookups take no modifiers, so a hold ends even if Ctrl or Alt went down after the key.
TEST(PlayKeys, ReleasingAHeldKeyEndsWhatItHolds)
{
    EXPECT_EQ(key_up_action(SDLK_R), KEY_REWIND);
    EXPECT_EQ(key_up_action(SDLK_TAB), KEY_FAST_FORWARD);
    // F9 acts on the press alone, so its release must give nothing.
    EXPECT_EQ(key_up_action(SDLK_F9), KEY_NONE);
    EXPECT_EQ(key_up_action(SDLK_SPACE), KEY_NONE);
    EXPECT_EQ(key_up_buttons(SDLK_R), 0);
}

} // namespace
