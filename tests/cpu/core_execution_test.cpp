// The execute loop's cycle accounting, STOP, reset, register access, contexts,
// and the exceptions that the conformance vectors do not reach (zero divide,
// trace).
#include <vector>

#include "tests/cpu/core_test_support.h"

namespace {

using CoreExecution = CoreTest;

TEST_F(CoreExecution, ResetTakesStackAndPcFromVectors)
{
    // Replaces the fixture's vectors, so the values must come from this reset and not from the one
    // in SetUp. SP and SSP agree because reset enters supervisor mode.
    mem_put_long(0, 0x00ABCDE0);
    mem_put_long(4, 0x00012340);
    m68k_pulse_reset();
    EXPECT_EQ(reg(M68K_REG_SP), 0x00ABCDE0u);
    EXPECT_EQ(reg(M68K_REG_SSP), 0x00ABCDE0u);
    EXPECT_EQ(reg(M68K_REG_PC), 0x00012340u);
    EXPECT_EQ(reg(M68K_REG_SR), 0x2700u);
}

TEST_F(CoreExecution, BudgetRunsWholeInstructions)
{
    put_code({OP_NOP, OP_NOP, OP_NOP, OP_NOP, OP_NOP});
    // After two NOPs 8 of the 10 cycles are used, so a third starts and is finished. PPC holds the
    // address of that last instruction, PC the one after it.
    EXPECT_EQ(m68k_execute(10), 12); // three NOPs of 4 cycles
    EXPECT_EQ(reg(M68K_REG_PC), CODE_ADDRESS + 6);
    EXPECT_EQ(reg(M68K_REG_PPC), CODE_ADDRESS + 4);
}

// Returning true marks the trap as handled: execution goes on after the TRAP instead of through
// its exception vector.
bool ending_trap_hook(int)
{
    m68k_consume_cycles(100);
    m68k_end_timeslice();
    return true;
}

TEST_F(CoreExecution, EndTimesliceAndConsumedCyclesCountInResult)
{
    put_code({OP_NOP, 0x4E40, OP_NOP, OP_NOP}); // NOP, TRAP #0, ...
    m68k_set_trap_hook(ending_trap_hook);
    // The slice stops far below its budget, but the 100 cycles consumed in the hook are still
    // counted.
    EXPECT_EQ(m68k_execute(1000), 4 + 4 + 100);
    EXPECT_EQ(reg(M68K_REG_PC), CODE_ADDRESS + 4);
    EXPECT_EQ(m68k_execute(4), 4); // the next slice goes on normally
}

TEST_F(CoreExecution, StopEndsSliceAndHoldsUntilPcIsSet)
{
    put_code({OP_NOP, 0x4E72, 0x2000, OP_NOP, OP_NOP}); // NOP, STOP #$2000
    EXPECT_EQ(m68k_execute(1000), 4 + 4);
    EXPECT_TRUE(m68k_is_stopped());
    EXPECT_EQ(reg(M68K_REG_PC), CODE_ADDRESS + 6);
    EXPECT_EQ(reg(M68K_REG_SR), 0x2000u);

    // While stopped, time passes without instructions, so the caller's clock keeps moving.
    EXPECT_EQ(m68k_execute(500), 500); // stopped: the whole budget, nothing run
    EXPECT_EQ(reg(M68K_REG_PC), CODE_ADDRESS + 6);

    // Writing PC wakes the processor even when the value is the one it already has.
    m68k_set_reg(M68K_REG_PC, CODE_ADDRESS + 6);
    EXPECT_FALSE(m68k_is_stopped());
    EXPECT_EQ(m68k_execute(8), 8);
    EXPECT_EQ(reg(M68K_REG_PC), CODE_ADDRESS + 10);
}

TEST_F(CoreExecution, StopInUserModeIsPrivilegeViolation)
{
    put_code({0x4E72, 0x2700});
    mem_put_long(8 * 4, 0x3000);
    m68k_set_reg(M68K_REG_SR, 0x0000);
    m68k_set_reg(M68K_REG_SSP, STACK_TOP);
    // The refused STOP does not load its operand: the stacked SR is still 0x0000, and the stacked
    // PC points at the STOP itself rather than past it.
    EXPECT_EQ(m68k_execute(1), 34);
    EXPECT_FALSE(m68k_is_stopped());
    expect_exception_frame(0x3000, 0x0000, CODE_ADDRESS);
}

TEST_F(CoreExecution, StatusRegisterSwapsStacksAndDropsUnusedBits)
{
    m68k_set_reg(M68K_REG_USP, 0x5000);
    m68k_set_reg(M68K_REG_SR, 0xFFFF);
    // The bits that remain are trace, supervisor, the three interrupt mask bits and the five
    // condition codes.
    EXPECT_EQ(reg(M68K_REG_SR), 0xA71Fu);
    EXPECT_EQ(reg(M68K_REG_A7), STACK_TOP);
    // Clearing the supervisor bit brings the user stack into A7, while the supervisor pointer
    // stays readable as SSP.
    m68k_set_reg(M68K_REG_SR, 0x0000);
    EXPECT_EQ(reg(M68K_REG_A7), 0x5000u);
    EXPECT_EQ(reg(M68K_REG_SP), 0x5000u);
    EXPECT_EQ(reg(M68K_REG_SSP), STACK_TOP);
}

TEST_F(CoreExecution, ContextRoundTripRestoresEveryRegisterAndStoppedFlag)
{
    put_code({0x4E72, 0x0015}); // STOP #$0015: user mode, X and Z and C
    m68k_set_reg(M68K_REG_USP, 0x6000);
    // Covers D0 to D7 and A0 to A6. A7 is left out because it is the active stack pointer; USP was
    // given its own value above.
    for (int n = 0; n < 15; n++)
        m68k_set_reg(M68kRegister(M68K_REG_D0 + n), 0x11110000u * uint32_t(n + 1) + uint32_t(n));
    m68k_execute(100);
    ASSERT_TRUE(m68k_is_stopped());

    std::vector<uint8_t> saved(m68k_context_size());
    m68k_save_context(saved.data());
    std::vector<uint32_t> before;
    for (int r = M68K_REG_D0; r <= M68K_REG_PPC; r++)
        before.push_back(reg(M68kRegister(r)));

    // Overwrites the live state, so a restore that did nothing would fail the comparison below.
    m68k_pulse_reset();
    EXPECT_FALSE(m68k_is_stopped());
    m68k_restore_context(saved.data());
    EXPECT_TRUE(m68k_is_stopped());
    for (int r = M68K_REG_D0; r <= M68K_REG_PPC; r++)
        EXPECT_EQ(reg(M68kRegister(r)), before[size_t(r)]) << "register " << r;

    // Restoring a running context clears the stopped state.
    m68k_pulse_reset();
    std::vector<uint8_t> running(m68k_context_size());
    m68k_save_context(running.data());
    m68k_restore_context(saved.data());
    m68k_restore_context(running.data());
    EXPECT_FALSE(m68k_is_stopped());
}

TEST_F(CoreExecution, ZeroDivideStacksNextPc)
{
    put_code({0x80C1}); // DIVU D1,D0
    mem_put_long(5 * 4, 0x3000);
    m68k_set_reg(M68K_REG_D0, 1234);
    // DIVU takes a 16-bit divisor, so D1 counts as zero although its upper half is set.
    m68k_set_reg(M68K_REG_D1, 0xFFFF0000);
    EXPECT_EQ(m68k_execute(1), 38);
    expect_exception_frame(0x3000, 0x2700, CODE_ADDRESS + 2);
    EXPECT_EQ(reg(M68K_REG_D0), 1234u);
}

TEST_F(CoreExecution, TraceExceptionFollowsTracedInstruction)
{
    put_code({OP_NOP, OP_NOP});
    mem_put_long(9 * 4, 0x3000);
    m68k_set_reg(M68K_REG_SR, 0xA700);
    EXPECT_EQ(m68k_execute(1), 4); // the NOP; its trace comes before the next instruction
    // The pending trace uses up this slice by itself, so PC rests on the handler's first
    // instruction. The stacked SR keeps the trace bit, while the live SR loses it so that the
    // handler is not traced.
    EXPECT_EQ(m68k_execute(1), 34);
    expect_exception_frame(0x3000, 0xA700, CODE_ADDRESS + 2);
    EXPECT_EQ(reg(M68K_REG_SR), 0x2700u);
}

// Shared with the hook below, which is a plain function and cannot capture the test's locals. The
// test must fill it before the trap runs.
std::vector<uint8_t> traced_context;

bool tracing_on_trap_hook(int)
{
    m68k_set_reg(M68K_REG_SR, 0xA700);
    return true;
}

bool traced_context_trap_hook(int)
{
    m68k_restore_context(traced_context.data());
    return true;
}

// However tracing turns on in the middle of a slice, the instruction after
// the one that turned it on is traced.
TEST_F(CoreExecution, TracingTurnedOnMidSliceTracesTheNextInstruction)
{
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> first_instruction;
        M68kTrapHook hook;
    };
    for (Case c :
         {Case{"MOVE to SR", {0x46FC, 0xA700}, nullptr}, Case{"hook sets SR", {0x4E40}, tracing_on_trap_hook},
          Case{"hook restores a traced context", {0x4E40}, traced_context_trap_hook}}) {
        SetUp();
        // MOVE to SR takes two words, so the NOPs follow at 0x1004; after a TRAP they follow at
        // 0x1002.
        uint32_t after_first = CODE_ADDRESS + 2 * uint32_t(c.first_instruction.size());
        put_code(c.first_instruction);
        put_code({OP_NOP, OP_NOP}, after_first);
        put_code({0x4E72, 0x2700}, 0x3000); // the trace handler: STOP #$2700
        mem_put_long(9 * 4, 0x3000);
        traced_context.resize(m68k_context_size());
        // The saved context has tracing on and its PC at the first NOP, so restoring it in the
        // hook continues where the other cases do. Tracing is then turned off again, so that the
        // first instruction itself runs untraced.
        m68k_set_reg(M68K_REG_SR, 0xA700);
        m68k_set_reg(M68K_REG_PC, after_first);
        m68k_save_context(traced_context.data());
        m68k_set_reg(M68K_REG_SR, 0x2700);
        m68k_set_reg(M68K_REG_PC, CODE_ADDRESS);
        m68k_set_trap_hook(c.hook);

        // One slice must cover the change, the NOP and the handler, because tracing has to take
        // effect without a new call. The handler's STOP ends the run with PC at 0x3000 + 4.
        m68k_execute(1000);
        EXPECT_TRUE(m68k_is_stopped()) << c.name;
        EXPECT_EQ(reg(M68K_REG_PC), 0x3004u) << c.name;
        EXPECT_EQ(mem_get_word(STACK_TOP - 6), 0xA700u) << c.name;
        EXPECT_EQ(mem_get_long(STACK_TOP - 4), after_first + 2) << c.name << ": one NOP ran before the trace";
    }
}

} // namespace
