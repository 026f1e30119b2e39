// Controls for every player in the real window: keys by their place on
// French and German layouts, bindings from settings.txt, a held F11, and the
// window's size and place kept over a restart.
#include <string>

#include "window_program.h"

namespace {

class WindowControls : public WindowProgram {
  protected:
    // ptr_watch on the input disc, the X server's keyboard set to `layout`
    // first (xdotool then types by the layout's letters).
    void start_watching(const std::string& layout = "us", const std::string& more_settings = "")
    {
        ProgramRun keyboard = run("setxkbmap -display " + display->name() + " " + layout);
        ASSERT_EQ(keyboard.exit_code, 0) << keyboard.err;
        write_settings("help_shown=1\n" + more_settings);
        start({disc("input.cue"), "--boot", "ptr_watch"});
        window = main_window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(wait_for_err("pointer: buttons 00000000\n")) << err();
    }

    // The position ptr_watch last reported, from its "pointer: at XXXXYYYY" lines.
    int last_pointer_y()
    {
        std::string output = err();
        size_t at = output.rfind("pointer: at ");
        return at == std::string::npos ? -1 : std::stoi(output.substr(at + 16, 4), nullptr, 16);
    }

    // Holds the key that types `letter` until the pointer has gone up.
    bool moves_up(const std::string& letter)
    {
        int from = last_pointer_y();
        xdotool("keydown " + letter);
        bool moved =
            wait_for_folder(dir, [&] { return last_pointer_y() >= 0 && last_pointer_y() < from - 20; });
        xdotool("keyup " + letter);
        return moved;
    }

    // The presses of button `word` the game saw after `mark`.
    size_t presses(const std::string& word, size_t mark)
    {
        std::string output = err().substr(mark), pressed = "pointer: buttons " + word + "\n";
        size_t count = 0;
        for (size_t at = output.find(pressed); at != std::string::npos; at = output.find(pressed, at + 1))
            ++count;
        return count;
    }

    Window window = 0;
};

// On AZERTY the key in QWERTY's W place types Z: it moves the pointer up and
// presses nothing; the key in Z's place (typing W) is button 1. Ctrl+Q keeps
// its letter: on AZERTY it is the key in A's place.
TEST_F(WindowControls, KeysActByPlaceOnAFrenchKeyboard)
{
    start_watching("fr");
    size_t mark = err().size();
    ASSERT_TRUE(moves_up("z")) << err();
    xdotool("key w");
    size_t after = mark;
    ASSERT_TRUE(wait_for_press("00008001", after)) << err();
    EXPECT_EQ(presses("00008001", mark), 1u) << err().substr(mark);
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

// On QWERTZ Y and Z change places: Y is button 1, Z (QWERTY's Y place) does
// nothing at all.
TEST_F(WindowControls, KeysActByPlaceOnAGermanKeyboard)
{
    start_watching("de");
    size_t mark = err().size();
    xdotool("key z x");
    size_t after = mark;
    ASSERT_TRUE(wait_for_press("00008002", after)) << err();
    xdotool("key y");
    ASSERT_TRUE(wait_for_press("00008001", after)) << err();
    EXPECT_EQ(presses("00008001", mark), 1u) << err().substr(mark);
    ASSERT_TRUE(moves_up("w")) << err();
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

// key_button1=K moves button 1 to K; key_pause=F5 would take the save's key
// and is refused with one line, the pause keeping P.
TEST_F(WindowControls, ABindingInTheSettingsTakesEffectAndACollisionIsRefused)
{
    start_watching("us", "key_button1=K\nkey_pause=F5\n");
    EXPECT_NE(err().find("settings.txt: key_pause=F5 takes a key of another action; the default keys stay\n"),
              std::string::npos)
        << err();
    size_t mark = err().size();
    xdotool("key space k");
    size_t after = mark;
    ASSERT_TRUE(wait_for_press("00008001", after)) << err();
    xdotool("key x");
    ASSERT_TRUE(wait_for_press("00008002", after)) << err();
    EXPECT_EQ(presses("00008001", mark), 1u) << "Space is no button any more:\n" << err().substr(mark);
    xdotool("key p");
    EXPECT_TRUE(x->wait_until([&] { return x->title(window) == MAIN_TITLE + "  - paused"; }));
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

// On the Controls page (F1, its cursor on Pointer up's first key) Enter
// chooses that key anew and the next key pressed takes its place, in
// settings.txt and in play; a key of another action is refused with a line
// saying whose it is.
TEST_F(WindowControls, TheControlsPageRebindsAKeyAndRefusesACollision)
{
    start_watching();
    xdotool("key F1");
    ASSERT_TRUE(x->wait_until([&] { return x->title(window) == MAIN_TITLE + "  - menu"; }));
    Picture page;
    ASSERT_TRUE(wait_for_picture(
        window, [](const Picture&) { return true; }, &page));
    // Each choice waits for the page to show it is waiting for a key.
    auto choose = [&] {
        xdotool("key Return");
        return wait_for_picture(window, [&](const Picture& now) { return different_pixels(now, page) > 0; });
    };
    ASSERT_TRUE(choose());
    xdotool("key i");
    ASSERT_TRUE(wait_for_settings_line("key_pointer_up=I,Up")) << settings();
    ASSERT_TRUE(wait_for_picture(
        window, [](const Picture&) { return true; }, &page));
    ASSERT_TRUE(choose());
    xdotool("key F5");
    ASSERT_TRUE(wait_for_err("Not changed: that is already Save state's\n")) << err();
    EXPECT_NE(settings().find("key_pointer_up=I,Up\n"), std::string::npos) << settings();
    xdotool("key Escape Escape"); // the main page, then closed
    ASSERT_TRUE(x->wait_until([&] { return x->title(window) == MAIN_TITLE; })) << x->title(window);
    ASSERT_TRUE(moves_up("i")) << err();
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

// F11 held (the X server repeats it) switches fullscreen once: however
// long it is down, the window stays fullscreen and settings.txt is written
// once, when it changed.
TEST_F(WindowControls, HoldingF11SwitchesOnce)
{
    write_settings("help_shown=1\n");
    start({disc("state.cue")});
    window = main_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for_err("field: semaphore 00000001\n")) << err();
    xdotool("keydown F11");
    ASSERT_TRUE(x->wait_until([&] { return x->size(window) == std::make_pair(1920, 1080); }));
    ASSERT_TRUE(wait_for_settings_line("fullscreen=1"));
    auto written = std::filesystem::last_write_time(data / "settings.txt");
    // Two seconds of the game with the key down: dozens of repeats.
    size_t mark = err().size();
    ASSERT_TRUE(wait_for_err("field: semaphore 00000002\n", mark)) << err();
    ASSERT_TRUE(wait_for_err("field: semaphore 00000004\n", mark)) << err();
    xdotool("keyup F11");
    ASSERT_TRUE(wait_for_err("field: semaphore 00000005\n", mark)) << err();
    EXPECT_EQ(x->size(window), std::make_pair(1920, 1080));
    EXPECT_EQ(std::filesystem::last_write_time(data / "settings.txt"), written);
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

// A size and place given by the window manager come back at the next start.
TEST_F(WindowControls, SizeAndPlaceSurviveARestart)
{
    start_watching();
    xdotool("windowsize " + std::to_string(window) + " 900 600");
    xdotool("windowmove " + std::to_string(window) + " 150 100");
    ASSERT_TRUE(x->wait_until([&] { return x->size(window) == std::make_pair(900, 600); }));
    ASSERT_TRUE(wait_for_folder(data, [&] {
        return settings().find("window_geometry=900x600+") != std::string::npos;
    })) << settings();
    std::pair<int, int> place = x->position(window);
    xdotool("key ctrl+q");
    ASSERT_EQ(player->wait_for_exit(), 0) << err();
    std::string kept = settings().substr(settings().find("window_geometry="));
    kept = kept.substr(0, kept.find('\n'));

    start({disc("input.cue"), "--boot", "ptr_watch"});
    window = main_window();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(x->wait_until([&] { return x->size(window) == std::make_pair(900, 600); }))
        << x->size(window).first << "x" << x->size(window).second;
    EXPECT_TRUE(x->wait_until([&] { return x->position(window) == place; }))
        << x->position(window).first << "," << x->position(window).second << " after " << kept;
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
    EXPECT_NE(settings().find(kept + "\n"), std::string::npos) << "the place does not creep:\n" << settings();
}

} // namespace
