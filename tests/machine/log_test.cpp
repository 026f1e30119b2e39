// The trace log's collapsing of repeated lines and its completion of a
// pending line at the flush.
#include <gtest/gtest.h>

#include <string>

#include "machine/log.h"
#include "tests/support/trace_capture.h"

namespace {

class TraceLog : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(trace_.is_open()); }

    std::string written() const { return trace_.written(); }

    TraceCapture trace_;
};

TEST_F(TraceLog, RepeatedLinesCollapseWhenADifferentLineArrives)
{
    log_line("A\n");
    log_line("A\n");
    log_line("A\n");
    EXPECT_EQ(written(), "A\n");
    log_line("B\n");
    EXPECT_EQ(written(), "A\n        (previous line repeated 2 more times)\nB\n");
}

TEST_F(TraceLog, FlushWritesThePendingRepeatLine)
{
    log_line("A\nA\n");
    log_flush();
    EXPECT_EQ(written(), "A\n        (previous line repeated 1 more times)\n");
}

TEST_F(TraceLog, FlushCompletesAPartialLine)
{
    log_line("[%d %s] ", 1, "cdi_launcher");
    log_line("partial");
    EXPECT_EQ(written(), "");
    log_flush();
    EXPECT_EQ(written(), "[1 cdi_launcher] partial\n");
}

TEST_F(TraceLog, LinesDifferingOnlyInTheirTailAreNotCollapsed)
{
    log_line("A1\n");
    log_line("A2\n");
    log_line("A2\n");
    log_line("A1\n");
    log_flush();
    EXPECT_EQ(written(), "A1\nA2\n        (previous line repeated 1 more times)\nA1\n");
}

TEST_F(TraceLog, LongLinesKeep1021CharactersAndTheirNewline)
{
    // A message is cut at 1023 characters, its newline with it; a line built
    // over several messages keeps 1021 characters plus its newline.
    log_line("%s\n", std::string(1500, 'x').c_str());
    log_line("\n");
    for (int i = 0; i < 3; ++i)
        log_line("%s", std::string(500, 'y').c_str());
    log_line("\n");
    log_flush();
    EXPECT_EQ(written(), std::string(1021, 'x') + "\n" + std::string(1021, 'y') + "\n");
}

// The program finishes its files in the fatal stop's hook, before the message;
// a fatal stop in the hook itself ends the program without calling it again.
TEST(FatalStop, CallsItsHookOnceBeforeItsMessage)
{
    log_set_fatal_hook([] {
        std::fputs("finishing\n", stderr);
        fatal_stop("inside the hook");
    });
    EXPECT_EXIT(fatal_stop("stopped"), ::testing::ExitedWithCode(1), "^finishing\ninside the hook\n$");
    log_set_fatal_hook(nullptr);
}

// In the window a fatal stop leaves the program running: it finishes the
// files through its hook, says why on stderr, keeps the message and marks
// the machine stopped until that is cleared; the hook stays for the next one.
TEST(FatalStop, ReturnsWhenAskedToKeepingItsMessage)
{
    static int hook_calls = 0;
    hook_calls = 0;
    log_set_fatal_hook([] { ++hook_calls; });
    log_set_fatal_stop_returns(true);
    testing::internal::CaptureStderr();
    fatal_stop("module directory %s", "full");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "module directory full\n");
    EXPECT_TRUE(fatal_stopped());
    EXPECT_STREQ(fatal_stop_message(), "module directory full");
    fatal_stop_clear();
    EXPECT_FALSE(fatal_stopped());
    testing::internal::CaptureStderr();
    fatal_stop("again");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hook_calls, 2);
    fatal_stop_clear();
    log_set_fatal_stop_returns(false);
    log_set_fatal_hook(nullptr);
}

TEST(Problems, GoToStderrAndToTheHook)
{
    static std::string handed;
    handed.clear();
    log_set_problem_hook([](const char* line) { handed += line; });
    testing::internal::CaptureStderr();
    report_problem("cannot write %s", "out.wav");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write out.wav\n");
    EXPECT_EQ(handed, "cannot write out.wav");
    log_set_problem_hook(nullptr);
}

} // namespace
