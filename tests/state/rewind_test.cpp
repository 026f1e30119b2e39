#include <gtest/gtest.h>

#include <map>

#include "machine/rewind.h"
#include "machine/state.h"
#include "tests/state/state_test_support.h"

namespace {

// The machine's state, by its checksum: kept states are 17 MiB each.
uint64_t state_digest()
{
    std::vector<uint8_t> state = state_capture();
    return state_checksum(state.data(), state.size());
}

class Rewind : public MachineTest {
  protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        rewind_reset();
    }
    void TearDown() override
    {
        rewind_reset();
        MachineTest::TearDown();
    }
};

TEST_F(Rewind, StepsBackThroughEveryKeptStateExactly)
{
    boot("state");
    std::map<uint64_t, uint64_t> kept; // digests by cycle count
    for (int i = 0; i < 30; ++i) {
        run_fields(5);
        rewind_capture();
        kept[cycle_count()] = state_digest();
    }
    EXPECT_EQ(rewind_state_count(), 30);
    EXPECT_EQ(rewind_span_cycles(), kept.rbegin()->first - kept.begin()->first);
    run_fields(3); // past the newest kept state: the first step goes back to it

    for (auto newest = kept.rbegin(); newest != kept.rend(); ++newest) {
        ASSERT_TRUE(rewind_step_back());
        EXPECT_EQ(cycle_count(), newest->first);
        EXPECT_EQ(state_digest(), newest->second) << "at cycle " << newest->first;
    }
    EXPECT_FALSE(rewind_step_back()); // nothing older
    EXPECT_EQ(rewind_state_count(), 1);
    EXPECT_EQ(state_digest(), kept.begin()->second);
}

TEST_F(Rewind, PlayGoesOnFromWhereTheRewindStopped)
{
    boot("state");
    std::vector<uint64_t> kept;
    for (int i = 0; i < 10; ++i) {
        run_fields(5);
        rewind_capture();
        kept.push_back(state_digest());
    }
    for (int i = 0; i < 4; ++i) // the machine is at the newest kept state: each step goes back one
        ASSERT_TRUE(rewind_step_back());
    EXPECT_EQ(state_digest(), kept[5]);

    run_fields(7); // a new future from the sixth state
    rewind_capture();
    uint64_t branch = state_digest();
    run_fields(2);
    ASSERT_TRUE(rewind_step_back());
    EXPECT_EQ(state_digest(), branch);
    ASSERT_TRUE(rewind_step_back());
    EXPECT_EQ(state_digest(), kept[5]);
    ASSERT_TRUE(rewind_step_back());
    EXPECT_EQ(state_digest(), kept[4]);
}

TEST_F(Rewind, BytesChangedAtTheEdgesOfTheRamAreUndoneExactly)
{
    boot("state");
    run_fields(5);
    // The RAM's first and last bytes, and the bytes on either side of the
    // edge between two kept pages (the RAM begins 8 bytes into the state).
    const uint32_t addresses[] = {0, 4087, 4088, MEM_SIZE / 2, MEM_SIZE - 1};
    std::vector<uint64_t> kept;
    rewind_capture();
    kept.push_back(state_digest());
    for (uint32_t address : addresses) {
        mem_ram[address] ^= 0x5A;
        rewind_capture();
        kept.push_back(state_digest());
    }
    // Captured without running in between: each step undoes one change.
    for (size_t older = kept.size() - 1; older-- > 0;) {
        ASSERT_TRUE(rewind_step_back());
        EXPECT_EQ(state_digest(), kept[older]) << "undoing the change at " << addresses[older];
    }
    EXPECT_FALSE(rewind_step_back());
}

TEST_F(Rewind, TheOldestStatesAreForgottenBeyondTheBudget)
{
    boot("state");
    rewind_capture();
    run_fields(5);
    rewind_capture();
    // Room for the buffers of whole states and a few differences only.
    size_t budget = rewind_memory_bytes() + 6000;
    rewind_reset(budget);
    for (int i = 0; i < 50; ++i) {
        run_fields(5);
        rewind_capture();
        EXPECT_LE(rewind_memory_bytes(), budget);
    }
    EXPECT_GT(rewind_state_count(), 1);
    EXPECT_LT(rewind_state_count(), 50);
    int count = rewind_state_count();
    run_fields(1);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(rewind_step_back());
    EXPECT_FALSE(rewind_step_back());
}

TEST_F(Rewind, NothingKeptNothingToStepBackTo)
{
    boot("state");
    EXPECT_FALSE(rewind_step_back());
    EXPECT_EQ(rewind_state_count(), 0);
    EXPECT_EQ(rewind_span_cycles(), 0u);
}

} // namespace
