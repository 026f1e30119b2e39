// MULU, MULS, DIVU, DIVS and CHK, with the 68000's data-dependent timing.
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// Zero divide exception processing, on top of the operand's address time.
constexpr int ZERO_DIVIDE_CYCLES = 38;

// MULU takes 2 cycles per 1 bit of the source word; MULS 2 per change
// between neighbouring bits of the source with a 0 appended below it.
template <int Mode, bool Signed> uint32_t op_multiply(uint32_t opcode, uint32_t pc)
{
    uint32_t src = ea_read<2, Mode>(opcode & 7, pc);
    uint32_t& dst = dreg((opcode >> 9) & 7);
    int counted_bits;
    if constexpr (Signed) {
        dst = uint32_t(int32_t(int16_t(src)) * int32_t(int16_t(dst)));
        counted_bits = count_ones_16((src ^ (src << 1)) & 0xFFFF);
    } else {
        dst = src * (dst & 0xFFFF);
        counted_bits = count_ones_16(src);
    }
    set_logic_flags<4>(dst);
    add_cycles(38 + 2 * counted_bits + ea_cycles<2, Mode>());
    return pc;
}

// Cycles of a DIVU that does not overflow: the divider's 16 steps cost more
// when a step leaves the partial remainder below the shifted divisor.
int divu_cycles(uint32_t dividend, uint32_t divisor, uint32_t quotient)
{
    int half_cycles = 38;
    if (divisor <= 0x8000) {
        // The partial remainder stays below the divisor, so no step shifts a
        // 1 out: steps 1-15 cost 1 for each 1 among quotient bits 15-1 and 2
        // for each 0.
        return (half_cycles + 30 - count_ones_16(quotient & 0xFFFE)) * 2;
    }
    uint32_t shifted_divisor = divisor << 16;
    for (int step = 0; step < 15; step++) {
        uint32_t carried_out = dividend >> 31;
        dividend <<= 1;
        uint32_t fits = dividend >= shifted_divisor;
        // A step that shifted a 1 out always subtracts and costs nothing;
        // otherwise it costs 1 when the divisor fits and 2 when not.
        dividend -= shifted_divisor & (0u - (carried_out | fits));
        half_cycles += int((1 - carried_out) * (2 - fits));
    }
    return half_cycles * 2;
}

// All ones for a negative value, else 0. With it DIVS takes and applies
// signs without branching, as the host would mispredict branches on
// operands of either sign.
inline uint32_t sign_mask(int32_t value)
{
    return uint32_t(value >> 31);
}

inline uint32_t apply_sign(uint32_t value, uint32_t mask)
{
    return (value ^ mask) - mask;
}

// Cycles of a DIVS past the early overflow test, from the signs and the
// absolute quotient's bits (the quotient is below 0x10000 here): 61 half
// cycles and one more for a negative dividend; with a positive divisor one
// more again for a negative dividend, one less for a positive one.
int divs_cycles(int32_t dividend, int32_t divisor, uint32_t absolute_quotient)
{
    int dividend_negative = int(sign_mask(dividend) & 1);
    int divisor_positive = int(~sign_mask(divisor) & 1);
    int half_cycles = 61 + dividend_negative + divisor_positive * (2 * dividend_negative - 1);
    // One more for each 0 among quotient bits 15 to 1.
    half_cycles += 15 - count_ones_16(absolute_quotient & 0xFFFE);
    return half_cycles * 2;
}

// Overflow leaves the register alone and sets N and V.
void set_divide_overflow_flags()
{
    core.flag_n = 1;
    core.flag_z = 0;
    core.flag_v = 1;
    core.flag_c = 0;
}

// Stacks the address of the next instruction, pc.
uint32_t divide_by_zero(uint32_t pc)
{
    core.flag_n = 0;
    core.flag_z = 0;
    core.flag_v = 0;
    core.flag_c = 0;
    return take_exception(VECTOR_ZERO_DIVIDE, pc, ZERO_DIVIDE_CYCLES);
}

template <int Mode> uint32_t op_divu(uint32_t opcode, uint32_t pc)
{
    uint32_t divisor = ea_read<2, Mode>(opcode & 7, pc);
    add_cycles(ea_cycles<2, Mode>());
    if (divisor == 0)
        return divide_by_zero(pc);
    uint32_t& reg = dreg((opcode >> 9) & 7);
    uint32_t dividend = reg;
    if ((dividend >> 16) >= divisor) {
        set_divide_overflow_flags();
        add_cycles(10);
        return pc;
    }
    uint32_t quotient = dividend / divisor;
    reg = ((dividend % divisor) << 16) | quotient;
    set_logic_flags<2>(quotient);
    add_cycles(divu_cycles(dividend, divisor, quotient));
    return pc;
}

template <int Mode> uint32_t op_divs(uint32_t opcode, uint32_t pc)
{
    int32_t divisor = int16_t(ea_read<2, Mode>(opcode & 7, pc));
    add_cycles(ea_cycles<2, Mode>());
    if (divisor == 0)
        return divide_by_zero(pc);
    uint32_t& reg = dreg((opcode >> 9) & 7);
    int32_t dividend = int32_t(reg);
    uint32_t dividend_sign = sign_mask(dividend);
    uint32_t divisor_sign = sign_mask(divisor);
    uint32_t absolute_dividend = apply_sign(uint32_t(dividend), dividend_sign);
    uint32_t absolute_divisor = apply_sign(uint32_t(divisor), divisor_sign);
    if ((absolute_dividend >> 16) >= absolute_divisor) {
        set_divide_overflow_flags();
        add_cycles(16 + 2 * int(dividend_sign & 1));
        return pc;
    }
    uint32_t absolute_quotient = absolute_dividend / absolute_divisor;
    add_cycles(divs_cycles(dividend, divisor, absolute_quotient));
    uint32_t quotient_sign = dividend_sign ^ divisor_sign;
    if (absolute_quotient > 0x7FFFu + (quotient_sign & 1)) {
        set_divide_overflow_flags();
        return pc;
    }
    uint32_t quotient = apply_sign(absolute_quotient, quotient_sign);
    // From the quotient, so that one host division serves both.
    uint32_t remainder = apply_sign(absolute_dividend - absolute_quotient * absolute_divisor, dividend_sign);
    reg = (remainder << 16) | (quotient & 0xFFFF);
    set_logic_flags<2>(quotient);
    return pc;
}

// CHK <ea>,Dn traps when Dn.w is negative or above the bound. The
// negative case takes 2 cycles less when bound - Dn.w, as a word, is negative.
template <int Mode> uint32_t op_chk(uint32_t opcode, uint32_t pc)
{
    int32_t bound = int16_t(ea_read<2, Mode>(opcode & 7, pc));
    int32_t value = int16_t(dreg((opcode >> 9) & 7));
    core.flag_z = value == 0;
    core.flag_v = 0;
    core.flag_c = 0;
    add_cycles(ea_cycles<2, Mode>());
    if (value < 0) {
        core.flag_n = 1;
        int cycles = ((bound - value) & 0x8000) ? 38 : 40;
        return take_exception(VECTOR_CHK, pc, cycles);
    }
    core.flag_n = 0;
    if (value > bound)
        return take_exception(VECTOR_CHK, pc, 38);
    add_cycles(10);
    return pc;
}

} // namespace

void install_muldiv_ops()
{
    auto mulu = [](auto m) -> OpHandler { return &op_multiply<m(), false>; };
    auto muls = [](auto m) -> OpHandler { return &op_multiply<m(), true>; };
    auto divu = [](auto m) -> OpHandler { return &op_divu<m()>; };
    auto divs = [](auto m) -> OpHandler { return &op_divs<m()>; };
    auto chk = [](auto m) -> OpHandler { return &op_chk<m()>; };
    for (uint32_t reg = 0; reg < 8; reg++) {
        uint32_t reg_bits = reg << 9;
        install_for_ea<EA_DATA>(0xC0C0 | reg_bits, mulu);
        install_for_ea<EA_DATA>(0xC1C0 | reg_bits, muls);
        install_for_ea<EA_DATA>(0x80C0 | reg_bits, divu);
        install_for_ea<EA_DATA>(0x81C0 | reg_bits, divs);
        install_for_ea<EA_DATA>(0x4180 | reg_bits, chk);
    }
}

} // namespace m68k_detail
