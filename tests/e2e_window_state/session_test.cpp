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
        ASSERT_EQ(player->wait_for_exit(), 0) << err();
    }
};

TEST_F(WindowSession, EachSessionIsRecordedAndThePreviousOneKept)
{
    write_settings("help_shown=1\nrecord_session=1\n");
    play_session();
    std::string first = read_file_text(data / "session.vtrec");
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
    std::ofstream(data / "session.vtrec.tmp") << "VTREC 1 speed 70\n";
    play_session();
    EXPECT_EQ(read_file_text(data / "session-1.vtrec"), "VTREC 1 speed 70\n");
}

TEST_F(WindowSession, NothingIsRecordedUnlessAsked)
{
    write_settings("help_shown=1\n");
    play_session();
    EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec"));
}

} // namespace
