#include <gtest/gtest.h>

#include <string>

#include "app/machine_interface.h"
#include "app/window/messages.h"
#include "app/window/play_control.h"

namespace {

class Messages : public ::testing::Test {
  protected:
    void SetUp() override { messages = ::Messages{}; }
    void TearDown() override { messages = ::Messages{}; }
    // As a frame would: the notes' two seconds begin when they are first shown.
    static void shown_at(uint64_t now_ns)
    {
        for (int i = 0; i < messages.count; ++i)
            if (!messages.list[i].shown_ns)
                messages.list[i].shown_ns = now_ns;
    }
};

// A note goes two seconds after it was first shown; a problem stays until
// it is dismissed.
TEST_F(Messages, NotesGoAndProblemsStay)
{
    message_note("state %d saved", 1);
    message_error("no audio: %s", "none");
    shown_at(1000);
    messages_expire(1000 + MESSAGE_SHOWN_NS - 1);
    EXPECT_EQ(messages.count, 2);
    EXPECT_TRUE(messages_animating());
    messages_expire(1000 + MESSAGE_SHOWN_NS);
    ASSERT_EQ(messages.count, 1);
    EXPECT_STREQ(messages.list[0].text, "no audio: none");
    EXPECT_FALSE(messages_animating()) << "a problem stands still";
    messages_expire(1000 + 100 * MESSAGE_SHOWN_NS);
    EXPECT_EQ(messages_error_count(), 1);
    messages_dismiss_errors();
    EXPECT_FALSE(messages_visible());
}

// The same text again shows once, anew; a full list gives up its oldest
// note before any problem.
TEST_F(Messages, RepeatsShowOnceAndProblemsOutlastNotes)
{
    message_error("first problem");
    for (int i = 0; i < MESSAGE_SLOTS + 2; ++i)
        message_note("note %d", i);
    message_note("note %d", MESSAGE_SLOTS + 1);
    ASSERT_EQ(messages.count, MESSAGE_SLOTS);
    EXPECT_STREQ(messages.list[0].text, "first problem");
    EXPECT_STREQ(messages.list[MESSAGE_SLOTS - 1].text, "note 7");
    EXPECT_STREQ(messages.list[MESSAGE_SLOTS - 2].text, "note 6");
    char text[MESSAGE_SLOTS * MESSAGE_TEXT_MAX];
    messages_error_text(text, sizeof text);
    EXPECT_STREQ(text, "first problem");
}

// While the game stands still the machine is not run, but for exactly one
// field when the next field is asked for.
TEST(PlayControl, APausedMachineRunsOneFieldWhenAsked)
{
    play_control = PlayControl{};
    play_control.paused = true;
    uint64_t now = machine_cycle_count(), field = machine_cycles_per_field();
    EXPECT_EQ(play_control_target(now + 5 * field), now);
    play_control_advance();
    EXPECT_EQ(play_control_target(now + 5 * field), (now / field + 1) * field);
    EXPECT_EQ(play_control_target(now + 5 * field), now) << "one field per press";
    play_control = PlayControl{};
    EXPECT_EQ(play_control_target(now + 5 * field), now + 5 * field);
}

} // namespace
