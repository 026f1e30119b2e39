// MOVEM blocks where the conformance vectors rarely go: across the top of
// the address space, and over watched memory, where each value written must
// still be reported on its own.
#include <string>

#include "machine/log.h"
#include "tests/cpu/core_test_support.h"
#include "tests/support/trace_capture.h"

namespace {

using BlockMove = CoreTest;

constexpr uint16_t MOVEM_L_D0_D3_TO_A0 = 0x48D0;         // movem.l d0-d3,(a0)
constexpr uint16_t MOVEM_L_D0_D3_PREDEC_A0 = 0x48E0;     // movem.l d0-d3,-(a0)
constexpr uint16_t MOVEM_L_A0_POSTINC_TO_D4_D7 = 0x4CD8; // movem.l (a0)+,d4-d7
constexpr uint16_t MOVEM_W_A0_POSTINC_TO_D4_D7 = 0x4C98; // movem.w (a0)+,d4-d7

// The values differ per register, 0x10203040 in D0 up to 0x4080C100 in D3, so a swapped or
// misplaced register shows up in the comparison.
void set_d0_to_d3()
{
    for (int n = 0; n < 4; n++)
        m68k_set_reg(M68kRegister(M68K_REG_D0 + n), 0x10203040u * uint32_t(n + 1));
}

TEST_F(BlockMove, LongsWrapAtTheTopOfMemoryBothWays)
{
    struct Case {
        const char* name;
        uint16_t store_opcode;
        uint16_t store_mask;
        uint32_t a0;
    };
    // Both stores put D0 at 0xFFFFF8, D1 at 0xFFFFFC, D2 at 0 and D3 at 4.
    for (Case c : {Case{"(a0)", MOVEM_L_D0_D3_TO_A0, 0x000F, 0xFFFFF8},
                   Case{"-(a0)", MOVEM_L_D0_D3_PREDEC_A0, 0xF000, 0x01000008}}) {
        SetUp();
        // The predecrement form reads its mask in reverse, with D0 in bit 15, so 0xF000 names the
        // same registers as 0x000F does for (a0). Its A0 starts 16 bytes above the block:
        // 0x01000008 - 16 = 0xFFFFF8.
        put_code({c.store_opcode, c.store_mask, MOVEM_L_A0_POSTINC_TO_D4_D7, 0x00F0});
        set_d0_to_d3();
        m68k_set_reg(M68K_REG_A0, c.a0);
        // A budget of one cycle still runs one whole instruction. D2 and D3 land on the reset
        // vectors, which does no harm here because the reset is already done and SetUp writes them
        // again for the next case.
        m68k_execute(1);
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(mem_get_long(0xFFFFF8 + 4 * uint32_t(n)), 0x10203040u * uint32_t(n + 1))
                << c.name << " D" << n;
        // Puts both cases at the same start, so the load is checked independently of what the
        // store left in A0.
        m68k_set_reg(M68K_REG_A0, 0xFFFFF8);
        m68k_execute(1);
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(reg(M68kRegister(M68K_REG_D4 + n)), 0x10203040u * uint32_t(n + 1))
                << c.name << " D" << n + 4;
        EXPECT_EQ(reg(M68K_REG_A0), 0x01000008u) << c.name << ": the register itself is not masked";
    }
}

TEST_F(BlockMove, WordsAcrossTheTopAreSignExtended)
{
    put_code({MOVEM_W_A0_POSTINC_TO_D4_D7, 0x00F0});
    // Two words lie below the top and two above the wrap, with a negative and a positive value on
    // each side: 0x8001 must load as 0xFFFF8001 and 0x7FFF as 0x00007FFF.
    mem_put_word(0xFFFFFC, 0x8001);
    mem_put_word(0xFFFFFE, 0x7FFF);
    mem_put_word(0x000000, 0xFFFF);
    mem_put_word(0x000002, 0x0002);
    m68k_set_reg(M68K_REG_A0, 0xFFFFFC);
    m68k_execute(1);
    EXPECT_EQ(reg(M68K_REG_D4), 0xFFFF8001u);
    EXPECT_EQ(reg(M68K_REG_D5), 0x00007FFFu);
    EXPECT_EQ(reg(M68K_REG_D6), 0xFFFFFFFFu);
    EXPECT_EQ(reg(M68K_REG_D7), 0x00000002u);
}

TEST_F(BlockMove, EachWriteIntoTheWatchIsReported)
{
    TraceCapture trace;
    ASSERT_TRUE(trace.is_open());
    // The end is exclusive: of the longs at 200000, 200004, 200008 and 20000C, the middle two are
    // reported.
    mem_write_watch = {0x200004, 0x20000C};
    put_code({MOVEM_L_D0_D3_PREDEC_A0, 0xF000, MOVEM_L_D0_D3_TO_A0, 0x000F});
    set_d0_to_d3();
    // The first instruction stores downwards from here and leaves A0 at 0x200000, where the second
    // starts upwards. That is why the expected reports run 200008, 200004 and then 200004, 200008.
    m68k_set_reg(M68K_REG_A0, 0x200010);
    m68k_execute(1);
    m68k_execute(1);
    mem_write_watch = {};
    // The reports must be flushed before the capture is read.
    log_flush();
    EXPECT_EQ(trace.written(), "        !! watch: write 200008 by ? pc 001000\n"
                               "        !! watch: write 200004 by ? pc 001000\n"
                               "        !! watch: write 200004 by ? pc 001004\n"
                               "        !! watch: write 200008 by ? pc 001004\n");
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(mem_get_long(0x200000 + 4 * uint32_t(n)), 0x10203040u * uint32_t(n + 1)) << "D" << n;
}

} // namespace
