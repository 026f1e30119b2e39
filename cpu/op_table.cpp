// The table of all 65 536 opcodes. Every entry starts as an undefined
// instruction; each instruction group then installs its handlers.
#include "cpu/core.h"

namespace m68k_detail {

OpHandler op_table[0x10000];

namespace {

bool op_table_built = false;

uint32_t op_undefined(uint32_t opcode, uint32_t pc)
{
    return illegal_instruction(opcode, pc);
}

// Opcodes 1010xxxx... and 1111xxxx... are reserved for emulation in software.
uint32_t op_line_a(uint32_t, uint32_t)
{
    core.trace_pending = 0;
    return take_exception(VECTOR_LINE_A, core.ppc, EXCEPTION_CYCLES);
}

uint32_t op_line_f(uint32_t, uint32_t)
{
    core.trace_pending = 0;
    return take_exception(VECTOR_LINE_F, core.ppc, EXCEPTION_CYCLES);
}

} // namespace

void build_op_table()
{
    if (op_table_built)
        return;
    for (uint32_t opcode = 0; opcode < 0x10000; opcode++)
        op_table[opcode] = op_undefined;
    for (uint32_t low = 0; low < 0x1000; low++) {
        op_table[0xA000 | low] = op_line_a;
        op_table[0xF000 | low] = op_line_f;
    }
    install_move_ops();
    install_arithmetic_ops();
    install_logic_ops();
    install_muldiv_ops();
    install_shift_ops();
    install_bit_ops();
    install_bcd_ops();
    install_flow_ops();
    install_system_ops();
    op_table_built = true;
}

} // namespace m68k_detail
