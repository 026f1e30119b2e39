// Exception processing of the 68000 (group 1 and 2 exceptions; no interrupt
// is ever raised and address errors are not modelled, see core.h).
#include "cpu/core.h"

namespace m68k_detail {

uint32_t take_exception(unsigned vector, uint32_t stacked_pc, int cycles)
{
    uint32_t old_sr = get_sr();
    set_sr((old_sr | 0x2000) & ~0x8000u);
    push_long(stacked_pc);
    push_word(old_sr);
    core.pc = mem_read_long(vector * 4);
    add_cycles(cycles);
    return core.pc;
}

uint32_t privilege_violation()
{
    core.trace_pending = 0;
    return take_exception(VECTOR_PRIVILEGE, core.ppc, EXCEPTION_CYCLES);
}

uint32_t illegal_instruction(uint32_t opcode, uint32_t pc)
{
    if (run.illegal_handler) {
        // The system's handler reports and stops; should one return, the
        // instruction ends with PC past the opcode word.
        core.pc = pc;
        run.illegal_handler(uint16_t(opcode));
        add_cycles(4);
        return core.pc;
    }
    core.trace_pending = 0;
    return take_exception(VECTOR_ILLEGAL, core.ppc, EXCEPTION_CYCLES);
}

} // namespace m68k_detail
