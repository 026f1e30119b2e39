/*
 * Checks that a saved machine state carries the pointer and the progress of the input script. Each
 * test drives the script by machine time, captures the state, sets up a script and restores. What
 * the pointer shows afterwards tells which entries the restore took as done.
 */
#include <gtest/gtest.h>

#include "input/pointer.h"
#include "input/script.h"
#include "tests/state/state_test_support.h"

namespace {

class InputState : public MachineTest {
  protected:
    void TearDown() override
    {
        input_script_clear();
        pointer_reset();
        MachineTest::TearDown();
    }

    static void run_to_seconds(double seconds)
    {
        // Tested before each field, so the run ends with the first field that reaches `seconds`;
        // after a restore the time goes on from the restored cycle count.
        while (double(cycle_count()) / double(scheduler_clock.cycles_per_second) < seconds) {
            input_script_step(double(cycle_count()) / double(scheduler_clock.cycles_per_second));
            run_fields(1);
        }
    }
};

TEST_F(InputState, ThePointerAndAPressHeldAcrossTheSaveComeBack)
{
    input_script_clear();
    ASSERT_TRUE(input_script_add("0.9:b1"));
    ASSERT_TRUE(input_script_add("0.5:m:20,-10"));
    boot("state");
    run_to_seconds(1.0);
    ASSERT_EQ(pointer_state.buttons, 1);
    std::vector<uint8_t> saved = state_capture();

    // Cleared by hand, so that the position and the held button can come only from the state: 384
    // + 20 gives x 404.
    pointer_reset();
    input_script_clear();
    ASSERT_TRUE(input_script_add("0.9:b1"));
    ASSERT_TRUE(input_script_add("0.5:m:20,-10"));
    char message[STATE_MESSAGE_MAX];
    ASSERT_TRUE(state_restore(saved, message)) << message;
    EXPECT_EQ(pointer_state.x, 404.0);
    EXPECT_EQ(pointer_state.y, 270.0);
    EXPECT_EQ(pointer_state.buttons, 1);
    run_to_seconds(1.2); // the press ends 0.2 s after it began, not again
    EXPECT_EQ(pointer_state.buttons, 0);
    EXPECT_EQ(pointer_state.x, 404.0);
}

TEST_F(InputState, EntriesOfAnotherScriptBeforeTheStateAreTakenAsPast)
{
    input_script_clear();
    boot("state");
    run_to_seconds(2.0);
    std::vector<uint8_t> saved = state_capture();

    ASSERT_TRUE(input_script_add("1:b1"));
    ASSERT_TRUE(input_script_add("1.5:m:50,0"));
    ASSERT_TRUE(input_script_add("2.5:b2"));
    char message[STATE_MESSAGE_MAX];
    ASSERT_TRUE(state_restore(saved, message)) << message;
    run_to_seconds(2.6);
    EXPECT_EQ(pointer_state.buttons, 2); // only the entry after the state's time
    EXPECT_EQ(pointer_state.x, 384.0);
}

} // namespace
