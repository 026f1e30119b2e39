// The processor core's public operations: reset, the execute loop, register
// access, contexts and the two hooks.
#include "cpu/m68k.h"

#include <cstring>
#include <utility>

#include "cpu/core.h"

namespace m68k_detail {

// Reset and the context calls replace or copy core as a whole, while the two hooks live in run and
// so survive both.
CoreState core;
ExecutionState run;

void set_sr(uint32_t value)
{
    uint32_t supervisor = (value >> 13) & 1;
    if (supervisor != core.supervisor) {
        std::swap(core.regs[15], core.other_sp);
        core.supervisor = supervisor;
    }
    core.trace = (value >> 15) & 1;
    core.interrupt_mask = (value >> 8) & 7;
    set_ccr(value);
    if (core.trace)
        run.untraced_limit = 0;
}

} // namespace m68k_detail

using namespace m68k_detail;

void m68k_init()
{
    build_op_table();
}

void m68k_set_cpu_type_68000()
{
    // The core implements the 68000 only.
}

void m68k_pulse_reset()
{
    build_op_table();
    core = CoreState{};
    core.supervisor = 1;
    core.interrupt_mask = 7;
    core.regs[15] = mem_read_long(0);
    core.pc = mem_read_long(4);
    core.ppc = core.pc;
    end_time_slice();
}

namespace {

// One instruction at pc; returns the address of the next one. PPC keeps the
// instruction's address for exception frames and the system.
M68K_HOT_INLINE uint32_t execute_instruction(uint32_t pc)
{
    core.ppc = pc;
    uint32_t opcode = mem_read_word(pc);
    return op_table[opcode](opcode, pc + 2);
}

// An instruction while tracing is on, or the trace exception that the last
// traced instruction left pending, which comes before the next instruction.
void execute_traced()
{
    if (core.trace_pending) {
        core.trace_pending = 0;
        core.stopped = 0;
        take_exception(VECTOR_TRACE, core.pc, EXCEPTION_CYCLES);
        return;
    }
    core.trace_pending = core.trace;
    core.pc = execute_instruction(core.pc);
}

} // namespace

int m68k_execute(int cycle_budget)
{
    run.cycles = 0;
    run.limit = cycle_budget;
    if (cycle_budget <= 0)
        return 0;
    if (core.stopped && !core.trace_pending)
        return cycle_budget;
    while (run.cycles < run.limit) {
        if (core.trace | core.trace_pending) {
            execute_traced();
            continue;
        }
        // Untraced instructions back to back, with the program counter in a
        // host register (see OpHandler).
        run.untraced_limit = run.limit;
        uint32_t pc = core.pc;
        while (run.cycles < run.untraced_limit)
            pc = execute_instruction(pc);
        core.pc = pc;
    }
    return run.cycles;
}

void m68k_end_timeslice()
{
    end_time_slice();
}

void m68k_consume_cycles(int cycles)
{
    run.cycles += cycles;
}

bool m68k_is_stopped()
{
    return core.stopped != 0;
}

uint32_t m68k_get_reg(M68kRegister reg)
{
    switch (reg) {
    case M68K_REG_PC:
        return core.pc;
    case M68K_REG_SR:
        return get_sr();
    case M68K_REG_SP:
        return core.regs[15];
    case M68K_REG_USP:
        return core.supervisor ? core.other_sp : core.regs[15];
    case M68K_REG_SSP:
        return core.supervisor ? core.regs[15] : core.other_sp;
    case M68K_REG_PPC:
        return core.ppc;
    default:
        if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7)
            return core.regs[reg - M68K_REG_D0];
        return 0;
    }
}

void m68k_set_reg(M68kRegister reg, uint32_t value)
{
    switch (reg) {
    case M68K_REG_PC:
        core.pc = value;
        core.stopped = 0;
        break;
    case M68K_REG_SR:
        set_sr(value);
        core.stopped = 0;
        break;
    case M68K_REG_SP:
        core.regs[15] = value;
        break;
    case M68K_REG_USP:
        (core.supervisor ? core.other_sp : core.regs[15]) = value;
        break;
    case M68K_REG_SSP:
        (core.supervisor ? core.regs[15] : core.other_sp) = value;
        break;
    case M68K_REG_PPC:
        core.ppc = value;
        break;
    default:
        if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7)
            core.regs[reg - M68K_REG_D0] = value;
        break;
    }
}

size_t m68k_context_size()
{
    return sizeof(CoreState);
}

void m68k_save_context(void* block)
{
    std::memcpy(block, &core, sizeof(CoreState));
}

void m68k_restore_context(const void* block)
{
    std::memcpy(&core, block, sizeof(CoreState));
    if (core.trace)
        run.untraced_limit = 0;
}

void m68k_set_trap_hook(M68kTrapHook hook)
{
    run.trap_hook = hook;
}

void m68k_set_illegal_handler(M68kIllegalHandler handler)
{
    run.illegal_handler = handler;
}
