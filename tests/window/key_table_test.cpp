/*
 * Checks the pure lookups behind the keyboard: which action a key-down with its modifiers asks
 * for, which buttons a key-up releases, and what follows the current scale mode or planet pace.
 * They are called directly with tables of cases, so no window or event is needed.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_keyboard.h>

#include <string>

#include "app/machine_interface.h"
#include "app/window/key_table.h"

namespace {

TEST(KeyTable, KeyDownActions)
{
    // Modifiers decide between actions on the same key. Q quits with Ctrl or GUI but does nothing
    // alone or with Alt; Enter toggles fullscreen with Alt, Ctrl or GUI but stays a button press
    // with Shift; F11 toggles with or without Shift.
    struct Case {
        SDL_Keycode key;
        SDL_Keymod modifiers;
        KeyAction action;
    } cases[] = {
        {SDLK_Q, SDL_KMOD_LCTRL, KEY_QUIT},
        {SDLK_Q, SDL_KMOD_RGUI, KEY_QUIT},
        {SDLK_Q, SDL_KMOD_NONE, KEY_NONE},
        {SDLK_Q, SDL_KMOD_LALT, KEY_NONE},
        {SDLK_F11, SDL_KMOD_NONE, KEY_TOGGLE_FULLSCREEN},
        {SDLK_F11, SDL_KMOD_SHIFT, KEY_TOGGLE_FULLSCREEN},
        {SDLK_RETURN, SDL_KMOD_LALT, KEY_TOGGLE_FULLSCREEN}, // Alt+Enter is no press
        {SDLK_RETURN, SDL_KMOD_RALT, KEY_TOGGLE_FULLSCREEN},
        {SDLK_RETURN, SDL_KMOD_RCTRL, KEY_TOGGLE_FULLSCREEN},
        {SDLK_RETURN, SDL_KMOD_LGUI, KEY_TOGGLE_FULLSCREEN},
        {SDLK_RETURN, SDL_KMOD_NONE, KEY_PRESS_BUTTON_1},
        {SDLK_RETURN, SDL_KMOD_SHIFT, KEY_PRESS_BUTTON_1},
        {SDLK_F, SDL_KMOD_LCTRL, KEY_TOGGLE_FULLSCREEN},
        {SDLK_F, SDL_KMOD_LGUI, KEY_TOGGLE_FULLSCREEN},
        {SDLK_F, SDL_KMOD_NONE, KEY_NONE},
        {SDLK_F1, SDL_KMOD_NONE, KEY_SHOW_CONTROLS},
        {SDLK_F2, SDL_KMOD_NONE, KEY_NEXT_SCALE_MODE},
        {SDLK_F3, SDL_KMOD_NONE, KEY_TOGGLE_BORDER_CROP},
        {SDLK_F4, SDL_KMOD_NONE, KEY_NEXT_PLANET_PACE},
        {SDLK_SPACE, SDL_KMOD_NONE, KEY_PRESS_BUTTON_1},
        {SDLK_Z, SDL_KMOD_NONE, KEY_PRESS_BUTTON_1},
        {SDLK_BACKSPACE, SDL_KMOD_NONE, KEY_PRESS_BUTTON_2},
        {SDLK_X, SDL_KMOD_NONE, KEY_PRESS_BUTTON_2},
        {SDLK_ESCAPE, SDL_KMOD_NONE, KEY_RELEASE_MOUSE},
        {SDLK_A, SDL_KMOD_NONE, KEY_NONE}, // directions are read from the held keys
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_down_action(c.key, c.modifiers), c.action)
            << SDL_GetKeyName(c.key) << " mod " << c.modifiers;
}

TEST(KeyTable, KeyUpReleasesItsButton)
{
    // The lookup takes no modifiers, so Enter releases button 1 even if its key-down was
    // Alt+Enter. A key without a button gives 0, which releases nothing.
    struct Case {
        SDL_Keycode key;
        int buttons;
    } cases[] = {{SDLK_SPACE, HOST_BUTTON_1},     {SDLK_RETURN, HOST_BUTTON_1}, {SDLK_Z, HOST_BUTTON_1},
                 {SDLK_BACKSPACE, HOST_BUTTON_2}, {SDLK_X, HOST_BUTTON_2},      {SDLK_F2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(key_up_buttons(c.key), c.buttons) << SDL_GetKeyName(c.key);
}

TEST(KeyTable, ScaleModesCycleAndUnknownTextsGoToSharp)
{
    std::string mode = "sharp";
    const char* expected[] = {"nearest", "linear", "sharp", "nearest"};
    // Each result is fed back in, so the fourth step shows that the cycle closes: sharp is
    // followed by nearest again.
    for (const char* next : expected) {
        mode = next_scale_mode(mode.c_str());
        EXPECT_EQ(mode, next);
    }
    EXPECT_STREQ(next_scale_mode("blurry"), "sharp");
    EXPECT_STREQ(next_scale_mode(""), "sharp");
}

TEST(KeyTable, PlanetPaceCycles)
{
    // The cases sit on both sides of the two borders: 100 and above go to 70, 99 down to 70 go to
    // 50, and anything lower goes back to 100. A pace outside the cycle, such as 150 or 25,
    // therefore joins it at the next press.
    struct Case {
        int pace, next;
    } cases[] = {{100, 70}, {150, 70}, {99, 50}, {70, 50}, {69, 100}, {50, 100}, {25, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(next_planet_pace(c.pace), c.next) << c.pace;
}

} // namespace
