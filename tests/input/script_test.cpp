/*
 * Feeds text entries to the input script, steps it to chosen times and checks the resulting
 * button, stick and position values. The entry table and pointer state are globals, so the fixture
 * resets both before a test. Adding an entry parses and stores it; its effect on the pointer
 * appears when the script is stepped to its time. The timed tests therefore add entries first and
 * then step forward with rising times.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/pointer.h"
#include "input/script.h"
#include "tests/support/trace_capture.h"

namespace {

class Script : public ::testing::Test {
  protected:
    void SetUp() override
    {
        input_script_clear();
        pointer_reset();
    }
    void TearDown() override { input_script_clear(); }
};

// A button's digit is its bits, whichever digit it is; a number that is not
// finite has no meaning anywhere in an entry.
TEST_F(Script, EntriesThatParseAndEntriesThatDoNot)
{
    struct Case {
        const char* text;
        bool accepted;
        int button_value;
    } cases[] = {
        {"2:b1", true, 1},         {"2.5:b3", true, 3},       {"0:b0", true, 0},
        {"2:b8", true, 8},         {"2:b9", true, 9},         {"2:b12", true, 1},
        {"1:m:100,-50", true, 0},  {"5:s:1,0,2", true, 0},    {"5:s:-0.5,1,0", true, 0},
        {"2", false, 0},           {"b1", false, 0},          {"2:", false, 0},
        {"2:x1", false, 0},        {"1:m:100", false, 0},     {"1:m:", false, 0},
        {"5:s:1,0", false, 0},     {"2:b", false, 0},         {"2:bx", false, 0},
        {"2:b/", false, 0},        {"2:b:", false, 0},        {"nan:b1", false, 0},
        {"inf:b1", false, 0},      {"1:m:nan,0", false, 0},   {"1:m:0,-inf", false, 0},
        {"1:s:1,0,inf", false, 0}, {"1:s:nan,0,1", false, 0},
    };
    for (const Case& c : cases) {
        // Empties the table so that entry 0 below is the one just parsed. "2:b12" gives 1: the
        // first digit counts and the rest is ignored.
        input_script_clear();
        EXPECT_EQ(input_script_add(c.text), c.accepted) << c.text;
        if (c.accepted && input_script.entries[0].kind == SCRIPT_BUTTON) {
            EXPECT_EQ(input_script.entries[0].button_value, c.button_value) << c.text;
        }
    }
}

TEST_F(Script, HoldsAtMost128Entries)
{
    // ASSERT stops at the first early refusal, so the check below really tries entry 129.
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(input_script_add("1:b1"));
    EXPECT_FALSE(input_script_add("1:b1"));
}

TEST_F(Script, ActionsReadTheirNumbersAfterTheLastColon)
{
    ASSERT_TRUE(input_script_add("1.5:m:100,-50"));
    ASSERT_TRUE(input_script_add("5:s:1,-0.25,2"));
    const InputScriptEntry& move = input_script.entries[0];
    EXPECT_EQ(move.kind, SCRIPT_MOVE);
    EXPECT_EQ(move.time, 1.5);
    EXPECT_EQ(move.a, 100);
    EXPECT_EQ(move.b, -50);
    const InputScriptEntry& stick = input_script.entries[1];
    EXPECT_EQ(stick.kind, SCRIPT_STICK);
    EXPECT_EQ(stick.a, 1);
    EXPECT_EQ(stick.b, -0.25);
    EXPECT_EQ(stick.duration, 2);
}

// A press is held for 0.2 s; its release clears every button, including
// those a later entry pressed.
TEST_F(Script, PressesAreHeldAFifthOfASecondAndReleaseEverything)
{
    // The second press replaces the first (2 at 2.1 s, not 3). It would last until 2.3 s alone,
    // but the first release at 2.0 + 0.2 = 2.2 s clears it.
    ASSERT_TRUE(input_script_add("2:b1"));
    ASSERT_TRUE(input_script_add("2.1:b2"));
    struct Step {
        double seconds;
        int buttons;
    } steps[] = {{1.99, 0}, {2.0, 1}, {2.1, 2}, {2.19, 2}, {2.2, 0}, {2.3, 0}, {3, 0}};
    TraceCapture capture;
    for (const Step& s : steps) {
        input_script_step(s.seconds);
        EXPECT_EQ(pointer_state.buttons, s.buttons) << s.seconds;
    }
    // Flushed first so that the capture holds what was logged. Two lines are expected: releases
    // write none.
    log_flush();
    EXPECT_EQ(capture.written(), "        input: buttons 1\n        input: buttons 2\n");
}

TEST_F(Script, StickIsHeldForItsDuration)
{
    ASSERT_TRUE(input_script_add("5:s:1,0,2"));
    // Added second though it starts first. Full deflection is 64, so -0.5 gives -32. The entry at
    // 5 s replaces both axes, and its end at 7 s centres them; the older deflection does not
    // return.
    ASSERT_TRUE(input_script_add("1:s:0,-0.5,0")); // no duration: held for good
    struct Step {
        double seconds;
        double stick_x, stick_y;
    } steps[] = {{0.5, 0, 0}, {1, 0, -32}, {5, 64, 0}, {6.99, 64, 0}, {7, 0, 0}, {100, 0, 0}};
    for (const Step& s : steps) {
        input_script_step(s.seconds);
        EXPECT_EQ(pointer_state.stick_x, s.stick_x) << s.seconds;
        EXPECT_EQ(pointer_state.stick_y, s.stick_y) << s.seconds;
    }
}

TEST_F(Script, StickValuesAreNotLimited)
{
    ASSERT_TRUE(input_script_add("0:s:2,-3,1"));
    input_script_step(0);
    EXPECT_EQ(pointer_state.stick_x, 128);
    EXPECT_EQ(pointer_state.stick_y, -192);
}

TEST_F(Script, MoveHappensOnceWithoutLead)
{
    ASSERT_TRUE(input_script_add("1:m:100,-50"));
    input_script_step(0.5);
    EXPECT_EQ(pointer_state.x, 384);
    input_script_step(1);
    // A second step past the entry's time must not move again: x stays 384 + 100 = 484.
    input_script_step(2);
    EXPECT_EQ(pointer_state.x, 484);
    EXPECT_EQ(pointer_state.y, 230);
    EXPECT_EQ(pointer_state.lead_x, 0);
    EXPECT_EQ(pointer_state.lead_y, 0);
}

} // namespace
