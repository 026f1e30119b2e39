// System calls whose host work passes the allowance that emulated time earns
// are paid for in the caller's emulated time; calls within it cost only their
// TRAP.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/host_work.h"
#include "kernel_test_support.h"

using namespace kernel_test;

namespace {

constexpr uint16_t F_CRC = 0x17, F_SEND = 0x08;
constexpr uint64_t SECOND = 15000000; // cycles

class HostWorkTest : public KernelTest {
  protected:
    // Runs a process that asks `calls` times for a CRC over `bytes` bytes
    // (`calls` 0: for ever) and then counts in D7 until one emulated second
    // has passed; returns D7.
    uint32_t count_after_crcs(uint32_t bytes, uint16_t calls = 1)
    {
        SetUp();
        std::vector<uint16_t> code = {moveq(0, 6), moveq(0, 7)};
        std::vector<uint16_t> crc = move_long(bytes, 0); // the loop starts here
        code.insert(code.end(), crc.begin(), crc.end());
        code.insert(code.end(), {0x91C8 /* suba.l a0,a0 */, moveq(0, 1), TRAP0, F_CRC});
        if (calls == 0)
            code.insert(code.end(), {0x5287 /* addq.l #1,d7 */, 0x60EE /* bra.s to the start */});
        else
            code.insert(code.end(), {0x5286 /* addq.l #1,d6 */, 0x0C86, 0, calls /* cmpi.l #calls,d6 */,
                                     0x66E8 /* bne.s to the start */, 0x5287 /* addq.l #1,d7 */,
                                     0x60FC /* bra.s to it */});
        ProcessDescriptor& process = fork(place_module({.name = "crc", .code = code}));
        EXPECT_EQ(run_until(SECOND), RUN_TARGET_REACHED);
        m68k_restore_context(process.context.get());
        return m68k_get_reg(M68K_REG_D7);
    }
};

// Cycles of the run that did not go to counting: the calls and what they were
// charged (a counting loop, addq and bra.s, takes 18 cycles).
uint64_t cycles_not_counting(uint32_t counted)
{
    return cycle_count() - 18 * uint64_t(counted);
}

TEST_F(HostWorkTest, WorkPastTheAllowanceCostsTheCallerCycles)
{
    const uint64_t after_nothing = cycles_not_counting(count_after_crcs(0));
    // Four units a byte: 1 MiB is exactly the burst allowance.
    EXPECT_EQ(HOST_WORK_BURST, 4 * 1024 * 1024u);
    EXPECT_EQ(cycles_not_counting(count_after_crcs(1024 * 1024)), after_nothing);
    // Past it, the time that earns the rest: 2 MiB are 4 Mi units more, which
    // take 125 830 cycles at 15 MHz.
    EXPECT_NEAR(double(cycles_not_counting(count_after_crcs(2 * 1024 * 1024)) - after_nothing), 125830.0,
                18.0);
    // All of memory, again and again: about 7 calls an emulated second, half
    // a second of host work.
    uint32_t calls = count_after_crcs(0x01000000, 0);
    EXPECT_GE(calls, 6u);
    EXPECT_LE(calls, 8u);
}

// The allowance grows with emulated time, not with time slices: a guest that
// ends its slice at once, call after call, earns nothing by it.
TEST_F(HostWorkTest, ShortSlicesEarnNoExtraAllowance)
{
    host_work_reset();
    scheduler_clock.cycle_count = 1000;
    host_work_call_begin();
    host_work_add(HOST_WORK_BURST);
    EXPECT_EQ(host_work.charged, 0u);
    host_work_add(HOST_WORK_PER_SECOND / 1000); // a millisecond's worth
    EXPECT_EQ(host_work.charged, SECOND / 1000);
    host_work_call_end();
    // The charged cycles pass: they earn nothing.
    scheduler_clock.cycle_count += SECOND / 1000;
    host_work_call_begin();
    EXPECT_EQ(host_work.allowance, 0u);
    host_work_add(1 << 20);
    EXPECT_GT(host_work.charged, 0u);
    host_work_call_end();
    // Work outside calls is never charged.
    uint64_t allowance = host_work.allowance;
    host_work_add(HOST_WORK_BURST);
    EXPECT_EQ(host_work.allowance, allowance);
}

} // namespace
