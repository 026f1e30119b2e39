// Program flow: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR, RTE, LINK, UNLK.
#include "cpu/core.h"

namespace m68k_detail {
namespace {

// Condition 1 ("never") in a branch opcode means BSR.
constexpr int CONDITION_FALSE = 1;

// Branch displacements count from pc, the address just past the opcode word.
template <bool WordDisplacement> inline uint32_t branch_target(uint32_t opcode, uint32_t pc)
{
    // The displacement word is read without moving pc, because it counts from its own address. In
    // the byte form the low opcode byte is the displacement: 0x60FE gives -2, a branch to itself.
    if constexpr (WordDisplacement)
        return pc + sign_extend<2>(mem_read_word(pc));
    else
        return pc + sign_extend<1>(opcode);
}

// Bcc and BRA: 10 cycles taken; not taken 8 (byte) or 12 (word displacement).
template <int Condition, bool WordDisplacement> uint32_t op_bcc(uint32_t opcode, uint32_t pc)
{
    if (condition_true(Condition)) {
        add_cycles(10);
        return branch_target<WordDisplacement>(opcode, pc);
    }
    if constexpr (WordDisplacement) {
        add_cycles(12);
        // On the way not taken the displacement word is never read, so it must be stepped over
        // here.
        return pc + 2;
    } else {
        add_cycles(8);
        return pc;
    }
}

template <bool WordDisplacement> uint32_t op_bsr(uint32_t opcode, uint32_t pc)
{
    // The return address skips the displacement word, while the target still counts from pc. For a
    // word BSR at 0x1000 with displacement 0x0010, pc is 0x1002, 0x1004 is pushed and the target
    // is 0x1012.
    push_long(pc + (WordDisplacement ? 2 : 0));
    add_cycles(18);
    return branch_target<WordDisplacement>(opcode, pc);
}

// A true condition ends the loop without counting. Otherwise the low word of Dn drops by one and
// the branch is taken until it passes below zero, so a counter of 3 runs a loop body four times.
// The upper word of Dn takes no part.
template <int Condition> uint32_t op_dbcc(uint32_t opcode, uint32_t pc)
{
    if (condition_true(Condition)) {
        add_cycles(12);
        return pc + 2;
    }
    unsigned reg = opcode & 7;
    uint32_t counter = (dreg(reg) - 1) & 0xFFFF;
    write_dreg<2>(reg, counter);
    // 0xFFFF means the counter was 0 before the decrement, so the loop is done and pc steps over
    // the displacement word.
    if (counter != 0xFFFF) {
        add_cycles(10);
        return branch_target<true>(opcode, pc);
    }
    add_cycles(14);
    return pc + 2;
}

template <int Condition, int Mode> uint32_t op_scc(uint32_t opcode, uint32_t pc)
{
    bool set = condition_true(Condition);
    uint32_t where = ea_locate<1, Mode>(opcode & 7, pc);
    ea_store<1, Mode>(where, set ? 0xFF : 0);
    // Only the register form depends on the outcome, with 2 cycles more when the byte is set to
    // 0xFF.
    if constexpr (Mode == EA_DREG)
        add_cycles(set ? 6 : 4);
    else
        add_cycles(8 + ea_cycles<1, Mode>());
    return pc;
}

// JMP costs for the control modes; JSR takes 8 more for the return address.
template <int Mode> constexpr int jump_cycles()
{
    switch (Mode) {
    case EA_IND:
        return 8;
    case EA_INDEX:
    case EA_PCINDEX:
        return 14;
    case EA_ABSL:
        return 12;
    default:
        return 10;
    }
}

template <int Mode> uint32_t op_jmp(uint32_t opcode, uint32_t pc)
{
    add_cycles(jump_cycles<Mode>());
    // The located address is itself the new pc; nothing is read from it.
    return ea_locate<4, Mode>(opcode & 7, pc);
}

template <int Mode> uint32_t op_jsr(uint32_t opcode, uint32_t pc)
{
    // The target is found before the push for two reasons: a target based on A7 needs the stack
    // pointer as it was, and pc must pass the extension words to become the return address.
    uint32_t target = ea_locate<4, Mode>(opcode & 7, pc);
    add_cycles(jump_cycles<Mode>() + 8);
    push_long(pc);
    return target;
}

uint32_t op_rts(uint32_t, uint32_t)
{
    add_cycles(16);
    return pop_long();
}

uint32_t op_rtr(uint32_t, uint32_t)
{
    set_ccr(pop_word());
    add_cycles(20);
    return pop_long();
}

uint32_t op_rte(uint32_t, uint32_t)
{
    if (!core.supervisor)
        return privilege_violation();
    // The status word lies at the top of the stack, with the return address above it. Both are
    // popped before set_sr, since the restored SR may leave supervisor mode, where A7 is a
    // different stack pointer.
    uint32_t sr = pop_word();
    uint32_t return_address = pop_long();
    set_sr(sr);
    add_cycles(20);
    return return_address;
}

// LINK An,#d: the old An is pushed, An takes the stack pointer, which then
// moves by the displacement.
uint32_t op_link(uint32_t opcode, uint32_t pc)
{
    unsigned reg = opcode & 7;
    uint32_t old_value = areg(reg);
    push_long(old_value);
    areg(reg) = areg(7);
    areg(7) += sign_extend<2>(fetch_word(pc));
    add_cycles(16);
    return pc;
}

uint32_t op_unlk(uint32_t opcode, uint32_t pc)
{
    unsigned reg = opcode & 7;
    uint32_t frame = areg(reg);
    // The saved register is read through An, not A7, so whatever was left on the stack below the
    // frame is dropped.
    uint32_t saved = mem_read_long(frame);
    areg(7) = frame + 4;
    // This assignment comes last so that when An is A7 itself the loaded value wins over frame +
    // 4.
    areg(reg) = saved;
    add_cycles(12);
    return pc;
}

template <int Condition> void install_condition()
{
    uint32_t line = uint32_t(Condition) << 8;
    // The displacement is part of the opcode, so all 256 values need a slot. Zero means that a
    // displacement word follows; any other value is the byte displacement.
    for (uint32_t displacement = 0; displacement < 256; displacement++) {
        OpHandler handler;
        if constexpr (Condition == CONDITION_FALSE)
            handler = displacement == 0 ? op_bsr<true> : op_bsr<false>;
        else
            handler = displacement == 0 ? op_bcc<Condition, true> : op_bcc<Condition, false>;
        op_table[0x6000 | line | displacement] = handler;
    }
    install_for_ea<EA_DATA_ALTERABLE>(0x50C0 | line,
                                      [](auto m) -> OpHandler { return &op_scc<Condition, m()>; });
    // DBcc takes the slots of address register mode, which Scc cannot use as a destination.
    // Condition 1 never holds, so there DBcc always counts.
    for (uint32_t reg = 0; reg < 8; reg++)
        op_table[0x50C8 | line | reg] = op_dbcc<Condition>;
}

template <int... Conditions> void install_conditions(std::integer_sequence<int, Conditions...>)
{
    (install_condition<Conditions>(), ...);
}

} // namespace

void install_flow_ops()
{
    // Condition 0 always holds, which makes its branch BRA.
    install_conditions(std::make_integer_sequence<int, 16>{});
    install_for_ea<EA_CONTROL>(0x4EC0, [](auto m) -> OpHandler { return &op_jmp<m()>; });
    install_for_ea<EA_CONTROL>(0x4E80, [](auto m) -> OpHandler { return &op_jsr<m()>; });
    op_table[0x4E75] = op_rts;
    op_table[0x4E77] = op_rtr;
    op_table[0x4E73] = op_rte;
    for (uint32_t reg = 0; reg < 8; reg++) {
        op_table[0x4E50 | reg] = op_link;
        op_table[0x4E58 | reg] = op_unlk;
    }
}

} // namespace m68k_detail
