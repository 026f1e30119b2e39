// One-instruction disassembler for the MC68000, in Motorola syntax.
//
// Text format: lower-case mnemonic with its size suffix (".b", ".w", ".l")
// where the instruction has a size, padded to eight columns, then the
// operands separated by commas without spaces. Numbers are hexadecimal with
// "$"; displacements are signed ("-$8(a6)"), immediates unsigned ("#$ff")
// except MOVEQ and LINK, whose data is signed. PC-relative operands and
// branch targets show the target address ("$001234(pc)", "bra     $001234").
// Absolute operands show the address as encoded ("($1234).w", "($123456).l").
// Opcodes the 68000 does not define come out as "dc.w    $xxxx", length 2.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cpu/m68k.h"
#include "machine/memory.h"

namespace {

// Turns the machine words at an address into one line of text by following the opcode's bit
// fields. The top four bits select a line decoder, which checks the addressing mode against the
// set its instruction accepts, then writes the mnemonic and the operands into a Disassembly. That
// object holds the growing text and the address of the next unread word, so extension words must
// be read in the order they are encoded. A decoder that returns false has its text and reads
// dropped, and the word is shown as data. The length of a decoded instruction is simply how far
// the read position moved.
enum OperandSize { SIZE_NONE, SIZE_BYTE, SIZE_WORD, SIZE_LONG };

const char* size_suffix(OperandSize size)
{
    // Indexed by the OperandSize value itself, so the order here must follow the enumerators.
    // SIZE_NONE gives an empty suffix, which lets mnemonic serve instructions without a size.
    static const char* const suffixes[] = {"", ".b", ".w", ".l"};
    return suffixes[size];
}

// The two-bit size field used by most instructions: 00 byte, 01 word, 10 long.
OperandSize size_from_field(unsigned field)
{
    // Field 11 maps to SIZE_NONE because most groups use that pattern for a different instruction.
    // Callers either test for it first or, as decode_line0 does, reject the result.
    static const OperandSize sizes[] = {SIZE_BYTE, SIZE_WORD, SIZE_LONG, SIZE_NONE};
    return sizes[field & 3];
}

// Indexed by the four condition bits of the opcode. Scc and DBcc use all sixteen names, while
// decode_branch replaces the first two with bra and bsr.
const char* const condition_names[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                         "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};

// Effective address kinds, one bit each, to check an instruction's allowed modes.
enum EaKind : unsigned {
    // The bit positions are fixed by ea_kind: bits 0 to 6 equal the mode number and bits 7 to 11
    // are 7 plus the register field of mode 7. Reordering them would break every addressing check.
    EA_DATA_REG = 1u << 0,
    EA_ADDR_REG = 1u << 1,
    EA_INDIRECT = 1u << 2,
    EA_POSTINC = 1u << 3,
    EA_PREDEC = 1u << 4,
    EA_DISP = 1u << 5,
    EA_INDEX = 1u << 6,
    EA_ABS_WORD = 1u << 7,
    EA_ABS_LONG = 1u << 8,
    EA_PC_DISP = 1u << 9,
    EA_PC_INDEX = 1u << 10,
    EA_IMMEDIATE = 1u << 11,
};

// The addressing categories of the 68000 programmer's reference.
constexpr unsigned EA_CONTROL_ALTERABLE = EA_INDIRECT | EA_DISP | EA_INDEX | EA_ABS_WORD | EA_ABS_LONG;
// Control modes name a memory address without changing a register, so the register, postincrement,
// predecrement and immediate kinds are absent. JMP, JSR, LEA and PEA accept exactly this set.
constexpr unsigned EA_CONTROL = EA_CONTROL_ALTERABLE | EA_PC_DISP | EA_PC_INDEX;
constexpr unsigned EA_MEMORY_ALTERABLE = EA_CONTROL_ALTERABLE | EA_POSTINC | EA_PREDEC;
constexpr unsigned EA_DATA_ALTERABLE = EA_MEMORY_ALTERABLE | EA_DATA_REG;
constexpr unsigned EA_ALTERABLE = EA_DATA_ALTERABLE | EA_ADDR_REG;
constexpr unsigned EA_DATA = EA_DATA_ALTERABLE | EA_PC_DISP | EA_PC_INDEX | EA_IMMEDIATE;
constexpr unsigned EA_ALL = EA_DATA | EA_ADDR_REG;

// Mode 7 has no register of its own and uses that field to select a further mode: mode 7 with
// register 4 gives bit 11, the immediate kind. Registers 5 to 7 are undefined there and give 0,
// which is in no set, so ea_allowed rejects them without a separate test.
unsigned ea_kind(unsigned mode, unsigned reg)
{
    if (mode < 7)
        return 1u << mode;
    if (reg <= 4)
        return 1u << (7 + reg);
    return 0;
}

// An instruction's effective address field: mode in bits 5-3, register in 2-0.
struct EaField {
    unsigned mode;
    unsigned reg;
};

EaField ea_field(uint16_t opcode)
{
    return {(opcode >> 3) & 7u, opcode & 7u};
}

bool ea_allowed(EaField ea, unsigned allowed)
{
    return (ea_kind(ea.mode, ea.reg) & allowed) != 0;
}

// Byte operations cannot address an address register directly.
unsigned without_byte_address_reg(unsigned allowed, OperandSize size)
{
    return size == SIZE_BYTE ? allowed & ~EA_ADDR_REG : allowed;
}

// Collects the text of one instruction and tracks how much of it has been read. Decoders write the
// mnemonic first and then the operands from left to right, since text is only ever appended.
class Disassembly {
  public:
    // Reading starts after the opcode word, which the caller has already fetched. An instruction
    // without extension words therefore ends with a length of 2.
    explicit Disassembly(uint32_t address) : next_(address + 2) {}

    // Before any extension word is read this is the base for branch displacements; after decoding
    // it is the address just past the instruction.
    uint32_t next_address() const { return next_; }

    uint32_t read_word()
    {
        uint32_t value = mem_read_word_disasm(next_);
        next_ += 2;
        return value;
    }

    uint32_t read_long()
    {
        uint32_t value = mem_read_long_disasm(next_);
        next_ += 4;
        return value;
    }

    void mnemonic(const char* name, OperandSize size = SIZE_NONE) { append("%s%s", name, size_suffix(size)); }

    // Starts the next operand: pads the mnemonic to eight columns before the
    // first, a comma before the others.
    void begin_operand()
    {
        // The count tells the first operand from later ones, so each operand must pass through
        // here exactly once. Text that continues an operand goes through append instead.
        if (operand_count_++ > 0) {
            append(",");
            return;
        }
        // The test comes after the append, so at least one space separates the mnemonic from its
        // operand whatever its length. A five-letter name such as moveq gets three spaces.
        do
            append(" ");
        while (length_ < 8);
    }

    void operand(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        begin_operand();
        va_list args;
        va_start(args, format);
        append_va(format, args);
        va_end(args);
    }

    void append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        append_va(format, args);
        va_end(args);
    }

    // MOVEQ and LINK data read best as signed numbers.
    void signed_immediate_operand(int32_t value)
    {
        begin_operand();
        append("#");
        signed_hex(value);
    }

    void effective_address(EaField ea, OperandSize size);
    void register_list(unsigned mask);

    const char* text() const { return text_; }

  private:
    void append_va(const char* format, va_list args)
    {
        // vsnprintf returns the length the text would have had, which can exceed the space left.
        // Clamping to the last index keeps length_ on the terminator, so the size passed on the
        // next call stays at least 1 and overlong text is cut instead of overrunning the buffer.
        int written = std::vsnprintf(text_ + length_, sizeof text_ - length_, format, args);
        if (written > 0)
            length_ = std::min(sizeof text_ - 1, length_ + size_t(written));
    }

    void signed_hex(int32_t value)
    {
        // Widening to 64 bits before negating keeps the most negative 32-bit value well defined.
        // For example, -8 prints as -$8 and 8 as $8.
        if (value < 0)
            append("-$%x", unsigned(-int64_t(value)));
        else
            append("$%x", unsigned(value));
    }

    // Decodes the top of a brief extension word: bit 15 picks an address or data register, bits
    // 14-12 its number and bit 11 a long or word index. $9800 gives a1.l.
    void index_register(uint32_t extension)
    {
        append("%c%u.%c", (extension & 0x8000) ? 'a' : 'd', (extension >> 12) & 7u,
               (extension & 0x0800) ? 'l' : 'w');
    }

    char text_[128] = {};
    // Characters in text_ without the terminator; it is both the append position and the column
    // that begin_operand pads from.
    size_t length_ = 0;
    unsigned operand_count_ = 0;
    // Address of the next unread extension word. Only read_word and read_long move it.
    uint32_t next_;
};

// Prints one operand and consumes its extension words, so with two operands the calls must follow
// the encoding order, source before destination. The caller has to reject undefined modes first,
// because mode 7 with any register above 3 is printed as an immediate. The size matters only for
// immediates, where it decides how many words are read.
void Disassembly::effective_address(EaField ea, OperandSize size)
{
    begin_operand();
    switch (ea.mode) {
    case 0:
        append("d%u", ea.reg);
        return;
    case 1:
        append("a%u", ea.reg);
        return;
    case 2:
        append("(a%u)", ea.reg);
        return;
    case 3:
        append("(a%u)+", ea.reg);
        return;
    case 4:
        append("-(a%u)", ea.reg);
        return;
    case 5:
        // The displacement is a signed word, and the cast to int16_t restores its sign: $FFF8 with
        // a6 prints as -$8(a6).
        signed_hex(int16_t(read_word()));
        append("(a%u)", ea.reg);
        return;
    case 6: {
        uint32_t extension = read_word();
        // Only the low byte is displacement; the upper bits of the same word describe the index
        // register, so the word is kept for index_register.
        signed_hex(int8_t(extension & 0xFF));
        append("(a%u,", ea.reg);
        index_register(extension);
        append(")");
        return;
    }
    default:
        break;
    }
    switch (ea.reg) {
    case 0:
        append("($%04x).w", read_word());
        return;
    case 1:
        append("($%06x).l", read_long());
        return;
    case 2: {
        // The PC-relative base is the address of the extension word.
        uint32_t base = next_;
        // With the extension word at $1002 holding $0010 the target is $001012. The sum wraps as
        // unsigned arithmetic and is then masked, so a negative displacement near address 0 still
        // gives a valid address.
        append("$%06x(pc)", (base + uint32_t(int16_t(read_word()))) & MEM_ADDRESS_MASK);
        return;
    }
    case 3: {
        // The base has to be saved before read_word moves next_ past the extension word, or the
        // target would come out 2 too high.
        uint32_t base = next_;
        uint32_t extension = read_word();
        append("$%06x(pc,", (base + uint32_t(int8_t(extension & 0xFF))) & MEM_ADDRESS_MASK);
        index_register(extension);
        append(")");
        return;
    }
    default:
        // A long immediate takes two words. A byte immediate still takes a whole word, with the
        // value in its low half, so the read position advances by 2 either way.
        if (size == SIZE_LONG)
            append("#$%x", read_long());
        else if (size == SIZE_BYTE)
            append("#$%x", read_word() & 0xFF);
        else
            append("#$%x", read_word());
        return;
    }
}

// mask: bit n set for register n, d0-d7 then a0-a7. Runs of two or more
// registers of one kind print as a range.
void Disassembly::register_list(unsigned mask)
{
    begin_operand();
    // An empty list is valid in the encoding, and printing #$0 keeps the operand from vanishing
    // from the line.
    if (mask == 0) {
        append("#$0");
        return;
    }
    bool first = true;
    // Data and address registers are scanned separately so that a range never runs from d7 into
    // a0. Mask $0307 prints as d0-d2/a0-a1, and $0180 as d7/a0.
    for (unsigned kind = 0; kind < 2; ++kind) {
        char letter = kind == 0 ? 'd' : 'a';
        for (unsigned reg = 0; reg < 8; ++reg) {
            if (!(mask & (1u << (kind * 8 + reg))))
                continue;
            unsigned last = reg;
            while (last + 1 < 8 && (mask & (1u << (kind * 8 + last + 1))))
                ++last;
            append(first ? "%c%u" : "/%c%u", letter, reg);
            if (last > reg)
                append("-%c%u", letter, last);
            first = false;
            // Continues after the run just printed; without this each register inside a range
            // would be listed again.
            reg = last;
        }
    }
}

// Mirrors the mask so that bit 0 trades places with bit 15. A predecrement mask of $8000, which
// means d0, becomes $0001 as register_list expects.
unsigned reverse_bits16(unsigned mask)
{
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit))
            reversed |= 1u << (15 - bit);
    return reversed;
}

// Bits 11-9 of most opcodes name a data or address register.
unsigned upper_register(uint16_t opcode)
{
    return (opcode >> 9) & 7u;
}

// Each decoder returns false for an opcode the 68000 does not define.

bool decode_immediate_to_status(Disassembly& d, const char* name, OperandSize size)
{
    // The status register is 16 bits wide, so no long form exists: byte size selects the condition
    // codes and word size the whole register.
    if (size == SIZE_LONG)
        return false;
    uint32_t value = d.read_word();
    d.mnemonic(name, size);
    if (size == SIZE_BYTE) {
        d.operand("#$%x", value & 0xFF);
        d.operand("ccr");
    } else {
        d.operand("#$%x", value);
        d.operand("sr");
    }
    return true;
}

bool decode_bit_operation(Disassembly& d, uint16_t opcode)
{
    static const char* const names[] = {"btst", "bchg", "bclr", "bset"};
    unsigned kind = (opcode >> 6) & 3u;
    EaField ea = ea_field(opcode);
    bool dynamic = (opcode & 0x0100) != 0;
    unsigned allowed = EA_DATA_ALTERABLE;
    // BTST only reads its operand, so it also accepts PC-relative modes, and an immediate too when
    // the bit number is in a register. The other three write the operand back and need a data
    // alterable one.
    if (kind == 0)
        allowed = dynamic ? EA_DATA : EA_DATA & ~EA_IMMEDIATE;
    if (!ea_allowed(ea, allowed))
        return false;
    d.mnemonic(names[kind]);
    if (dynamic)
        d.operand("d%u", upper_register(opcode));
    else
        d.operand("#$%x", d.read_word() & 0xFF);
    // The bit number's word comes before any extension words of the operand, so it must have been
    // read by now.
    d.effective_address(ea, SIZE_BYTE);
    return true;
}

// Uses the bit operation patterns whose mode field is 1, which would name an address register
// there. Bit 7 gives the direction, set for register to memory, and bit 6 selects long. The
// operand is always a displacement from an address register, hence the fixed mode 5.
bool decode_movep(Disassembly& d, uint16_t opcode)
{
    unsigned mode = (opcode >> 6) & 3u;
    d.mnemonic("movep", (mode & 1) ? SIZE_LONG : SIZE_WORD);
    EaField memory = {5, opcode & 7u};
    if (mode & 2) {
        d.operand("d%u", upper_register(opcode));
        d.effective_address(memory, SIZE_NONE);
    } else {
        d.effective_address(memory, SIZE_NONE);
        d.operand("d%u", upper_register(opcode));
    }
    return true;
}

bool decode_line0(Disassembly& d, uint16_t opcode)
{
    // Bit 8 marks the forms that name a data register in bits 11-9. It has to be tested first,
    // because otherwise those bits would be taken for the operation number below.
    if (opcode & 0x0100)
        return ea_field(opcode).mode == 1 ? decode_movep(d, opcode) : decode_bit_operation(d, opcode);
    static const char* const names[] = {"ori", "andi", "subi", "addi", nullptr, "eori", "cmpi", nullptr};
    unsigned operation = upper_register(opcode);
    if (operation == 4)
        return decode_bit_operation(d, opcode);
    const char* name = names[operation];
    OperandSize size = size_from_field(opcode >> 6);
    if (!name || size == SIZE_NONE)
        return false;
    EaField ea = ea_field(opcode);
    // An immediate destination is impossible, so this pattern stands for the status registers and
    // only ORI, ANDI and EORI have it. $003C is the ccr form of ORI and $007C its sr form.
    if (ea.mode == 7 && ea.reg == 4)
        return (operation == 0 || operation == 1 || operation == 5) &&
               decode_immediate_to_status(d, name, size);
    if (!ea_allowed(ea, EA_DATA_ALTERABLE))
        return false;
    d.mnemonic(name, size);
    // Mode 7, register 4 makes effective_address read the immediate that follows the opcode, ahead
    // of the destination's extension words. $0640 $0005 becomes addi.w with #$5,d0.
    d.effective_address({7, 4}, size);
    d.effective_address(ea, size);
    return true;
}

bool decode_move(Disassembly& d, uint16_t opcode)
{
    // MOVE has its own size code in bits 13-12: 01 byte, 11 word, 10 long. It differs from the
    // usual two-bit field, so size_from_field cannot be used here.
    static const OperandSize sizes[] = {SIZE_NONE, SIZE_BYTE, SIZE_LONG, SIZE_WORD};
    OperandSize size = sizes[(opcode >> 12) & 3];
    EaField source = ea_field(opcode);
    // The destination field is laid out the other way round from the source, with the register in
    // bits 11-9 and the mode in bits 8-6.
    EaField destination = {(opcode >> 6) & 7u, upper_register(opcode)};
    bool to_address_reg = destination.mode == 1;
    if (to_address_reg && size == SIZE_BYTE)
        return false;
    if (!ea_allowed(source, without_byte_address_reg(EA_ALL, size)))
        return false;
    if (!to_address_reg && !ea_allowed(destination, EA_DATA_ALTERABLE))
        return false;
    d.mnemonic(to_address_reg ? "movea" : "move", size);
    d.effective_address(source, size);
    d.effective_address(destination, size);
    return true;
}

// Single-operand instructions with a size field: NEGX, CLR, NEG, NOT, TST.
bool decode_single_operand(Disassembly& d, const char* name, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    if (!ea_allowed(ea, EA_DATA_ALTERABLE))
        return false;
    OperandSize size = size_from_field(opcode >> 6);
    d.mnemonic(name, size);
    d.effective_address(ea, size);
    return true;
}

bool decode_status_move(Disassembly& d, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    unsigned which = (opcode >> 9) & 3u; // 0 from SR, 2 to CCR, 3 to SR
    if (which == 1)
        return false;
    if (!ea_allowed(ea, which == 0 ? EA_DATA_ALTERABLE : EA_DATA))
        return false;
    d.mnemonic("move", SIZE_WORD);
    if (which == 0) {
        d.operand("sr");
        d.effective_address(ea, SIZE_WORD);
    } else {
        d.effective_address(ea, SIZE_WORD);
        d.operand(which == 2 ? "ccr" : "sr");
    }
    return true;
}

bool decode_movem(Disassembly& d, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    bool to_registers = (opcode & 0x0400) != 0;
    unsigned allowed = to_registers ? EA_CONTROL | EA_POSTINC : EA_CONTROL_ALTERABLE | EA_PREDEC;
    if (!ea_allowed(ea, allowed))
        return false;
    OperandSize size = (opcode & 0x0040) ? SIZE_LONG : SIZE_WORD;
    // The register mask directly follows the opcode and must be read before the address's
    // extension words, even when the list is printed last.
    unsigned mask = d.read_word();
    // With predecrement the mask runs from a7 (bit 0) down to d0 (bit 15).
    if (ea.mode == 4)
        mask = reverse_bits16(mask);
    d.mnemonic("movem", size);
    if (to_registers) {
        d.effective_address(ea, size);
        d.register_list(mask);
    } else {
        d.register_list(mask);
        d.effective_address(ea, size);
    }
    return true;
}

bool decode_line4_group48(Disassembly& d, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    switch ((opcode >> 6) & 3) {
    case 0:
        if (!ea_allowed(ea, EA_DATA_ALTERABLE))
            return false;
        d.mnemonic("nbcd");
        d.effective_address(ea, SIZE_BYTE);
        return true;
    case 1:
        // Register direct is not a control mode, so PEA has no use for this pattern and SWAP takes
        // it. EXT shares the MOVEM patterns below in the same way.
        if (ea.mode == 0) {
            d.mnemonic("swap");
            d.operand("d%u", ea.reg);
            return true;
        }
        if (!ea_allowed(ea, EA_CONTROL))
            return false;
        d.mnemonic("pea");
        d.effective_address(ea, SIZE_LONG);
        return true;
    default:
        if (ea.mode == 0) {
            d.mnemonic("ext", (opcode & 0x0040) ? SIZE_LONG : SIZE_WORD);
            d.operand("d%u", ea.reg);
            return true;
        }
        return decode_movem(d, opcode);
    }
}

bool decode_line4_group4e(Disassembly& d, uint16_t opcode)
{
    unsigned low = opcode & 0xFF;
    // The upper half of the group is JSR and JMP with a full address field; the lower half holds
    // fixed patterns with at most a register or a trap number in the low bits.
    if (low >= 0x80) {
        EaField ea = ea_field(opcode);
        if (!ea_allowed(ea, EA_CONTROL))
            return false;
        d.mnemonic(low >= 0xC0 ? "jmp" : "jsr");
        d.effective_address(ea, SIZE_NONE);
        return true;
    }
    unsigned reg = opcode & 7u;
    switch (low & 0xF8) {
    case 0x40:
    case 0x48:
        d.mnemonic("trap");
        d.operand("#$%x", opcode & 0xFu);
        return true;
    case 0x50:
        d.mnemonic("link");
        d.operand("a%u", reg);
        d.signed_immediate_operand(int16_t(d.read_word()));
        return true;
    case 0x58:
        d.mnemonic("unlk");
        d.operand("a%u", reg);
        return true;
    case 0x60:
        d.mnemonic("move", SIZE_LONG);
        d.operand("a%u", reg);
        d.operand("usp");
        return true;
    case 0x68:
        d.mnemonic("move", SIZE_LONG);
        d.operand("usp");
        d.operand("a%u", reg);
        return true;
    default:
        break;
    }
    static const char* const controls[8] = {"reset", "nop", "stop", "rte", nullptr, "rts", "trapv", "rtr"};
    const char* name = (low >= 0x70 && low < 0x78) ? controls[low - 0x70] : nullptr;
    if (!name)
        return false;
    d.mnemonic(name);
    // STOP is the only one of these with an extension word, the value it loads into the status
    // register. Leaving it unread would make the length 2 instead of 4.
    if (low == 0x72)
        d.operand("#$%x", d.read_word());
    return true;
}

bool decode_line4(Disassembly& d, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    if (opcode & 0x0100) {
        unsigned kind = (opcode >> 6) & 7u;
        // Bits 8-6 are taken together here: 111 is LEA and 110 is CHK. The other values are
        // undefined on the 68000.
        if (kind == 7 && ea_allowed(ea, EA_CONTROL)) {
            d.mnemonic("lea");
            d.effective_address(ea, SIZE_LONG);
            d.operand("a%u", upper_register(opcode));
            return true;
        }
        if (kind == 6 && ea_allowed(ea, EA_DATA)) {
            d.mnemonic("chk", SIZE_WORD);
            d.effective_address(ea, SIZE_WORD);
            d.operand("d%u", upper_register(opcode));
            return true;
        }
        return false;
    }
    bool size_is_11 = ((opcode >> 6) & 3) == 3;
    switch ((opcode >> 8) & 0xF) {
    case 0x0:
        return size_is_11 ? decode_status_move(d, opcode) : decode_single_operand(d, "negx", opcode);
    case 0x2:
        return !size_is_11 && decode_single_operand(d, "clr", opcode);
    case 0x4:
        return size_is_11 ? decode_status_move(d, opcode) : decode_single_operand(d, "neg", opcode);
    case 0x6:
        return size_is_11 ? decode_status_move(d, opcode) : decode_single_operand(d, "not", opcode);
    case 0x8:
        return decode_line4_group48(d, opcode);
    case 0xA:
        // This opcode lies in the TAS pattern with an immediate operand, which the check below
        // rejects, so it must be recognised first.
        if (opcode == 0x4AFC) {
            d.mnemonic("illegal");
            return true;
        }
        if (!size_is_11)
            return decode_single_operand(d, "tst", opcode);
        if (!ea_allowed(ea, EA_DATA_ALTERABLE))
            return false;
        d.mnemonic("tas");
        d.effective_address(ea, SIZE_BYTE);
        return true;
    case 0xC:
        return (opcode & 0x0080) && decode_movem(d, opcode);
    case 0xE:
        return decode_line4_group4e(d, opcode);
    default:
        return false;
    }
}

bool decode_line5(Disassembly& d, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    unsigned condition = (opcode >> 8) & 0xFu;
    if (((opcode >> 6) & 3) == 3) {
        if (ea.mode == 1) {
            // The displacement counts from its own word, so the base is taken before reading it.
            // $51C8 $FFFE at $1000 gives $1002 - 2, printed as dbf with d0,$001000.
            uint32_t base = d.next_address();
            int16_t displacement = int16_t(d.read_word());
            d.append("db%s", condition_names[condition]);
            d.operand("d%u", ea.reg);
            d.operand("$%06x", (base + uint32_t(displacement)) & MEM_ADDRESS_MASK);
            return true;
        }
        if (!ea_allowed(ea, EA_DATA_ALTERABLE))
            return false;
        d.append("s%s", condition_names[condition]);
        d.effective_address(ea, SIZE_BYTE);
        return true;
    }
    OperandSize size = size_from_field(opcode >> 6);
    if (!ea_allowed(ea, without_byte_address_reg(EA_ALTERABLE, size)))
        return false;
    unsigned data = upper_register(opcode);
    d.mnemonic((opcode & 0x0100) ? "subq" : "addq", size);
    // Three bits hold 1 to 8, with 0 standing for 8, so $5048 adds 8 to a0.
    d.operand("#$%x", data == 0 ? 8u : data);
    d.effective_address(ea, size);
    return true;
}

bool decode_branch(Disassembly& d, uint16_t opcode)
{
    uint32_t base = d.next_address();
    int32_t displacement = int8_t(opcode & 0xFF);
    // A zero byte displacement means that a word displacement follows. Both forms count from the
    // address after the opcode: $60FE at $1000 branches to $001000, with a length of 2.
    if (displacement == 0)
        displacement = int16_t(d.read_word());
    unsigned condition = (opcode >> 8) & 0xFu;
    if (condition == 0)
        d.mnemonic("bra");
    else if (condition == 1)
        d.mnemonic("bsr");
    else
        d.append("b%s", condition_names[condition]);
    d.operand("$%06x", (base + uint32_t(displacement)) & MEM_ADDRESS_MASK);
    return true;
}

bool decode_moveq(Disassembly& d, uint16_t opcode)
{
    if (opcode & 0x0100)
        return false;
    d.mnemonic("moveq");
    d.signed_immediate_operand(int8_t(opcode & 0xFF));
    d.operand("d%u", upper_register(opcode));
    return true;
}

// ABCD, SBCD, ADDX, SUBX: register to register or memory to memory.
bool decode_extended(Disassembly& d, const char* name, OperandSize size, uint16_t opcode)
{
    d.mnemonic(name, size);
    if (opcode & 0x0008) {
        d.operand("-(a%u)", opcode & 7u);
        d.operand("-(a%u)", upper_register(opcode));
    } else {
        d.operand("d%u", opcode & 7u);
        d.operand("d%u", upper_register(opcode));
    }
    return true;
}

// The word multiply and divide forms: <ea>,Dn with data addressing.
bool decode_multiply_divide(Disassembly& d, const char* name, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    if (!ea_allowed(ea, EA_DATA))
        return false;
    d.mnemonic(name, SIZE_WORD);
    d.effective_address(ea, SIZE_WORD);
    d.operand("d%u", upper_register(opcode));
    return true;
}

// OR, AND, ADD, SUB, CMP, EOR in their <ea>,Dn and Dn,<ea> forms.
bool decode_register_arithmetic(Disassembly& d, const char* name, uint16_t opcode, unsigned source_allowed,
                                unsigned destination_allowed)
{
    EaField ea = ea_field(opcode);
    OperandSize size = size_from_field(opcode >> 6);
    unsigned reg = upper_register(opcode);
    // Bit 8 set means the register is the source and the address field the destination. The
    // permitted sets differ because a result cannot be written to a PC-relative or immediate
    // operand.
    if (opcode & 0x0100) {
        if (!ea_allowed(ea, destination_allowed))
            return false;
        d.mnemonic(name, size);
        d.operand("d%u", reg);
        d.effective_address(ea, size);
        return true;
    }
    if (!ea_allowed(ea, without_byte_address_reg(source_allowed, size)))
        return false;
    d.mnemonic(name, size);
    d.effective_address(ea, size);
    d.operand("d%u", reg);
    return true;
}

// ADDA, SUBA, CMPA: <ea>,An in word or long size.
bool decode_address_arithmetic(Disassembly& d, const char* name, uint16_t opcode)
{
    EaField ea = ea_field(opcode);
    if (!ea_allowed(ea, EA_ALL))
        return false;
    OperandSize size = (opcode & 0x0100) ? SIZE_LONG : SIZE_WORD;
    d.mnemonic(name, size);
    d.effective_address(ea, size);
    d.operand("a%u", upper_register(opcode));
    return true;
}

bool is_size_11(uint16_t opcode)
{
    return ((opcode >> 6) & 3) == 3;
}

bool decode_line8(Disassembly& d, uint16_t opcode)
{
    if (is_size_11(opcode))
        return decode_multiply_divide(d, (opcode & 0x0100) ? "divs" : "divu", opcode);
    // Byte size with bit 8 set and mode 0 or 1 would be OR into a register, which that direction
    // does not allow, so the encoding is reused for SBCD. ABCD sits at the same place among the
    // AND opcodes.
    if ((opcode & 0x01F0) == 0x0100)
        return decode_extended(d, "sbcd", SIZE_NONE, opcode);
    return decode_register_arithmetic(d, "or", opcode, EA_DATA, EA_MEMORY_ALTERABLE);
}

// SUB and ADD share one layout (lines 9 and D).
bool decode_add_sub(Disassembly& d, uint16_t opcode, const char* name, const char* address_name,
                    const char* extended_name)
{
    if (is_size_11(opcode))
        return decode_address_arithmetic(d, address_name, opcode);
    // Bits 5-4 clear mean mode 0 or 1, which the register to memory form excludes, so these
    // patterns are the extended ones: $D141 is addx.w with d1,d0. The size 11 test has to come
    // first, since the long address forms also have bit 8 set.
    if ((opcode & 0x0130) == 0x0100)
        return decode_extended(d, extended_name, size_from_field(opcode >> 6), opcode);
    return decode_register_arithmetic(d, name, opcode, EA_ALL, EA_MEMORY_ALTERABLE);
}

bool decode_lineb(Disassembly& d, uint16_t opcode)
{
    if (is_size_11(opcode))
        return decode_address_arithmetic(d, "cmpa", opcode);
    // Mode 1 in the EOR half would name an address register, which EOR cannot write, so CMPM takes
    // those patterns and must be picked out before the general decoder refuses them.
    if ((opcode & 0x0138) == 0x0108) {
        d.mnemonic("cmpm", size_from_field(opcode >> 6));
        d.operand("(a%u)+", opcode & 7u);
        d.operand("(a%u)+", upper_register(opcode));
        return true;
    }
    return decode_register_arithmetic(d, (opcode & 0x0100) ? "eor" : "cmp", opcode, EA_ALL,
                                      EA_DATA_ALTERABLE);
}

bool decode_exg(Disassembly& d, uint16_t opcode)
{
    unsigned mode = (opcode >> 3) & 0x1Fu;
    static const char kinds[3][2] = {{'d', 'd'}, {'a', 'a'}, {'d', 'a'}};
    // The five bits 7-3 fix the kinds of both registers, and values other than these three are
    // undefined. In the mixed form the data register is in bits 11-9 and prints first: $C188 is
    // exg with d0,a0.
    int kind = mode == 0x08 ? 0 : mode == 0x09 ? 1 : mode == 0x11 ? 2 : -1;
    if (kind < 0)
        return false;
    d.mnemonic("exg");
    d.operand("%c%u", kinds[kind][0], upper_register(opcode));
    d.operand("%c%u", kinds[kind][1], opcode & 7u);
    return true;
}

bool decode_linec(Disassembly& d, uint16_t opcode)
{
    if (is_size_11(opcode))
        return decode_multiply_divide(d, (opcode & 0x0100) ? "muls" : "mulu", opcode);
    if ((opcode & 0x01F0) == 0x0100)
        return decode_extended(d, "abcd", SIZE_NONE, opcode);
    // ABCD has to be tested before this, because its byte-size patterns match this mask too.
    if ((opcode & 0x0130) == 0x0100)
        return decode_exg(d, opcode);
    return decode_register_arithmetic(d, "and", opcode, EA_DATA, EA_MEMORY_ALTERABLE);
}

bool decode_shift(Disassembly& d, uint16_t opcode)
{
    static const char* const names[4][2] = {{"asr", "asl"}, {"lsr", "lsl"}, {"roxr", "roxl"}, {"ror", "rol"}};
    unsigned left = (opcode >> 8) & 1u;
    if (is_size_11(opcode)) {
        EaField ea = ea_field(opcode);
        // The memory form shifts a word by one place, so bits 11-9 need no count: bits 10-9 give
        // the operation instead and bit 11 must be clear.
        if ((opcode & 0x0800) || !ea_allowed(ea, EA_MEMORY_ALTERABLE))
            return false;
        d.mnemonic(names[(opcode >> 9) & 3][left], SIZE_WORD);
        d.effective_address(ea, SIZE_WORD);
        return true;
    }
    d.mnemonic(names[(opcode >> 3) & 3][left], size_from_field(opcode >> 6));
    unsigned count = upper_register(opcode);
    // Bit 5 chooses between a count held in a data register and a constant in the opcode. For a
    // constant 0 means 8, so $E148 is lsl.w with #$8,d0.
    if (opcode & 0x0020)
        d.operand("d%u", count);
    else
        d.operand("#$%x", count == 0 ? 8u : count);
    d.operand("d%u", opcode & 7u);
    return true;
}

bool decode(Disassembly& d, uint16_t opcode)
{
    switch (opcode >> 12) {
    case 0x0:
        return decode_line0(d, opcode);
    case 0x1:
    case 0x2:
    case 0x3:
        return decode_move(d, opcode);
    case 0x4:
        return decode_line4(d, opcode);
    case 0x5:
        return decode_line5(d, opcode);
    case 0x6:
        return decode_branch(d, opcode);
    case 0x7:
        return decode_moveq(d, opcode);
    case 0x8:
        return decode_line8(d, opcode);
    case 0x9:
        return decode_add_sub(d, opcode, "sub", "suba", "subx");
    case 0xB:
        return decode_lineb(d, opcode);
    case 0xC:
        return decode_linec(d, opcode);
    case 0xD:
        return decode_add_sub(d, opcode, "add", "adda", "addx");
    case 0xE:
        return decode_shift(d, opcode);
    default:
        return false; // line A and line F emulator opcodes
    }
}

} // namespace

// Returns the bytes used, 2 for an undefined opcode and up to 10 for a MOVE with a long immediate
// and a long absolute address. With text_size 0 nothing is written to text but the length is still
// returned; otherwise the line is cut to fit and terminated.
unsigned m68k_disassemble(char* text, size_t text_size, uint32_t address)
{
    uint16_t opcode = uint16_t(mem_read_word_disasm(address));
    Disassembly disassembly(address);
    unsigned length = 2;
    if (decode(disassembly, opcode)) {
        length = disassembly.next_address() - address;
        if (text_size > 0)
            std::snprintf(text, text_size, "%s", disassembly.text());
    } else if (text_size > 0) {
        std::snprintf(text, text_size, "dc.w    $%04x", opcode);
    }
    return length;
}
