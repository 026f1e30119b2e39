/*
 * Covers the event service: processes wait for a value to enter a range, and changing the value
 * releases them. Calls are made as the current process through the emulated registers, while
 * results for a waiting process appear in its saved registers. To set up a waiter, a test switches
 * to that process, lets it wait, saves it and switches back to the caller. The expected values
 * follow from two steps, first the change made by the call and then the wait increment for a
 * release.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kernel/events.h"
#include "services_test_support.h"

using namespace services_test;

namespace {

// EV_ALL is not a function of its own but a flag added to one, which releases every matching
// waiter instead of one.
constexpr uint32_t EV_LINK = 0, EV_UNLINK = 1, EV_CREATE = 2, EV_DELETE = 3, EV_WAIT = 4,
                   EV_WAIT_RELATIVE = 5, EV_READ = 6, EV_SIGNAL = 8, EV_PULSE = 9, EV_SET = 10,
                   EV_SET_RELATIVE = 11, EV_ALL = 0x8000;

class Events : public ServicesTest {
  protected:
    std::string event_call(uint32_t function, uint32_t d0, uint32_t d2 = 0, uint32_t d3 = 0)
    {
        set_regs({{M68K_REG_D0, d0}, {M68K_REG_D1, function}, {M68K_REG_D2, d2}, {M68K_REG_D3, d3}});
        return traced_call(F_EVENT);
    }

    // Ev$Creat of `name`; returns the id.
    uint32_t create(const char* name, int32_t value, int16_t wait_increment, int16_t signal_increment)
    {
        m68k_set_reg(M68K_REG_A0, put_text(name));
        // The increments travel as 16-bit values; going through uint16_t keeps the sign of -1 from
        // spreading into the upper half of the register.
        event_call(EV_CREATE, uint32_t(value), uint16_t(wait_increment), uint16_t(signal_increment));
        EXPECT_FALSE(carry());
        return reg(M68K_REG_D0);
    }

    // `process` (not running) starts waiting on [low..high]; `caller` runs again.
    void wait_on(ProcessDescriptor& process, ProcessDescriptor& caller, uint32_t id, int32_t low,
                 int32_t high)
    {
        make_current(process);
        event_call(EV_WAIT, id, uint32_t(low), uint32_t(high));
        // The current value must lie outside the range, or the call returns at once and the
        // process does not wait.
        ASSERT_EQ(process.state, PROC_EVENT_WAIT);
        // The registers are saved after the call, so that a later release can place its result in
        // the saved copy.
        save_current();
        make_current(caller);
    }

    static const EventRecord& record(uint32_t id)
    {
        for (const EventRecord& event : event_table)
            if (event.id == id)
                return event;
        // An unknown id yields an empty record, which gives callers something to compare with
        // instead of a null pointer.
        static EventRecord none;
        return none;
    }
};

TEST_F(Events, SignalReleasesAWaiterAndAppliesTheWaitIncrement)
{
    ProcessDescriptor& caller = start("caller");
    ProcessDescriptor& waiter = fork(caller.module_index);
    // The two trailing spaces are skipped along with the name, so A0 moves on by 4 + 2 = 6.
    uint32_t name = put_text("sync  ");
    m68k_set_reg(M68K_REG_A0, name);
    std::string trace = event_call(EV_CREATE, 0, 0xFFFF, 1);
    uint32_t id = reg(M68K_REG_D0);
    char expected[64];
    std::snprintf(expected, sizeof expected, " Ev$Creat \"sync\" value 0 winc -1 sinc 1 -> %x\n", id);
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(reg(M68K_REG_A0), name + 6) << "past the name and its spaces";

    wait_on(waiter, caller, id, 1, 1);
    // A marker value: the release writes to the waiter's registers, and this shows that the
    // caller's are left alone.
    set_regs({{M68K_REG_D5, 0x5555}});
    // The signal raises 0 to 1, which is in [1..1]. The waiter gets that 1 in D1, and only then
    // does the wait increment bring the value back to 0.
    EXPECT_EQ(event_call(EV_SIGNAL, id), " Ev$Signl sync -> 1\n");
    EXPECT_FALSE(carry());
    EXPECT_EQ(reg(M68K_REG_D5), 0x5555u) << "the caller keeps its registers";
    EXPECT_EQ(waiter.state, PROC_ACTIVE);
    EXPECT_EQ(saved_reg(waiter, M68K_REG_D1), 1u);
    EXPECT_EQ(saved_reg(waiter, M68K_REG_SR) & CARRY, 0u);
    EXPECT_EQ(record(id).value, 0) << "the release applied the wait increment -1";
}

TEST_F(Events, ReleasesTakeTheLowerSlotOrEveryoneWithTheAllFlag)
{
    ProcessDescriptor& caller = start("caller");
    // This process is forked first and so takes the lower slot. It also starts waiting second,
    // which shows that the slot and not the waiting time decides.
    ProcessDescriptor& low = fork(caller.module_index);
    ProcessDescriptor& high = fork(caller.module_index);
    uint32_t id = create("gate", 0, 0, 1);
    for (uint32_t function : {EV_SET, EV_SET | EV_ALL}) {
        // After the first round the higher process is still waiting, so both are made active by
        // hand before they wait again.
        low.state = high.state = PROC_ACTIVE;
        // The value has to leave [1..5] first, as the 3 from the round before would let the waits
        // return immediately.
        event_call(EV_SET, id, 0);
        wait_on(high, caller, id, 1, 5);
        wait_on(low, caller, id, 1, 5);
        event_call(function, id, 3);
        EXPECT_EQ(reg(M68K_REG_D1), 3u);
        EXPECT_EQ(low.state, PROC_ACTIVE) << function;
        EXPECT_EQ(high.state, function & EV_ALL ? PROC_ACTIVE : PROC_EVENT_WAIT) << function;
    }
}

TEST_F(Events, PulseReleasesItsRangeAndRestoresTheValue)
{
    ProcessDescriptor& caller = start("caller");
    ProcessDescriptor& four = fork(caller.module_index);
    ProcessDescriptor& one = fork(caller.module_index);
    // The wait increment of 2 would show in the final value if the pulse did not restore it.
    uint32_t id = create("beat", 0, 2, 1);
    wait_on(four, caller, id, 4, 4);
    wait_on(one, caller, id, 1, 1);
    // Even with the all flag, only the waiter whose range holds 4 is released; the one for [1..1]
    // goes on waiting.
    EXPECT_EQ(event_call(EV_PULSE | EV_ALL, id, 4), " Ev$Pulse beat 4\n");
    EXPECT_EQ(four.state, PROC_ACTIVE);
    EXPECT_EQ(saved_reg(four, M68K_REG_D1), 4u);
    EXPECT_EQ(one.state, PROC_EVENT_WAIT);
    EXPECT_EQ(record(id).value, 0);
}

TEST_F(Events, WaitForms)
{
    ProcessDescriptor& caller = start("caller");
    uint32_t id = create("level", 5, 3, 1);

    // The bounds are offsets from the current value of 5, giving 5 + 1 = 6 and 5 + 10 = 15.
    EXPECT_EQ(event_call(EV_WAIT_RELATIVE, id, 1, 10), " Ev$WaitR level [6..15] value 5\n");
    EXPECT_EQ(caller.state, PROC_EVENT_WAIT);
    EXPECT_EQ(caller.wait_event_id, id);
    EXPECT_EQ(caller.wait_min, 6);
    EXPECT_EQ(caller.wait_max, 15);

    caller.state = PROC_ACTIVE;
    // D1 returns the value as it was on entry, 5; the wait increment of 3 then makes it 8, which
    // the read below confirms.
    EXPECT_EQ(event_call(EV_WAIT, id, 5, 5), " Ev$Wait level [5..5] value 5\n");
    EXPECT_EQ(caller.state, PROC_ACTIVE) << "in range: returns at once";
    EXPECT_FALSE(carry());
    EXPECT_EQ(reg(M68K_REG_D1), 5u);
    EXPECT_EQ(record(id).value, 8);
    EXPECT_EQ(event_call(EV_READ, id), " Ev$Read level = 8\n");
    EXPECT_EQ(reg(M68K_REG_D1), 8u);
}

TEST_F(Events, ValuesWrapAroundAtThe32BitLimits)
{
    start("caller");
    uint32_t id = create("edge", 0x7FFFFFFF, -1, 1);
    // The relative bounds wrap: 2147483647 + 1 becomes -2147483648, and + 2 becomes one more than
    // that.
    EXPECT_EQ(event_call(EV_WAIT_RELATIVE, id, 1, 2),
              " Ev$WaitR edge [-2147483648..-2147483647] value 2147483647\n");
    // The caller counts as waiting after the call above. It is made active again so that it can
    // make further calls and the signal finds no waiter.
    current_process->state = PROC_ACTIVE;
    EXPECT_EQ(event_call(EV_SIGNAL, id), " Ev$Signl edge -> -2147483648\n");
    // Adding 0xFFFFFFFF is adding -1, which wraps back from the minimum to the maximum.
    EXPECT_EQ(event_call(EV_SET_RELATIVE, id, 0xFFFFFFFF), " Ev$SetR edge -> 2147483647\n");
    event_call(EV_SET, id, 0x80000000);
    event_call(EV_WAIT, id, 0x80000000, 0x80000000);
    EXPECT_EQ(reg(M68K_REG_D1), 0x80000000u);
    EXPECT_EQ(record(id).value, 0x7FFFFFFF) << "the wait increment -1 wraps too";
}

TEST_F(Events, LineEventReleasesItsWaitersEveryField)
{
    ProcessDescriptor& caller = start("caller");
    ProcessDescriptor& waiter = fork(caller.module_index);
    m68k_set_reg(M68K_REG_A0, put_text("LINE_EVENT"));
    std::string trace = event_call(EV_LINK, 0);
    uint32_t id = reg(M68K_REG_D0);
    EXPECT_EQ(id, line_event_id());
    char expected[48];
    std::snprintf(expected, sizeof expected, " Ev$Link \"LINE_EVENT\" -> %x\n", id);
    EXPECT_EQ(trace, expected);

    for (int field = 1; field <= 3; ++field) {
        wait_on(waiter, caller, id, 1, 1);
        // The clock is put exactly on a field boundary, and advance_time then delivers the pulse
        // that is due.
        scheduler_clock.cycle_count = field * field_period_cycles();
        advance_time();
        EXPECT_EQ(waiter.state, PROC_ACTIVE) << field;
        EXPECT_EQ(saved_reg(waiter, M68K_REG_D1), 1u);
    }
    // The line event occupies the first record of the table. Its value must be back at 0 after
    // each field, or the next wait on [1..1] would not block.
    EXPECT_EQ(event_table[0].value, 0) << "every pulse restores the value";
}

TEST_F(Events, UnlinkKeepsTheEventAndDeleteFreesIt)
{
    start("caller");
    uint32_t id = create("temp", 0, 0, 1);
    EXPECT_EQ(event_call(EV_UNLINK, id), " Ev$UnLnk temp\n");
    EXPECT_EQ(record(id).link_count, 0);
    // With no links left the event still accepts a signal; only the delete makes its id unknown.
    event_call(EV_SIGNAL, id);
    EXPECT_FALSE(carry());
    EXPECT_EQ(event_call(EV_DELETE, id), " Ev$Delet temp\n");
    event_call(EV_READ, id);
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xA7u);
}

TEST_F(Events, Errors)
{
    start("caller");
    uint32_t id = create("taken", 0, 0, 1);
    // Names are compared without regard to case, so TAKEN collides with taken. The function 32776
    // is 8 + 0x8000, the signal with the all flag, printed as passed. The last case uses a valid
    // id so that the error comes from the function number and not from the id.
    struct Case {
        const char* name; // for the name-based calls
        uint32_t function;
        uint32_t d0;
        uint32_t error;
        std::string trace;
    } cases[] = {
        {"TAKEN", EV_CREATE, 0, 0xA4, " Ev$Creat \"TAKEN\" exists\n"},
        {"nosuch", EV_LINK, 0, 0xA7, " Ev$Link \"nosuch\" not found\n"},
        {"", EV_READ, 0x1234, 0xA7, " Ev fn 6: bad id 1234\n"},
        {"", EV_SIGNAL | EV_ALL, 0, 0xA7, " Ev fn 32776: bad id 0\n"},
        {"", 12, id, 0xD0, " Ev fn 12 unknown\n"},
    };
    for (const Case& c : cases) {
        m68k_set_reg(M68K_REG_A0, put_text(c.name));
        EXPECT_EQ(event_call(c.function, c.d0), c.trace);
        EXPECT_TRUE(carry()) << c.trace;
        EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, c.error) << c.trace;
    }

    // The line event and "taken" hold two records; the 33rd event fails.
    for (int i = 2; i < EVENT_TABLE_SIZE; ++i)
        create(("e" + std::to_string(i)).c_str(), 0, 0, 1);
    m68k_set_reg(M68K_REG_A0, put_text("full"));
    event_call(EV_CREATE, 0);
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xCFu);
}

} // namespace
