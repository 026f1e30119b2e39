// The trace log's collapsing of repeated lines and its completion of a
// pending line at the flush.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/log.h"

namespace {

class TraceLog : public ::testing::Test {
  protected:
    void SetUp() override
    {
        trace_ = std::tmpfile();
        ASSERT_NE(trace_, nullptr);
        log_set_stream(trace_);
    }

    void TearDown() override
    {
        log_set_stream(nullptr);
        std::fclose(trace_);
    }

    // Everything written to the trace file so far.
    std::string written()
    {
        std::fflush(trace_);
        std::string text;
        std::rewind(trace_);
        for (int c; (c = std::fgetc(trace_)) != EOF;)
            text += char(c);
        return text;
    }

    FILE* trace_ = nullptr;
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

} // namespace
