// System control: TRAP, TRAPV, STOP, RESET, NOP, TAS and the moves to and from
// SR, CCR and USP.
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// TRAP #n: the system's hook may serve the trap; only TRAP's 4 base cycles
// are charged then.
void op_trap(uint32_t opcode)
{
    int trap_number = int(opcode & 15);
    if (run.trap_hook && run.trap_hook(trap_number)) {
        add_cycles(4);
        return;
    }
    take_exception(VECTOR_TRAP_BASE + unsigned(trap_number), core.pc, EXCEPTION_CYCLES);
}

void op_trapv(uint32_t)
{
    if (core.flag_v)
        take_exception(VECTOR_TRAPV, core.pc, EXCEPTION_CYCLES);
    else
        add_cycles(4);
}

// STOP #sr: no interrupt ever comes, so the processor stays stopped until the
// system changes its PC; the time slice ends here.
void op_stop(uint32_t)
{
    if (!require_supervisor())
        return;
    set_sr(fetch_word());
    core.stopped = 1;
    end_time_slice();
    add_cycles(4);
}

// RESET only pulses the external reset line; there are no devices on it.
void op_reset(uint32_t)
{
    if (!require_supervisor())
        return;
    add_cycles(132);
}

void op_nop(uint32_t)
{
    add_cycles(4);
}

template <int Mode> void op_tas(uint32_t opcode)
{
    uint32_t where = ea_locate<1, Mode>(opcode & 7);
    uint32_t value = ea_load<1, Mode>(where);
    set_logic_flags<1>(value);
    ea_store<1, Mode>(where, value | 0x80);
    add_cycles(Mode == EA_DREG ? 4 : 10 + ea_cycles<1, Mode>());
}

template <int Mode> void op_move_from_sr(uint32_t opcode)
{
    uint32_t where = ea_locate<2, Mode>(opcode & 7);
    ea_store<2, Mode>(where, get_sr());
    add_cycles(Mode == EA_DREG ? 6 : 8 + ea_cycles<2, Mode>());
}

template <int Mode> void op_move_to_ccr(uint32_t opcode)
{
    set_ccr(ea_read<2, Mode>(opcode & 7));
    add_cycles(12 + ea_cycles<2, Mode>());
}

template <int Mode> void op_move_to_sr(uint32_t opcode)
{
    if (!require_supervisor())
        return;
    set_sr(ea_read<2, Mode>(opcode & 7));
    add_cycles(12 + ea_cycles<2, Mode>());
}

// MOVE An,USP and MOVE USP,An; in supervisor mode USP is the inactive pointer.
template <bool ToUsp> void op_move_usp(uint32_t opcode)
{
    if (!require_supervisor())
        return;
    if constexpr (ToUsp)
        core.other_sp = areg(opcode & 7);
    else
        areg(opcode & 7) = core.other_sp;
    add_cycles(4);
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
