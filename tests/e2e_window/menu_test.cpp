// The window as a program: its menu, its messages, pause and the next field,
// Reset, another disc, a stopped machine and the problems of a start-up, in
// the real window driven by xdotool, with window pictures read back through
// the X server.
#include <chrono>
#include <string>
#include <vector>

#include "window_program.h"

namespace fs = std::filesystem;

namespace {

const std::string MENU_TITLE = MAIN_TITLE + "  - menu";
const std::string PAUSED_TITLE = MAIN_TITLE + "  - paused";

class WindowMenu : public WindowProgram {
  protected:
    Window start_playing(const std::vector<std::string>& arguments, const std::string& more_settings = "")
    {
        write_settings("help_shown=1\n" + more_settings);
        // The pointer of the X server away from where the window opens, so
        // that nothing in it is ever hovered.
        xdotool("mousemove 1910 1070");
        start(arguments);
        return main_window();
    }
    void quit()
    {
        xdotool("key ctrl+q");
        EXPECT_EQ(player->wait_for_exit(), 0) << err();
    }
    bool wait_for_title(Window window, const std::string& title)
    {
        return x->wait_until([&] { return x->title(window) == title; });
    }

    size_t files_in(const fs::path& folder)
    {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            count += entry.path().extension() == ".png";
        return count;
    }
};

// The game that ended shows why over its last picture, with its page of the
// menu; Esc closes that page, and Esc again opens the menu itself. Golden
// pictures of both, looked at before they were checked in.
TEST_F(WindowMenu, GoldenPicturesOfAStoppedGameAndOfTheMenu)
{
    Window window = start_playing({disc("kernel.cue"), "--boot", "k_boot"});
    ASSERT_TRUE(wait_for_err("emulation stopped (0)\n")) << err();
    ASSERT_TRUE(wait_for_title(window, MENU_TITLE));
    expect_golden(window, "stopped.png");
    xdotool("key Escape");
    ASSERT_TRUE(wait_for_title(window, MAIN_TITLE));
    xdotool("key Escape");
    ASSERT_TRUE(wait_for_title(window, MENU_TITLE));
    expect_golden(window, "menu.png");
    quit();
}

// While the menu is open the game gets nothing; closed, it plays on.
TEST_F(WindowMenu, TheMenuHoldsTheGameUntilItCloses)
{
    Window window = start_playing({disc("input.cue"), "--boot", "ptr_watch"});
    ASSERT_TRUE(wait_for_err("pointer: buttons 00000000\n")) << err();
    xdotool("key Escape");
    ASSERT_TRUE(wait_for_title(window, MENU_TITLE));
    size_t mark = err().size();
    xdotool("key x F2 p"); // button 2, scaling, pause: none acts in the menu
    xdotool("key Escape");
    ASSERT_TRUE(wait_for_title(window, MAIN_TITLE));
    xdotool("key x");
    size_t after = mark;
    ASSERT_TRUE(wait_for_press("00008002", after)) << err();
    std::string output = err().substr(mark);
    EXPECT_EQ(output.find("00008002"), output.rfind("00008002")) << "one press, after the menu:\n" << output;
    EXPECT_EQ(settings().find("scale="), std::string::npos) << settings();
    EXPECT_EQ(x->title(window), MAIN_TITLE) << "not paused";
    quit();
}

// P stands the game still, picture and all: from the pause on, the note
// "Paused" comes and fades out while everything below it stays as it was,
// and no field is made. The next-field key then runs exactly one field
// (one more snapshot); P again plays on. The title changes before the
// pause's first frame is presented, and that frame may show a field the
// sound keeper ran during the present before: the picture below the note
// is watched from that frame on.
TEST_F(WindowMenu, PauseHoldsThePictureAndTheNextFieldKeyRunsOne)
{
    fs::create_directories(dir / "fields");
    Window window = start_playing({disc("state.cue"), "--shots", "fields:1"});
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(1, mark)) << err();
    xdotool("key p");
    ASSERT_TRUE(wait_for_title(window, PAUSED_TITLE));
    size_t fields = files_in(dir / "fields");
    // Watched until nothing has changed for longer than a note lasts.
    const int below_note = 100;
    const auto note_life = std::chrono::milliseconds(2500);
    Picture previous = window_picture(window);
    Picture first = previous;
    ASSERT_TRUE(wait_for_picture(
        window, [&](const Picture& now) { return different_pixels(now, first) != 0; }, &previous));
    auto unchanged_since = std::chrono::steady_clock::now();
    int note_changes = 1, changes_below = 0;
    ASSERT_TRUE(wait_for_picture(window, [&](const Picture& now) {
        if (different_pixels(now, previous) != 0) {
            ++note_changes;
            changes_below += different_pixels(now, previous, below_note);
            previous = now;
            unchanged_since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - unchanged_since > note_life;
    }));
    EXPECT_GT(note_changes, 0) << "the note was there, and went";
    EXPECT_EQ(changes_below, 0);
    EXPECT_EQ(files_in(dir / "fields"), fields);
    xdotool("key period");
    ASSERT_TRUE(wait_for_folder(dir / "fields", [&] { return files_in(dir / "fields") == fields + 1; }));
    xdotool("key F3 F3"); // the loop goes round a while: still no other field
    ASSERT_TRUE(wait_for_settings_line("crop_top=1"));
    EXPECT_EQ(files_in(dir / "fields"), fields + 1);
    xdotool("key p");
    ASSERT_TRUE(wait_for_second(3, mark)) << err();
    quit();
}

// Reset from the menu (found with the arrow keys) boots the disc again: the
// state disc counts its seconds from the start again.
TEST_F(WindowMenu, ResetBootsTheDiscAgain)
{
    Window window = start_playing({disc("state.cue")});
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(2, mark)) << err();
    xdotool("key Escape");
    ASSERT_TRUE(wait_for_title(window, MENU_TITLE));
    xdotool("key Down Down Down Return"); // Resume, Save, Load, Reset
    ASSERT_TRUE(wait_for_title(window, MAIN_TITLE));
    ASSERT_TRUE(wait_for_second(1, mark)) << err();
    ASSERT_TRUE(wait_for_second(2, mark)) << err();
    quit();
}

// A fatal stop shows what happened over the frozen picture, and the program
// runs on; a state loaded brings the machine back, which then runs on
// (here to the same fatal stop), and so does Reset.
TEST_F(WindowMenu, AFatalStopShowsWhyAndAStateOrResetBringsTheMachineBack)
{
    // The state of the same game half way to its stop, put in slot 1 below.
    ProgramRun saved = run(build("vantrel") + " --headless " + build("discs/kernel.cue") +
                           " --boot k_late_trap --seconds 0.25 --save-state 0.2:early.vtstate --nvram nvram");
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    const std::string stop = "unsupported TRAP #1 at 01004e in k_late_trap\n";
    Window window = start_playing({disc("kernel.cue"), "--boot", "k_late_trap"});
    ASSERT_TRUE(wait_for_err(stop + "emulation stopped (-3)\n")) << err();
    ASSERT_TRUE(wait_for_title(window, MENU_TITLE));
    EXPECT_TRUE(player->running());
    // F5 keeps the stopped machine in slot 1, which names the disc's slot file.
    xdotool("key Escape F5");
    ASSERT_TRUE(wait_for_title(window, MAIN_TITLE + "  - state 1 saved"));
    std::vector<fs::path> states;
    for (const auto& entry : fs::directory_iterator(data / "states"))
        if (entry.path().extension() == ".vtstate")
            states.push_back(entry.path());
    ASSERT_EQ(states.size(), 1u);
    fs::copy_file(dir / "early.vtstate", states[0], fs::copy_options::overwrite_existing);
    size_t mark = err().size();
    xdotool("key F7");
    ASSERT_TRUE(wait_for_err(stop + "emulation stopped (-3)\n", mark)) << err();
    // Reset, the stopped page's first choice.
    mark = err().size();
    ASSERT_TRUE(wait_for_title(window, MENU_TITLE));
    xdotool("key Return");
    ASSERT_TRUE(wait_for_err(stop + "emulation stopped (-3)\n", mark)) << err();
    quit();
}

// Rewinding a stopped game brings it back as a state does: with the stopped
// page closed, R held steps back, and the game runs on from there (here to
// the same stop again).
TEST_F(WindowMenu, RewindingAStoppedGameBringsItBack)
{
    const std::string stop = "unsupported TRAP #1 at 01004e in k_late_trap\n";
    Window window = start_playing({disc("kernel.cue"), "--boot", "k_late_trap"});
    ASSERT_TRUE(wait_for_err(stop + "emulation stopped (-3)\n")) << err();
    ASSERT_TRUE(wait_for_title(window, MENU_TITLE));
    xdotool("key Escape");
    ASSERT_TRUE(wait_for_title(window, MAIN_TITLE));
    size_t mark = err().size();
    xdotool("keydown r");
    ASSERT_TRUE(x->wait_until([&] { return x->title(window).find("rewinding, at ") != std::string::npos; }))
        << x->title(window);
    xdotool("keyup r");
    ASSERT_TRUE(wait_for_err(stop + "emulation stopped (-3)\n", mark)) << err();
    quit();
}

// A disc image dropped on the window stops the game and boots; a file that
// is no disc image is refused and the game goes on.
TEST_F(WindowMenu, ADroppedDiscBootsAndAnotherFileIsRefused)
{
    Window window = start_playing({disc("input.cue"), "--boot", "ptr_watch"});
    ASSERT_TRUE(wait_for_err("pointer: buttons 00000000\n")) << err();
    std::string state_disc = fs::canonical(disc("state.cue")).string();
    ASSERT_TRUE(x->drop_file(window, state_disc));
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(1, mark)) << err();
    EXPECT_TRUE(wait_for_settings_line("disc=" + state_disc)) << settings();
    EXPECT_NE(settings().find("recent_disc_2=" + fs::canonical(disc("input.cue")).string() + "\n"),
              std::string::npos)
        << settings();
    std::ofstream(dir / "notes.txt") << "not a disc\n";
    ASSERT_TRUE(x->drop_file(window, (dir / "notes.txt").string()));
    ASSERT_TRUE(
        wait_for_err("cannot read CD-i disc image " + (dir / "notes.txt").string() + ": the game goes on\n"))
        << err();
    ASSERT_TRUE(wait_for_second(3, mark)) << err();
    quit();
}

// Started from a menu entry there is no terminal: a start-up that fails once
// the window is open says why in a message box, and on stderr.
TEST_F(WindowMenu, AStartUpFailureShowsItsMessageInABox)
{
    write_settings("help_shown=1\n");
    start({disc("input.cue"), "--replay", "missing.vtrec"});
    Window box = x->wait_for_window("Vantrel");
    ASSERT_NE(box, 0u) << err();
    xdotool("windowactivate --sync " + std::to_string(box));
    xdotool("key Return");
    EXPECT_EQ(player->wait_for_exit(), 1);
    EXPECT_EQ(err(), "cannot read recording missing.vtrec\n");
}

} // namespace
