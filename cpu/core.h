// Internals of the MC68000 core shared by its source files: the register
// state, instruction fetch, sized memory access, effective addresses with their
// cycle costs, condition codes and the opcode table. Nothing outside cpu/
// includes this header.
//
// Address errors are not modelled anywhere in the core: a word or long access
// at an odd address simply happens through the memory accessors, and an odd
// program counter or stack pointer is used as it is.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "cpu/m68k.h"
#include "machine/memory.h"

namespace m68k_detail {

// The helpers below sit on every instruction's path; the compiler must not
// leave them as calls.
#define M68K_HOT_INLINE [[gnu::always_inline]] inline

// Everything that makes up a processor context; saved and restored as one
// block, so it holds plain values only.
struct CoreState {
    uint32_t regs[16]; // D0-D7, then A0-A7; A7 is the active stack pointer
    uint32_t other_sp; // the inactive stack pointer: SSP in user mode, USP in supervisor mode
    uint32_t pc;
    uint32_t ppc;    // address of the instruction being executed
    uint32_t flag_x; // condition codes, each 0 or 1
    uint32_t flag_n;
    uint32_t flag_z;
    uint32_t flag_v;
    uint32_t flag_c;
    uint32_t supervisor; // S bit
    uint32_t trace;      // T bit
    uint32_t interrupt_mask;
    uint32_t stopped;       // a STOP instruction holds the processor
    uint32_t trace_pending; // the last instruction ran with T set: trace before the next one
};

// The running execute's cycle account; not part of a context.
struct ExecutionState {
    int cycles = 0; // cycles used so far by the running execute
    int limit = 0;  // execute stops before an instruction once cycles reach it
    // Untraced instructions run back to back while cycles are below this: the
    // limit, lowered to 0 when the slice ends or tracing turns on, so that
    // the loop need not look at the trace bits before every instruction.
    int untraced_limit = 0;
    M68kTrapHook trap_hook = nullptr;
    M68kIllegalHandler illegal_handler = nullptr;
};

extern CoreState core;
extern ExecutionState run;

// An instruction handler gets its opcode and the address of the word after
// it, fetches its extension words from there on and returns the address of
// the next instruction: while instructions run, the program counter stays in
// a host register rather than in memory, where each instruction would wait
// for the last one's store. core.pc is brought up to date before anything
// outside the handler may look at it (an exception, the TRAP hook, the
// illegal-instruction handler), and the handler then returns core.pc.
using OpHandler = uint32_t (*)(uint32_t opcode, uint32_t pc);
extern OpHandler op_table[0x10000];

M68K_HOT_INLINE uint32_t& dreg(unsigned n)
{
    return core.regs[n];
}
M68K_HOT_INLINE uint32_t& areg(unsigned n)
{
    return core.regs[8 + n];
}
M68K_HOT_INLINE void add_cycles(int cycles)
{
    run.cycles += cycles;
}

// ---- instruction stream -------------------------------------------------

M68K_HOT_INLINE uint32_t fetch_word(uint32_t& pc)
{
    uint32_t word = mem_read_word(pc);
    pc += 2;
    return word;
}

M68K_HOT_INLINE uint32_t fetch_long(uint32_t& pc)
{
    uint32_t value = mem_read_long(pc);
    pc += 4;
    return value;
}

// ---- sizes and sized memory access --------------------------------------

template <int Size> constexpr uint32_t size_mask()
{
    return Size == 1 ? 0xFFu : Size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

template <int Size> M68K_HOT_INLINE uint32_t sign_extend(uint32_t value)
{
    if constexpr (Size == 1)
        return uint32_t(int32_t(int8_t(value)));
    else if constexpr (Size == 2)
        return uint32_t(int32_t(int16_t(value)));
    else
        return value;
}

template <int Size> [[gnu::always_inline, gnu::flatten]] inline uint32_t read_memory(uint32_t address)
{
    if constexpr (Size == 1)
        return mem_read_byte(address);
    else if constexpr (Size == 2)
        return mem_read_word(address);
    else
        return mem_read_long(address);
}

template <int Size>
[[gnu::always_inline, gnu::flatten]] inline void write_memory(uint32_t address, uint32_t value)
{
    if constexpr (Size == 1)
        mem_write_byte(address, value);
    else if constexpr (Size == 2)
        mem_write_word(address, value);
    else
        mem_write_long(address, value);
}

// Writes the low Size bytes of a data register, keeping the rest.
template <int Size> M68K_HOT_INLINE void write_dreg(unsigned n, uint32_t value)
{
    constexpr uint32_t mask = size_mask<Size>();
    core.regs[n] = (core.regs[n] & ~mask) | (value & mask);
}

M68K_HOT_INLINE void push_word(uint32_t value)
{
    areg(7) -= 2;
    mem_write_word(areg(7), value);
}

M68K_HOT_INLINE void push_long(uint32_t value)
{
    areg(7) -= 4;
    mem_write_long(areg(7), value);
}

M68K_HOT_INLINE uint32_t pop_word()
{
    uint32_t value = mem_read_word(areg(7));
    areg(7) += 2;
    return value;
}

M68K_HOT_INLINE uint32_t pop_long()
{
    uint32_t value = mem_read_long(areg(7));
    areg(7) += 4;
    return value;
}

// ---- effective addresses ------------------------------------------------

// The twelve addressing modes, numbered so that the opcode's mode field
// gives the first seven and mode 7 adds its register field.
enum EaMode : int {
    EA_DREG,
    EA_AREG,
    EA_IND,
    EA_POSTINC,
    EA_PREDEC,
    EA_DISP,
    EA_INDEX,
    EA_ABSW,
    EA_ABSL,
    EA_PCDISP,
    EA_PCINDEX,
    EA_IMM,
    EA_MODE_COUNT,
};

// Mode of the six-bit effective address field, or -1 for the undefined ones.
constexpr int ea_mode_of(uint32_t field)
{
    uint32_t mode = (field >> 3) & 7;
    if (mode < 7)
        return int(mode);
    uint32_t reg = field & 7;
    return reg <= 4 ? int(EA_ABSW + reg) : -1;
}

// Sets of modes an instruction accepts, as bit masks over EaMode.
constexpr uint32_t mode_bit(int mode)
{
    return 1u << mode;
}
constexpr uint32_t EA_ALL = (1u << EA_MODE_COUNT) - 1;
constexpr uint32_t EA_DATA = EA_ALL & ~mode_bit(EA_AREG);
constexpr uint32_t EA_MEMORY = EA_DATA & ~mode_bit(EA_DREG);
constexpr uint32_t EA_ALTERABLE = EA_ALL & ~(mode_bit(EA_PCDISP) | mode_bit(EA_PCINDEX) | mode_bit(EA_IMM));
constexpr uint32_t EA_DATA_ALTERABLE = EA_DATA & EA_ALTERABLE;
constexpr uint32_t EA_MEMORY_ALTERABLE = EA_MEMORY & EA_ALTERABLE;
constexpr uint32_t EA_CONTROL = mode_bit(EA_IND) | mode_bit(EA_DISP) | mode_bit(EA_INDEX) |
                                mode_bit(EA_ABSW) | mode_bit(EA_ABSL) | mode_bit(EA_PCDISP) |
                                mode_bit(EA_PCINDEX);
constexpr uint32_t EA_CONTROL_ALTERABLE = EA_CONTROL & EA_ALTERABLE;

// Cycles to compute an effective address and fetch its operand (none for
// the register modes).
template <int Size, int Mode> constexpr int ea_cycles()
{
    constexpr int word_times[EA_MODE_COUNT] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
    constexpr int long_times[EA_MODE_COUNT] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
    return Size == 4 ? long_times[Mode] : word_times[Mode];
}

// Read-modify-write single operand instructions share their timing.
template <int Size, int Mode> constexpr int single_operand_cycles()
{
    if constexpr (Mode == EA_DREG)
        return Size == 4 ? 6 : 4;
    else
        return (Size == 4 ? 12 : 8) + ea_cycles<Size, Mode>();
}

// d8(base, Xn): brief extension word with the index register, its size and
// an 8-bit displacement. The 68000 ignores the scale bits.
M68K_HOT_INLINE uint32_t indexed_address(uint32_t base, uint32_t& pc)
{
    uint32_t extension = fetch_word(pc);
    uint32_t index = core.regs[extension >> 12];
    if (!(extension & 0x800))
        index = sign_extend<2>(index);
    return base + sign_extend<1>(extension) + index;
}

// Locates an operand: for the register modes the register number, for the
// immediate mode the value itself, otherwise the memory address. Extension
// words are fetched at pc, which moves past them. Postincrement and
// predecrement happen here; A7 moves by 2 even for bytes.
template <int Size, int Mode> M68K_HOT_INLINE uint32_t ea_locate(unsigned reg, uint32_t& pc)
{
    constexpr uint32_t step = Size;
    if constexpr (Mode == EA_DREG || Mode == EA_AREG) {
        return reg;
    } else if constexpr (Mode == EA_IND) {
        return areg(reg);
    } else if constexpr (Mode == EA_POSTINC) {
        uint32_t address = areg(reg);
        areg(reg) += (Size == 1 && reg == 7) ? 2 : step;
        return address;
    } else if constexpr (Mode == EA_PREDEC) {
        areg(reg) -= (Size == 1 && reg == 7) ? 2 : step;
        return areg(reg);
    } else if constexpr (Mode == EA_DISP) {
        return areg(reg) + sign_extend<2>(fetch_word(pc));
    } else if constexpr (Mode == EA_INDEX) {
        return indexed_address(areg(reg), pc);
    } else if constexpr (Mode == EA_ABSW) {
        return sign_extend<2>(fetch_word(pc));
    } else if constexpr (Mode == EA_ABSL) {
        return fetch_long(pc);
    } else if constexpr (Mode == EA_PCDISP) {
        uint32_t base = pc;
        return base + sign_extend<2>(fetch_word(pc));
    } else if constexpr (Mode == EA_PCINDEX) {
        return indexed_address(pc, pc);
    } else {
        static_assert(Mode == EA_IMM);
        if constexpr (Size == 4)
            return fetch_long(pc);
        else
            return fetch_word(pc) & size_mask<Size>();
    }
}

// Reads the operand located by ea_locate.
template <int Size, int Mode> M68K_HOT_INLINE uint32_t ea_load(uint32_t where)
{
    if constexpr (Mode == EA_DREG)
        return dreg(where) & size_mask<Size>();
    else if constexpr (Mode == EA_AREG)
        return areg(where) & size_mask<Size>();
    else if constexpr (Mode == EA_IMM)
        return where;
    else
        return read_memory<Size>(where);
}

// Writes the operand located by ea_locate (never an address register or an
// immediate: instructions that write An do it themselves).
template <int Size, int Mode> M68K_HOT_INLINE void ea_store(uint32_t where, uint32_t value)
{
    static_assert(Mode != EA_AREG && Mode != EA_IMM);
    if constexpr (Mode == EA_DREG)
        write_dreg<Size>(where, value);
    else
        write_memory<Size>(where, value);
}

template <int Size, int Mode> M68K_HOT_INLINE uint32_t ea_read(unsigned reg, uint32_t& pc)
{
    return ea_load<Size, Mode>(ea_locate<Size, Mode>(reg, pc));
}

// Number of 1 bits in each byte value; the host may lack a popcount
// instruction, and a table is shorter than counting with shifts and masks.
constexpr std::array<uint8_t, 256> ONES_IN_BYTE = [] {
    std::array<uint8_t, 256> ones{};
    for (unsigned value = 1; value < 256; value++)
        ones[value] = uint8_t((value & 1) + ones[value >> 1]);
    return ones;
}();

// Number of 1 bits in a 16-bit value.
M68K_HOT_INLINE int count_ones_16(uint32_t value)
{
    return ONES_IN_BYTE[value & 0xFF] + ONES_IN_BYTE[(value >> 8) & 0xFF];
}

// ---- condition codes and status register --------------------------------

template <int Size> M68K_HOT_INLINE void set_nz(uint32_t result)
{
    core.flag_n = (result >> (Size * 8 - 1)) & 1;
    core.flag_z = (result & size_mask<Size>()) == 0;
}

template <int Size> M68K_HOT_INLINE void set_logic_flags(uint32_t result)
{
    set_nz<Size>(result);
    core.flag_v = 0;
    core.flag_c = 0;
}

template <int Size> M68K_HOT_INLINE uint32_t msb(uint32_t value)
{
    return (value >> (Size * 8 - 1)) & 1;
}

// Operands of add_with_flags and sub_with_flags lie within their size, so
// that in a type wider than the size the bit above the result is the carry
// or borrow.
template <int Size> using WideArithmetic = std::conditional_t<Size == 4, uint64_t, uint32_t>;

// dst + src (+ extend); sets N, V, C and returns the result. Z and X are the
// caller's, as ADD and ADDX treat them differently.
template <int Size> M68K_HOT_INLINE uint32_t add_with_flags(uint32_t dst, uint32_t src, uint32_t extend)
{
    WideArithmetic<Size> wide = WideArithmetic<Size>(dst) + src + extend;
    uint32_t result = uint32_t(wide);
    core.flag_n = msb<Size>(result);
    core.flag_v = msb<Size>((src ^ result) & (dst ^ result));
    core.flag_c = uint32_t(wide >> (Size * 8)) & 1;
    return result & size_mask<Size>();
}

// dst - src (- extend); sets N, V, C and returns the result.
template <int Size> M68K_HOT_INLINE uint32_t sub_with_flags(uint32_t dst, uint32_t src, uint32_t extend)
{
    WideArithmetic<Size> wide = WideArithmetic<Size>(dst) - src - extend;
    uint32_t result = uint32_t(wide);
    core.flag_n = msb<Size>(result);
    core.flag_v = msb<Size>((src ^ dst) & (result ^ dst));
    core.flag_c = uint32_t(wide >> (Size * 8)) & 1;
    return result & size_mask<Size>();
}

M68K_HOT_INLINE uint32_t get_ccr()
{
    return (core.flag_x << 4) | (core.flag_n << 3) | (core.flag_z << 2) | (core.flag_v << 1) | core.flag_c;
}

M68K_HOT_INLINE void set_ccr(uint32_t value)
{
    core.flag_x = (value >> 4) & 1;
    core.flag_n = (value >> 3) & 1;
    core.flag_z = (value >> 2) & 1;
    core.flag_v = (value >> 1) & 1;
    core.flag_c = value & 1;
}

M68K_HOT_INLINE uint32_t get_sr()
{
    return (core.trace << 15) | (core.supervisor << 13) | (core.interrupt_mask << 8) | get_ccr();
}

// Sets the whole status register; a change of S swaps the stack pointers.
void set_sr(uint32_t value);

// The running execute returns after the current instruction.
inline void end_time_slice()
{
    run.limit = 0;
    run.untraced_limit = 0;
}

// Condition code test for Bcc, DBcc, Scc (condition 0-15).
M68K_HOT_INLINE bool condition_true(uint32_t condition)
{
    switch (condition & 15) {
    case 0:
        return true;
    case 1:
        return false;
    case 2:
        return !core.flag_c && !core.flag_z; // HI
    case 3:
        return core.flag_c || core.flag_z; // LS
    case 4:
        return !core.flag_c; // CC
    case 5:
        return core.flag_c; // CS
    case 6:
        return !core.flag_z; // NE
    case 7:
        return core.flag_z; // EQ
    case 8:
        return !core.flag_v; // VC
    case 9:
        return core.flag_v; // VS
    case 10:
        return !core.flag_n; // PL
    case 11:
        return core.flag_n; // MI
    case 12:
        return core.flag_n == core.flag_v; // GE
    case 13:
        return core.flag_n != core.flag_v; // LT
    case 14:
        return !core.flag_z && core.flag_n == core.flag_v; // GT
    default:
        return core.flag_z || core.flag_n != core.flag_v; // LE
    }
}

// ---- exceptions ---------------------------------------------------------

enum ExceptionVector : unsigned {
    VECTOR_ILLEGAL = 4,
    VECTOR_ZERO_DIVIDE = 5,
    VECTOR_CHK = 6,
    VECTOR_TRAPV = 7,
    VECTOR_PRIVILEGE = 8,
    VECTOR_TRACE = 9,
    VECTOR_LINE_A = 10,
    VECTOR_LINE_F = 11,
    VECTOR_TRAP_BASE = 32,
};

// Exception processing time of TRAP, TRAPV, trace, illegal, line A/F and
// privilege violation, in cycles.
constexpr int EXCEPTION_CYCLES = 34;

// Group 1 and 2 exception processing: enters supervisor mode, clears T,
// stacks PC and SR, and jumps through the vector. Adds the given cycles and
// returns the new PC, for the handler to return.
uint32_t take_exception(unsigned vector, uint32_t stacked_pc, int cycles);

// Exceptions that abort the instruction before it does anything: stacked PC
// is the instruction's own address and no trace follows. Privileged
// instructions in user mode return privilege_violation(). The illegal
// instruction handler sees pc, the address past the opcode word.
uint32_t privilege_violation();
uint32_t illegal_instruction(uint32_t opcode, uint32_t pc);

// ---- opcode table construction ------------------------------------------

// make(std::integral_constant<int, Mode>) returns the handler instance for a
// mode; only the allowed modes are instantiated.
template <uint32_t Allowed, int Mode, typename Make> constexpr OpHandler handler_if_allowed(Make make)
{
    if constexpr ((Allowed >> Mode) & 1)
        return make(std::integral_constant<int, Mode>{});
    else
        return nullptr;
}

template <uint32_t Allowed, typename Make, int... Modes>
constexpr std::array<OpHandler, EA_MODE_COUNT> handlers_by_mode(Make make,
                                                                std::integer_sequence<int, Modes...>)
{
    return {handler_if_allowed<Allowed, Modes>(make)...};
}

// Installs, for every opcode base | ea whose mode is in Allowed, the handler
// that make returns for that mode.
template <uint32_t Allowed, typename Make> void install_for_ea(uint32_t base, Make make)
{
    constexpr auto handlers =
        handlers_by_mode<Allowed>(Make{}, std::make_integer_sequence<int, EA_MODE_COUNT>{});
    for (uint32_t field = 0; field < 64; field++) {
        int mode = ea_mode_of(field);
        if (mode >= 0 && (Allowed & mode_bit(mode)))
            op_table[base | field] = handlers[mode];
    }
    (void)make;
}

// Installs Op<Size, Mode>::execute for the byte, word and long forms, whose
// size is in bits 6-7 of the opcode; bytes never take An.
template <template <int, int> class Op, uint32_t Allowed> void install_sized(uint32_t base)
{
    install_for_ea<Allowed & ~mode_bit(EA_AREG)>(base | 0x00,
                                                 [](auto m) -> OpHandler { return &Op<1, m()>::execute; });
    install_for_ea<Allowed>(base | 0x40, [](auto m) -> OpHandler { return &Op<2, m()>::execute; });
    install_for_ea<Allowed>(base | 0x80, [](auto m) -> OpHandler { return &Op<4, m()>::execute; });
}

// Fills op_table on first use; later calls do nothing.
void build_op_table();

void install_move_ops();
void install_arithmetic_ops();
void install_logic_ops();
void install_muldiv_ops();
void install_shift_ops();
void install_bit_ops();
void install_bcd_ops();
void install_flow_ops();
void install_system_ops();

} // namespace m68k_detail
