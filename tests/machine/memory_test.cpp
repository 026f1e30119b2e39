// Edge cases of the emulated RAM's accessors: masking at the top of the
// address space, and the low-memory and watch reports in the trace.
#include <gtest/gtest.h>

#include <string>

#include "cpu/m68k.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "tests/support/trace_capture.h"

namespace {

class Memory : public ::testing::Test {
  protected:
    // Each test starts from RAM that mem_init has prepared; the wrap test relies on the spare byte
    // reading 0 afterwards.
    void SetUp() override { mem_init(); }
};

TEST_F(Memory, LongReadAtTheTopTakesItsSecondWordFromAddressZero)
{
    mem_put_word(0xFFFFFE, 0x1234);
    mem_put_word(0x000000, 0x5678);
    EXPECT_EQ(mem_read_long(0xFFFFFE), 0x12345678u);
    // 0x01FFFFFE loses its top eight bits and becomes 0xFFFFFE, so both reads take 0x1234 from the
    // top and 0x5678 from address 0.
    EXPECT_EQ(mem_read_long(0x01FFFFFE), 0x12345678u);
}

TEST_F(Memory, WordAtTheLastAddressWrapsOnWriteButReadsTheSpareByte)
{
    mem_write_word(0xFFFFFF, 0xABCD);
    EXPECT_EQ(mem_ram[0xFFFFFF], 0xAB);
    EXPECT_EQ(mem_ram[0x000000], 0xCD);
    EXPECT_EQ(mem_ram[MEM_SIZE], 0x00) << "the spare byte is never written";
    // The read does not mirror the write: its second byte comes from mem_ram[MEM_SIZE], which is
    // 0, and not from the 0xCD stored at address 0.
    EXPECT_EQ(mem_read_word(0xFFFFFF), 0xAB00u);
}

// Around the top the bytes that do not fit go to address 0 on, in order; a
// long read past the last address takes the spare byte (0) where a word
// read would.
TEST_F(Memory, LongsAroundTheTopWrapByteByByte)
{
    struct Case {
        uint32_t address;
        uint32_t bytes_at_top; // of the four, those stored at and above address
        uint32_t read_back;
    };
    for (Case c :
         {Case{0xFFFFFB, 4, 0x11223344}, Case{0xFFFFFC, 4, 0x11223344}, Case{0xFFFFFD, 3, 0x11223300},
          Case{0xFFFFFE, 2, 0x11223344}, Case{0xFFFFFF, 1, 0x11003344}}) {
        mem_init();
        mem_write_long(c.address, 0x11223344);
        const uint8_t expected[4] = {0x11, 0x22, 0x33, 0x44};
        for (uint32_t i = 0; i < 4; i++) {
            uint32_t at = i < c.bytes_at_top ? c.address + i : i - c.bytes_at_top;
            EXPECT_EQ(mem_ram[at], expected[i]) << std::hex << c.address << " byte " << i;
        }
        EXPECT_EQ(mem_ram[MEM_SIZE], 0x00) << std::hex << c.address;
        EXPECT_EQ(mem_read_long(c.address), c.read_back) << std::hex << c.address;
    }
}

// A block is handed out as host bytes only where moving it value by value
// would neither wrap nor report anything.
TEST_F(Memory, BlocksAreHandedOutOnlyWhereNothingWrapsOrIsReported)
{
    struct Case {
        const char* name;
        uint32_t address;
        uint32_t bytes;
        bool readable;
        bool writable;
    };
    mem_write_watch = {0x300000, 0x300010};
    for (Case c :
         {Case{"plain", 0x200000, 64, true, true}, Case{"top bits ignored", 0xFF200000, 64, true, true},
          Case{"ends at the top", 0xFFFFC0, 64, true, true}, Case{"wraps", 0xFFFFC2, 64, false, false},
          Case{"low memory", 0x00FFFC, 8, true, false}, Case{"above low memory", 0x010000, 8, true, true},
          Case{"ends where the watch starts", 0x2FFFF0, 16, true, true},
          Case{"reaches into the watch", 0x2FFFF0, 17, true, false},
          Case{"starts in the watch", 0x30000F, 4, true, false},
          Case{"starts where the watch ends", 0x300010, 4, true, true}}) {
        const uint8_t* read_block = mem_block_for_reading(c.address, c.bytes);
        uint8_t* write_block = mem_block_for_writing(c.address, c.bytes);
        EXPECT_EQ(read_block != nullptr, c.readable) << c.name;
        EXPECT_EQ(write_block != nullptr, c.writable) << c.name;
        if (read_block) {
            EXPECT_EQ(read_block, mem_ram + (c.address & MEM_ADDRESS_MASK)) << c.name;
        }
    }
    mem_write_watch = {};
}

TEST_F(Memory, LongWriteStoresMostSignificantByteFirst)
{
    mem_write_long(0x00201000, 0x11223344);
    EXPECT_EQ(mem_ram[0x201000], 0x11);
    EXPECT_EQ(mem_ram[0x201003], 0x44);
    EXPECT_EQ(mem_read_byte(0xFF201001), 0x22u) << "the top eight address bits are ignored";
}

// Write checks report into a temporary trace file.
class MemoryReports : public Memory {
  protected:
    static constexpr uint32_t INSTRUCTION_ADDRESS = 0x200010;

    static void SetUpTestSuite()
    {
        m68k_init();
        m68k_set_cpu_type_68000();
    }

    void SetUp() override
    {
        Memory::SetUp();
        ASSERT_TRUE(trace_.is_open());
        // Reports print this register as their pc, which is why the expected texts below contain
        // 200010.
        m68k_set_reg(M68K_REG_PPC, INSTRUCTION_ADDRESS);
    }

    // The watch range is global and would go on reporting in later tests if it stayed set.
    void TearDown() override { mem_write_watch = {}; }

    std::string trace()
    {
        // Pending output has to reach the file before it is read back.
        log_flush();
        return trace_.written();
    }

    TraceCapture trace_;
};

TEST_F(MemoryReports, LowMemoryWritesAreReportedAndStillStored)
{
    mem_write_long(0x001000, 0xCAFEF00D);
    mem_write_byte(0x01000010, 0x55); // masks to 0x000010
    mem_write_word(0x010000, 0x1234); // first address above low memory
    EXPECT_EQ(mem_get_long(0x001000), 0xCAFEF00Du);
    EXPECT_EQ(mem_ram[0x000010], 0x55);
    EXPECT_EQ(trace(), "        !! write to low memory 001000 (pc 200010)\n"
                       "        !! write to low memory 000010 (pc 200010)\n");
}

TEST_F(MemoryReports, WatchComparesOnlyTheFirstByteOfAWrite)
{
    mem_write_watch = {0x200000, 0x200010};
    // The four bytes cover 0x1FFFFE to 0x200001, so 0x44 lands inside the range without causing a
    // report.
    mem_write_long(0x1FFFFE, 0x11223344); // overlaps the range, starts below it
    mem_write_byte(0x200000, 1);
    mem_write_word(0x20000F, 2);
    mem_write_byte(0x200010, 3); // end is excluded
    EXPECT_EQ(mem_ram[0x200001], 0x44);
    EXPECT_EQ(trace(), "        !! watch: write 200000 by ? pc 200010\n"
                       "        !! watch: write 20000f by ? pc 200010\n");
}

TEST_F(MemoryReports, RepeatedReportsCollapse)
{
    // The first report is written out and the three identical ones after it are only counted.
    for (int i = 0; i < 4; ++i)
        mem_write_byte(0x000100, i);
    EXPECT_EQ(trace(), "        !! write to low memory 000100 (pc 200010)\n"
                       "        (previous line repeated 3 more times)\n");
}

TEST_F(MemoryReports, NothingIsWatchedByDefault)
{
    // The OR lifts the first two addresses to 0x010000 and 0x210000, above low memory; the third
    // already has that bit set.
    for (uint32_t address : {0x000000u, 0x200000u, 0xFFFFFFu})
        mem_write_byte(address | 0x010000, 0);
    EXPECT_EQ(trace(), "");
}

} // namespace
