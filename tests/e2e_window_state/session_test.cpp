/*
 * Runs the window program with session recording on or off and checks the files left in its data
 * folder. The recording tests expect a finished session as session.vtrec, the one before it as
 * session-1.vtrec, and no session.vtrec.tmp once a recording has ended. Settings are written
 * before each start, and files are read only after the program exits or reports that recording
 * stopped.
 */
#include <sstream>
#include <string>

#include "tests/e2e_window/window_program.h"

namespace {

class WindowSession : public WindowProgram {
  protected:
    // One short session in the window, ended by the window shot.
    void play_session()
    {
        start({disc("input.cue"), "--boot", "ptr_watch"},
              {"VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(), "VT_WINDOW_SHOT_AT=0.5"});
        // Waiting for the exit lets callers read the recording without racing the program that
        // writes it.
        ASSERT_EQ(player->wait_for_exit(), 0) << err();
    }
};

TEST_F(WindowSession, EachSessionIsRecordedAndThePreviousOneKept)
{
    write_settings("help_shown=1\nrecord_session=1\n");
    play_session();
    std::string first = read_file_text(data / "session.vtrec");
    // The first entry is at cycle 0; its hexadecimal reals are 1.5 * 256 = 384 and 1.09375 * 256 =
    // 280.
    EXPECT_EQ(first.rfind("VTREC 1 speed 100\n0 0x1.8p+8 0x1.18p+8 ", 0), 0u) << first;
    EXPECT_FALSE(std::filesystem::exists(data / "session-1.vtrec"));

    play_session();
    EXPECT_EQ(read_file_text(data / "session-1.vtrec"), first);
    EXPECT_EQ(read_file_text(data / "session.vtrec").rfind("VTREC 1 speed 100\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec.tmp"));
}

TEST_F(WindowSession, ASessionLeftUnfinishedBecomesThePreviousOne)
{
    write_settings("help_shown=1\nrecord_session=1\n");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program starts. Speed 70 tells it apart from a new recording's 100.
    std::ofstream(data / "session.vtrec.tmp") << "VTREC 1 speed 70\n";
    play_session();
    EXPECT_EQ(read_file_text(data / "session-1.vtrec"), "VTREC 1 speed 70\n");
}

TEST_F(WindowSession, LoadingAStateEndsTheRecordingWhereItStands)
{
    write_settings("help_shown=1\nrecord_session=1\n");
    start({disc("state.cue")});
    Window window = main_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for_err("field: semaphore 00000001\n")) << err();
    xdotool("key F5");
    // The save must be finished before F7, which needs a state to load.
    ASSERT_TRUE(x->wait_until([&] { return x->title(window) == MAIN_TITLE + "  - state 1 saved"; }));
    xdotool("key Right F7");
    ASSERT_TRUE(
        wait_for_err("recording " + (data / "session.vtrec").string() + " stopped: a state was loaded\n"))
        << err();
    // Once it says so, the recording stands whole under its name, up to the load, in time order.
    EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec.tmp"));
    std::istringstream lines(read_file_text(data / "session.vtrec"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "VTREC 1 speed 100");
    unsigned long long previous = 0, cycle = 0;
    int count = 0;
    // Takes the leading cycle count, then getline drops the rest of the entry; the loop ends when
    // no number follows. Equal counts are accepted.
    while (lines >> cycle) {
        EXPECT_GE(cycle, previous);
        previous = cycle;
        ++count;
        std::getline(lines, line);
    }
    EXPECT_GE(count, 1);
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

TEST_F(WindowSession, NothingIsRecordedUnlessAsked)
{
    write_settings("help_shown=1\n");
    play_session();
    EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec"));
}

} // namespace
