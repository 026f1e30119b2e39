/*
 * Checks process scheduling by forking tiny hand-assembled modules and running them against a
 * clock counted in CPU cycles. A test places code words in a module, forks it into the process
 * table, then lets run_until advance to an absolute cycle target or applies system_call or
 * advance_time to state it has prepared. Results are read from the run status, the exit status,
 * the descriptors and the captured trace. Clock, process table and current process are shared
 * globals, so the order of steps within a test matters. Expected times rest on 150000 cycles per
 * tick unless a test changes the rate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/events.h"
#include "kernel_test_support.h"
#include "video/render.h"

using namespace kernel_test;

namespace {

using Scheduler = KernelTest;

std::vector<uint16_t> join(std::initializer_list<std::vector<uint16_t>> parts)
{
    std::vector<uint16_t> code;
    for (const std::vector<uint16_t>& part : parts)
        code.insert(code.end(), part.begin(), part.end());
    return code;
}

// Runs exactly one time slice and returns the slot that had it.
int one_slice()
{
    // A target one cycle ahead is already passed when the first slice ends, so the run stops there
    // and current_process still names the process that ran.
    EXPECT_EQ(run_until(cycle_count() + 1), RUN_TARGET_REACHED);
    return process_slot(*current_process);
}

TEST_F(Scheduler, DerivedLengthsFollowTheClock)
{
    EXPECT_EQ(field_period_cycles(), 300000u);
    EXPECT_EQ(tick_period_cycles(), 150000u);
    EXPECT_EQ(time_slice_cycles(), 37500u);
    // At 30000000 cycles per second and 60 fields, a field is 30000000 / 60 = 500000 cycles, a
    // tick is a hundredth of a second and a slice a quarter of a tick.
    scheduler_set_clock(30000000, 60);
    EXPECT_EQ(field_period_cycles(), 500000u);
    EXPECT_EQ(tick_period_cycles(), 300000u);
    EXPECT_EQ(time_slice_cycles(), 75000u);
}

TEST_F(Scheduler, NoProcessEndsTheRun)
{
    EXPECT_EQ(run_until(1000000), RUN_NO_PROCESS);
}

TEST_F(Scheduler, SleepForms)
{
    ProcessDescriptor& process = fork(place_module({.name = "sleeper", .code = {BRA_SELF}}));
    make_current(process);
    scheduler_clock.tick_count = 1000;
    // A plain count includes the current tick: 100 at tick 1000 wakes at 1099, and 1 does not
    // sleep. With the top bit set the rest counts 1/256 seconds: 0x80 is 50 ticks, giving 1050,
    // while 2 is less than one tick. Zero sleeps with no wake tick.
    struct Case {
        uint32_t d0;
        bool sleeps;
        uint64_t wake_tick;
    } cases[] = {
        {1, false, 0},          {2, true, 1001}, {100, true, 1099}, {0x80000080, true, 1050},
        {0x80000002, false, 0}, {0, true, 0},
    };
    for (const Case& c : cases) {
        process.state = PROC_ACTIVE;
        process.wake_tick = 0;
        m68k_set_reg(M68K_REG_D0, c.d0);
        // Carry starts set, so the check below proves that the call clears it.
        m68k_set_reg(M68K_REG_SR, 0x2001);
        system_call(F_SLEEP);
        EXPECT_EQ(process.state, c.sleeps ? PROC_SLEEPING : PROC_ACTIVE) << std::hex << c.d0;
        EXPECT_EQ(process.wake_tick, c.wake_tick) << std::hex << c.d0;
        EXPECT_EQ(reg(M68K_REG_D0), 0u);
        EXPECT_FALSE(carry());
    }

    // A queued signal keeps the process awake and D0 as it was.
    process.state = PROC_ACTIVE;
    process.signal_queue[0] = 9;
    process.signal_count = 1;
    m68k_set_reg(M68K_REG_D0, 50);
    std::string trace = capture_trace([&] { system_call(F_SLEEP); });
    EXPECT_EQ(process.state, PROC_ACTIVE);
    EXPECT_EQ(reg(M68K_REG_D0), 50u);
    EXPECT_EQ(trace.substr(trace.find("F$Sleep")), "F$Sleep   50 ticks\n");
    m68k_set_reg(M68K_REG_D0, 0);
    trace = capture_trace([&] { system_call(F_SLEEP); });
    EXPECT_EQ(trace.substr(trace.find("F$Sleep")), "F$Sleep   0 ticks (until signal)\n");
}

TEST_F(Scheduler, SleepUntilSignalAloneIsADeadlock)
{
    // With D0 = 0 there is no wake tick, and no second process exists to send a signal, so the run
    // ends inside the first slice instead of reaching its target.
    fork(place_module({.name = "sleeper", .code = {moveq(0, 0), TRAP0, F_SLEEP, BRA_SELF}}));
    int result = 0;
    std::string trace = capture_trace([&] { result = run_until(30000000); });
    EXPECT_EQ(result, RUN_DEADLOCK);
    EXPECT_NE(trace.find("*** deadlock: all processes blocked with nothing pending (sleeping=1)\n"
                         "    process 1 sleeper        state 3 ev 0\n"),
              std::string::npos)
        << trace;
    EXPECT_LT(cycle_count(), 37500u); // no time was burnt waiting
}

TEST_F(Scheduler, IdleTimeJumpsToTheSleepersWakeTick)
{
    fork(place_module({.name = "nap", .code = {moveq(10, 0), TRAP0, F_SLEEP, moveq(7, 1), TRAP0, F_EXIT}}));
    int fields_before = rendered_fields;
    EXPECT_EQ(run_until(30000000), RUN_NO_PROCESS);
    EXPECT_EQ(last_exit_status, 7);
    // Slept from tick 0 to tick 9 (10 ticks counting the one it was in).
    EXPECT_GE(cycle_count(), 9 * 150000u);
    EXPECT_LT(cycle_count(), 9 * 150000u + 1000);
    EXPECT_EQ(tick_count(), 9u);
    // The jump covers 1350000 cycles, 4.5 fields of 300000, and the four boundaries crossed are
    // still rendered.
    EXPECT_EQ(rendered_fields - fields_before, 4);
}

TEST_F(Scheduler, LineEventWaiterWakesAtTheFieldBoundary)
{
    ProcessDescriptor& waiter = fork(place_module({.name = "waiter", .code = {TRAP0, F_EXIT}}));
    // The wait is set up by hand. Minimum and maximum are both 1, so only that value releases it,
    // and the exit call then takes its status from D1.
    waiter.state = PROC_EVENT_WAIT;
    waiter.wait_event_id = line_event_id();
    waiter.wait_min = 1;
    waiter.wait_max = 1;
    EXPECT_EQ(run_until(30000000), RUN_NO_PROCESS);
    EXPECT_EQ(last_exit_status, 1); // D1 = the value that released it
    EXPECT_GE(cycle_count(), 300000u);
    EXPECT_LT(cycle_count(), 301000u);
}

TEST_F(Scheduler, JumpStopsAtTheTarget)
{
    // 1000 does not fit moveq's signed 8-bit operand, hence the long move. The wake tick, 999,
    // lies far beyond the target, so the idle jump must be cut short.
    fork(place_module({.name = "nap", .code = join({move_long(1000, 0), {TRAP0, F_SLEEP, BRA_SELF}})}));
    EXPECT_EQ(run_until(1000000), RUN_TARGET_REACHED);
    EXPECT_EQ(cycle_count(), 1000000u);
    EXPECT_EQ(process_table[0].state, PROC_SLEEPING);
}

TEST_F(Scheduler, RoundRobinTakesSlotsInTurn)
{
    int index = place_module({.name = "spin", .code = {BRA_SELF}});
    for (int i = 0; i < 6; ++i)
        fork(index);
    // Slot 1 is blocked and 2 to 4 exit, leaving 0 and 5 to alternate. The last slice went to 0,
    // so a process newly in slot 2 runs before 5.
    process_table[1].state = PROC_WAITING;
    for (int slot = 2; slot <= 4; ++slot)
        exit_process(process_table[slot], 0);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(one_slice());
    EXPECT_EQ(order, (std::vector<int>{0, 5, 0, 5, 0}));
    fork(index); // takes slot 2
    order.clear();
    for (int i = 0; i < 3; ++i)
        order.push_back(one_slice());
    EXPECT_EQ(order, (std::vector<int>{2, 5, 0}));
}

TEST_F(Scheduler, DeadOrphansAreReaped)
{
    int index = place_module({.name = "spin", .code = {BRA_SELF}});
    ProcessDescriptor& parent = fork(index);
    ProcessDescriptor& kept = fork(index, parent.pid);
    ProcessDescriptor& orphan = fork(index, parent.pid);
    // Stays alive throughout, which keeps its dead child unreaped and leaves something to run
    // after parent exits.
    ProcessDescriptor& grandparent = fork(index);
    ProcessDescriptor& kept_child = fork(index, grandparent.pid);
    exit_process(kept_child, 0);
    exit_process(orphan, 0);
    exit_process(kept, 0);
    one_slice();
    EXPECT_EQ(orphan.state, PROC_DEAD); // parent alive: stays dead
    exit_process(parent, 0);
    one_slice();
    EXPECT_EQ(orphan.state, PROC_FREE);
    EXPECT_EQ(kept.state, PROC_FREE);
    EXPECT_EQ(kept_child.state, PROC_DEAD);
}

TEST_F(Scheduler, PlanetPaceSlowsTicksOnlyForTribes)
{
    planet_pace = 60;
    ProcessDescriptor& tribes = fork(place_module({.name = "cdi_tribes", .code = {BRA_SELF}}));
    // Keeps the run going once the other process has exited.
    fork(place_module({.name = "other", .code = {BRA_SELF}}));
    run_until(1000000);
    EXPECT_EQ(tick_period_cycles(), 250000u);
    EXPECT_EQ(tick_count(), 4u);
    exit_process(tribes, 0);
    run_until(1400000);
    EXPECT_EQ(tick_period_cycles(), 150000u);
    // The 400000 cycles since the change hold two whole ticks of 150000, added to the 4 already
    // counted. Dividing the full 1400000 by the new period would give 9.
    EXPECT_EQ(tick_count(), 6u); // continues from 4 at the new anchor

    // The period is 15000000 / pace, limited to 150000 at the short end and 600000 at the long
    // end; 99 gives 151515 after truncation.
    struct Case {
        int pace;
        uint64_t period;
    } cases[] = {{10, 600000}, {150, 150000}, {99, 151515}};
    for (const Case& c : cases) {
        planet_pace = c.pace;
        fork(place_module({.name = "cdi_tribes", .code = {BRA_SELF}}));
        advance_time();
        EXPECT_EQ(tick_period_cycles(), c.period) << c.pace;
    }
}

TEST_F(Scheduler, RunEndReportListsTheHottestPcs)
{
    int index = place_module({.name = "loop", .code = {NOP, BRA_SELF}});
    fork(index);
    int status = 0;
    std::string trace = capture_trace([&] { status = run_end_report(600000); });
    EXPECT_EQ(status, -1);
    // 600000 cycles make 4 ticks and 16 slices, and x16 is one PC sample per slice. The NOP runs
    // once, so the samples all fall on the branch two bytes after it.
    EXPECT_EQ(trace, "*** instruction budget exhausted at tick 4; hottest PCs:\n"
                     "    pc 01004a (loop+0004a) x16\n");
}

// Code outside the process's module, here below it, is shown as the plain
// 32-bit difference from the module's start.
TEST_F(Scheduler, RunEndReportOffsetBelowTheModule)
{
    mem_put_word(0x8000, BRA_SELF);
    fork(place_module({.name = "away", .code = {0x4EF9, 0x0000, 0x8000}})); // jmp $8000
    std::string trace = capture_trace([] { run_end_report(600000); });
    // The module starts at 0x10000, so 0x8000 - 0x10000 wraps to ffff8000.
    EXPECT_NE(trace.find("    pc 008000 (away+ffff8000) x16\n"), std::string::npos) << trace;
}

TEST_F(Scheduler, RunEndReportReturnsTheEndState)
{
    fork(place_module({.name = "quit", .code = {moveq(5, 1), TRAP0, F_EXIT}}));
    // When no process is left the report returns the last exit status, here 5 from D1; a deadlock
    // returns its own run code.
    EXPECT_EQ(run_end_report(600000), 5);
    fork(place_module({.name = "stuck", .code = {moveq(0, 0), TRAP0, F_SLEEP, BRA_SELF}}));
    EXPECT_EQ(run_end_report(1200000), RUN_DEADLOCK);
}

} // namespace
