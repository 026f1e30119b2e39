#include <gtest/gtest.h>

#include <atomic>

#include "app/window/sound_keeper.h"

namespace {

// What the keeper's thread did, seen from the test's.
std::atomic<int> calls{0};
std::atomic<bool> inside{false};
std::atomic<uint64_t> answer{0};

// Some work that takes a while, without sleeping.
void busy_while()
{
    std::atomic<int> spin{0};
    while (spin.fetch_add(1, std::memory_order_relaxed) < 200000) {
    }
}

uint64_t run_field()
{
    inside = true;
    busy_while();
    ++calls;
    inside = false;
    return answer;
}

void wait_for_calls(int count)
{
    while (calls < count) {
    }
}

class SoundKeeper : public testing::Test {
  protected:
    void SetUp() override
    {
        calls = 0;
        inside = false;
        sound_keeper_start(run_field);
    }
    void TearDown() override { sound_keeper_stop(); }
};

// Lent, the keeper runs field after field; the take-back waits for the one
// it is running, and nothing runs after it until the next lend.
TEST_F(SoundKeeper, RunsOnlyWhileLentAndTheTakeBackWaitsForItsField)
{
    answer = 0;
    busy_while();
    EXPECT_EQ(calls, 0) << "never lent";
    for (int lend = 1; lend <= 3; ++lend) {
        sound_keeper_lend();
        wait_for_calls(calls + 3);
        sound_keeper_take_back();
        EXPECT_FALSE(inside);
        int taken_back_at = calls;
        busy_while();
        busy_while();
        EXPECT_EQ(calls, taken_back_at) << "lend " << lend;
    }
}

// With no sound playing the keeper looks once a lend; with some to wait it
// looks again while the lend lasts.
TEST_F(SoundKeeper, IdleLooksOnceALendAndAWaitLooksAgain)
{
    answer = SOUND_KEEPER_IDLE;
    for (int lend = 1; lend <= 3; ++lend) {
        sound_keeper_lend();
        wait_for_calls(lend);
        busy_while();
        sound_keeper_take_back();
        EXPECT_EQ(calls, lend);
    }
    answer = 1000000; // 1 ms
    sound_keeper_lend();
    wait_for_calls(calls + 3);
    sound_keeper_take_back();
}

// Stopped while lent, the keeper ends its field and its thread.
TEST_F(SoundKeeper, StopsWhileLent)
{
    answer = 0;
    sound_keeper_lend();
    wait_for_calls(1);
    sound_keeper_stop();
    EXPECT_FALSE(inside);
    int stopped_at = calls;
    busy_while();
    EXPECT_EQ(calls, stopped_at);
    sound_keeper_lend(); // no thread: nothing is lent
    sound_keeper_take_back();
    EXPECT_EQ(calls, stopped_at);
}

} // namespace
