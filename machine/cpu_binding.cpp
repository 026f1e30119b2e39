#include "machine/cpu_binding.h"

#include <cstdio>

#include "cpu/m68k.h"
#include "kernel/dispatcher.h"
#include "machine/log.h"
#include "machine/memory.h"

namespace {

constexpr size_t CAUSE_CAPACITY = 64;
constexpr size_t INSTRUCTION_TEXT_CAPACITY = 96;

const char* vector_name(unsigned vector)
{
    static const char* const names[12] = {
        "exception",           "exception",   "bus error", "address error",
        "illegal instruction", "zero divide", "CHK",       "TRAPV",
        "privilege",           "trace",       "line A",    "line F",
    };
    if (vector < 12)
        return names[vector];
    if (vector >= 32 && vector < 48)
        return "TRAP";
    return "exception";
}

// An exception the system does not serve ran into the ILLEGAL stub of its
// vector; the faulting instruction's address is the PC the exception stacked
// above the saved status register.
void describe_unserved_exception(char* cause, unsigned vector)
{
    uint32_t stacked_pc = mem_get_long(m68k_get_reg(M68K_REG_A7) + 2);
    // exception_report takes its address from PPC, which until here points at the stub and not at
    // the code that faulted.
    m68k_set_reg(M68K_REG_PPC, stacked_pc);
    std::snprintf(cause, CAUSE_CAPACITY, "unhandled %s (vector %u)", vector_name(vector), vector);
}

void illegal_instruction(uint16_t opcode)
{
    char cause[CAUSE_CAPACITY];
    uint32_t stub_offset = (m68k_get_reg(M68K_REG_PPC) & MEM_ADDRESS_MASK) - CPU_STUB_BASE;
    if (stub_offset >= 2 * CPU_VECTOR_COUNT)
        std::snprintf(cause, sizeof cause, "ILLEGAL opcode %04x", opcode);
    else
        describe_unserved_exception(cause, stub_offset / 2);
    exception_report(cause);
    fatal_stop("stopped");
    // Where the fatal stop returns, the machine stops here: nothing more of
    // this slice runs.
    m68k_end_timeslice();
}

} // namespace

void cpu_binding_init()
{
    // Filled before the reset pulse, because a 68000 loads its stack pointer and PC from vectors 0
    // and 1 on reset.
    for (uint32_t vector = 0; vector < CPU_VECTOR_COUNT; ++vector) {
        mem_put_long(4 * vector, CPU_STUB_BASE + 2 * vector);
        mem_put_word(CPU_STUB_BASE + 2 * vector, CPU_ILLEGAL_OPCODE);
    }
    m68k_init();
    m68k_set_cpu_type_68000();
    m68k_pulse_reset();
    m68k_set_trap_hook(dispatch_trap);
    m68k_set_illegal_handler(illegal_instruction);
}

void exception_report(const char* cause)
{
    uint32_t pc = m68k_get_reg(M68K_REG_PPC) & MEM_ADDRESS_MASK;
    const char* process_name = log_current_process_name();
    uint32_t module_offset = pc - log_current_module_base();
    char instruction[INSTRUCTION_TEXT_CAPACITY];
    m68k_disassemble(instruction, sizeof instruction, pc);

    char headline[256];
    std::snprintf(headline, sizeof headline, "*** %s in %s at %06x (module offset %05x): %s", cause,
                  process_name, pc, module_offset, instruction);
    std::fprintf(stderr, "\n%s\n", headline);
    pass_problem(headline);
    for (int i = 0; i < 8; ++i)
        std::fprintf(stderr, "  D%d=%08x  A%d=%08x\n", i, m68k_get_reg(M68kRegister(M68K_REG_D0 + i)), i,
                     m68k_get_reg(M68kRegister(M68K_REG_A0 + i)));
    std::fprintf(stderr, "  SR=%04x\n", m68k_get_reg(M68K_REG_SR));

    // Written straight to the file: the report must not be swallowed by the
    // repeat collapsing of ordinary trace lines.
    FILE* trace = log_stream();
    if (trace && trace != stderr)
        std::fprintf(trace, "*** %s in %s at %06x (offset %05x): %s\n", cause, process_name, pc,
                     module_offset, instruction);
}
