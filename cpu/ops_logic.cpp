// Logical operations: AND, OR, EOR, NOT, their immediate forms and the
// immediate forms that change CCR or SR.
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// Computes bitwise operations on registers, memory, CCR and SR, and registers a handler for each
// valid opcode. The operand handlers share one pattern: fetch the operands, combine them, cut the
// result to the operand size, store it and set the flags from it. The CCR and SR forms instead
// pass the combined value to set_ccr or set_sr, so the result itself becomes the flags. The
// install functions choose which directions and modes each operation gets and write them into
// op_table.
enum LogicKind : int { LOGIC_AND, LOGIC_OR, LOGIC_EOR };

// The kind is a template argument, so each instantiation holds a single operation and no test at
// run time.
template <int Kind> inline uint32_t logic(uint32_t a, uint32_t b)
{
    if constexpr (Kind == LOGIC_AND)
        return a & b;
    else if constexpr (Kind == LOGIC_OR)
        return a | b;
    else
        return a ^ b;
}

// AND/OR <ea>,Dn
template <int Size, int Mode, int Kind> uint32_t op_logic_to_dreg(uint32_t opcode, uint32_t pc)
{
    uint32_t src = ea_read<Size, Mode>(opcode & 7, pc);
    unsigned reg = (opcode >> 9) & 7;
    // Masking once after the operation is enough, because no bit affects its neighbours here;
    // arith has to mask the register before, on account of carries.
    uint32_t result = logic<Kind>(dreg(reg), src) & size_mask<Size>();
    write_dreg<Size>(reg, result);
    set_logic_flags<Size>(result);
    if constexpr (Size == 4)
        add_cycles(6 + ea_cycles<Size, Mode>() + (Mode == EA_DREG || Mode == EA_IMM ? 2 : 0));
    else
        add_cycles(4 + ea_cycles<Size, Mode>());
    return pc;
}

// AND/OR/EOR Dn,<ea>
template <int Size, int Mode, int Kind> uint32_t op_logic_to_ea(uint32_t opcode, uint32_t pc)
{
    // The register is taken whole; its upper bits fall away in the mask below.
    uint32_t src = dreg((opcode >> 9) & 7);
    // One located address serves load and store, so that a predecrement or postincrement happens
    // once.
    uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
    uint32_t result = logic<Kind>(ea_load<Size, Mode>(where), src) & size_mask<Size>();
    ea_store<Size, Mode>(where, result);
    set_logic_flags<Size>(result);
    if constexpr (Mode == EA_DREG)
        add_cycles(Size == 4 ? 8 : 4);
    else
        add_cycles((Size == 4 ? 12 : 8) + ea_cycles<Size, Mode>());
    return pc;
}

// ANDI/ORI/EORI #imm,<ea>
template <int Size, int Mode, int Kind> uint32_t op_logic_immediate(uint32_t opcode, uint32_t pc)
{
    // The immediate comes before the destination's extension words, so it has to be fetched first.
    uint32_t src = ea_locate<Size, EA_IMM>(0, pc);
    uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
    uint32_t result = logic<Kind>(ea_load<Size, Mode>(where), src) & size_mask<Size>();
    ea_store<Size, Mode>(where, result);
    set_logic_flags<Size>(result);
    if constexpr (Mode == EA_DREG)
        add_cycles(Size == 4 ? 16 : 8);
    else
        add_cycles((Size == 4 ? 20 : 12) + ea_cycles<Size, Mode>());
    return pc;
}

template <int Size, int Mode> struct Not {
    static uint32_t execute(uint32_t opcode, uint32_t pc)
    {
        uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
        // The complement also sets every bit above the operand: byte 0x0F gives 0xFFFFFFF0, and
        // the mask brings it back to 0xF0. Without it the flags would be set from a value wider
        // than the operand.
        uint32_t result = ~ea_load<Size, Mode>(where) & size_mask<Size>();
        ea_store<Size, Mode>(where, result);
        set_logic_flags<Size>(result);
        add_cycles(single_operand_cycles<Size, Mode>());
        return pc;
    }
};

template <int Kind> uint32_t op_logic_to_ccr(uint32_t, uint32_t pc)
{
    // The immediate takes up a full word in the instruction stream even for this byte-sized form,
    // so a word is fetched to keep pc right.
    set_ccr(logic<Kind>(get_ccr(), fetch_word(pc)));
    add_cycles(20);
    return pc;
}

template <int Kind> uint32_t op_logic_to_sr(uint32_t, uint32_t pc)
{
    // The check comes before the fetch and the write, so in user mode SR is not changed by this
    // operation and the violation's own return value becomes the next pc.
    if (!core.supervisor)
        return privilege_violation();
    set_sr(logic<Kind>(get_sr(), fetch_word(pc)));
    add_cycles(20);
    return pc;
}

template <int Size, int Kind> constexpr auto to_dreg_handlers()
{
    return [](auto m) -> OpHandler { return &op_logic_to_dreg<Size, m(), Kind>; };
}

template <int Size, int Kind> constexpr auto to_ea_handlers()
{
    return [](auto m) -> OpHandler { return &op_logic_to_ea<Size, m(), Kind>; };
}

template <int Size, int Kind> constexpr auto immediate_handlers()
{
    return [](auto m) -> OpHandler { return &op_logic_immediate<Size, m(), Kind>; };
}

template <int Kind> void install_logic_kind(uint32_t line, uint32_t immediate_base)
{
    for (uint32_t reg = 0; reg < 8; reg++) {
        uint32_t base = line | (reg << 9);
        // EOR exists only in the direction Dn to operand, so its data register destinations also
        // go through op_logic_to_ea. The lower half of its line belongs to CMP.
        if constexpr (Kind == LOGIC_EOR) {
            install_for_ea<EA_DATA_ALTERABLE>(base | 0x100, to_ea_handlers<1, Kind>());
            install_for_ea<EA_DATA_ALTERABLE>(base | 0x140, to_ea_handlers<2, Kind>());
            install_for_ea<EA_DATA_ALTERABLE>(base | 0x180, to_ea_handlers<4, Kind>());
        } else {
            install_for_ea<EA_DATA>(base | 0x000, to_dreg_handlers<1, Kind>());
            install_for_ea<EA_DATA>(base | 0x040, to_dreg_handlers<2, Kind>());
            install_for_ea<EA_DATA>(base | 0x080, to_dreg_handlers<4, Kind>());
            // Register modes are left out in this direction; their slots serve ABCD, SBCD and EXG.
            install_for_ea<EA_MEMORY_ALTERABLE>(base | 0x100, to_ea_handlers<1, Kind>());
            install_for_ea<EA_MEMORY_ALTERABLE>(base | 0x140, to_ea_handlers<2, Kind>());
            install_for_ea<EA_MEMORY_ALTERABLE>(base | 0x180, to_ea_handlers<4, Kind>());
        }
    }
    install_for_ea<EA_DATA_ALTERABLE>(immediate_base | 0x00, immediate_handlers<1, Kind>());
    install_for_ea<EA_DATA_ALTERABLE>(immediate_base | 0x40, immediate_handlers<2, Kind>());
    install_for_ea<EA_DATA_ALTERABLE>(immediate_base | 0x80, immediate_handlers<4, Kind>());
    // These two slots are the encoding of an immediate destination, which EA_DATA_ALTERABLE does
    // not cover. For AND they are 0x023C for CCR and 0x027C for SR.
    op_table[immediate_base | 0x3C] = op_logic_to_ccr<Kind>;
    op_table[immediate_base | 0x7C] = op_logic_to_sr<Kind>;
}

} // namespace

void install_logic_ops()
{
    install_logic_kind<LOGIC_AND>(0xC000, 0x0200);
    install_logic_kind<LOGIC_OR>(0x8000, 0x0000);
    install_logic_kind<LOGIC_EOR>(0xB000, 0x0A00);
    install_sized<Not, EA_DATA_ALTERABLE>(0x4600);
}

} // namespace m68k_detail
