#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/allocator.h"
#include "kernel_test_support.h"
#include "machine/memory.h"

namespace {

class Allocator : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mem_init();
        mem_alloc_init();
    }
};

constexpr int GENERAL = 1;

TEST_F(Allocator, FirstFitInGranulesOfSixteen)
{
    EXPECT_EQ(mem_alloc_general(1), 0x200000u);
    EXPECT_EQ(mem_alloc_general(0), 0x200010u);
    EXPECT_EQ(mem_alloc_general(17), 0x200020u);
    EXPECT_EQ(mem_alloc_general(16), 0x200040u);
    EXPECT_EQ(mem_alloc_system(1), 0x010000u);
}

TEST_F(Allocator, ColourBankServesItsSizeOnce)
{
    EXPECT_EQ(mem_alloc_colour(MEM_BANK_COLOUR128, 0x80000), 0xA00000u);
    EXPECT_EQ(mem_alloc_colour(MEM_BANK_COLOUR128, 0x80000), 0u);
    EXPECT_EQ(mem_alloc_colour(MEM_BANK_COLOUR129, 16), 0xB00000u);
    EXPECT_EQ(mem_alloc_colour(0, 16), 0x200000u);
}

// Sizes come from the game; a huge one must fail, never wrap to a small block.
TEST_F(Allocator, HugeRequestsFailWithoutWrapping)
{
    EXPECT_EQ(mem_alloc_general(0xFFFFFFFFu), 0u);
    EXPECT_EQ(mem_alloc_general(0xFFFFFFF9u), 0u);
    EXPECT_EQ(mem_alloc_general(uint64_t(1) << 32 | 16), 0u);
    EXPECT_EQ(mem_alloc_general(0x800000), 0x200000u); // the whole region is fine
    EXPECT_EQ(mem_alloc_general(1), 0u);
}

TEST_F(Allocator, ReturnedBlocksJoinTheirNeighbours)
{
    uint32_t a = mem_alloc_general(16), b = mem_alloc_general(16), c = mem_alloc_general(16);
    mem_alloc_general(16); // keeps the three apart from the rest of the region
    mem_free(a, 16);
    mem_free(c, 16);
    ASSERT_EQ(mem_free_block_count(GENERAL), 3);
    mem_free(b, 16);
    ASSERT_EQ(mem_free_block_count(GENERAL), 2);
    EXPECT_EQ(mem_free_block(GENERAL, 0).start, a);
    EXPECT_EQ(mem_free_block(GENERAL, 0).size, 48u);
}

// A return that only extends the free block before it needs no entry of its
// own, so a full free list still takes it.
TEST_F(Allocator, FullFreeListStillJoinsTheBlockBefore)
{
    std::vector<uint32_t> blocks;
    for (int i = 0; i < 1024; ++i)
        blocks.push_back(mem_alloc_general(16));
    for (int i = 1; i < 1022; i += 2)
        mem_free(blocks[i], 16);
    ASSERT_EQ(mem_free_block_count(GENERAL), 512); // 511 holes and the region's tail
    std::string trace = capture_trace([&] { mem_free(blocks[1022], 16); });
    EXPECT_EQ(trace, "");
    EXPECT_EQ(mem_free_block(GENERAL, 510).start, blocks[1021]);
    EXPECT_EQ(mem_free_block(GENERAL, 510).size, 32u);
}

TEST_F(Allocator, DoubleFreeIsLoggedAndIgnored)
{
    uint32_t a = mem_alloc_general(16);
    mem_alloc_general(16);
    mem_free(a, 16);
    std::string trace = capture_trace([&] { mem_free(a, 10); });
    EXPECT_EQ(trace, "        !! free of 200000+10 overlaps free block 200000+10 (double free?) - ignored\n");
    EXPECT_EQ(mem_free_block_count(GENERAL), 2);
}

TEST_F(Allocator, FreeOutsideTheSelectedRegionIsIgnored)
{
    std::string trace = capture_trace([] {
        mem_free(0x150000, 16); // system region: never chosen
        mem_free(0x9FFFF0, 32); // runs past the general region
    });
    EXPECT_EQ(trace, "        !! free of 150000+10 outside any region - ignored\n"
                     "        !! free of 9ffff0+20 outside any region - ignored\n");
    EXPECT_EQ(mem_free_block_count(GENERAL), 1);
    EXPECT_EQ(mem_free_block(GENERAL, 0).size, 0x800000u);
}

TEST_F(Allocator, ReusedMemoryComesBackZeroed)
{
    uint32_t a = mem_alloc_general(32);
    mem_put_long(a, 0xDEADBEEF);
    mem_free(a, 32);
    EXPECT_EQ(mem_get_long(a), 0xDEADBEEFu); // freeing does not clear
    EXPECT_EQ(mem_alloc_general(32), a);
    EXPECT_EQ(mem_get_long(a), 0u);
}

TEST_F(Allocator, SystemReturnJoinsModuleMemory)
{
    uint32_t a = mem_alloc_system(100);
    mem_free_system(a, 100);
    ASSERT_EQ(mem_free_block_count(0), 1);
    EXPECT_EQ(mem_free_block(0, 0).size, 0x1F0000u);
}

// Module sizes are read from emulated memory when modules are removed: a
// size the game has overwritten must not put memory past the region (and
// past the RAM) on the free list.
TEST_F(Allocator, SystemReturnStaysInsideTheSystemRegion)
{
    ASSERT_EQ(mem_alloc_system(0x1F0000), 0x010000u); // full: no free block to overlap
    std::string trace = capture_trace([] { mem_free_system(0x1F0000, 0x7FFFFFF0); });
    EXPECT_EQ(trace, "        !! free of 1f0000+7ffffff0 outside any region - ignored\n");
    EXPECT_EQ(mem_free_block_count(0), 0);
    EXPECT_EQ(mem_alloc_system(0x1000000), 0u);
}

TEST_F(Allocator, TextHelpersKeepTheirLimits)
{
    std::string text(100, 'x');
    std::memcpy(mem_ram + 0x300000, text.c_str(), text.size() + 1);
    char buffer[64];
    mem_copy_text(0x300000, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(63, 'x'));
    EXPECT_EQ(mem_text_length(0x300000, 64), 64u);
    EXPECT_EQ(mem_text_length(0x300000, 1000), 100u);

    // A text at the top of memory continues at address 0.
    mem_put_byte(0xFFFFFF, 'a');
    mem_put_byte(0x000000, 'b');
    mem_put_byte(0x000001, 0);
    mem_copy_text(0x1FFFFFF, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(mem_text_length(0xFFFFFF, 64), 2u);
}

} // namespace
