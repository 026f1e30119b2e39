/*
 * Follows a signal from send_signal through the target's queue to deliver_signal, which enters the
 * intercept routine or ends the process, and back through F$RTE. Most tests play the scheduler by
 * hand: they make a process current, issue its calls and deliver its signals one step at a time. A
 * sleeping or waiting target is changed in its saved context, so save_current must come before
 * send_signal. Delivery works on the loaded registers, so the target must be current by then. One
 * test runs real 68000 code through run_until instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/events.h"
#include "kernel/signals.h"
#include "services_test_support.h"

using namespace services_test;

namespace {

using Signals = ServicesTest;

constexpr uint32_t HANDLER = 0x012340; // intercept routines are never run in the direct tests
// Differs from HANDLER, so swapping A0 and A6 would show in the register checks and in the trace.
constexpr uint32_t HANDLER_A6 = 0x054321;

// Only loads the arguments: nothing is registered until F_ICPT is called. Delivery later hands
// this A6 value back to the routine.
void set_intercept()
{
    m68k_set_reg(M68K_REG_A0, HANDLER);
    m68k_set_reg(M68K_REG_A6, HANDLER_A6);
}

// The sleeper of the documented case: F$Sleep 100 at tick 1000 (wake tick
// 1099), signal 5 at tick 1030 while another process holds the core.
TEST_F(Signals, SleeperWokenBySignalRunsInterceptThenResumesWhereItSlept)
{
    ProcessDescriptor& sleeper = start("sleeper");
    // Shares the sleeper's module; it is here only to put a second context in the core.
    ProcessDescriptor& other = fork(sleeper.module_index);
    set_intercept();
    system_call(F_ICPT);
    scheduler_clock.tick_count = 1000;
    // 0x2004 has the zero flag set besides the supervisor bit. The routine's 0x2000 further down
    // lacks it, so a status register that was not restored would be noticed.
    set_regs({{M68K_REG_D0, 100}, {M68K_REG_D5, 0x55555555}, {M68K_REG_SR, 0x2004}});
    system_call(F_SLEEP);
    uint32_t resume_pc = reg(M68K_REG_PC);
    uint32_t resume_sr = reg(M68K_REG_SR);
    // The remaining ticks are written into this saved copy, so it must exist before another
    // process is loaded.
    save_current();

    make_current(other);
    // Marks the live core: a wake-up that wrote to the loaded registers instead of the sleeper's
    // saved ones would destroy it.
    m68k_set_reg(M68K_REG_D0, 0xABCD);
    scheduler_clock.tick_count = 1030;
    std::string trace = capture_trace([&] { send_signal(sleeper, 5); });
    EXPECT_EQ(trace, "        signal 5 -> process 1 (sleeper)\n");
    EXPECT_EQ(reg(M68K_REG_D0), 0xABCDu) << "the loaded context must stay untouched";
    EXPECT_EQ(sleeper.state, PROC_ACTIVE);
    // Wake tick 1099 minus the current tick 1030 leaves 69.
    EXPECT_EQ(saved_reg(sleeper, M68K_REG_D0), 69u);

    make_current(sleeper);
    deliver_signal(sleeper);
    EXPECT_TRUE(sleeper.in_intercept);
    EXPECT_EQ(reg(M68K_REG_PC), HANDLER);
    EXPECT_EQ(reg(M68K_REG_D1), 5u);
    EXPECT_EQ(reg(M68K_REG_A6), HANDLER_A6);
    EXPECT_EQ(reg(M68K_REG_D0), 69u);

    // Plays a routine that ruins registers. F$RTE has to bring back D0, D5 and the status register
    // from before the delivery, along with the PC.
    set_regs({{M68K_REG_D0, 0}, {M68K_REG_D5, 0}, {M68K_REG_SR, 0x2000}});
    EXPECT_EQ(traced_call(F_RTE), "\n");
    EXPECT_FALSE(sleeper.in_intercept);
    EXPECT_EQ(reg(M68K_REG_PC), resume_pc);
    EXPECT_EQ(reg(M68K_REG_SR), resume_sr);
    EXPECT_EQ(reg(M68K_REG_D0), 69u);
    EXPECT_EQ(reg(M68K_REG_D5), 0x55555555u);
}

// Each round sleeps at tick 1000 and is signalled at tick 1030. SIG_WAKE ends the sleep without
// entering the queue; any other code here ends it and stays queued for delivery.
TEST_F(Signals, WakeUpsAndQueueing)
{
    struct Case {
        uint32_t sleep; // F$Sleep's D0
        uint16_t code;
        uint32_t d0; // after the wake-up: ticks that were left
        int queued;
    } cases[] = {
        {100, SIG_WAKE, 69, 0},
        {100, 5, 69, 1},
        {0, 5, 0, 1},  // until a signal: nothing left
        {20, 5, 0, 1}, // wake tick 1019 already passed
    };
    ProcessDescriptor& process = start("sleeper");
    for (const Case& c : cases) {
        // The same process serves all rounds, so the state and the queue of the previous round are
        // cleared first.
        process.state = PROC_ACTIVE;
        process.signal_count = 0;
        scheduler_clock.tick_count = 1000;
        m68k_set_reg(M68K_REG_D0, c.sleep);
        system_call(F_SLEEP);
        save_current();
        scheduler_clock.tick_count = 1030;
        send_signal(process, c.code);
        EXPECT_EQ(process.state, PROC_ACTIVE) << c.sleep << " " << c.code;
        EXPECT_EQ(saved_reg(process, M68K_REG_D0), c.d0) << c.sleep << " " << c.code;
        EXPECT_EQ(process.signal_count, c.queued) << c.sleep << " " << c.code;
    }

    // A running process only sees the log line of a wake-up signal.
    process.signal_count = 0;
    std::string trace = capture_trace([&] { send_signal(process, SIG_WAKE); });
    EXPECT_EQ(trace, "        signal 1 -> process 1 (sleeper)\n");
    EXPECT_EQ(process.state, PROC_ACTIVE);
    EXPECT_EQ(process.signal_count, 0);
}

// D1 carries two results in turn: first the error of the interrupted wait, then the signal code
// for the routine. The error must therefore be checked before deliver_signal overwrites D1.
TEST_F(Signals, EventWaiterSeesTheSignalErrorThenTheIntercept)
{
    ProcessDescriptor& waiter = start("waiter");
    set_intercept();
    system_call(F_ICPT);
    // D0 names the event, D1 selects the wait, and D2 and D3 are the ends of the accepted range.
    set_regs({{M68K_REG_D0, line_event_id()}, {M68K_REG_D1, 4}, {M68K_REG_D2, 5}, {M68K_REG_D3, 5}});
    system_call(F_EVENT); // Ev$Wait on [5..5] while the line event is 0
    ASSERT_EQ(waiter.state, PROC_EVENT_WAIT);
    save_current();

    send_signal(waiter, 7);
    EXPECT_EQ(waiter.state, PROC_ACTIVE);
    make_current(waiter);
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xA6u);
    deliver_signal(waiter);
    EXPECT_EQ(reg(M68K_REG_D1), 7u);
    EXPECT_EQ(reg(M68K_REG_PC), HANDLER);
}

// Real code: the process signals itself, the intercept routine stores the
// code and clobbers D5, and after F$RTE the main line still has its D5.
TEST_F(Signals, SelfSignalRunsTheInterceptAndReturnsWithRegistersIntact)
{
    // The lea displacement counts from its own extension word at byte 2: 2 + 0x1A = 28, which is
    // word 14, the handler's moveq. Adding or removing a word before the handler means changing
    // 0x001A as well.
    const std::vector<uint16_t> code = {
        0x41FA,       0x001A, // lea handler(pc),a0
        TRAP0,        F_ICPT, //
        TRAP0,        F_ID,   // D0.w = own id
        moveq(30, 5),         //
        moveq(7, 1),          //
        TRAP0,        F_SEND, // signal 7 to itself
        0x3216,               // move.w (a6),d1   the code the routine stored
        0xD245,               // add.w d5,d1
        TRAP0,        F_EXIT, // status 7 + 30
        moveq(0, 5),          // handler: clobbers D5
        0x3C81,               // move.w d1,(a6)
        TRAP0,        F_RTE,
    };
    fork(place_module({.name = "selfsig", .code = code}));
    std::string trace = capture_trace([] { EXPECT_EQ(run_until(3000000), RUN_NO_PROCESS); });
    // 7 + 30. Had D5 stayed at the handler's 0, the status would be 7.
    EXPECT_EQ(last_exit_status, 37) << trace;
    EXPECT_NE(trace.find("F$Icpt    handler "), std::string::npos) << trace;
    EXPECT_NE(trace.find("F$Send    pid 1 signal 7\n        signal 7 -> process 1 (selfsig)\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("F$RTE    \n"), std::string::npos) << trace;
}

// Signals sent while the routine runs pile up in the queue and are delivered one per return,
// oldest first.
TEST_F(Signals, SignalsArrivingInsideTheInterceptWaitForReturn)
{
    ProcessDescriptor& process = start("busy");
    set_intercept();
    system_call(F_ICPT);
    send_signal(process, 8);
    deliver_signal(process);
    ASSERT_TRUE(process.in_intercept);
    send_signal(process, 9);
    send_signal(process, 10);
    deliver_signal(process);
    EXPECT_EQ(process.signal_count, 2) << "nothing is delivered inside the routine";

    for (uint32_t expected : {9u, 10u}) {
        // F$RTE only leaves the routine; the next signal needs its own deliver_signal call.
        system_call(F_RTE);
        EXPECT_FALSE(process.in_intercept);
        deliver_signal(process);
        EXPECT_TRUE(process.in_intercept);
        EXPECT_EQ(reg(M68K_REG_D1), expected);
    }
    EXPECT_EQ(process.signal_count, 0);
}

// The kill code 0 is the exception to the rule that delivery waits for F$RTE.
TEST_F(Signals, KillSignalEndsTheProcessEvenInsideTheIntercept)
{
    ProcessDescriptor& process = start("victim");
    uint32_t pid = process.pid;
    set_intercept();
    system_call(F_ICPT);
    send_signal(process, 8);
    deliver_signal(process);
    send_signal(process, SIG_KILL);
    std::string trace = capture_trace([&] { deliver_signal(process); });
    // Compares the first line only, as ending the process may log more after it.
    EXPECT_EQ(trace.substr(0, trace.find('\n') + 1),
              "        signal 0 kills process " + std::to_string(pid) + " (victim)\n");
    EXPECT_EQ(process.state, PROC_FREE); // no parent to collect it
    EXPECT_EQ(last_exit_status, 0);
}

TEST_F(Signals, WithoutInterceptTheCodeBecomesTheExitStatus)
{
    ProcessDescriptor& parent = start("parent");
    // Forked with the parent's pid, so its exit status goes to the parent's F$Wait.
    ProcessDescriptor& child = fork(parent.module_index, parent.pid);
    system_call(F_WAIT);
    ASSERT_EQ(parent.state, PROC_WAITING);
    save_current();

    send_signal(child, 3);
    make_current(child);
    std::string trace = capture_trace([&] { deliver_signal(child); });
    // Process 2 is the child; it is logged as "parent" because both run the same module.
    EXPECT_NE(trace.find("        signal 3 kills process 2 (parent): no intercept routine\n"),
              std::string::npos)
        << trace;
    EXPECT_EQ(child.state, PROC_FREE);
    EXPECT_EQ(parent.state, PROC_ACTIVE);
    // The finished wait returns the child's pid in D0 and its exit status, here the signal code,
    // in D1.
    EXPECT_EQ(saved_reg(parent, M68K_REG_D0) & 0xFFFF, 2u);
    EXPECT_EQ(saved_reg(parent, M68K_REG_D1) & 0xFFFF, 3u);
}

TEST_F(Signals, ThirtyThirdQueuedSignalIsDropped)
{
    ProcessDescriptor& process = start("flood");
    set_intercept();
    system_call(F_ICPT);
    std::string trace = capture_trace([&] {
        // Codes 2 to 34 make 33 signals. Starting at 2 avoids 0, which kills, and 1, which only
        // wakes and is never queued.
        for (uint16_t code = 2; code < 2 + 33; ++code)
            send_signal(process, code);
    });
    EXPECT_EQ(process.signal_count, SIGNAL_QUEUE_SIZE);
    EXPECT_NE(trace.find("        signal 34 -> process 1 (flood)\n        signal queue full, dropped\n"),
              std::string::npos);
    // The first and the last match coincide, so exactly one signal was dropped.
    EXPECT_EQ(trace.find("dropped"), trace.rfind("dropped"));

    // The 32 survivors are codes 2 to 33 in sending order: the full queue refuses the newcomer and
    // keeps what it holds.
    for (uint32_t expected = 2; expected < 2 + 32; ++expected) {
        deliver_signal(process);
        ASSERT_EQ(reg(M68K_REG_D1), expected);
        system_call(F_RTE);
    }
    // With an empty queue delivery does nothing, so the process stays outside the routine.
    deliver_signal(process);
    EXPECT_FALSE(process.in_intercept);
}

TEST_F(Signals, CallTracesAndErrors)
{
    ProcessDescriptor& process = start("caller");
    set_intercept();
    EXPECT_EQ(traced_call(F_ICPT), " handler 012340 a6 054321\n");
    EXPECT_FALSE(carry());

    // No process has pid 99, so the call fails with 0xE0 in D1 and the carry set.
    set_regs({{M68K_REG_D0, 99}, {M68K_REG_D1, 4}});
    EXPECT_EQ(traced_call(F_SEND), " pid 99 signal 4\n");
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xE0u);

    // F$RTE outside an intercept routine is an error and does not touch the process's course.
    system_call(F_RTE);
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xD0u);

    // A dead process still takes the call; a zero routine counts as none.
    ProcessDescriptor& dead = fork(process.module_index, process.pid);
    exit_process(dead, 0);
    set_regs({{M68K_REG_D0, dead.pid}, {M68K_REG_D1, 4}});
    system_call(F_SEND);
    EXPECT_FALSE(carry());
    // Replaces the routine registered at the top of the test, so signal 6 now ends the process
    // with status 6.
    set_regs({{M68K_REG_A0, 0}});
    system_call(F_ICPT);
    send_signal(process, 6);
    deliver_signal(process);
    EXPECT_EQ(process.state, PROC_FREE);
    EXPECT_EQ(last_exit_status, 6);
}

} // namespace
