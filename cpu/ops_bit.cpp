// Single bit instructions: BTST, BCHG, BCLR, BSET with the bit number in a
// data register or an immediate word. On Dn they act on the long (bit mod
// 32), on memory on a byte (bit mod 8).
#include "cpu/core.h"

namespace m68k_detail {
namespace {

enum BitKind : int { BIT_TEST, BIT_CHANGE, BIT_CLEAR, BIT_SET };

// Register forms that change a bit take 2 cycles more for bits 16-31.
template <int Kind, bool Immediate> int register_bit_cycles(unsigned bit)
{
    if constexpr (Kind == BIT_TEST)
        return Immediate ? 10 : 6;
    int base = (Kind == BIT_CLEAR ? 8 : 6) + (Immediate ? 4 : 0);
    return base + (bit >= 16 ? 2 : 0);
}

template <int Kind, int Mode, bool Immediate> uint32_t op_bit(uint32_t opcode, uint32_t pc)
{
    uint32_t bit_number = Immediate ? fetch_word(pc) : dreg((opcode >> 9) & 7);
    constexpr int size = Mode == EA_DREG ? 4 : 1;
    unsigned bit = bit_number & (size * 8 - 1);
    uint32_t where = ea_locate<size, Mode>(opcode & 7, pc);
    uint32_t value = ea_load<size, Mode>(where);
    core.flag_z = !((value >> bit) & 1);
    if constexpr (Kind != BIT_TEST) {
        uint32_t bit_mask = 1u << bit;
        uint32_t result = Kind == BIT_CHANGE  ? value ^ bit_mask
                          : Kind == BIT_CLEAR ? value & ~bit_mask
                                              : value | bit_mask;
        ea_store<size, Mode>(where, result);
    }
    if constexpr (Mode == EA_DREG)
        add_cycles(register_bit_cycles<Kind, Immediate>(bit));
    else if constexpr (Kind == BIT_TEST && Mode == EA_IMM)
        add_cycles(6 + ea_cycles<1, Mode>()); // BTST Dn,#data tests like a register
    else if constexpr (Kind == BIT_TEST)
        add_cycles((Immediate ? 8 : 4) + ea_cycles<1, Mode>());
    else
        add_cycles((Immediate ? 12 : 8) + ea_cycles<1, Mode>());
    return pc;
}

template <int Kind> void install_bit_kind()
{
    constexpr uint32_t dynamic_modes = Kind == BIT_TEST ? EA_DATA : EA_DATA_ALTERABLE;
    constexpr uint32_t static_modes = Kind == BIT_TEST ? EA_DATA & ~mode_bit(EA_IMM) : EA_DATA_ALTERABLE;
    auto dynamic = [](auto m) -> OpHandler { return &op_bit<Kind, m(), false>; };
    auto immediate = [](auto m) -> OpHandler { return &op_bit<Kind, m(), true>; };
    uint32_t kind_bits = uint32_t(Kind) << 6;
    for (uint32_t reg = 0; reg < 8; reg++)
        install_for_ea<dynamic_modes>(0x0100 | (reg << 9) | kind_bits, dynamic);
    install_for_ea<static_modes>(0x0800 | kind_bits, immediate);
}

} // namespace

void install_bit_ops()
{
    install_bit_kind<BIT_TEST>();
    install_bit_kind<BIT_CHANGE>();
    install_bit_kind<BIT_CLEAR>();
    install_bit_kind<BIT_SET>();
}

} // namespace m68k_detail
