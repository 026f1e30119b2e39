// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, SWAP, EXT.
#include <bit>

#include "cpu/core.h"

namespace m68k_detail {
namespace {

// A destination operand costs what a source does, except that -(An) needs no
// extra time for its decrement.
template <int Size, int Mode> constexpr int move_destination_cycles()
{
    return ea_cycles < Size, Mode == EA_PREDEC ? int(EA_IND) : Mode > ();
}

template <int Size, int Src, int Dst> uint32_t op_move(uint32_t opcode, uint32_t pc)
{
    uint32_t value = ea_read<Size, Src>(opcode & 7, pc);
    uint32_t where = ea_locate<Size, Dst>((opcode >> 9) & 7, pc);
    set_logic_flags<Size>(value);
    ea_store<Size, Dst>(where, value);
    add_cycles(4 + ea_cycles<Size, Src>() + move_destination_cycles<Size, Dst>());
    return pc;
}

template <int Size, int Src> uint32_t op_movea(uint32_t opcode, uint32_t pc)
{
    areg((opcode >> 9) & 7) = sign_extend<Size>(ea_read<Size, Src>(opcode & 7, pc));
    add_cycles(4 + ea_cycles<Size, Src>());
    return pc;
}

uint32_t op_moveq(uint32_t opcode, uint32_t pc)
{
    uint32_t value = sign_extend<1>(opcode);
    dreg((opcode >> 9) & 7) = value;
    set_logic_flags<4>(value);
    add_cycles(4);
    return pc;
}

template <int Size> M68K_HOT_INLINE uint32_t load_block_value(const uint8_t* p)
{
    return Size == 4 ? load_big_endian_32(p) : load_big_endian_16(p);
}

template <int Size> M68K_HOT_INLINE void store_block_value(uint8_t* p, uint32_t value)
{
    if constexpr (Size == 4)
        store_big_endian_32(p, value);
    else
        store_big_endian_16(p, value);
}

// The registers of a MOVEM mask stored value by value through the write
// accessor, with its reports: upwards from address, or for -(An) (reversed
// mask) downwards from it. Out of line, so that the direct path of
// op_movem_to_memory keeps no registers aside for the reports.
template <int Size, bool Downwards> [[gnu::noinline]] void movem_store_each(uint32_t address, uint32_t mask)
{
    for (; mask; mask &= mask - 1) {
        if constexpr (Downwards) {
            address -= Size;
            write_memory<Size>(address, core.regs[15 - std::countr_zero(mask)]);
        } else {
            write_memory<Size>(address, core.regs[std::countr_zero(mask)]);
            address += Size;
        }
    }
}

// MOVEM registers to memory. With -(An) the mask runs from A7 (bit 0) down to
// D0 (bit 15) and An, if listed, is stored with its value before the move.
// A block that lies whole in RAM and needs no write report is stored
// directly; otherwise each value goes through the write accessor.
template <int Size, int Mode> uint32_t op_movem_to_memory(uint32_t opcode, uint32_t pc)
{
    uint32_t mask = fetch_word(pc);
    unsigned reg = opcode & 7;
    int count = count_ones_16(mask);
    uint32_t bytes = uint32_t(count) * Size;
    if constexpr (Mode == EA_PREDEC) {
        uint32_t address = areg(reg);
        if (uint8_t* block = mem_block_for_writing(address - bytes, bytes)) {
            uint8_t* end = block + bytes;
            for (; mask; mask &= mask - 1) {
                end -= Size;
                store_block_value<Size>(end, core.regs[15 - std::countr_zero(mask)]);
            }
        } else {
            movem_store_each<Size, true>(address, mask);
        }
        areg(reg) = address - bytes;
    } else {
        uint32_t address = ea_locate<Size, Mode>(reg, pc);
        if (uint8_t* block = mem_block_for_writing(address, bytes)) {
            for (; mask; mask &= mask - 1, block += Size)
                store_block_value<Size>(block, core.regs[std::countr_zero(mask)]);
        } else {
            movem_store_each<Size, false>(address, mask);
        }
    }
    constexpr int base = 4 + move_destination_cycles<2, Mode>();
    add_cycles(base + count * (Size == 4 ? 8 : 4));
    return pc;
}

// MOVEM memory to registers; words are sign-extended into whole registers.
// With (An)+ the final address is written back after the loads.
template <int Size, int Mode> uint32_t op_movem_to_registers(uint32_t opcode, uint32_t pc)
{
    uint32_t mask = fetch_word(pc);
    unsigned reg = opcode & 7;
    uint32_t address = Mode == EA_POSTINC ? areg(reg) : ea_locate<Size, Mode>(reg, pc);
    int count = count_ones_16(mask);
    uint32_t bytes = uint32_t(count) * Size;
    if (const uint8_t* block = mem_block_for_reading(address, bytes)) {
        for (; mask; mask &= mask - 1, block += Size)
            core.regs[std::countr_zero(mask)] = sign_extend<Size>(load_block_value<Size>(block));
    } else {
        for (uint32_t at = address; mask; mask &= mask - 1, at += Size)
            core.regs[std::countr_zero(mask)] = sign_extend<Size>(read_memory<Size>(at));
    }
    if constexpr (Mode == EA_POSTINC)
        areg(reg) = address + bytes;
    constexpr int base = 8 + ea_cycles < 2, Mode == EA_POSTINC ? int(EA_IND) : Mode > ();
    add_cycles(base + count * (Size == 4 ? 8 : 4));
    return pc;
}

// MOVEP moves a register's bytes to or from every other byte of memory.
template <int Size, bool ToMemory> uint32_t op_movep(uint32_t opcode, uint32_t pc)
{
    uint32_t address = areg(opcode & 7) + sign_extend<2>(fetch_word(pc));
    unsigned data_reg = (opcode >> 9) & 7;
    if constexpr (ToMemory) {
        for (int shift = Size * 8 - 8; shift >= 0; shift -= 8) {
            mem_write_byte(address, dreg(data_reg) >> shift);
            address += 2;
        }
    } else {
        uint32_t value = 0;
        for (int i = 0; i < Size; i++) {
            value = (value << 8) | mem_read_byte(address);
            address += 2;
        }
        write_dreg<Size>(data_reg, value);
    }
    add_cycles(Size == 4 ? 24 : 16);
    return pc;
}

// Cycles of LEA for the control modes; PEA takes 8 more.
template <int Mode> constexpr int lea_cycles()
{
    return Mode == EA_INDEX || Mode == EA_PCINDEX ? 12 : Mode == EA_IND ? 4 : Mode == EA_ABSL ? 12 : 8;
}

template <int Mode> uint32_t op_lea(uint32_t opcode, uint32_t pc)
{
    areg((opcode >> 9) & 7) = ea_locate<4, Mode>(opcode & 7, pc);
    add_cycles(lea_cycles<Mode>());
    return pc;
}

template <int Mode> uint32_t op_pea(uint32_t opcode, uint32_t pc)
{
    push_long(ea_locate<4, Mode>(opcode & 7, pc));
    add_cycles(lea_cycles<Mode>() + 8);
    return pc;
}

// EXG: the opmode picks the register files; rx in bits 9-11, ry in 0-2.
template <unsigned XBase, unsigned YBase> uint32_t op_exg(uint32_t opcode, uint32_t pc)
{
    uint32_t& x = core.regs[XBase + ((opcode >> 9) & 7)];
    uint32_t& y = core.regs[YBase + (opcode & 7)];
    uint32_t held = x;
    x = y;
    y = held;
    add_cycles(6);
    return pc;
}

uint32_t op_swap(uint32_t opcode, uint32_t pc)
{
    uint32_t& reg = dreg(opcode & 7);
    reg = (reg >> 16) | (reg << 16);
    set_logic_flags<4>(reg);
    add_cycles(4);
    return pc;
}

uint32_t op_ext_word(uint32_t opcode, uint32_t pc)
{
    unsigned reg = opcode & 7;
    write_dreg<2>(reg, sign_extend<1>(dreg(reg)));
    set_logic_flags<2>(dreg(reg));
    add_cycles(4);
    return pc;
}

uint32_t op_ext_long(uint32_t opcode, uint32_t pc)
{
    unsigned reg = opcode & 7;
    dreg(reg) = sign_extend<2>(dreg(reg));
    set_logic_flags<4>(dreg(reg));
    add_cycles(4);
    return pc;
}

// Mode and register fields of a destination mode, as MOVE encodes them in
// bits 6-11; calls install(dst_bits) for every register of that mode.
template <int Dst, typename Install> void for_each_destination(Install install)
{
    // Modes below EA_ABSW have their own mode field and a free register field. From EA_ABSW on
    // they share mode field 7 and the register field tells them apart, which relies on the enum
    // keeping the encoding's order.
    if constexpr (Dst < EA_ABSW) {
        for (uint32_t reg = 0; reg < 8; reg++)
            install((reg << 9) | (uint32_t(Dst) << 6));
    } else {
        install((uint32_t(Dst - EA_ABSW) << 9) | (7u << 6));
    }
}

template <int Size, int Dst> void install_move_to(uint32_t size_bits)
{
    // Address registers can't be read as bytes, so byte moves leave An out of the sources.
    constexpr uint32_t sources = Size == 1 ? EA_DATA : EA_ALL;
    if constexpr (Dst == EA_AREG) {
        // A byte move to An gets no handler at all.
        if constexpr (Size != 1) {
            auto handlers = [](auto src) -> OpHandler { return &op_movea<Size, src()>; };
            for_each_destination<Dst>(
                [&](uint32_t dst_bits) { install_for_ea<sources>(size_bits | dst_bits, handlers); });
        }
    } else if constexpr (mode_bit(Dst) & EA_DATA_ALTERABLE) {
        // Destinations that are neither An nor data alterable, such as the PC-relative modes,
        // match no branch and install nothing.
        auto handlers = [](auto src) -> OpHandler { return &op_move<Size, src(), Dst>; };
        for_each_destination<Dst>(
            [&](uint32_t dst_bits) { install_for_ea<sources>(size_bits | dst_bits, handlers); });
    }
}

template <int Size, int... Dst> void install_move_size(uint32_t size_bits, std::integer_sequence<int, Dst...>)
{
    (install_move_to<Size, Dst>(size_bits), ...);
}

void install_movem()
{
    auto to_memory_word = [](auto m) -> OpHandler { return &op_movem_to_memory<2, m()>; };
    auto to_memory_long = [](auto m) -> OpHandler { return &op_movem_to_memory<4, m()>; };
    auto to_regs_word = [](auto m) -> OpHandler { return &op_movem_to_registers<2, m()>; };
    auto to_regs_long = [](auto m) -> OpHandler { return &op_movem_to_registers<4, m()>; };
    constexpr uint32_t to_memory_modes = EA_CONTROL_ALTERABLE | mode_bit(EA_PREDEC);
    // Loading only reads memory, so the PC-relative modes are allowed here but not for storing.
    constexpr uint32_t to_register_modes = EA_CONTROL | mode_bit(EA_POSTINC);
    install_for_ea<to_memory_modes>(0x4880, to_memory_word);
    install_for_ea<to_memory_modes>(0x48C0, to_memory_long);
    install_for_ea<to_register_modes>(0x4C80, to_regs_word);
    install_for_ea<to_register_modes>(0x4CC0, to_regs_long);
}

} // namespace

void install_move_ops()
{
    constexpr auto all_modes = std::make_integer_sequence<int, EA_MODE_COUNT>{};
    // The top digit of a MOVE opcode is its size, in the order byte, long, word.
    install_move_size<1>(0x1000, all_modes);
    install_move_size<4>(0x2000, all_modes);
    install_move_size<2>(0x3000, all_modes);

    for (uint32_t reg = 0; reg < 8; reg++) {
        for (uint32_t data = 0; data < 256; data++)
            op_table[0x7000 | (reg << 9) | data] = op_moveq;
        for (uint32_t areg_n = 0; areg_n < 8; areg_n++) {
            // MOVEP uses the An slots of the pattern that holds the bit instructions with a
            // register bit number, which they leave free. Of the values added below, 0x40 selects
            // the long size and 0x80 the direction to memory.
            uint32_t movep = (reg << 9) | 0x0108 | areg_n;
            op_table[movep | 0x00] = op_movep<2, false>;
            op_table[movep | 0x40] = op_movep<4, false>;
            op_table[movep | 0x80] = op_movep<2, true>;
            op_table[movep | 0xC0] = op_movep<4, true>;
        }
    }

    install_movem();

    auto lea = [](auto m) -> OpHandler { return &op_lea<m()>; };
    for (uint32_t reg = 0; reg < 8; reg++)
        install_for_ea<EA_CONTROL>(0x41C0 | (reg << 9), lea);
    install_for_ea<EA_CONTROL>(0x4840, [](auto m) -> OpHandler { return &op_pea<m()>; });

    for (uint32_t x = 0; x < 8; x++) {
        for (uint32_t y = 0; y < 8; y++) {
            // Exchanges within one register file share 0x140 and differ in bit 3; the mixed form
            // at 0x188 has its data register in bits 9-11.
            op_table[0xC140 | (x << 9) | y] = op_exg<0, 0>;
            op_table[0xC148 | (x << 9) | y] = op_exg<8, 8>;
            op_table[0xC188 | (x << 9) | y] = op_exg<0, 8>;
        }
    }
    for (uint32_t reg = 0; reg < 8; reg++) {
        // SWAP and EXT occupy the data register slots of the PEA and MOVEM store patterns, whose
        // own modes exclude Dn, so the order of installation doesn't matter.
        op_table[0x4840 | reg] = op_swap;
        op_table[0x4880 | reg] = op_ext_word;
        op_table[0x48C0 | reg] = op_ext_long;
    }
}

} // namespace m68k_detail
