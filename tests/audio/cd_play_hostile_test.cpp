// Play control blocks and lists are the game's: chains that loop, buffers at
// the end of the address space, sizes of 0 or 0xFFFFFFFF. None of them may
// write outside the emulated RAM (the address sanitizer watches), hang the
// player or stop it.
#include "cd_play_test_support.h"

using namespace cd_play_test;

namespace {

constexpr int V = 0, A = 1, D = 2;
constexpr uint32_t ALL = 0xFFFFFFFF;

class CdPlayHostile : public CdPlayTest {};

TEST_F(CdPlayHostile, ChainsThatLoopKeepFillingWithoutHanging)
{
    for (uint32_t i = 0; i < 12; ++i)
        sector(FILM + i, i % 2, DATA);
    open_disc();
    make_pcb(0, 0, ALL, 0);
    attach(D, 0, make_pcl(0, BUFFERS, 1, 0, pcl(0))); // a list that is its own next
    uint32_t b = pcl(2);
    attach(D, 1, make_pcl(1, BUFFERS + 0x10000, 2, 0, b));
    make_pcl(2, BUFFERS + 0x20000, 1, 0, pcl(1)); // 1 -> 2 -> 1
    start_play(12);
    std::string trace = capture_trace([&] { deliver(12); });
    EXPECT_FALSE(play_slots[0].active);
    EXPECT_EQ(status(), 0x0181u);
    EXPECT_EQ(mem_get_long(table(D)), pcl(0));
    // List 0 takes sectors 0, 2, ... 10 and is found still complete from the
    // last time 5 times; lists 1 and 2 alternate (1 takes 1 and 3, 2 takes 5,
    // 1 takes 7 and 9, 2 takes 11) and are found complete twice.
    EXPECT_NE(trace.find("0 audio sectors played, 7 PCLs skipped by the game"), std::string::npos) << trace;
    EXPECT_EQ(mem_read_byte(BUFFERS), disc_test::file_byte(FILM + 10, 0));
    EXPECT_EQ(mem_read_byte(BUFFERS + 0x10000), disc_test::file_byte(FILM + 7, 0));
    EXPECT_EQ(mem_read_byte(BUFFERS + 0x10000 + 2048), disc_test::file_byte(FILM + 9, 0));
}

TEST_F(CdPlayHostile, BuffersWrapAtTheEndOfTheAddressSpace)
{
    struct Case {
        const char* what;
        uint32_t buffer, sectors;
        uint32_t check_address; // where byte `check_offset` of sector `check_sector` lands
        uint32_t check_sector, check_offset;
    } cases[] = {
        {"straddling the end", 0xFFFF00, 2, 0x000010, 0, 0x110},
        {"high address bits", 0xFF320000, 2, 0x320000 + 2048 + 3, 1, 3},
        {"0xFFFFFFFF sectors", 0xFFE000, 0xFFFFFFFF, 0x000800, 5, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        for (uint32_t i = 0; i < 8; ++i)
            sector(FILM + i, 0, DATA);
        open_disc();
        make_pcb(0, 0, ALL, 0);
        attach(D, 0, make_pcl(0, c.buffer, c.sectors));
        start_play(8);
        deliver(8);
        EXPECT_EQ(mem_read_byte(c.check_address), disc_test::file_byte(FILM + c.check_sector, c.check_offset))
            << c.what;
        EXPECT_EQ(status(), 0x0181u) << c.what;
        TearDown();
    }
}

TEST_F(CdPlayHostile, ListOfZeroSectorsTakesNothingAndCompletesAtOnce)
{
    sector(FILM, 0, DATA);
    sector(FILM + 1, 0, DATA);
    open_disc();
    make_pcb(0, 0, ALL, 0);
    uint32_t second = make_pcl(1, BUFFERS + 0x10000, 0, 8);
    attach(D, 0, make_pcl(0, BUFFERS, 0, 7, second));
    for (uint32_t i = 0; i < 4096; ++i)
        mem_put_byte(BUFFERS + i, 0xAB);
    start_play(2);
    std::string trace = capture_trace([&] { deliver(2); });
    EXPECT_EQ(mem_read_byte(BUFFERS), 0xABu);
    EXPECT_EQ(mem_read_byte(BUFFERS + 4095), 0xABu);
    EXPECT_EQ(mem_get_long(pcl(0) + 24), 2048u); // counted
    EXPECT_EQ(signals(), (std::vector<uint16_t>{7, 8}));
    EXPECT_NE(trace.find("PCL 301000 done (data ch 0, 1 of 0 sectors)"), std::string::npos) << trace;
}

TEST_F(CdPlayHostile, RecordCountOfAllOnesCountsDown)
{
    sector(FILM, 0, DATA | EOR);
    open_disc();
    make_pcb(0xFFFFFFFF, 0, ALL, 0);
    start_play(2);
    deliver(2);
    EXPECT_EQ(mem_get_long(PCB + 4), 0xFFFFFFFEu);
    EXPECT_EQ(status(), 0x0181u | 0x0001u);
}

TEST_F(CdPlayHostile, PcbAndTablesAtTheEndOfMemory)
{
    sector(FILM, 31, DATA | EOR);
    open_disc();
    const uint32_t pcb = 0xFFFFF4, data_table = 0xFFFFC0; // entry 31 wraps to address 0x3C
    for (uint32_t i = 0; i < 26; ++i)
        mem_put_byte(pcb + i, 0);
    mem_put_word(pcb + 2, 3);
    mem_put_long(pcb + 8, ALL);
    mem_put_long(pcb + 22, data_table);
    std::vector<uint8_t> vectors(mem_ram, mem_ram + 0x40);
    mem_put_long(data_table + 4 * 31, make_pcl(0, BUFFERS, 4, 0, 0x123456));
    cd_play_start(player->pid, pcb, FILM, 2);
    deliver(2);
    EXPECT_EQ(mem_get_word(0xFFFFF4), 0x0101u);
    EXPECT_EQ(mem_get_long(0x3C), 0x123456u); // the table entry moved on, wrapped
    EXPECT_EQ(mem_read_byte(BUFFERS + 9), disc_test::file_byte(FILM, 9));
    EXPECT_TRUE(std::equal(vectors.begin(), vectors.begin() + 0x3C, mem_ram)); // only that entry
    EXPECT_EQ(signals(), (std::vector<uint16_t>{3}));
}

TEST_F(CdPlayHostile, SectorCountOfAllOnesEndsAtTheFilesEnd)
{
    sector(FILM, 0, DATA);
    sector(FILM + 1, 0, DATA | EOF_);
    open_disc();
    make_pcb(0, 0, ALL, 0);
    EXPECT_EQ(start_play(0xFFFFFFFF), 0);
    deliver(5);
    EXPECT_EQ(status(), 0x0181u);
    EXPECT_EQ(play_slots[0].lbn, FILM + 2u);
    // Unreadable from the start, ending only with its range: one sector per
    // step, never more, and the LBN count does not wrap.
    cd_play_start(player->pid, PCB, 0xFFFFFFF0, 0xFFFFFFFF);
    for (int step = 0; step < 200; ++step)
        cd_play_tick(100);
    EXPECT_TRUE(play_slots[0].active);
    EXPECT_EQ(play_slots[0].lbn, uint64_t(0xFFFFFFF0) + 150);
}

TEST_F(CdPlayHostile, SkipAfterTheGameRemovedItsTableWritesNoTableEntry)
{
    for (uint32_t i = 0; i < 4; ++i)
        sector(FILM + i, 2, DATA);
    open_disc();
    make_pcb(0, 0, ALL, 0);
    attach(D, 2, make_pcl(0, BUFFERS, 10, 0, 0xABCDEF));
    start_play(40);
    deliver(2);
    mem_put_long(PCB + 22, 0);
    std::vector<uint8_t> vectors(mem_ram, mem_ram + 0x400);
    scheduler_clock.cycle_count = 3 * scheduler_clock.cycles_per_second;
    cd_play_skip();
    EXPECT_EQ(mem_read_byte(pcl(0)), 0x01u);
    EXPECT_EQ(std::vector<uint8_t>(mem_ram, mem_ram + 0x400), vectors);
    EXPECT_EQ(status(), 0x0101u);
}

} // namespace
