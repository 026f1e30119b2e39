// The disassembler's text for every instruction group and addressing mode of
// the 68000, and its fallback for opcodes the 68000 does not define. Each
// case is placed at CASE_ADDRESS, which fixes PC-relative and branch targets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/m68k.h"
#include "machine/memory.h"

namespace {

// Targets in the expected text are worked out from here. A displacement counts from the address of
// the word after the opcode for branches, and from its own extension word for PC-relative
// operands. So 0x6002 gives 0x1002 + 2 = $001004, and the btst row with an immediate word first
// gives 0x1004 + 0x10 = $001014. Moving this address means rewriting those rows.
constexpr uint32_t CASE_ADDRESS = 0x001000;

// One instruction and what the disassembler must make of it.
struct DisassemblyCase {
    // The opcode followed by its extension words, in memory order. At most eight are placed in
    // memory; the longest row has five.
    std::vector<uint16_t> words;
    // The exact text, including the padding that starts the operands in column 8.
    const char* text;
    // Bytes the instruction takes, the value m68k_disassemble returns. For an undefined opcode it
    // is 2, the opcode word alone.
    unsigned length;
};

// Mnemonics, operand order and register fields follow the encodings; every
// row was cross-checked against the GNU binutils disassembler.
const DisassemblyCase defined_instructions[] = {
    {{0x0001, 0x0012}, "ori.b   #$12,d1", 4},
    {{0x009b, 0x1234, 0x5678}, "ori.l   #$12345678,(a3)+", 6},
    {{0x023c, 0x001f}, "andi.b  #$1f,ccr", 4},
    {{0x027c, 0xf8ff}, "andi.w  #$f8ff,sr", 4},
    {{0x0a7c, 0x2000}, "eori.w  #$2000,sr", 4},
    {{0x0464, 0x0005}, "subi.w  #$5,-(a4)", 4},
    {{0x06ad, 0x0000, 0x0001, 0x0010}, "addi.l  #$1,$10(a5)", 8},
    {{0x0a36, 0x00ff, 0x2004}, "eori.b  #$ff,$4(a6,d2.w)", 6},
    {{0x0c78, 0x0007, 0x1234}, "cmpi.w  #$7,($1234).w", 6},
    {{0x0cb9, 0x0000, 0x0007, 0x0012, 0x3456}, "cmpi.l  #$7,($123456).l", 10},
    {{0x0800, 0x0003}, "btst    #$3,d0", 4},
    {{0x083a, 0x0007, 0x0010}, "btst    #$7,$001014(pc)", 6},
    {{0x08d9, 0x0002}, "bset    #$2,(a1)+", 4},
    {{0x0302}, "btst    d1,d2", 2},
    {{0x0764}, "bchg    d3,-(a4)", 2},
    {{0x0ff0, 0x98fe}, "bset    d7,-$2(a0,a1.l)", 4},
    {{0x013c, 0x0012}, "btst    d0,#$12", 4},
    {{0x013b, 0x10fe}, "btst    d0,$001000(pc,d1.w)", 4},
    {{0x0109, 0x0010}, "movep.w $10(a1),d0", 4},
    {{0x074a, 0xfffc}, "movep.l -$4(a2),d3", 4},
    {{0x098d, 0x0000}, "movep.w d4,$0(a5)", 4},
    {{0x1318}, "move.b  (a0)+,-(a1)", 2},
    {{0x354b, 0x0020}, "move.w  a3,$20(a2)", 4},
    {{0x2e3c, 0x1234, 0x5678}, "move.l  #$12345678,d7", 6},
    {{0x23fa, 0x0100, 0x1234, 0x5678}, "move.l  $001102(pc),($12345678).l", 8},
    {{0x30bb, 0x0804}, "move.w  $001006(pc,d0.l),(a0)", 4},
    {{0x347c, 0x8000}, "movea.w #$8000,a2", 4},
    {{0x4000}, "negx.b  d0", 2},
    {{0x4250}, "clr.w   (a0)", 2},
    {{0x44a7}, "neg.l   -(a7)", 2},
    {{0x4638, 0x0010}, "not.b   ($0010).w", 4},
    {{0x40c0}, "move.w  sr,d0", 2},
    {{0x44c1}, "move.w  d1,ccr", 2},
    {{0x46fc, 0x2700}, "move.w  #$2700,sr", 4},
    {{0x4810}, "nbcd    (a0)", 2},
    {{0x4843}, "swap    d3", 2},
    {{0x487a, 0x0020}, "pea     $001022(pc)", 4},
    {{0x4881}, "ext.w   d1", 2},
    {{0x48c2}, "ext.l   d2", 2},
    {{0x48e7, 0xfffe}, "movem.l d0-d7/a0-a6,-(a7)", 4},
    {{0x4cdf, 0x7fff}, "movem.l (a7)+,d0-d7/a0-a6", 4},
    {{0x4890, 0x0205}, "movem.w d0/d2/a1,(a0)", 4},
    {{0x4cba, 0x2006, 0x0010}, "movem.w $001014(pc),d1-d2/a5", 6},
    {{0x4a98}, "tst.l   (a0)+", 2},
    {{0x4ad1}, "tas     (a1)", 2},
    {{0x4afc}, "illegal", 2},
    {{0x4e40}, "trap    #$0", 2},
    {{0x4e4f}, "trap    #$f", 2},
    {{0x4e56, 0xfff8}, "link    a6,#-$8", 4},
    {{0x4e5e}, "unlk    a6", 2},
    {{0x4e62}, "move.l  a2,usp", 2},
    {{0x4e6b}, "move.l  usp,a3", 2},
    {{0x4e70}, "reset", 2},
    {{0x4e71}, "nop", 2},
    {{0x4e72, 0x2700}, "stop    #$2700", 4},
    {{0x4e73}, "rte", 2},
    {{0x4e75}, "rts", 2},
    {{0x4e76}, "trapv", 2},
    {{0x4e77}, "rtr", 2},
    {{0x4eb9, 0x0012, 0x3456}, "jsr     ($123456).l", 6},
    {{0x4ef0, 0x0002}, "jmp     $2(a0,d0.w)", 4},
    {{0x45bc, 0x0064}, "chk.w   #$64,d2", 4},
    {{0x43e8, 0x0010}, "lea     $10(a0),a1", 4},
    {{0x5088}, "addq.l  #$8,a0", 2},
    {{0x5711}, "subq.b  #$3,(a1)", 2},
    {{0x51c8, 0xfffe}, "dbf     d0,$001000", 4},
    {{0x57c9, 0x00fe}, "dbeq    d1,$001100", 4},
    {{0x50c0}, "st      d0", 2},
    {{0x5fe1}, "sle     -(a1)", 2},
    {{0x6002}, "bra     $001004", 2},
    {{0x6000, 0x01fe}, "bra     $001200", 4},
    {{0x6100, 0xfefe}, "bsr     $000f00", 4},
    {{0x62fe}, "bhi     $001000", 2},
    {{0x60ff}, "bra     $001001", 2},
    {{0x7eff}, "moveq   #-$1,d7", 2},
    {{0x767f}, "moveq   #$7f,d3", 2},
    {{0x8250}, "or.w    (a0),d1", 2},
    {{0x8591}, "or.l    d2,(a1)", 2},
    {{0x80c1}, "divu.w  d1,d0", 2},
    {{0x85fc, 0x0003}, "divs.w  #$3,d2", 4},
    {{0x8109}, "sbcd    -(a1),-(a0)", 2},
    {{0x9248}, "sub.w   a0,d1", 2},
    {{0x9ffc, 0x0001, 0x0000}, "suba.l  #$10000,a7", 6},
    {{0x9101}, "subx.b  d1,d0", 2},
    {{0xb488}, "cmp.l   a0,d2", 2},
    {{0xb2c0}, "cmpa.w  d0,a1", 2},
    {{0xb308}, "cmpm.b  (a0)+,(a1)+", 2},
    {{0xb550}, "eor.w   d2,(a0)", 2},
    {{0xc5a1}, "and.l   d2,-(a1)", 2},
    {{0xc0c1}, "mulu.w  d1,d0", 2},
    {{0xc5d0}, "muls.w  (a0),d2", 2},
    {{0xc101}, "abcd    d1,d0", 2},
    {{0xc149}, "exg     a0,a1", 2},
    {{0xc58b}, "exg     d2,a3", 2},
    {{0xd5a8, 0x0004}, "add.l   d2,$4(a0)", 4},
    {{0xd0c1}, "adda.w  d1,a0", 2},
    {{0xd109}, "addx.b  -(a1),-(a0)", 2},
    {{0xe081}, "asr.l   #$8,d1", 2},
    {{0xe52b}, "lsl.b   d2,d3", 2},
    {{0xe84c}, "lsr.w   #$4,d4", 2},
    {{0xebb6}, "roxl.l  d5,d6", 2},
    {{0xe2ba}, "ror.l   d1,d2", 2},
    {{0xe1d0}, "asl.w   (a0)", 2},
    {{0xe4f9, 0x0012, 0x3456}, "roxr.w  ($123456).l", 6},
};

// Line A and line F, 68010/68020 additions, byte operations on address
// registers, and undefined size or mode fields.
const DisassemblyCase undefined_opcodes[] = {
    {{0xa000}, "dc.w    $a000", 2}, {{0xffff}, "dc.w    $ffff", 2}, {{0x4e7a}, "dc.w    $4e7a", 2},
    {{0x4afb}, "dc.w    $4afb", 2}, {{0x00fc}, "dc.w    $00fc", 2}, {{0x0e10}, "dc.w    $0e10", 2},
    {{0x1008}, "dc.w    $1008", 2}, {{0x1040}, "dc.w    $1040", 2}, {{0x5108}, "dc.w    $5108", 2},
    {{0x4100}, "dc.w    $4100", 2}, {{0x4e74}, "dc.w    $4e74", 2}, {{0x7100}, "dc.w    $7100", 2},
    {{0x90fd}, "dc.w    $90fd", 2}, {{0xe8c0}, "dc.w    $e8c0", 2},
};

class Disassembler : public ::testing::Test {
  protected:
    // Memory is set up once for the whole suite, because each test writes the words it decodes
    // before it reads them.
    static void SetUpTestSuite() { mem_init(); }

    // Places the words at CASE_ADDRESS, pads them to eight with NOPs, and compares both the
    // returned length and the text. The two checks catch different errors: a wrong length would
    // put a listing out of step with the code even when the text is right.
    static void expect_case(const DisassemblyCase& c)
    {
        // Both tables run through this one function, so the text is what tells a failing row from
        // the others.
        SCOPED_TRACE(c.text);
        // Words past the instruction stay nonzero so an overlong read shows.
        for (uint32_t i = 0; i < 8; ++i)
            mem_put_word(CASE_ADDRESS + 2 * i, i < c.words.size() ? c.words[i] : 0x4E71);
        // Far longer than any row's text, so these cases never meet the cutting that a separate
        // test covers.
        char text[128];
        EXPECT_EQ(m68k_disassemble(text, sizeof text, CASE_ADDRESS), c.length);
        EXPECT_STREQ(text, c.text);
    }
};

TEST_F(Disassembler, DecodesEveryGroupAndAddressingMode)
{
    // EXPECT checks do not stop the loop, so one run reports every row that fails.
    for (const DisassemblyCase& c : defined_instructions)
        expect_case(c);
}

TEST_F(Disassembler, ShowsUndefinedOpcodesAsDataWords)
{
    // The length of 2 matters as much as the text: a listing can then go on at the very next word,
    // whatever the unknown opcode would have taken as operands.
    for (const DisassemblyCase& c : undefined_opcodes)
        expect_case(c);
}

// Addresses have 24 bits, so the word after 0xFFFFFE lies at 0xFFFFFE + 2 = 0x1000000, which wraps
// to 0.
TEST_F(Disassembler, ExtensionWordsWrapAtTheTopOfTheAddressSpace)
{
    mem_put_word(0xFFFFFE, 0x303C); // move.w #imm,d0
    mem_put_word(0x000000, 0x1234);
    char text[64];
    // The length counts both words although they lie at opposite ends of memory.
    EXPECT_EQ(m68k_disassemble(text, sizeof text, 0xFFFFFE), 4u);
    EXPECT_STREQ(text, "move.w  #$1234,d0");
}

TEST_F(Disassembler, CutsTheTextToTheBuffer)
{
    mem_put_word(CASE_ADDRESS, 0x2E3C); // move.l #$12345678,d7
    mem_put_long(CASE_ADDRESS + 2, 0x12345678);
    // Room for eight characters and the terminating zero, which is exactly the padded mnemonic;
    // the operands are lost.
    char text[9];
    // With no zero bytes in the buffer beforehand, the terminator can only come from the
    // disassembler.
    std::memset(text, 'x', sizeof text);
    // Cutting the text does not shorten the instruction: the length is still the opcode and its
    // 32-bit immediate, 2 + 4 bytes.
    EXPECT_EQ(m68k_disassemble(text, sizeof text, CASE_ADDRESS), 6u);
    EXPECT_STREQ(text, "move.l  ");
}

} // namespace
