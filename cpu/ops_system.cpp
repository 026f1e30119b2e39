// System control: TRAP, TRAPV, STOP, RESET, NOP, TAS and the moves to and from
// SR, CCR and USP.
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// TRAP #n: the system's hook may serve the trap; only TRAP's 4 base cycles
// are charged then. The hook sees and may change the registers, PC included.
uint32_t op_trap(uint32_t opcode, uint32_t pc)
{
    int trap_number = int(opcode & 15);
    core.pc = pc;
    if (run.trap_hook && run.trap_hook(trap_number)) {
        add_cycles(4);
        return core.pc;
    }
    return take_exception(VECTOR_TRAP_BASE + unsigned(trap_number), pc, EXCEPTION_CYCLES);
}

uint32_t op_trapv(uint32_t, uint32_t pc)
{
    if (core.flag_v)
        return take_exception(VECTOR_TRAPV, pc, EXCEPTION_CYCLES);
    add_cycles(4);
    return pc;
}

// STOP #sr: no interrupt ever comes, so the processor stays stopped until the
// system changes its PC; the time slice ends here.
uint32_t op_stop(uint32_t, uint32_t pc)
{
    if (!core.supervisor)
        return privilege_violation();
    set_sr(fetch_word(pc));
    core.stopped = 1;
    end_time_slice();
    add_cycles(4);
    return pc;
}

// RESET only pulses the external reset line; there are no devices on it.
uint32_t op_reset(uint32_t, uint32_t pc)
{
    if (!core.supervisor)
        return privilege_violation();
    add_cycles(132);
    return pc;
}

uint32_t op_nop(uint32_t, uint32_t pc)
{
    add_cycles(4);
    return pc;
}

template <int Mode> uint32_t op_tas(uint32_t opcode, uint32_t pc)
{
    uint32_t where = ea_locate<1, Mode>(opcode & 7, pc);
    uint32_t value = ea_load<1, Mode>(where);
    set_logic_flags<1>(value);
    ea_store<1, Mode>(where, value | 0x80);
    add_cycles(Mode == EA_DREG ? 4 : 10 + ea_cycles<1, Mode>());
    return pc;
}

template <int Mode> uint32_t op_move_from_sr(uint32_t opcode, uint32_t pc)
{
    uint32_t where = ea_locate<2, Mode>(opcode & 7, pc);
    ea_store<2, Mode>(where, get_sr());
    add_cycles(Mode == EA_DREG ? 6 : 8 + ea_cycles<2, Mode>());
    return pc;
}

template <int Mode> uint32_t op_move_to_ccr(uint32_t opcode, uint32_t pc)
{
    set_ccr(ea_read<2, Mode>(opcode & 7, pc));
    add_cycles(12 + ea_cycles<2, Mode>());
    return pc;
}

template <int Mode> uint32_t op_move_to_sr(uint32_t opcode, uint32_t pc)
{
    if (!core.supervisor)
        return privilege_violation();
    set_sr(ea_read<2, Mode>(opcode & 7, pc));
    add_cycles(12 + ea_cycles<2, Mode>());
    return pc;
}

// MOVE An,USP and MOVE USP,An; in supervisor mode USP is the inactive pointer.
template <bool ToUsp> uint32_t op_move_usp(uint32_t opcode, uint32_t pc)
{
    if (!core.supervisor)
        return privilege_violation();
    if constexpr (ToUsp)
        core.other_sp = areg(opcode & 7);
    else
        areg(opcode & 7) = core.other_sp;
    add_cycles(4);
    return pc;
}

} // namespace

void install_system_ops()
{
    for (uint32_t n = 0; n < 16; n++)
        op_table[0x4E40 | n] = op_trap;
    op_table[0x4E76] = op_trapv;
    op_table[0x4E72] = op_stop;
    op_table[0x4E70] = op_reset;
    op_table[0x4E71] = op_nop;
    for (uint32_t reg = 0; reg < 8; reg++) {
        op_table[0x4E60 | reg] = op_move_usp<true>;
        op_table[0x4E68 | reg] = op_move_usp<false>;
    }
    install_for_ea<EA_DATA_ALTERABLE>(0x4AC0, [](auto m) -> OpHandler { return &op_tas<m()>; });
    install_for_ea<EA_DATA_ALTERABLE>(0x40C0, [](auto m) -> OpHandler { return &op_move_from_sr<m()>; });
    install_for_ea<EA_DATA>(0x44C0, [](auto m) -> OpHandler { return &op_move_to_ccr<m()>; });
    install_for_ea<EA_DATA>(0x46C0, [](auto m) -> OpHandler { return &op_move_to_sr<m()>; });
}

} // namespace m68k_detail
