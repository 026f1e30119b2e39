// Shifts and rotates: ASL/ASR, LSL/LSR, ROXL/ROXR, ROL/ROR on data registers
// (count 1-8 or Dn modulo 64, 2 cycles per bit) and on memory words (count 1).
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// The values are part of the opcode encoding: the install functions place them in bits 3-4 of
// register forms and bits 9-10 of memory forms, so the order must not change.
enum ShiftKind : int { SHIFT_ARITHMETIC, SHIFT_LOGICAL, ROTATE_EXTEND, ROTATE };

// Expects value already cut to Size, since the carry and overflow tests look at its raw bits. A
// zero count clears C and V but leaves X as it was.
template <int Size, bool Left> uint32_t arithmetic_shift(uint32_t value, unsigned count)
{
    constexpr unsigned bits = Size * 8;
    constexpr uint32_t mask = size_mask<Size>();
    uint32_t result;
    core.flag_v = 0;
    if (count == 0) {
        core.flag_c = 0;
        return value;
    }
    if constexpr (Left) {
        if (count < bits) {
            result = (value << count) & mask;
            core.flag_c = (value >> (bits - count)) & 1;
            // V: the sign bit changed at some point, i.e. the top count + 1
            // bits of the operand were not all equal.
            uint64_t top = uint64_t(value) >> (bits - count - 1);
            // 64 bits are needed because a long shifted by 31 tests 32 bits. Byte 0x40 shifted by
            // 1 gives top 1 against all_ones 3, so V is set; 0xC0 gives 3, so V stays clear.
            uint64_t all_ones = (uint64_t(1) << (count + 1)) - 1;
            core.flag_v = top != 0 && top != all_ones;
        } else {
            result = 0;
            core.flag_c = count == bits ? value & 1 : 0;
            // Zeros fill the whole operand, so any 1 in it must have passed through or left the
            // sign bit.
            core.flag_v = value != 0;
        }
    } else {
        uint32_t sign = msb<Size>(value);
        if (count < bits) {
            result = uint32_t(int32_t(sign_extend<Size>(value)) >> count) & mask;
            core.flag_c = (value >> (count - 1)) & 1;
        } else {
            // Only copies of the sign remain, and the last bit out is one of them.
            result = sign ? mask : 0;
            core.flag_c = sign;
        }
    }
    core.flag_x = core.flag_c;
    return result;
}

template <int Size, bool Left> uint32_t logical_shift(uint32_t value, unsigned count)
{
    constexpr unsigned bits = Size * 8;
    constexpr uint32_t mask = size_mask<Size>();
    core.flag_v = 0;
    if (count == 0) {
        core.flag_c = 0;
        return value;
    }
    uint32_t result;
    if (count < bits) {
        result = Left ? (value << count) & mask : value >> count;
        core.flag_c = Left ? (value >> (bits - count)) & 1 : (value >> (count - 1)) & 1;
    } else {
        result = 0;
        // At a count of exactly the operand size the last bit out is still an operand bit; beyond
        // that only zeros leave. Byte 0x01 shifted left by 8 sets C, by 9 clears it.
        uint32_t last_out = Left ? value & 1 : msb<Size>(value);
        core.flag_c = count == bits ? last_out : 0;
    }
    core.flag_x = core.flag_c;
    return result;
}

// Leaves X alone, unlike the shifts and the rotation through X.
template <int Size, bool Left> uint32_t rotate(uint32_t value, unsigned count)
{
    constexpr unsigned bits = Size * 8;
    constexpr uint32_t mask = size_mask<Size>();
    core.flag_v = 0;
    if (count == 0) {
        core.flag_c = 0;
        return value;
    }
    unsigned amount = count % bits;
    uint32_t result = value;
    // A nonzero multiple of the size leaves the value unchanged but still sets C from it below.
    // Skipping the rotation also avoids a 32-bit shift by 32, which C++ leaves undefined.
    if (amount)
        result = Left ? ((value << amount) | (value >> (bits - amount))) & mask
                      : ((value >> amount) | (value << (bits - amount))) & mask;
    // The last bit rotated out has re-entered at the opposite end, so C is read from there.
    core.flag_c = Left ? result & 1 : msb<Size>(result);
    return result;
}

// Rotation through X: the operand and X form a (bits + 1)-bit ring.
template <int Size, bool Left> uint32_t rotate_extend(uint32_t value, unsigned count)
{
    constexpr unsigned bits = Size * 8;
    constexpr uint64_t ring_mask = (uint64_t(1) << (bits + 1)) - 1;
    core.flag_v = 0;
    unsigned amount = count % (bits + 1);
    if (amount == 0) {
        // With no net rotation C still takes X, where the other kinds clear C for a zero count.
        core.flag_c = core.flag_x;
        return value;
    }
    // X sits just above the operand's top bit. Byte 0x80 with X set, rotated left by 1, goes from
    // 0x180 to 0x101: result 0x01, X and C set.
    uint64_t ring = (uint64_t(core.flag_x) << bits) | value;
    ring = Left ? (ring << amount) | (ring >> (bits + 1 - amount))
                : (ring >> amount) | (ring << (bits + 1 - amount));
    ring &= ring_mask;
    core.flag_x = core.flag_c = uint32_t(ring >> bits) & 1;
    return uint32_t(ring) & size_mask<Size>();
}

template <int Size, int Kind, bool Left> inline uint32_t shift(uint32_t value, unsigned count)
{
    uint32_t result;
    if constexpr (Kind == SHIFT_ARITHMETIC)
        result = arithmetic_shift<Size, Left>(value, count);
    else if constexpr (Kind == SHIFT_LOGICAL)
        result = logical_shift<Size, Left>(value, count);
    else if constexpr (Kind == ROTATE_EXTEND)
        result = rotate_extend<Size, Left>(value, count);
    else
        result = rotate<Size, Left>(value, count);
    // N and Z depend only on the result, so they are set here for every kind; the functions above
    // handle C, V and X.
    set_nz<Size>(result);
    return result;
}

template <int Size, int Kind, bool Left, bool CountInRegister>
uint32_t op_shift_register(uint32_t opcode, uint32_t pc)
{
    unsigned count_field = (opcode >> 9) & 7;
    // An immediate field of 0 means 8, while 1 to 7 stand for themselves: 0 gives 7 + 1, 3 gives 2
    // + 1.
    unsigned count = CountInRegister ? dreg(count_field) & 63 : ((count_field + 7) & 7) + 1;
    unsigned reg = opcode & 7;
    write_dreg<Size>(reg, shift<Size, Kind, Left>(dreg(reg) & size_mask<Size>(), count));
    // Time follows the full count, even where a rotation reduces it: a count of 63 adds 126
    // cycles.
    add_cycles((Size == 4 ? 8 : 6) + 2 * int(count));
    return pc;
}

template <int Mode, int Kind, bool Left> uint32_t op_shift_memory(uint32_t opcode, uint32_t pc)
{
    uint32_t where = ea_locate<2, Mode>(opcode & 7, pc);
    // The address found once above serves both the read and the write.
    write_memory<2>(where, shift<2, Kind, Left>(read_memory<2>(where), 1));
    add_cycles(8 + ea_cycles<2, Mode>());
    return pc;
}

template <int Size, int Kind, bool Left> void install_register_shift(uint32_t size_bits)
{
    for (uint32_t count = 0; count < 8; count++) {
        for (uint32_t reg = 0; reg < 8; reg++) {
            uint32_t opcode =
                0xE000 | (count << 9) | (Left ? 0x100 : 0) | size_bits | (uint32_t(Kind) << 3) | reg;
            op_table[opcode] = op_shift_register<Size, Kind, Left, false>;
            // Bit 5 makes the count field a register number. For a logical left word shift of D0,
            // 0xE348 shifts by 1 and 0xE368 by D1.
            op_table[opcode | 0x20] = op_shift_register<Size, Kind, Left, true>;
        }
    }
}

template <int Kind, bool Left> void install_shift_kind()
{
    install_register_shift<1, Kind, Left>(0x00);
    install_register_shift<2, Kind, Left>(0x40);
    install_register_shift<4, Kind, Left>(0x80);
    // Size bits 0xC0, unused by the three register sizes, mark the memory form.
    uint32_t memory_base = 0xE0C0 | (uint32_t(Kind) << 9) | (Left ? 0x100 : 0);
    install_for_ea<EA_MEMORY_ALTERABLE>(
        memory_base, [](auto m) -> OpHandler { return &op_shift_memory<m(), Kind, Left>; });
}

} // namespace

void install_shift_ops()
{
    install_shift_kind<SHIFT_ARITHMETIC, false>();
    install_shift_kind<SHIFT_ARITHMETIC, true>();
    install_shift_kind<SHIFT_LOGICAL, false>();
    install_shift_kind<SHIFT_LOGICAL, true>();
    install_shift_kind<ROTATE_EXTEND, false>();
    install_shift_kind<ROTATE_EXTEND, true>();
    install_shift_kind<ROTATE, false>();
    install_shift_kind<ROTATE, true>();
}

} // namespace m68k_detail
