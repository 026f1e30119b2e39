// Packed decimal arithmetic: ABCD, SBCD, NBCD. The flags the manual leaves
// undefined (N, V) follow the chip: N is bit 7 of the result and V tells that
// the decimal correction changed bit 7 from 0 to 1 (ABCD) or 1 to 0 (SBCD).
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// C and X: the corrected result left the byte range.
void set_bcd_flags(int32_t result, bool overflow)
{
    core.flag_c = core.flag_x = result < 0 || result > 0xFF;
    core.flag_n = (result >> 7) & 1;
    core.flag_v = overflow;
    if (result & 0xFF)
        core.flag_z = 0;
}

// dst + src + X in decimal. A digit is corrected by 6 when its binary sum
// carried or came out above 9; the high digit looks at the whole binary sum.
uint32_t bcd_add(uint32_t dst, uint32_t src)
{
    int32_t binary = int32_t(dst + src + core.flag_x);
    int32_t correction = 0;
    if ((dst & 0xF) + (src & 0xF) + core.flag_x > 15 || (binary & 0xF) > 9)
        correction += 0x06;
    if (binary >= 0x9A)
        correction += 0x60;
    int32_t result = binary + correction;
    set_bcd_flags(result, ~binary & result & 0x80);
    return uint32_t(result) & 0xFF;
}

// dst - src - X in decimal: a digit is corrected by 6 when its binary
// difference borrowed.
uint32_t bcd_subtract(uint32_t dst, uint32_t src)
{
    int32_t binary = int32_t(dst) - int32_t(src) - int32_t(core.flag_x);
    int32_t correction = 0;
    if (int32_t(dst & 0xF) - int32_t(src & 0xF) - int32_t(core.flag_x) < 0)
        correction += 0x06;
    if (binary < 0)
        correction += 0x60;
    int32_t result = binary - correction;
    set_bcd_flags(result, binary & ~result & 0x80);
    return uint32_t(result) & 0xFF;
}

// ABCD/SBCD Dy,Dx and -(Ay),-(Ax)
template <bool Subtract, bool Memory> uint32_t op_bcd_pair(uint32_t opcode, uint32_t pc)
{
    unsigned rx = (opcode >> 9) & 7;
    unsigned ry = opcode & 7;
    if constexpr (Memory) {
        uint32_t src = mem_read_byte(ea_locate<1, EA_PREDEC>(ry, pc));
        uint32_t where = ea_locate<1, EA_PREDEC>(rx, pc);
        uint32_t dst = mem_read_byte(where);
        mem_write_byte(where, Subtract ? bcd_subtract(dst, src) : bcd_add(dst, src));
        add_cycles(18);
    } else {
        uint32_t src = dreg(ry) & 0xFF;
        uint32_t dst = dreg(rx) & 0xFF;
        write_dreg<1>(rx, Subtract ? bcd_subtract(dst, src) : bcd_add(dst, src));
        add_cycles(6);
    }
    return pc;
}

template <int Mode> uint32_t op_nbcd(uint32_t opcode, uint32_t pc)
{
    uint32_t where = ea_locate<1, Mode>(opcode & 7, pc);
    ea_store<1, Mode>(where, bcd_subtract(0, ea_load<1, Mode>(where)));
    add_cycles(Mode == EA_DREG ? 6 : 8 + ea_cycles<1, Mode>());
    return pc;
}

} // namespace

void install_bcd_ops()
{
    for (uint32_t rx = 0; rx < 8; rx++) {
        for (uint32_t ry = 0; ry < 8; ry++) {
            uint32_t regs = (rx << 9) | ry;
            op_table[0xC100 | regs] = op_bcd_pair<false, false>;
            op_table[0xC108 | regs] = op_bcd_pair<false, true>;
            op_table[0x8100 | regs] = op_bcd_pair<true, false>;
            op_table[0x8108 | regs] = op_bcd_pair<true, true>;
        }
    }
    install_for_ea<EA_DATA_ALTERABLE>(0x4800, [](auto m) -> OpHandler { return &op_nbcd<m()>; });
}

} // namespace m68k_detail
