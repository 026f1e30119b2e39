/*
 * Drives the CD player in 10 ms ticks over a disc image built sector by sector, then checks what
 * it leaves in the PCB, the PCLs, the signal queue, the play slots and the trace. Order matters in
 * the set-up: sectors go into the image before open_disc writes it out, and make_pcb comes before
 * attach because it empties the three tables. The final status word tells how a play ended: 0x0181
 * at the end of its file or range, 0x0101 when its records ran out or the user skipped it, 0x0100
 * when it was aborted.
 */
#include "cd_play_test_support.h"

using namespace cd_play_test;

namespace {

constexpr int V = 0, A = 1, D = 2; // the PCB's tables
// Selects all 32 channels, so a sector dropped under this mask was dropped for some other reason
// than its channel.
constexpr uint32_t ALL = 0xFFFFFFFF;

class CdPlay : public CdPlayTest {};

// The end LBN in the log is exclusive: 10 sectors from 100 give 100..110. make_pcb leaves 0xFFFF
// in the status word, so reading 0 afterwards proves that the start itself cleared it.
TEST_F(CdPlay, StartClearsTheStatusAndLogsTheRequest)
{
    open_disc();
    make_pcb(3, 9, 0x00000005, 0x0001);
    std::string trace = capture_trace([&] { EXPECT_EQ(start_play(10), 0); });
    EXPECT_EQ(trace, "        cdfm: play LBN 100..110 chan 00000005 achan 0001 records 3 signal 9\n");
    EXPECT_EQ(status(), 0u);
    EXPECT_TRUE(cd_play_any());
    EXPECT_EQ(play_slots[0].pid, player->pid);
}

TEST_F(CdPlay, SeventyFiveSectorsPerEmulatedSecond)
{
    open_disc();
    make_pcb(0, 0, ALL, 0);
    start_play(60);
    // A tick covers 10 ms, or 0.75 of a sector, so the fraction has to carry over between ticks: 4
    // ticks give exactly 3 sectors and 80 give 60. Dropping the remainder on each tick would leave
    // the play behind.
    for (int step = 0; step < 4; ++step)
        cd_play_tick(100);
    EXPECT_EQ(play_slots[0].lbn, FILM + 3u);
    for (int step = 4; step < 80; ++step)
        cd_play_tick(100);
    EXPECT_EQ(play_slots[0].lbn, FILM + 60u); // 60 sectors in 0.8 s
    EXPECT_FALSE(play_slots[0].active);
}

TEST_F(CdPlay, RecordsCountDownToTheEndOfThePlay)
{
    struct Case {
        uint32_t records;
        uint32_t sectors_read;
        std::vector<uint16_t> signals;
    } cases[] = {
        {3, 9, {7, 7, 7}}, // ends at the third end of record; the first two add 0x0001
        {1, 3, {7}},
        {0, 3, {7}}, // 0 ends at the first, like 1
    };
    for (const Case& c : cases) {
        // Each case needs a fresh player, since the signals of the case before would otherwise
        // still be in the queue that is compared below.
        SetUp();
        // Records end at sectors 2, 5, 8 and 11. A count of 3 therefore runs out at sector 8,
        // after 9 sectors read, and the remaining 3 of the range are never reached.
        for (uint32_t i = 0; i < 12; ++i)
            sector(FILM + i, 0, DATA | (i % 3 == 2 ? EOR : 0));
        open_disc();
        make_pcb(c.records, 7, ALL, 0);
        start_play(12);
        std::string trace = capture_trace([&] { deliver(12); });
        EXPECT_FALSE(play_slots[0].active) << c.records;
        EXPECT_EQ(status(), 0x0101u) << c.records;
        EXPECT_EQ(mem_get_long(PCB + 4), 0u) << c.records;
        EXPECT_EQ(signals(), c.signals) << c.records;
        EXPECT_NE(trace.find("cdfm: play stops at LBN " + std::to_string(FILM + c.sectors_read) +
                             ", status |= 0101, 0 audio sectors played, 0 PCLs skipped by the game\n"),
                  std::string::npos)
            << trace;
        TearDown();
    }
}

TEST_F(CdPlay, EndOfFileEndOfRangeAndUnreadableSectors)
{
    sector(FILM + 0, 0, DATA);
    sector(FILM + 1, 0, DATA | EOF_ | TRIGGER);
    sector(FILM + 2, 0, DATA);
    open_disc();
    make_pcb(0, 5, 0x2, 0); // channel 0 is not selected: end of file ends the play all the same
    start_play(3);
    deliver(3);
    // The range had three sectors, but the end-of-file mark on LBN 101 stops the play there,
    // leaving the next LBN at 102.
    EXPECT_EQ(play_slots[0].lbn, FILM + 2u);
    EXPECT_EQ(status(), 0x0181u); // the unselected trigger adds nothing
    EXPECT_EQ(signals(), (std::vector<uint16_t>{5}));

    // Past the end of the image nothing can be read: no routing, no end of
    // file, the play still ends at its last sector.
    make_pcb(0, 0, ALL, 0);
    uint32_t beyond = image.sector_count() + 5;
    cd_play_start(player->pid, PCB, beyond, 4);
    deliver(4);
    EXPECT_EQ(play_slots[0].lbn, beyond + 4u);
    EXPECT_EQ(status(), 0x0181u);
}

// A count of 0 is not an empty play: the range is logged as 100..100, yet one sector is read and
// stored before the play ends.
TEST_F(CdPlay, PlayAtTheEndOfItsFileDeliversOneSectorAndEnds)
{
    sector(FILM, 3, DATA);
    open_disc();
    make_pcb(0, 0, ALL, 0);
    attach(D, 3, make_pcl(0, BUFFERS, 4));
    std::string trace = capture_trace([&] {
        start_play(0);
        deliver(1);
    });
    EXPECT_NE(trace.find("play LBN 100..100"), std::string::npos) << trace;
    EXPECT_FALSE(play_slots[0].active);
    EXPECT_EQ(status(), 0x0181u);
    EXPECT_EQ(mem_get_long(pcl(0) + 24), 2048u);
    EXPECT_EQ(mem_read_byte(BUFFERS + 5), disc_test::file_byte(FILM, 5));
}

TEST_F(CdPlay, SectorsFillTheirChannelsListsAndMoveOnToTheNext)
{
    for (uint32_t i = 0; i < 6; ++i)
        sector(FILM + i, 2, VIDEO | FORM2);
    // A data sector in the same channel looks in the data table, whose entry 2 is empty, so it is
    // dropped and must not show up in the video list's byte count.
    sector(FILM + 6, 2, DATA);
    sector(FILM + 7, 2, VIDEO | (0x80 & 0)); // video, form 1
    open_disc();
    make_pcb(0, 0, ALL, 0);
    uint32_t second = make_pcl(1, BUFFERS + 0x10000, 8, 0);
    attach(V, 2, make_pcl(0, BUFFERS, 4, 12, second));
    start_play(8);
    std::string trace = capture_trace([&] { deliver(8); });
    EXPECT_EQ(mem_read_byte(pcl(0)), 0x01u);             // complete
    EXPECT_EQ(mem_read_byte(pcl(0) + 1), VIDEO | FORM2); // submode of the last sector stored
    EXPECT_EQ(mem_get_long(pcl(0) + 24), 4u * 2324);
    EXPECT_EQ(signals(), (std::vector<uint16_t>{12}));
    EXPECT_EQ(mem_get_long(table(V) + 8), second); // the table entry moved on
    for (uint32_t s = 0; s < 4; ++s)
        EXPECT_EQ(mem_read_byte(BUFFERS + 2324 * s + 77), disc_test::file_byte(FILM + s, 77)) << s;
    EXPECT_EQ(mem_read_byte(BUFFERS + 2324 * 4), 0u); // nothing past the fourth
    // The second list receives sectors 4, 5 and 7: two of form 2 and one of form 1, 2 * 2324 +
    // 2048 = 6696 bytes. Sectors are packed by their own size, not by a fixed stride.
    EXPECT_EQ(mem_get_long(second + 24), 2u * 2324 + 2048);
    // The play has ended by now, but reaching the end of the range does not complete a list that
    // is only partly full.
    EXPECT_EQ(mem_read_byte(second), 0x00u); // being filled
    EXPECT_NE(trace.find("cdfm: PCL 301000 done (video ch 2, 4 of 4 sectors)\n"), std::string::npos) << trace;
}

TEST_F(CdPlay, SectorsWithoutATableOrListAreDropped)
{
    sector(FILM, 2, VIDEO);
    sector(FILM + 1, 2, DATA);
    sector(FILM + 2, 4, DATA);
    open_disc();
    make_pcb(0, 0, ALL, 0);
    mem_put_long(PCB + 14, 0); // no video table
    attach(D, 4, make_pcl(0, BUFFERS, 1));
    // With a table pointer of 0, channel 2's entry would be looked up at address 8, so a stray
    // write would show in this copy of low memory.
    std::vector<uint8_t> vectors(mem_ram, mem_ram + 0x400);
    start_play(3);
    deliver(3);
    EXPECT_EQ(mem_read_byte(pcl(0)), 0x01u);
    EXPECT_EQ(mem_read_byte(BUFFERS), disc_test::file_byte(FILM + 2, 0));
    EXPECT_EQ(status(), 0x0181u);
    EXPECT_EQ(std::vector<uint8_t>(mem_ram, mem_ram + 0x400),
              vectors); // nothing went through a missing table
}

TEST_F(CdPlay, ListWithoutBufferIsCountedAndCompleted)
{
    sector(FILM, 1, DATA);
    sector(FILM + 1, 1, DATA | EOR);
    open_disc();
    make_pcb(5, 0, ALL, 0);
    // Buffer 0 means there is nowhere to store, but the bytes are still counted: 2 * 2048 = 4096.
    // With room for 10 sectors the list cannot fill up here, so only the end of record can
    // complete it.
    attach(D, 1, make_pcl(0, 0, 10));
    start_play(2);
    deliver(2);
    EXPECT_EQ(mem_read_byte(pcl(0)), 0x01u); // completed by the end of record
    EXPECT_EQ(mem_get_long(pcl(0) + 24), 4096u);
    EXPECT_EQ(status(), 0x0181u | 0x0001u);
}

// The old play ends without its signal 3 and without status bits, and the new one takes over its
// slot, starting again at the first LBN.
TEST_F(CdPlay, NewerPlayOfTheSameProcessReplacesTheOldOneSilently)
{
    open_disc();
    make_pcb(0, 3, ALL, 0);
    start_play(40);
    deliver(2);
    EXPECT_EQ(start_play(40), 0);
    EXPECT_EQ(signals(), std::vector<uint16_t>{});
    EXPECT_EQ(status(), 0u);
    EXPECT_FALSE(play_slots[1].active);
    EXPECT_EQ(play_slots[0].lbn, FILM);
}

TEST_F(CdPlay, FourPlaysAtOnceAndTheFifthIsRefused)
{
    open_disc();
    make_pcb(0, 0, ALL, 0);
    for (uint32_t pid = 101; pid <= 104; ++pid)
        EXPECT_EQ(start_play(40, pid), 0);
    EXPECT_EQ(start_play(40, 105), 207);
    // Aborting 102 frees the second slot, and the next start takes that one.
    cd_play_abort(102);
    EXPECT_EQ(start_play(40, 105), 0);
    EXPECT_EQ(play_slots[1].pid, 105u);
    cd_play_stop_all();
    EXPECT_FALSE(cd_play_any());
}

TEST_F(CdPlay, AbortEndsThePlayWithItsStatusAndSignal)
{
    open_disc();
    make_pcb(0, 4, ALL, 0);
    start_play(40);
    deliver(3);
    std::string trace = capture_trace([&] { cd_play_abort(player->pid); });
    EXPECT_EQ(trace,
              "        cdfm: abort play of process " + std::to_string(player->pid) +
                  "\n        cdfm: play stops at LBN 103, status |= 0100, 0 audio sectors played, 0 PCLs "
                  "skipped by the game\n        signal 4 -> process " +
                  std::to_string(player->pid) + " (player)\n");
    EXPECT_EQ(status(), 0x0100u);
    EXPECT_EQ(signals(), (std::vector<uint16_t>{4}));
    cd_play_abort(player->pid); // nothing left to abort
    EXPECT_EQ(signals().size(), 1u);
}

TEST_F(CdPlay, MasksChangedMidPlayTakeEffectAtTheNextSector)
{
    for (uint32_t i = 0; i < 6; ++i)
        sector(FILM + i, 1, AUDIO | FORM2, 0, 2);
    open_disc();
    make_pcb(0, 0, ALL, 0x0000); // audio channel 1 not selected yet
    start_play(6);
    std::string trace = capture_trace([&] {
        deliver(2);
        mem_put_word(PCB + 12, 0x0002);
        deliver(2);
        // The audio mask still has bit 1 set, but a sector must pass the channel mask first, so
        // LBN 104 and 105 are not played. That leaves 102 and 103 as the two audio sectors counted
        // below.
        mem_put_long(PCB + 8, 0x1); // channel 1 no longer selected at all
        deliver(2);
    });
    EXPECT_NE(trace.find("cdfm: LBN 102: game changed masks to chan ffffffff achan 0002\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("cdfm: LBN 104: game changed masks to chan 00000001 achan 0002\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("cdfm: audio starts, channel 1 coding 00 (37800 Hz)\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("2 audio sectors played"), std::string::npos) << trace;
    // Counting the lines shows that a change is logged once, at the first sector read after it,
    // and not again for the sectors that follow.
    size_t changes = 0;
    for (size_t at = trace.find("changed masks"); at != std::string::npos;
         at = trace.find("changed masks", at + 1))
        ++changes;
    EXPECT_EQ(changes, 2u);
}

TEST_F(CdPlay, HighChannelsAreStoredButNeverPlayed)
{
    // The audio mask has 16 bits, so channel 17 has none of its own. If the channel number wrapped
    // to 1, the full mask would let it play.
    sector(FILM, 17, AUDIO | FORM2, 0, 3);
    open_disc();
    make_pcb(0, 0, ALL, 0xFFFF);
    attach(A, 17, make_pcl(0, BUFFERS, 1));
    std::string trace = capture_trace([&] {
        start_play(1);
        deliver(1);
    });
    EXPECT_EQ(trace.find("audio starts"), std::string::npos) << trace;
    EXPECT_EQ(mem_get_long(pcl(0) + 24), 2304u); // the 18 sound groups, not the spare bytes
    // The first 16 bytes of a group are its parameters; the samples start at offset 16, where the
    // value 3 fills both nibbles.
    EXPECT_EQ(mem_read_byte(BUFFERS + 16), 0x33u);
    EXPECT_EQ(frames_written, 0u); // no sound was mixed in
}

TEST_F(CdPlay, SkipCompletesTheListsBeingFilledAfterThreeSeconds)
{
    for (uint32_t i = 0; i < 40; ++i)
        sector(FILM + i, i % 2 ? 5 : 3, i % 2 ? VIDEO : DATA);
    open_disc();
    make_pcb(9, 6, ALL, 0);
    attach(V, 5, make_pcl(0, BUFFERS, 100, 21));
    attach(D, 3, make_pcl(1, BUFFERS + 0x40000, 100, 22));
    start_play(40);
    deliver(4);
    // One cycle short of three seconds at 15 MHz the skip must do nothing; at exactly three
    // seconds it is allowed. The clock is set by hand because the limit is measured in emulated
    // cycles.
    scheduler_clock.cycle_count = 3 * 15000000 - 1;
    EXPECT_FALSE(cd_play_skippable());
    cd_play_skip();
    EXPECT_TRUE(play_slots[0].active);
    scheduler_clock.cycle_count = 3 * 15000000;
    EXPECT_TRUE(cd_play_skippable());
    std::string trace = capture_trace([&] { cd_play_skip(); });
    EXPECT_FALSE(cd_play_any());
    EXPECT_EQ(status(), 0x0101u);
    // The 9 outstanding records are cleared too, so the PCB looks as if the play had run through
    // its records.
    EXPECT_EQ(mem_get_long(PCB + 4), 0u);
    EXPECT_EQ(signals(), (std::vector<uint16_t>{21, 22, 6})); // video before data, then the PCB's
    EXPECT_EQ(mem_read_byte(pcl(0)), 0x01u);
    EXPECT_EQ(mem_read_byte(pcl(1)), 0x01u);
    EXPECT_EQ(
        trace.find("        cdfm: play of process " + std::to_string(player->pid) + " skipped by the user\n"),
        0u)
        << trace;
    EXPECT_NE(trace.find("PCL 301000 done (video ch 5, 2 of 100 sectors)"), std::string::npos) << trace;
    EXPECT_FALSE(cd_play_skippable());
}

TEST_F(CdPlay, TriggerSectorsAddTheirBit)
{
    sector(FILM, 0, DATA | TRIGGER);
    sector(FILM + 1, 0, DATA);
    open_disc();
    make_pcb(0, 2, ALL, 0);
    // The range is one sector longer than what is delivered, so the play is still running and the
    // status holds the trigger bit alone, without any end bits.
    start_play(3);
    deliver(2);
    EXPECT_EQ(status(), 0x0010u);
    EXPECT_EQ(signals(), (std::vector<uint16_t>{2}));
}

} // namespace
