/*
 * Feeds hand-made SDL events to window_handle_event and checks what they do to the window state,
 * the pointer, the menu, the play control and the settings file. The fixture opens a window and
 * overlay over a temporary settings folder. Tests send input through key, mouse_button or an event
 * of their own, then read the buttons with pass_buttons, which stands for one pass of the window
 * loop that runs a field. Much of the state is global, so SetUp and TearDown reset it.
 */
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "app/window/menu.h"
#include "app/window/overlay.h"
#include "app/window/play_control.h"
#include "input/pointer.h"
#include "kernel/scheduler.h"
#include "window_test_support.h"

namespace {

// Window events handed to the event handler as SDL would deliver them.
class WindowEvents : public WindowTest {
  protected:
    // The settings folder is in place before the window opens, so settings read or written from
    // then on are the temporary ones. The pace goes back to 100 because F4 steps from the current
    // value and another test may have left it at 70.
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("vantrel_events." + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        settings_reset();
        settings_set_folder((folder.string() + "/").c_str());
        open_window(1152, 739);
        ASSERT_TRUE(overlay_init(window_state.window, window_state.renderer));
        pointer_reset();
        planet_pace = 100;
    }
    // Some tests end with the menu open or the play paused, which would carry over to the next
    // test. The overlay goes before the window because it was set up on that window and its
    // renderer.
    void TearDown() override
    {
        menu_close();
        play_control = PlayControl{};
        overlay_shutdown();
        close_window();
        settings_reset();
        std::filesystem::remove_all(folder);
    }

    // A key as a US keyboard gives it: its place and its code.
    static void key(SDL_EventType type, SDL_Keycode code, SDL_Keymod modifiers = SDL_KMOD_NONE,
                    bool repeat = false)
    {
        SDL_Event event = {};
        event.type = type;
        event.key.key = code;
        // Both fields are needed: bound keys are looked up by scancode, the letter shortcuts by
        // key code.
        event.key.scancode = SDL_GetScancodeFromKey(code, nullptr);
        event.key.mod = modifiers;
        event.key.down = type == SDL_EVENT_KEY_DOWN;
        event.key.repeat = repeat;
        window_handle_event(event);
    }
    static void mouse_button(SDL_EventType type, Uint8 button)
    {
        SDL_Event event = {};
        event.type = type;
        event.button.button = button;
        event.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        event.button.x = 576; // on the picture
        event.button.y = 370;
        window_handle_event(event);
    }
    // The buttons one pass of the window loop gives the pointer, for a
    // field that then runs.
    static int pass_buttons()
    {
        // The read comes before window_taps_seen, so a tap shows in this result and is gone from
        // the next. Both button sets are joined, so the result does not tell which device pressed.
        HostInput input = window_read_host_input();
        window_taps_seen();
        return input.mouse_buttons | input.keyboard_buttons;
    }
    std::string settings_text() const { return read_file_text(folder / "settings.txt"); }

    std::filesystem::path folder;
};

TEST_F(WindowEvents, KeysHoldTheirButtonUntilReleased)
{
    struct Case {
        SDL_Keycode code;
        int button;
    } cases[] = {{SDLK_SPACE, HOST_BUTTON_1},
                 {SDLK_RETURN, HOST_BUTTON_1},
                 {SDLK_Z, HOST_BUTTON_1},
                 {SDLK_X, HOST_BUTTON_2},
                 {SDLK_BACKSPACE, HOST_BUTTON_2}};
    for (const Case& c : cases) {
        key(SDL_EVENT_KEY_DOWN, c.code);
        // This pass may see the tap the key-down left; the second can see just the held state. By
        // the release the tap is used up, so the next pass must give 0.
        EXPECT_EQ(pass_buttons(), c.button) << SDL_GetKeyName(c.code);
        EXPECT_EQ(pass_buttons(), c.button) << "held";
        key(SDL_EVENT_KEY_UP, c.code);
        EXPECT_EQ(pass_buttons(), 0) << SDL_GetKeyName(c.code);
    }
}

// A tap whose release arrives before the next pass still presses, until a
// field has run.
TEST_F(WindowEvents, PressesReleasedWithinAPassCountOnce)
{
    mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT);
    mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT);
    key(SDL_EVENT_KEY_DOWN, SDLK_SPACE);
    key(SDL_EVENT_KEY_UP, SDLK_SPACE);
    // Reads without window_taps_seen, so both taps must survive for the next call. Space is
    // expected in mouse_buttons here, next to the right click, although it is a key.
    int seen = window_read_host_input().mouse_buttons;
    EXPECT_EQ(seen, HOST_BUTTON_1 | HOST_BUTTON_2) << "a pass that runs no field";
    EXPECT_EQ(pass_buttons(), HOST_BUTTON_1 | HOST_BUTTON_2) << "kept for the next field";
    EXPECT_EQ(pass_buttons(), 0);
}

TEST_F(WindowEvents, MouseClickCapturesAndPresses)
{
    EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(window_state.window));
    mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT);
    EXPECT_TRUE(SDL_GetWindowRelativeMouseMode(window_state.window));
    EXPECT_EQ(pass_buttons(), HOST_BUTTON_1) << "the capturing click is a press";
    mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT);
    mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT);
    // Uses up the tap of the right click, so the next read shows held buttons alone: right is
    // down, left was let go.
    pass_buttons();
    EXPECT_EQ(pass_buttons(), HOST_BUTTON_2);
    key(SDL_EVENT_KEY_DOWN, SDLK_ESCAPE);
    EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(window_state.window));
}

// Alt+Enter toggles fullscreen and presses nothing; the Enter key-up still
// clears button 1 that Space set.
TEST_F(WindowEvents, AltEnterIsNoPress)
{
    key(SDL_EVENT_KEY_DOWN, SDLK_RETURN, SDL_KMOD_LALT);
    EXPECT_EQ(pass_buttons(), 0);
    EXPECT_NE(settings_text().find("fullscreen="), std::string::npos);
    key(SDL_EVENT_KEY_DOWN, SDLK_SPACE);
    key(SDL_EVENT_KEY_UP, SDLK_RETURN);
    // Drops the tap Space left; its held button would remain, had the Enter key-up not cleared it.
    pass_buttons();
    EXPECT_EQ(pass_buttons(), 0);
}

TEST_F(WindowEvents, MouseMotionMovesThePointerByTheWindowSize)
{
    SDL_Event event = {};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.xrel = 12;
    event.motion.yrel = -7.39f;
    window_handle_event(event);
    // Window pixels are scaled to a 768 x 560 space: 12 * 768 / 1152 = 8, so x goes from 384 to
    // 392, and -7.39 gives -5.6, so y goes from 280 to 274.4. The lead is four times the step, 32.
    // The wider tolerance on y allows for -7.39f being a float.
    EXPECT_DOUBLE_EQ(pointer_state.x, 384 + 12 * 768 / 1152.0);
    EXPECT_NEAR(pointer_state.y, 280 - 7.39 * 560 / 739.0, 1e-4);
    EXPECT_NEAR(pointer_state.lead_x, 4 * 12 * 768 / 1152.0, 1e-9);
}

// Every change of a setting is written at once.
TEST_F(WindowEvents, FunctionKeysChangeAndStoreTheirSettings)
{
    // The steps build on each other and must stay in order: scale starts at sharp, the crop at 1,
    // the pace at 100, and each key goes round its cycle back to that value.
    struct Step {
        SDL_Keycode code;
        const char* line;
    } steps[] = {
        {SDLK_F2, "scale=nearest\n"},  {SDLK_F2, "scale=linear\n"},    {SDLK_F2, "scale=sharp\n"},
        {SDLK_F3, "crop_top=0\n"},     {SDLK_F3, "crop_top=1\n"},      {SDLK_F4, "planet_pace=70\n"},
        {SDLK_F4, "planet_pace=50\n"}, {SDLK_F4, "planet_pace=100\n"},
    };
    for (const Step& s : steps) {
        key(SDL_EVENT_KEY_DOWN, s.code);
        EXPECT_NE(settings_text().find(s.line), std::string::npos) << s.line << settings_text();
    }
    EXPECT_STREQ(window_state.scale_mode, "sharp");
    EXPECT_TRUE(window_state.border_crop);
    EXPECT_EQ(planet_pace, 100);
}

// A held key acts once: its repeats change nothing and write nothing.
TEST_F(WindowEvents, KeyRepeatsAreNotActedOn)
{
    struct Case {
        SDL_Keycode code;
        const char* line;
    } cases[] = {{SDLK_F2, "scale=nearest\n"},
                 {SDLK_F3, "crop_top=0\n"},
                 {SDLK_F4, "planet_pace=70\n"},
                 {SDLK_M, "mute=1\n"}};
    for (const Case& c : cases) {
        key(SDL_EVENT_KEY_DOWN, c.code);
        std::string once = settings_text();
        EXPECT_NE(once.find(c.line), std::string::npos) << c.line << once;
        auto written = std::filesystem::last_write_time(folder / "settings.txt");
        // Five repeats, if acted on, would end on another value in a cycle of two or of three: F4
        // would go from 70 to 50, 100, 70, 50 and 100. The file time also catches a rewrite of the
        // same text.
        for (int repeat = 0; repeat < 5; ++repeat)
            key(SDL_EVENT_KEY_DOWN, c.code, SDL_KMOD_NONE, true);
        key(SDL_EVENT_KEY_UP, c.code);
        EXPECT_EQ(settings_text(), once) << SDL_GetKeyName(c.code);
        EXPECT_EQ(std::filesystem::last_write_time(folder / "settings.txt"), written);
    }
    key(SDL_EVENT_KEY_DOWN, SDLK_P);
    key(SDL_EVENT_KEY_DOWN, SDLK_P, SDL_KMOD_NONE, true);
    EXPECT_TRUE(play_control.paused);
}

TEST_F(WindowEvents, PlanetPaceShowsInTheTitle)
{
    key(SDL_EVENT_KEY_DOWN, SDLK_F4);
    EXPECT_EQ(planet_pace, 70);
    EXPECT_STREQ(SDL_GetWindowTitle(window_state.window), "Vantrel  (planet speed 70%, F4 to change)");
    key(SDL_EVENT_KEY_DOWN, SDLK_F4);
    key(SDL_EVENT_KEY_DOWN, SDLK_F4);
    EXPECT_STREQ(SDL_GetWindowTitle(window_state.window), "Vantrel  (F1: controls)");
}

TEST_F(WindowEvents, QuitAndMinimiseAndRestore)
{
    // `paused` is compared with window_state.minimised, not with the pause of play_control. Plain
    // Q comes before Ctrl+Q to show that the letter alone does not quit.
    struct Step {
        SDL_EventType type;
        SDL_Keycode code;
        SDL_Keymod modifiers;
        bool running, paused;
    } steps[] = {
        {SDL_EVENT_WINDOW_MINIMIZED, 0, SDL_KMOD_NONE, true, true},
        {SDL_EVENT_WINDOW_RESTORED, 0, SDL_KMOD_NONE, true, false},
        {SDL_EVENT_KEY_DOWN, SDLK_Q, SDL_KMOD_NONE, true, false},
        {SDL_EVENT_KEY_DOWN, SDLK_Q, SDL_KMOD_RCTRL, false, false},
    };
    window_state.running = true;
    for (const Step& s : steps) {
        if (s.type == SDL_EVENT_KEY_DOWN) {
            key(s.type, s.code, s.modifiers);
        } else {
            SDL_Event event = {};
            event.type = s.type;
            window_handle_event(event);
        }
        EXPECT_EQ(window_state.running, s.running) << s.type;
        EXPECT_EQ(window_state.minimised, s.paused) << s.type;
    }
    // Ctrl+Q has just cleared the flag, so it is set again for the quit event to clear.
    window_state.running = true;
    SDL_Event quit = {};
    quit.type = SDL_EVENT_QUIT;
    window_handle_event(quit);
    EXPECT_FALSE(window_state.running);
}

// With the menu open the game gets nothing: no button, no choice of the
// keys that act on the play; the shortcuts still work.
TEST_F(WindowEvents, EscOpensTheMenuWhichHoldsTheGameKeys)
{
    key(SDL_EVENT_KEY_DOWN, SDLK_ESCAPE);
    key(SDL_EVENT_KEY_UP, SDLK_ESCAPE);
    ASSERT_TRUE(menu_is_open());
    EXPECT_TRUE(play_control_frozen());
    // Space, F2 and P each do something in play, so no button, an unchanged scale mode and no
    // pause show that the open menu kept them.
    key(SDL_EVENT_KEY_DOWN, SDLK_SPACE);
    key(SDL_EVENT_KEY_DOWN, SDLK_F2);
    key(SDL_EVENT_KEY_DOWN, SDLK_P);
    EXPECT_EQ(pass_buttons(), 0);
    EXPECT_STREQ(window_state.scale_mode, "sharp");
    EXPECT_FALSE(play_control.paused);
    key(SDL_EVENT_KEY_DOWN, SDLK_F1); // another page, still open
    EXPECT_EQ(menu_page(), MENU_CONTROLS);
    key(SDL_EVENT_KEY_DOWN, SDLK_ESCAPE); // a page back
    EXPECT_EQ(menu_page(), MENU_MAIN);
    key(SDL_EVENT_KEY_DOWN, SDLK_ESCAPE);
    EXPECT_FALSE(menu_is_open());
    window_state.running = true;
    key(SDL_EVENT_KEY_DOWN, SDLK_ESCAPE);
    key(SDL_EVENT_KEY_DOWN, SDLK_Q, SDL_KMOD_LCTRL);
    EXPECT_FALSE(window_state.running);
}

// A right click on the black around the picture opens the menu, with the
// mouse free; on the picture it is button 2.
TEST_F(WindowEvents, RightClickOnTheBorderOpensTheMenu)
{
    // The window becomes 161 rows higher than the picture, which leaves the black border. A resize
    // can take effect later, so SDL_SyncWindow waits for it before the click. mouse_button cannot
    // be used, as its fixed point lies on the picture.
    SDL_SetWindowSize(window_state.window, 1152, 900);
    SDL_SyncWindow(window_state.window);
    SDL_Event event = {};
    event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.down = true;
    event.button.x = 576;
    event.button.y = 10; // above the picture of 1152 x 739
    window_handle_event(event);
    EXPECT_TRUE(menu_is_open());
    EXPECT_EQ(pass_buttons(), 0);
    EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(window_state.window));
}

} // namespace
