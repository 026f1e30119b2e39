// Integer arithmetic: ADD, SUB, CMP and their address, immediate, quick and
// extended forms, CMPM, NEG, NEGX, CLR, TST.
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// Executes binary integer arithmetic and registers one handler per opcode, with size, addressing
// mode and operation fixed as template arguments. A handler takes the opcode and the pc just past
// it, reaches its operands through the ea_ helpers, which move pc over extension words, and
// returns the pc of the next instruction. Most two-operand forms compute through arith, while the
// extended forms and NEGX feed core.flag_x in as a carry or borrow. Results go to registers or
// memory, flags and cycle counts to shared state. The install functions at the end write the
// handlers into op_table, leaving some slots of the same opcode lines to other instruction groups.
enum ArithKind : int { ARITH_ADD, ARITH_SUB, ARITH_CMP };

// ADD and SUB set all five flags; CMP leaves X alone.
template <int Size, int Kind> inline uint32_t arith(uint32_t dst, uint32_t src)
{
    // The third argument is the incoming carry or borrow, 0 here because only the extended forms
    // take X in.
    uint32_t result =
        Kind == ARITH_ADD ? add_with_flags<Size>(dst, src, 0) : sub_with_flags<Size>(dst, src, 0);
    // The add and subtract helpers leave Z to the caller, since the extended forms need another
    // rule for it. The test relies on the result being already cut to Size: byte 0xFF + 0x01 must
    // arrive as 0x00, not 0x100.
    core.flag_z = result == 0;
    if constexpr (Kind != ARITH_CMP)
        core.flag_x = core.flag_c;
    return result;
}

// Long operations with a register or immediate source take 2 cycles more.
template <int Mode> constexpr int long_register_penalty()
{
    return Mode == EA_DREG || Mode == EA_AREG || Mode == EA_IMM ? 2 : 0;
}

// ADD/SUB/CMP <ea>,Dn
template <int Size, int Mode, int Kind> uint32_t op_arith_to_dreg(uint32_t opcode, uint32_t pc)
{
    // The source is read before the destination register, and this also moves pc past any
    // extension words, so the pc returned below is the next instruction.
    uint32_t src = ea_read<Size, Mode>(opcode & 7, pc);
    unsigned reg = (opcode >> 9) & 7;
    // The register is cut to the operand size first, so that stale upper bits cannot disturb the
    // result or the carry.
    uint32_t result = arith<Size, Kind>(dreg(reg) & size_mask<Size>(), src);
    if constexpr (Kind != ARITH_CMP)
        write_dreg<Size>(reg, result);
    if constexpr (Size != 4)
        add_cycles(4 + ea_cycles<Size, Mode>());
    else if constexpr (Kind == ARITH_CMP)
        add_cycles(6 + ea_cycles<Size, Mode>());
    else
        add_cycles(6 + ea_cycles<Size, Mode>() + long_register_penalty<Mode>());
    return pc;
}

// ADD/SUB Dn,<ea>
template <int Size, int Mode, int Kind> uint32_t op_arith_to_ea(uint32_t opcode, uint32_t pc)
{
    uint32_t src = dreg((opcode >> 9) & 7) & size_mask<Size>();
    // The address is worked out once and used for both load and store. Locating it again would
    // apply a predecrement or postincrement twice.
    uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
    ea_store<Size, Mode>(where, arith<Size, Kind>(ea_load<Size, Mode>(where), src));
    add_cycles((Size == 4 ? 12 : 8) + ea_cycles<Size, Mode>());
    return pc;
}

// ADDA/SUBA/CMPA: the source is sign-extended and the whole register used.
template <int Size, int Mode, int Kind> uint32_t op_arith_address(uint32_t opcode, uint32_t pc)
{
    uint32_t src = sign_extend<Size>(ea_read<Size, Mode>(opcode & 7, pc));
    // The register is bound after the source read, so with ADDA.L (A0)+,A0 the addition starts
    // from the incremented A0.
    uint32_t& dst = areg((opcode >> 9) & 7);
    if constexpr (Kind == ARITH_ADD) {
        dst += src;
        // A word source costs a flat 8 plus the operand time; a long one costs 6, or 8 when it
        // comes from a register or an immediate.
        add_cycles((Size == 2 ? 8 : 6 + long_register_penalty<Mode>()) + ea_cycles<Size, Mode>());
    } else if constexpr (Kind == ARITH_SUB) {
        dst -= src;
        add_cycles((Size == 2 ? 8 : 6 + long_register_penalty<Mode>()) + ea_cycles<Size, Mode>());
    } else {
        // The comparison covers 32 bits even for CMPA.W: the word 0xFFFF becomes 0xFFFFFFFF and
        // equals an address register holding that value. X is not touched.
        core.flag_z = sub_with_flags<4>(dst, src, 0) == 0;
        add_cycles(6 + ea_cycles<Size, Mode>());
    }
    return pc;
}

// ADDI/SUBI/CMPI #imm,<ea>
template <int Size, int Mode, int Kind> uint32_t op_arith_immediate(uint32_t opcode, uint32_t pc)
{
    // For EA_IMM the located value is the operand itself, not an address. It must be fetched first
    // because the immediate precedes the extension words of the destination in the instruction
    // stream.
    uint32_t src = ea_locate<Size, EA_IMM>(0, pc);
    uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
    uint32_t result = arith<Size, Kind>(ea_load<Size, Mode>(where), src);
    if constexpr (Kind != ARITH_CMP)
        ea_store<Size, Mode>(where, result);
    // A data register destination has its own totals, while memory forms add the operand time.
    // CMPI is cheaper for longs and in memory because nothing is written back.
    if constexpr (Mode == EA_DREG) {
        if constexpr (Kind == ARITH_CMP)
            add_cycles(Size == 4 ? 14 : 8);
        else
            add_cycles(Size == 4 ? 16 : 8);
    } else if constexpr (Kind == ARITH_CMP) {
        add_cycles((Size == 4 ? 12 : 8) + ea_cycles<Size, Mode>());
    } else {
        add_cycles((Size == 4 ? 20 : 12) + ea_cycles<Size, Mode>());
    }
    return pc;
}

// ADDQ/SUBQ #1-8,<ea>; on An the whole register changes and no flag does.
template <int Size, int Mode, int Kind> uint32_t op_arith_quick(uint32_t opcode, uint32_t pc)
{
    uint32_t data = (opcode >> 9) & 7;
    // The three-bit field cannot hold 8, so 0 stands for it: fields 1 to 7 mean themselves.
    uint32_t src = data ? data : 8;
    unsigned reg = opcode & 7;
    if constexpr (Mode == EA_AREG) {
        // Subtraction is done by adding the two's complement: for #1, 0u - 1 is 0xFFFFFFFF, and
        // adding it lowers the register by one modulo 2^32. Going around arith is what keeps the
        // flags unchanged.
        areg(reg) += Kind == ARITH_ADD ? src : 0u - src;
        add_cycles(8);
    } else {
        uint32_t where = ea_locate<Size, Mode>(reg, pc);
        ea_store<Size, Mode>(where, arith<Size, Kind>(ea_load<Size, Mode>(where), src));
        if constexpr (Mode == EA_DREG)
            add_cycles(Size == 4 ? 8 : 4);
        else
            add_cycles((Size == 4 ? 12 : 8) + ea_cycles<Size, Mode>());
    }
    return pc;
}

// ADDX/SUBX Dy,Dx and -(Ay),-(Ax): Z is only ever cleared.
template <int Size, bool Memory, int Kind> uint32_t op_arith_extended(uint32_t opcode, uint32_t pc)
{
    unsigned rx = (opcode >> 9) & 7;
    unsigned ry = opcode & 7;
    uint32_t src, dst, where;
    if constexpr (Memory) {
        // The source is decremented and read before the destination. When both fields name the
        // same register, the two operands are therefore neighbours: with A0 = 0x1004 and words,
        // the source is at 0x1002 and the destination at 0x1000.
        src = read_memory<Size>(ea_locate<Size, EA_PREDEC>(ry, pc));
        where = ea_locate<Size, EA_PREDEC>(rx, pc);
        dst = read_memory<Size>(where);
    } else {
        src = dreg(ry) & size_mask<Size>();
        dst = dreg(rx) & size_mask<Size>();
        where = rx;
    }
    // X links the parts of a long number. For 0x1FFFFFFFF + 1, ADD.L on the low halves gives 0
    // with X set, then ADDX.L on the high halves gives 1 + 0 + 1 = 2.
    uint32_t result = Kind == ARITH_ADD ? add_with_flags<Size>(dst, src, core.flag_x)
                                        : sub_with_flags<Size>(dst, src, core.flag_x);
    // Leaving Z alone on a zero result lets it describe the whole chain: it stays set only if it
    // was set before and every part came out zero.
    if (result)
        core.flag_z = 0;
    core.flag_x = core.flag_c;
    if constexpr (Memory) {
        write_memory<Size>(where, result);
        add_cycles(Size == 4 ? 30 : 18);
    } else {
        write_dreg<Size>(where, result);
        add_cycles(Size == 4 ? 8 : 4);
    }
    return pc;
}

// CMPM (Ay)+,(Ax)+
template <int Size> uint32_t op_cmpm(uint32_t opcode, uint32_t pc)
{
    // Two separate statements fix the order of the increments. With Ax and Ay the same register at
    // 0x1000 and words, the source is at 0x1000, the destination at 0x1002, and the register ends
    // at 0x1004.
    uint32_t src = read_memory<Size>(ea_locate<Size, EA_POSTINC>(opcode & 7, pc));
    uint32_t dst = read_memory<Size>(ea_locate<Size, EA_POSTINC>((opcode >> 9) & 7, pc));
    arith<Size, ARITH_CMP>(dst, src);
    add_cycles(Size == 4 ? 20 : 12);
    return pc;
}

// NEG is the subtraction 0 - operand, so its flags come from arith. Byte 0x01 becomes 0xFF with C
// and X set, 0x00 stays 0x00 with both clear, and 0x80 stays 0x80 with V set.
template <int Size, int Mode> struct Neg {
    static uint32_t execute(uint32_t opcode, uint32_t pc)
    {
        uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
        ea_store<Size, Mode>(where, arith<Size, ARITH_SUB>(0, ea_load<Size, Mode>(where)));
        add_cycles(single_operand_cycles<Size, Mode>());
        return pc;
    }
};

// Computes 0 - operand - X, with the same sticky Z as op_arith_extended. Byte 0x00 with X set
// gives 0xFF and borrows again, so X carries on to the next higher part.
template <int Size, int Mode> struct Negx {
    static uint32_t execute(uint32_t opcode, uint32_t pc)
    {
        uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
        uint32_t result = sub_with_flags<Size>(0, ea_load<Size, Mode>(where), core.flag_x);
        if (result)
            core.flag_z = 0;
        // X is replaced only after the subtraction above has used its old value.
        core.flag_x = core.flag_c;
        ea_store<Size, Mode>(where, result);
        add_cycles(single_operand_cycles<Size, Mode>());
        return pc;
    }
};

// CLR reads its memory operand before writing it, with no visible effect.
template <int Size, int Mode> struct Clr {
    static uint32_t execute(uint32_t opcode, uint32_t pc)
    {
        uint32_t where = ea_locate<Size, Mode>(opcode & 7, pc);
        ea_store<Size, Mode>(where, 0);
        // The flags are the same for any operand, so they are set directly. X keeps its value.
        core.flag_n = 0;
        core.flag_z = 1;
        core.flag_v = 0;
        core.flag_c = 0;
        add_cycles(single_operand_cycles<Size, Mode>());
        return pc;
    }
};

// Reads the operand only for its flags, and so uses ea_read, with no address kept for a write
// back.
template <int Size, int Mode> struct Tst {
    static uint32_t execute(uint32_t opcode, uint32_t pc)
    {
        set_logic_flags<Size>(ea_read<Size, Mode>(opcode & 7, pc));
        add_cycles(4 + ea_cycles<Size, Mode>());
        return pc;
    }
};

template <int Size, int Kind> constexpr auto arith_to_dreg_handlers()
{
    // The mode arrives as the type of m, so m() is a compile-time constant and can serve as a
    // template argument. The lambda thus picks a separate instantiation for each mode.
    return [](auto m) -> OpHandler { return &op_arith_to_dreg<Size, m(), Kind>; };
}

// Fills one opcode line: the register is in bits 9-11, size and direction in bits 6-8, the operand
// in bits 0-5. ADD.W (A1),D2 is 0xD000 | 0x400 | 0x040 | 0x11 = 0xD451.
template <int Kind> void install_register_forms(uint32_t line)
{
    for (uint32_t reg = 0; reg < 8; reg++) {
        uint32_t base = line | (reg << 9);
        // Byte forms take EA_DATA, without address registers, which have no byte access; word and
        // long forms accept them.
        install_for_ea<EA_DATA>(base | 0x000, arith_to_dreg_handlers<1, Kind>());
        install_for_ea<EA_ALL>(base | 0x040, arith_to_dreg_handlers<2, Kind>());
        install_for_ea<EA_ALL>(base | 0x080, arith_to_dreg_handlers<4, Kind>());
        install_for_ea<EA_ALL>(base | 0x0C0,
                               [](auto m) -> OpHandler { return &op_arith_address<2, m(), Kind>; });
        install_for_ea<EA_ALL>(base | 0x1C0,
                               [](auto m) -> OpHandler { return &op_arith_address<4, m(), Kind>; });
        // The to-memory direction has no use for the two register modes, and their slots hold ADDX
        // and SUBX: bit 3 clear for Dy,Dx, set for the predecrement pair.
        if constexpr (Kind != ARITH_CMP) {
            install_for_ea<EA_MEMORY_ALTERABLE>(
                base | 0x100, [](auto m) -> OpHandler { return &op_arith_to_ea<1, m(), Kind>; });
            install_for_ea<EA_MEMORY_ALTERABLE>(
                base | 0x140, [](auto m) -> OpHandler { return &op_arith_to_ea<2, m(), Kind>; });
            install_for_ea<EA_MEMORY_ALTERABLE>(
                base | 0x180, [](auto m) -> OpHandler { return &op_arith_to_ea<4, m(), Kind>; });
            for (uint32_t ry = 0; ry < 8; ry++) {
                op_table[base | 0x100 | ry] = op_arith_extended<1, false, Kind>;
                op_table[base | 0x140 | ry] = op_arith_extended<2, false, Kind>;
                op_table[base | 0x180 | ry] = op_arith_extended<4, false, Kind>;
                op_table[base | 0x108 | ry] = op_arith_extended<1, true, Kind>;
                op_table[base | 0x148 | ry] = op_arith_extended<2, true, Kind>;
                op_table[base | 0x188 | ry] = op_arith_extended<4, true, Kind>;
            }
        } else {
            // CMP has no to-memory direction. Only the address register slots are used here, for
            // CMPM; install_logic_kind puts EOR in the data-alterable slots of the same range.
            for (uint32_t ry = 0; ry < 8; ry++) {
                op_table[base | 0x108 | ry] = op_cmpm<1>;
                op_table[base | 0x148 | ry] = op_cmpm<2>;
                op_table[base | 0x188 | ry] = op_cmpm<4>;
            }
        }
    }
}

template <int Kind> void install_immediate_form(uint32_t base)
{
    constexpr uint32_t modes = EA_DATA_ALTERABLE;
    install_for_ea<modes>(base | 0x00, [](auto m) -> OpHandler { return &op_arith_immediate<1, m(), Kind>; });
    install_for_ea<modes>(base | 0x40, [](auto m) -> OpHandler { return &op_arith_immediate<2, m(), Kind>; });
    install_for_ea<modes>(base | 0x80, [](auto m) -> OpHandler { return &op_arith_immediate<4, m(), Kind>; });
}

template <int Kind> void install_quick_form(uint32_t kind_bit)
{
    for (uint32_t data = 0; data < 8; data++) {
        // Bits 6-7 hold the size. The value 0xC0 is not used here because Scc and DBcc live there.
        // SUBQ.L #8,A7 is 0x5000 | 0x100 | 0x80 | 0x0F = 0x518F, with a data field of 0.
        uint32_t base = 0x5000 | (data << 9) | kind_bit;
        install_for_ea<EA_DATA_ALTERABLE>(base | 0x00,
                                          [](auto m) -> OpHandler { return &op_arith_quick<1, m(), Kind>; });
        install_for_ea<EA_ALTERABLE>(base | 0x40,
                                     [](auto m) -> OpHandler { return &op_arith_quick<2, m(), Kind>; });
        install_for_ea<EA_ALTERABLE>(base | 0x80,
                                     [](auto m) -> OpHandler { return &op_arith_quick<4, m(), Kind>; });
    }
}

} // namespace

void install_arithmetic_ops()
{
    install_register_forms<ARITH_ADD>(0xD000);
    install_register_forms<ARITH_SUB>(0x9000);
    install_register_forms<ARITH_CMP>(0xB000);
    install_immediate_form<ARITH_ADD>(0x0600);
    install_immediate_form<ARITH_SUB>(0x0400);
    install_immediate_form<ARITH_CMP>(0x0C00);
    install_quick_form<ARITH_ADD>(0x000);
    install_quick_form<ARITH_SUB>(0x100);
    // Neg, Negx, Clr and Tst are class templates with a static execute because a template can be
    // passed as a template argument only if it is a class or alias template, not a function
    // template.
    install_sized<Negx, EA_DATA_ALTERABLE>(0x4000);
    install_sized<Clr, EA_DATA_ALTERABLE>(0x4200);
    install_sized<Neg, EA_DATA_ALTERABLE>(0x4400);
    install_sized<Tst, EA_DATA_ALTERABLE>(0x4A00);
}

} // namespace m68k_detail
