/*
 * Exercises the alarm service from setting an alarm to the signal it sends. Calls go through the
 * emulated registers, and the results are read from those registers, the trace and the global
 * alarm table. Most tests move the tick count by hand and call fire_alarms themselves, which gives
 * exact control over when an alarm is due. The last test runs emulated code instead, so that the
 * scheduler and its idle clock take part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/alarms.h"
#include "services_test_support.h"

using namespace services_test;

namespace {

constexpr uint32_t A_DELETE = 0, A_SET = 1, A_CYCLE = 2;

class Alarms : public ServicesTest {
  protected:
    // The new id comes back in D0 and an error in D1, so callers must read them before the next
    // call overwrites them.
    std::string alarm_call(uint32_t function, uint32_t d0, uint32_t signal = 0, uint32_t time = 0)
    {
        set_regs({{M68K_REG_D0, d0}, {M68K_REG_D1, function}, {M68K_REG_D2, signal}, {M68K_REG_D3, time}});
        return traced_call(F_ALARM);
    }

    static int live_alarms_of(uint32_t pid)
    {
        int count = 0;
        for (const AlarmRecord& alarm : alarm_table)
            count += alarm.alarm_id != 0 && alarm.owner_pid == pid;
        return count;
    }

    // Advances the tick count one tick at a time up to `last`; returns the
    // ticks at which `process` received a signal.
    static std::vector<uint64_t> signal_ticks(ProcessDescriptor& process, uint64_t last)
    {
        std::vector<uint64_t> ticks;
        while (scheduler_clock.tick_count < last) {
            ++scheduler_clock.tick_count;
            fire_alarms();
            if (process.signal_count > 0)
                ticks.push_back(scheduler_clock.tick_count);
            // Clearing the count makes every tick start without signals; otherwise one signal
            // would be listed for all later ticks too.
            process.signal_count = 0;
        }
        return ticks;
    }
};

TEST_F(Alarms, TimeIsTicksOr256thsAndNeverZero)
{
    start("timer");
    // With the top bit set, the rest of the time is in 256ths of a second: 0x100 gives 100 ticks
    // and 0x80 gives 50. A time of 1/256 s would be less than a tick and is raised to 1, as is a
    // plain 0.
    struct Case {
        uint32_t time;
        uint64_t ticks;
    } cases[] = {{0, 1}, {5, 5}, {0x80000100, 100}, {0x80000080, 50}, {0x80000001, 1}};
    scheduler_clock.tick_count = 1000;
    for (const Case& c : cases) {
        std::string trace = alarm_call(A_SET, 0, 9, c.time);
        uint32_t id = reg(M68K_REG_D0);
        EXPECT_EQ(trace, " A$Set sig 9 every " + std::to_string(c.ticks) + " ticks -> id " +
                             std::to_string(id) + "\n");
        // No alarm is removed in this loop, so the newest one sits at the count of live alarms
        // minus one.
        const AlarmRecord& alarm = alarm_table[live_alarms_of(current_process->pid) - 1];
        EXPECT_EQ(alarm.alarm_id, id);
        EXPECT_EQ(alarm.next_tick, 1000 + c.ticks) << std::hex << c.time;
        // An interval of 0 marks a one-shot alarm.
        EXPECT_EQ(alarm.interval, 0u);
    }
}

TEST_F(Alarms, OneShotFiresOnceAndCyclicUntilDeleted)
{
    ProcessDescriptor& owner = start("timer");
    scheduler_clock.tick_count = 1000;
    alarm_call(A_CYCLE, 0, 9, 5);
    uint32_t cyclic = reg(M68K_REG_D0);
    EXPECT_EQ(signal_ticks(owner, 1016), (std::vector<uint64_t>{1005, 1010, 1015}));
    EXPECT_EQ(owner.signal_queue[0], 9);

    alarm_call(A_DELETE, cyclic);
    alarm_call(A_SET, 0, 4, 3);
    // The clock stands at 1016 after the first run, so an alarm 3 ticks ahead fires at 1019.
    // Running on to 1040 shows that the deleted cyclic alarm stays silent.
    EXPECT_EQ(signal_ticks(owner, 1040), (std::vector<uint64_t>{1019}));
    EXPECT_EQ(live_alarms_of(owner.pid), 0);
}

TEST_F(Alarms, DeleteTouchesOnlyTheCallersAlarms)
{
    ProcessDescriptor& first = start("first");
    ProcessDescriptor& second = fork(first.module_index);
    alarm_call(A_SET, 0, 2, 10);
    alarm_call(A_CYCLE, 0, 3, 10);
    make_current(second);
    alarm_call(A_SET, 0, 4, 10);
    uint32_t others = reg(M68K_REG_D0);

    make_current(first);
    // A foreign id and an unknown one are both accepted without an error, and neither removes
    // anything.
    for (uint32_t id : {others, 999u}) {
        EXPECT_EQ(alarm_call(A_DELETE, id), " A$Delete " + std::to_string(id) + "\n");
        EXPECT_FALSE(carry());
    }
    EXPECT_EQ(live_alarms_of(second.pid), 1);
    // Id 0 deletes all alarms of the caller, here the two that are left.
    alarm_call(A_DELETE, 0);
    EXPECT_EQ(live_alarms_of(first.pid), 0);
    EXPECT_EQ(live_alarms_of(second.pid), 1);
}

TEST_F(Alarms, FullTableAndUnknownFunctionFail)
{
    start("timer");
    for (int i = 0; i < ALARM_TABLE_SIZE; ++i)
        alarm_call(A_SET, 0, 2, 10);
    alarm_call(A_CYCLE, 0, 2, 10);
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xCFu);

    EXPECT_EQ(alarm_call(3, 0), " A$ fn 3 unsupported\n");
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xD0u);
}

TEST_F(Alarms, AlarmOfAGoneOwnerIsStillRescheduled)
{
    ProcessDescriptor& owner = start("timer");
    alarm_call(A_CYCLE, 0, 2, 10);
    alarm_table[0].owner_pid = 4242; // an id nobody holds any more
    scheduler_clock.tick_count = 10;
    fire_alarms();
    EXPECT_EQ(owner.signal_count, 0);
    // The alarm moves on from tick 10 to 20 although there was nobody to signal.
    EXPECT_EQ(alarm_table[0].next_tick, 20u);
}

// Real code: a process sets a wake-up alarm 50 ticks ahead and sleeps until a
// signal; the idle clock jumps straight to the alarm's tick.
TEST_F(Alarms, AlarmWakesASleeperAcrossAnIdleJump)
{
    fork(place_module({.name = "napper",
                       .code = {moveq(1, 1), moveq(1, 2), moveq(50, 3), TRAP0, F_ALARM, moveq(0, 0), TRAP0,
                                F_SLEEP, moveq(5, 1), TRAP0, F_EXIT}}));
    EXPECT_EQ(run_until(150000000), RUN_NO_PROCESS);
    EXPECT_EQ(last_exit_status, 5);
    EXPECT_EQ(tick_count(), 50u);
    EXPECT_LT(cycle_count(), 51 * tick_period_cycles());
}

} // namespace
