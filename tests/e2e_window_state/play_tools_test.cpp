#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e_window/window_program.h"

namespace fs = std::filesystem;

namespace {

// The state disc in the window, which reports each second of emulated time.
class PlayTools : public WindowProgram {
  protected:
    void start_playing()
    {
        write_settings("help_shown=1\n");
        start({disc("state.cue")});
        window = main_window();
        ASSERT_NE(window, 0u);
    }
    void quit()
    {
        xdotool("key ctrl+q");
        EXPECT_EQ(player->wait_for_exit(), 0) << err();
    }

    bool wait_for_title(const std::string& title)
    {
        return x->wait_until([&] { return x->title(window) == title; });
    }
    // The emulated seconds in a "rewinding, at S s" title, or -1.
    double rewound_to()
    {
        std::string title = x->title(window);
        size_t at = title.find("rewinding, at ");
        return at == std::string::npos ? -1 : std::atof(title.c_str() + at + 14);
    }

    // The files of a folder of the data folder, those ending in `extension`
    // when one is given.
    std::vector<fs::path> files_in(const char* folder, const char* extension = "")
    {
        std::vector<fs::path> files;
        if (fs::is_directory(data / folder))
            for (const auto& entry : fs::directory_iterator(data / folder))
                if (!extension[0] || entry.path().extension() == extension)
                    files.push_back(entry.path());
        return files;
    }

    Window window = 0;
};

const std::string PLAYING = MAIN_TITLE;

TEST_F(PlayTools, AQuickSaveLoadsBackAndTheGameRunsOnFromIt)
{
    start_playing();
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(2, mark)) << err();
    xdotool("key F5");
    ASSERT_TRUE(wait_for_title(PLAYING + "  - state 1 saved")) << x->title(window);
    std::vector<fs::path> states = files_in("states", ".vtstate");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].filename().string().substr(16), "-1.vtstate");
    // Beside it the picture the menu shows of the slot: a quarter of the field's width, half its rows.
    std::vector<fs::path> pictures = files_in("states", ".bmp");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].stem(), states[0].stem());
    Picture thumbnail = read_picture(pictures[0]);
    EXPECT_EQ(thumbnail.width, 192);
    EXPECT_EQ(thumbnail.height, 140);

    ASSERT_TRUE(wait_for_second(4, mark)) << err();
    xdotool("key F7");
    ASSERT_TRUE(wait_for_title(PLAYING + "  - state 1 loaded")) << x->title(window);
    // Back at second 2: the game reports second 3 once more, then goes on.
    ASSERT_TRUE(wait_for_second(3, mark)) << err();
    ASSERT_TRUE(wait_for_second(4, mark)) << err();
    EXPECT_TRUE(wait_for_title(PLAYING)); // the note goes away
    quit();
}

TEST_F(PlayTools, TheWindowCanStartFromAStateFile)
{
    // Saved by a headless run with the window's NVRAM folder, at 3.5 s.
    ProgramRun saved = run(build("vantrel") + " --headless " + build("discs/state.cue") + " --nvram '" +
                           (data / "nvram").string() + "' --seconds 3.5 --save-state 3.5:three.vtstate");
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    write_settings("help_shown=1\n");
    start({disc("state.cue"), "--load-state", (dir / "three.vtstate").string()});
    window = main_window();
    ASSERT_NE(window, 0u);
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(4, mark)) << err();
    EXPECT_EQ(err().find(second(3)), std::string::npos) << err(); // it began after second 3
    quit();
}

TEST_F(PlayTools, SlotsAreSeparateAndDamagedStatesAreRefused)
{
    start_playing();
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(1, mark)) << err();
    xdotool("key F6");
    ASSERT_TRUE(wait_for_title(PLAYING + "  - slot 2")) << x->title(window);
    xdotool("key F7");
    ASSERT_TRUE(wait_for_title(PLAYING + "  - no state in slot 2")) << x->title(window);
    xdotool("key F5");
    ASSERT_TRUE(wait_for_title(PLAYING + "  - state 2 saved")) << x->title(window);
    std::vector<fs::path> states = files_in("states", ".vtstate");
    ASSERT_EQ(states.size(), 1u);
    std::ofstream(states[0], std::ios::trunc) << "VTSTATE but not really";
    xdotool("key F7");
    ASSERT_TRUE(wait_for_title(PLAYING + "  - state 2 not loaded")) << x->title(window);
    EXPECT_NE(err().find("cannot load state " + states[0].string() + ": not a Vantrel state file\n"),
              std::string::npos)
        << err();
    // The game runs on untouched: the seconds go on, none comes twice.
    ASSERT_TRUE(wait_for_second(3, mark)) << err();
    std::string output = err();
    for (int n = 1; n <= 3; ++n) {
        size_t first = output.find(second(n));
        EXPECT_EQ(output.find(second(n), first + 1), std::string::npos) << n << "\n" << output;
    }
    quit();
}

TEST_F(PlayTools, RewindGoesBackWhileHeldAndPlayGoesOnFromThere)
{
    start_playing();
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(5, mark)) << err();
    xdotool("keydown r");
    ASSERT_TRUE(x->wait_until([&] {
        double at = rewound_to();
        return at >= 0 && at < 2.5;
    })) << x->title(window);
    xdotool("keyup r");
    ASSERT_TRUE(wait_for_title(PLAYING)) << x->title(window);
    // From about 2.5 s the game reports second 3 again, then on forward.
    ASSERT_TRUE(wait_for_second(3, mark)) << err();
    ASSERT_TRUE(wait_for_second(4, mark)) << err();
    ASSERT_TRUE(wait_for_second(6, mark)) << err();
    quit();
}

TEST_F(PlayTools, FastForwardRunsWhileHeldAndShowsItsSpeed)
{
    start_playing();
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(1, mark)) << err();
    xdotool("keydown Tab");
    ASSERT_TRUE(x->wait_until([&] { return x->title(window).rfind(PLAYING + "  - fast forward", 0) == 0; }))
        << x->title(window);
    ASSERT_TRUE(wait_for_second(6, mark)) << err();
    xdotool("keyup Tab");
    ASSERT_TRUE(wait_for_title(PLAYING)) << x->title(window);
    // F9 holds it on until pressed again.
    xdotool("key F9");
    ASSERT_TRUE(x->wait_until([&] { return x->title(window).rfind(PLAYING + "  - fast forward", 0) == 0; }));
    ASSERT_TRUE(wait_for_second(9, mark)) << err();
    xdotool("key F9");
    ASSERT_TRUE(wait_for_title(PLAYING)) << x->title(window);
    quit();
}

TEST_F(PlayTools, ScreenshotsAreSnapshotsThatNeverOverwriteEachOther)
{
    start_playing();
    size_t mark = 0;
    ASSERT_TRUE(wait_for_second(1, mark)) << err();
    xdotool("key F12");
    ASSERT_TRUE(x->wait_until([&] { return files_in("screenshots").size() == 1; }));
    fs::path first = files_in("screenshots")[0];
    xdotool("key F12");
    ASSERT_TRUE(x->wait_until([&] { return files_in("screenshots").size() == 2; }));
    std::vector<fs::path> shots = files_in("screenshots");
    fs::path second = shots[0] == first ? shots[1] : shots[0];
    // A file is there from its first byte; the title names it once it is written.
    EXPECT_TRUE(wait_for_title(PLAYING + "  - screenshot " + second.filename().string())) << x->title(window);
    for (const fs::path& shot : shots) {
        EXPECT_EQ(fs::file_size(shot), 322928u) << shot; // the PNG snapshot of a field
        EXPECT_EQ(shot.filename().string().rfind("vantrel-", 0), 0u) << shot;
    }
    quit();
}

} // namespace
