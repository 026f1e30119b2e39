// The TRAP hook and the illegal-instruction handler: the two ways the core
// hands control to the system.
#include <utility>

#include "tests/cpu/core_test_support.h"

namespace {

constexpr uint32_t HANDLER_ADDRESS = 0x3000;

// The hook is a plain function without a context argument, so it reports to the tests, and takes
// its orders from them, through these globals. SetUp resets them, except hook_pc, which is written
// on each call.
int hook_calls;
int hook_trap_number;
uint32_t hook_pc;
bool hook_answer;
uint32_t hook_new_pc; // 0: leave PC alone

// Changes D1 on every call so a test can see that register writes made inside the hook last after
// the instruction.
bool recording_trap_hook(int trap_number)
{
    hook_calls++;
    hook_trap_number = trap_number;
    hook_pc = m68k_get_reg(M68K_REG_PC);
    m68k_set_reg(M68K_REG_D1, 0x12345678);
    if (hook_new_pc)
        m68k_set_reg(M68K_REG_PC, hook_new_pc);
    return hook_answer;
}

class TrapHook : public CoreTest {
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        hook_calls = 0;
        hook_trap_number = -1;
        hook_answer = true;
        hook_new_pc = 0;
        put_code({0x4E45, OP_NOP}); // TRAP #5
        // TRAP #n uses vector 32 + n, so TRAP #5 reads its handler from 37 * 4 = 0x94.
        mem_put_long((32 + 5) * 4, HANDLER_ADDRESS);
    }
};

TEST_F(TrapHook, HandledTrapEndsWithBaseCyclesAndHookRegisters)
{
    m68k_set_trap_hook(recording_trap_hook);
    // A handled trap costs 4 cycles, against the 34 of the full exception.
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_trap_number, 5);
    EXPECT_EQ(hook_pc, CODE_ADDRESS + 2); // the opcode is fetched before the call
    EXPECT_EQ(reg(M68K_REG_PC), CODE_ADDRESS + 2);
    EXPECT_EQ(reg(M68K_REG_D1), 0x12345678u);
    EXPECT_EQ(reg(M68K_REG_SP), STACK_TOP); // nothing stacked
}

TEST_F(TrapHook, HookMayRedirectPc)
{
    hook_new_pc = 0x2000;
    m68k_set_trap_hook(recording_trap_hook);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(reg(M68K_REG_PC), 0x2000u);
}

TEST_F(TrapHook, DeclinedOrAbsentHookTakesTrapException)
{
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "declining hook" : "no hook");
        // Each pass needs its own reset, since the exception moves PC and the stack pointer. It
        // also sets hook_answer back to true, so the refusal has to come after it.
        SetUp();
        hook_answer = false;
        m68k_set_trap_hook(installed ? recording_trap_hook : nullptr);
        EXPECT_EQ(m68k_execute(1), 34);
        EXPECT_EQ(hook_calls, installed ? 1 : 0);
        // The stacked PC is the word after the TRAP, where an RTE would resume.
        expect_exception_frame(HANDLER_ADDRESS, 0x2700, CODE_ADDRESS + 2);
    }
}

int illegal_calls;
uint16_t illegal_opcode;
uint32_t illegal_pc;
uint32_t illegal_ppc;

// Records PC and PPC during the call, while they still describe the opcode being reported.
void recording_illegal_handler(uint16_t opcode)
{
    illegal_calls++;
    illegal_opcode = opcode;
    illegal_pc = m68k_get_reg(M68K_REG_PC);
    illegal_ppc = m68k_get_reg(M68K_REG_PPC);
}

class IllegalHandler : public CoreTest {
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        illegal_calls = 0;
        // The zero word only holds the place; each test overwrites it with its opcode.
        put_code({NOP_BEFORE, 0});
        // Every vector gets its own address, 0x3004, 0x300A or 0x300B, so the final PC tells which
        // exception was taken. Nothing is executed there: the slice ends on arrival.
        for (unsigned vector : {4u, 10u, 11u})
            mem_put_long(vector * 4, HANDLER_ADDRESS + vector);
    }

    // The opcode under test sits after one NOP, so PPC must follow it.
    static constexpr uint16_t NOP_BEFORE = OP_NOP;
    static constexpr uint32_t OPCODE_ADDRESS = CODE_ADDRESS + 2;
};

// ILLEGAL itself, then opcodes of later family members that the 68000 lacks:
// MOVEC, MOVE from CCR, RTD, MOVES, EXTB.L, CHK.L, BKPT, a bit field op.
TEST_F(IllegalHandler, UndefinedOpcodesReachHandler)
{
    for (uint16_t opcode : {0x4AFC, 0x4E7A, 0x42C0, 0x4E74, 0x0E10, 0x49C0, 0x4100, 0x4848, 0xE8C0}) {
        SCOPED_TRACE(testing::Message() << std::hex << opcode);
        SetUp();
        mem_put_word(OPCODE_ADDRESS, opcode);
        m68k_set_illegal_handler(recording_illegal_handler);
        m68k_execute(8);
        EXPECT_EQ(illegal_calls, 1);
        EXPECT_EQ(illegal_opcode, opcode);
        EXPECT_EQ(illegal_pc, OPCODE_ADDRESS + 2);
        EXPECT_EQ(illegal_ppc, OPCODE_ADDRESS);
        // An unmoved stack pointer shows that the handler replaces the exception instead of
        // running before it.
        EXPECT_EQ(reg(M68K_REG_SP), STACK_TOP);
    }
}

TEST_F(IllegalHandler, WithoutHandlerIllegalInstructionExceptionIsTaken)
{
    mem_put_word(OPCODE_ADDRESS, 0x4AFC);
    // The NOP leaves 1 of the 5 cycles, enough to start the opcode. The stacked PC is the illegal
    // opcode's own address, not the next one as with TRAP.
    EXPECT_EQ(m68k_execute(5), 4 + 34);
    expect_exception_frame(HANDLER_ADDRESS + 4, 0x2700, OPCODE_ADDRESS);
}

TEST_F(IllegalHandler, LineAAndLineFAlwaysTakeTheirExceptions)
{
    for (auto [opcode, vector] : {std::pair<uint16_t, unsigned>{0xA123, 10}, {0xF800, 11}}) {
        SetUp();
        mem_put_word(OPCODE_ADDRESS, opcode);
        // The handler is installed on purpose: the zero call count below shows that these two
        // groups bypass it.
        m68k_set_illegal_handler(recording_illegal_handler);
        EXPECT_EQ(m68k_execute(5), 4 + 34);
        EXPECT_EQ(illegal_calls, 0);
        expect_exception_frame(HANDLER_ADDRESS + vector, 0x2700, OPCODE_ADDRESS);
    }
}

} // namespace
