// The /video driver calls: the FCT and LCT store, its ids and errors, the
// block transfers, the links, execution slots, the cursor and the cycles each
// call costs the caller.
#include <string>

#include "io/status.h"
#include "tests/video/video_test_support.h"

using namespace video_test;

namespace {

using VideoCalls = VideoTest;

// A full table proves the limit, and a single gap proves the reuse: with ids 0 to 63 taken,
// deleting 3 leaves one free id, so the next creation has to return 3.
TEST_F(VideoCalls, CreationTakesTheLowestFreeIdUntilAll64AreUsed)
{
    for (int id = 0; id < DISPLAY_TABLE_COUNT; ++id)
        ASSERT_EQ(create_fct(4), id);
    // D0 starts at a value that no creation returns, so a failing call that stored anything in the
    // caller's D0 would show.
    uint32_t d0 = 0x1234;
    EXPECT_EQ(dc(0x00, {.d4 = 4}, &d0), VIDEO_ERROR_TABLE_FULL);
    EXPECT_EQ(d0, 0x1234u) << "D0 unchanged";
    EXPECT_EQ(create_lct(2), 0) << "LCTs count separately";

    EXPECT_EQ(dc(0x03, {.d3 = 3}), 0);
    EXPECT_FALSE(fct_table[3].in_use);
    EXPECT_TRUE(fct_table[3].instr.empty()) << "the instructions are freed";
    // Size 9 instead of the earlier 4 shows that the reused slot takes its contents from the new
    // call.
    EXPECT_EQ(create_fct(9), 3);
    EXPECT_EQ(fct_table[3].size, 9);
}

TEST_F(VideoCalls, NewTablesHoldNoOpsAndNoLinks)
{
    int fct = create_fct(5);
    EXPECT_EQ(fct_table[fct].instr, std::vector<uint32_t>(5, DCI_NOP));
    EXPECT_EQ(fct_table[fct].link_lct, -1);
    EXPECT_EQ(fct_table[fct].link_row, 0);

    // 560 lines give 560 / 2 = 280 rows, stored row after row with 8 instructions each. The two
    // link vectors hold one entry per row, where -1 stands for no link.
    int lct = create_lct(560); // lines of the frame: two per row
    EXPECT_EQ(lct_table[lct].size, 280);
    EXPECT_EQ(lct_table[lct].instr, std::vector<uint32_t>(280 * 8, DCI_NOP));
    EXPECT_EQ(lct_table[lct].row_link_lct, std::vector<int16_t>(280, -1));
    EXPECT_EQ(lct_table[lct].row_link_row, std::vector<int16_t>(280, -1));

    // The halving rounds down, so one line gives zero rows. The table is still created and its
    // vector is not empty. At the other end, 65535 lines give 32767 rows, which is 0x7FFF.
    int empty = create_lct(1);
    EXPECT_EQ(lct_table[empty].size, 0);
    EXPECT_EQ(lct_table[empty].instr.size(), 1u) << "a placeholder word";
    EXPECT_EQ(create_lct(0xFFFF), 2);
    EXPECT_EQ(lct_table[2].size, 0x7FFF);
}

TEST_F(VideoCalls, CallsWriteTheirTraceLines)
{
    // The cases run in order on the same tables: the first creates FCT 0, the second LCT 0, and
    // the link and execute cases then use both. The register line shows the low words of D3, D4,
    // D5 and D7, the whole of D6 and 24 bits of A0. So D4 = 0x10012 prints as 12, and the message
    // below it gives that as 18 in decimal.
    struct Case {
        uint32_t sub_code;
        Args args;
        std::string trace;
    } cases[] = {
        {0x00,
         {.d3 = 0x10001, .d4 = 0x10012},
         "        dc 00: d3=1 d4=12 d5=0 d6=0 d7=0 a0=000000\n"
         "        video: create FCT plane 1 size 18 -> id 0\n"},
        {0x06,
         {.d3 = 2, .d4 = 561, .a0 = 0x12345678},
         "        dc 06: d3=2 d4=231 d5=0 d6=0 d7=0 a0=345678\n"
         "        video: create LCT plane 0 size 561 -> id 0\n"},
        {0x0C,
         {.d3 = 0, .d4 = 0, .d5 = 0x21, .d6 = 0xABCDEF12, .d7 = 0x50007},
         "        dc 0c: d3=0 d4=0 d5=21 d6=abcdef12 d7=7 a0=000000\n"
         "        video: FCT 0 -> LCT 0 line 33\n"},
        {0x0E,
         {.d3 = 0, .d4 = 0xFFFF},
         "        dc 0e: d3=0 d4=ffff d5=0 d6=0 d7=0 a0=000000\n"
         "        video: exec FCT A=0 B=65535\n"},
        {0x09,
         {.d3 = 70},
         "        dc 09: d3=46 d4=0 d5=0 d6=0 d7=0 a0=000000\n"
         "        video: delete LCT 70\n"},
        {0x05,
         {.d3 = 0x12345678, .d4 = 0x9ABC0000, .d5 = 1},
         "        dc 05: d3=5678 d4=0 d5=1 d6=0 d7=0 a0=000000\n"
         "        video: sub-code 05 not implemented (d3=12345678 d4=9abc0000 d5=1)\n"},
        {0x1D,
         {},
         "        dc 1d: d3=0 d4=0 d5=0 d6=0 d7=0 a0=000000\n"
         "        video: sub-code 1d not implemented (d3=0 d4=0 d5=0)\n"},
        {0x0D, {.d3 = 0, .d4 = 0, .d5 = 0, .d6 = 6}, "        dc 0d: d3=0 d4=0 d5=0 d6=6 d7=0 a0=000000\n"},
    };
    for (const Case& c : cases) {
        std::string trace = capture_trace([&] { EXPECT_EQ(dc(c.sub_code, c.args), 0) << c.trace; });
        EXPECT_EQ(trace, c.trace);
    }
}

// Every check happens before anything changes: a failed call leaves the tables
// as they were.
TEST_F(VideoCalls, BadIdsAndIndexesFailWith201AndChangeNothing)
{
    int fct = create_fct(4);
    int lct = create_lct(560);
    // Creating and then deleting a table leaves an id that is within range but not in use. It
    // exercises a different condition from ids such as 64, which lie beyond the table.
    int deleted = create_lct(4);
    dc(0x09, {.d3 = uint32_t(deleted)});
    struct Case {
        uint32_t sub_code;
        Args args;
    } cases[] = {
        {0x01, {.d3 = 64, .d5 = 1, .a0 = BUFFER}},
        {0x02, {.d3 = 0x10040, .d5 = 1, .a0 = BUFFER}},
        {0x02, {.d3 = 1, .d5 = 1, .a0 = BUFFER}}, // never created
        {0x04, {.d3 = uint32_t(fct), .d4 = 4, .d5 = 0x12345678}},
        {0x04, {.d3 = 0xFFFF, .d4 = 0, .d5 = 0x12345678}},
        {0x07, {.d3 = uint32_t(deleted), .d6 = 1, .d7 = 1, .a0 = BUFFER}},
        {0x08, {.d3 = 0xFFFF, .d6 = 1, .d7 = 1, .a0 = BUFFER}},
        {0x10, {.d3 = 64, .d6 = 1, .d7 = 1}},
        {0x1B, {.d3 = 99, .d6 = 1, .d7 = 1, .a0 = BUFFER}},
        {0x1C, {.d3 = uint32_t(deleted), .d6 = 1, .d7 = 1, .a0 = BUFFER}},
        {0x0A, {.d3 = uint32_t(lct), .d4 = 561, .d5 = 0, .d6 = 0x12345678}}, // row 280 of 280
        {0x0A, {.d3 = 0x10000 + 64, .d4 = 0, .d5 = 0, .d6 = 0x12345678}},
        {0x0C, {.d3 = uint32_t(fct) + 1, .d4 = uint32_t(lct), .d5 = 2}},
        {0x0D, {.d3 = uint32_t(lct), .d4 = 560, .d5 = uint32_t(lct), .d6 = 0}},
        {0x0D, {.d3 = uint32_t(deleted), .d4 = 0, .d5 = uint32_t(lct), .d6 = 0}},
    };
    // The buffer holds a word that differs from the no-ops in the tables. A failed write call that
    // still copied would put it into a table, and a failed read call that still copied would
    // overwrite it here.
    mem_put_long(BUFFER, 0xC0000005);
    for (const Case& c : cases) {
        EXPECT_EQ(dc(c.sub_code, c.args), VIDEO_ERROR_BAD_ID)
            << std::hex << c.sub_code << " d3=" << c.args.d3;
        EXPECT_EQ(fct_table[fct].instr, std::vector<uint32_t>(4, DCI_NOP));
        EXPECT_EQ(fct_table[fct].link_lct, -1);
        EXPECT_EQ(lct_table[lct].instr, std::vector<uint32_t>(280 * 8, DCI_NOP));
        EXPECT_EQ(lct_table[lct].row_link_lct, std::vector<int16_t>(280, -1));
        EXPECT_EQ(mem_get_long(BUFFER), 0xC0000005u);
    }
    // Deleting a bad or free id, and executing one, are not errors.
    EXPECT_EQ(dc(0x03, {.d3 = 64}), 0);
    EXPECT_EQ(dc(0x09, {.d3 = uint32_t(deleted)}), 0);
}

TEST_F(VideoCalls, FctTransfersStopAtTheTableEnd)
{
    int fct = create_fct(10);
    put_words(BUFFER, {0x40000001, 0x40000002, 0x40000003, 0x40000004});
    // Four words are offered from index 8 of a table of 10, so 10 - 8 = 2 are stored and the rest
    // are dropped. The call still succeeds: a count that is too large is clipped, not refused.
    EXPECT_EQ(dc(0x02, {.d3 = uint32_t(fct), .d4 = 8, .d5 = 4, .a0 = BUFFER}), 0);
    EXPECT_EQ(fct_table[fct].instr[7], DCI_NOP);
    EXPECT_EQ(fct_table[fct].instr[8], 0x40000001u);
    EXPECT_EQ(fct_table[fct].instr[9], 0x40000002u);

    EXPECT_EQ(dc(0x04, {.d3 = uint32_t(fct), .d4 = 9, .d5 = 0xC0000B05}), 0);
    // The filler marks where the copy ends. Reading 10 from index 7 yields entries 7, 8 and 9, so
    // the fourth long in the buffer keeps 0xEEEEEEEE.
    put_words(BUFFER, std::vector<uint32_t>(10, 0xEEEEEEEE));
    EXPECT_EQ(dc(0x01, {.d3 = uint32_t(fct), .d4 = 7, .d5 = 10, .a0 = BUFFER}), 0);
    EXPECT_EQ(mem_get_long(BUFFER), DCI_NOP);
    EXPECT_EQ(mem_get_long(BUFFER + 4), 0x40000001u);
    EXPECT_EQ(mem_get_long(BUFFER + 8), 0xC0000B05u);
    EXPECT_EQ(mem_get_long(BUFFER + 12), 0xEEEEEEEEu) << "three words copied";

    // Index 0 is already past the end of an empty table, yet a block read there succeeds and
    // copies nothing. The single-instruction call 0x04 instead refuses an index at the table's end
    // with an error.
    int empty = create_fct(0);
    EXPECT_EQ(dc(0x01, {.d3 = uint32_t(empty), .d5 = 0xFFFF, .a0 = BUFFER}), 0);
    EXPECT_EQ(mem_get_long(BUFFER), DCI_NOP) << "nothing copied from an empty table";
}

// Transfers reach memory at 24-bit addresses: one that starts near the end of
// RAM continues at address 0.
TEST_F(VideoCalls, TransfersWrapAtTheEndOfMemory)
{
    int fct = create_fct(3);
    mem_put_long(0xFFFFFE, 0x11223344); // bytes at 0xFFFFFE, 0xFFFFFF, 0, 1
    mem_put_long(0x000002, 0x55667788);
    // The first long takes two bytes from the end of memory and two from addresses 0 and 1, so the
    // second starts at address 2. Wrapping has to happen per byte, because a long can straddle the
    // end.
    EXPECT_EQ(dc(0x02, {.d3 = uint32_t(fct), .d5 = 2, .a0 = 0xFFFFFE}), 0);
    EXPECT_EQ(fct_table[fct].instr[0], 0x11223344u);
    EXPECT_EQ(fct_table[fct].instr[1], 0x55667788u);

    // The long at address 8 is kept for comparison: the write below ends at address 0 and must not
    // reach it.
    uint32_t vector2 = mem_get_long(8);
    fct_table[fct].instr[0] = 0xAABBCCDD;
    // A0 has a bit set above the 24 address bits, so 0x1FFFFFD means 0xFFFFFD. Three bytes of the
    // long fit before the end of memory and the fourth lands at address 0.
    EXPECT_EQ(dc(0x01, {.d3 = uint32_t(fct), .d5 = 1, .a0 = 0x1FFFFFD}), 0);
    EXPECT_EQ(mem_read_byte(0xFFFFFD), 0xAAu);
    EXPECT_EQ(mem_read_byte(0xFFFFFE), 0xBBu);
    EXPECT_EQ(mem_read_byte(0xFFFFFF), 0xCCu);
    EXPECT_EQ(mem_read_byte(0x000000), 0xDDu);
    EXPECT_EQ(mem_get_long(8), vector2);
}

// The write watch and the low-memory check report the game's own stores; the
// words a read call copies into memory are the driver's, and are not reported.
TEST_F(VideoCalls, ReadsIntoMemoryAreNotReportedByTheWriteChecks)
{
    int fct = create_fct(2);
    int lct = create_lct(4);
    // The watched range is 256 bytes, while the largest copy below is 2 x 8 longs, or 64 bytes.
    // The copies to BUFFER therefore lie wholly inside it.
    mem_write_watch = {BUFFER, BUFFER + 0x100};
    const uint32_t LOW = 0x001000;
    std::string trace = capture_trace([&] {
        for (uint32_t address : {BUFFER, LOW}) {
            EXPECT_EQ(dc(0x01, {.d3 = uint32_t(fct), .d5 = 2, .a0 = address}), 0);
            EXPECT_EQ(dc(0x07, {.d3 = uint32_t(lct), .d6 = 2, .d7 = 8, .a0 = address}), 0);
            EXPECT_EQ(dc(0x1B, {.d3 = uint32_t(lct), .d6 = 2, .d7 = 8, .a0 = address}), 0);
        }
    });
    // The trace is not empty, since each call writes its register line. The test therefore looks
    // for the "!!" that starts a report from either check.
    EXPECT_EQ(trace.find("!!"), std::string::npos) << trace;
    // Two rows of 8 columns are 16 longs, so offset 4 * 15 is the last one. Without this check the
    // test would also pass if the calls had copied nothing.
    EXPECT_EQ(mem_get_long(LOW + 4 * 15), DCI_NOP) << "the words were copied";
    EXPECT_EQ(mem_get_long(BUFFER + 4 * 15), DCI_NOP);

    // The same stores made by the processor are reported.
    trace = capture_trace([&] {
        // Storing to the same two addresses through mem_write_long shows that both checks were
        // active, so the silence above comes from the way the driver writes.
        mem_write_long(BUFFER, 0);
        mem_write_long(LOW, 0);
    });
    EXPECT_NE(trace.find("!! watch: write 300000"), std::string::npos) << trace;
    EXPECT_NE(trace.find("!! write to low memory 001000"), std::string::npos) << trace;
    mem_write_watch = {};
}

TEST_F(VideoCalls, LctBlocksVisitOnlyColumnsZeroToSevenOfExistingRows)
{
    int lct = create_lct(8); // rows 0-3
    // Each row is linked to its own table first, so that a link cleared by a later write stands
    // out as -1.
    for (int row = 0; row < 4; ++row)
        lct_table[lct].row_link_lct[row] = int16_t(lct);
    put_words(BUFFER, {0xC0000001, 0xC0000002, 0xC0000003, 0xC0000004, 0xC0000005, 0xC0000006});
    // Lines 2 and 4 are rows 1 and 2; columns 6 and 7 exist of the 4 asked for.
    std::string trace = capture_trace([&] {
        // Columns cut off on the right use up no source words. With 2 of the 4 columns stored per
        // row, row 2 goes on with the third word of the buffer, not the fifth.
        EXPECT_EQ(dc(0x08, {.d3 = uint32_t(lct), .d4 = 2, .d5 = 6, .d6 = 2, .d7 = 4, .a0 = BUFFER}), 0);
    });
    const display_table& table = lct_table[lct];
    EXPECT_EQ(table.instr[1 * 8 + 5], DCI_NOP);
    EXPECT_EQ(table.instr[1 * 8 + 6], 0xC0000001u);
    EXPECT_EQ(table.instr[1 * 8 + 7], 0xC0000002u);
    EXPECT_EQ(table.instr[2 * 8 + 6], 0xC0000003u) << "two longs per row";
    EXPECT_EQ(table.instr[2 * 8 + 7], 0xC0000004u);
    EXPECT_EQ(table.row_link_lct, (std::vector<int16_t>{int16_t(lct), -1, -1, int16_t(lct)}))
        << "writing column 7 clears the row's link";
    EXPECT_EQ(trace, "        dc 08: d3=0 d4=2 d5=6 d6=2 d7=4 a0=300000\n"
                     "        lct0[1][6] = c0000001\n"
                     "        lct0[1][7] = c0000002\n"
                     "        lct0[2][6] = c0000003\n"
                     "        lct0[2][7] = c0000004\n");

    // By row: D4 is the row itself; the block stops at the last row.
    put_words(BUFFER, std::vector<uint32_t>(8, 0xEEEEEEEE));
    // Nine rows from row 2 are clipped to rows 2 and 3, and columns 5 to 7 give three longs each.
    // That makes 6 longs or 24 bytes, so the long at offset 24 keeps its filler.
    EXPECT_EQ(dc(0x1B, {.d3 = uint32_t(lct), .d4 = 2, .d5 = 5, .d6 = 9, .d7 = 3, .a0 = BUFFER}), 0);
    EXPECT_EQ(mem_get_long(BUFFER), DCI_NOP);
    EXPECT_EQ(mem_get_long(BUFFER + 4), 0xC0000003u);
    EXPECT_EQ(mem_get_long(BUFFER + 8), 0xC0000004u);
    EXPECT_EQ(mem_get_long(BUFFER + 12), DCI_NOP) << "row 3, column 5";
    EXPECT_EQ(mem_get_long(BUFFER + 24), 0xEEEEEEEEu) << "rows 2 and 3 only";

    // The same rows by line number.
    EXPECT_EQ(dc(0x07, {.d3 = uint32_t(lct), .d4 = 5, .d5 = 7, .d6 = 1, .d7 = 1, .a0 = BUFFER}), 0);
    EXPECT_EQ(mem_get_long(BUFFER), 0xC0000004u);

    put_words(BUFFER, {0x70000000, 0x70000001});
    EXPECT_EQ(dc(0x1C, {.d3 = uint32_t(lct), .d4 = 3, .d5 = 0, .d6 = 1, .d7 = 2, .a0 = BUFFER}), 0);
    EXPECT_EQ(table.instr[3 * 8 + 0], 0x70000000u);
    EXPECT_EQ(table.instr[3 * 8 + 1], 0x70000001u);
    EXPECT_EQ(table.row_link_lct[3], int16_t(lct)) << "column 7 not written";
}

TEST_F(VideoCalls, FillWritesNoOpsAndClearsLinksAtColumnSeven)
{
    int lct = create_lct(6);
    display_table& table = lct_table[lct];
    // The rows are filled with words that are not no-ops and linked to their own table, so both
    // effects of the fill can be seen: instructions replaced and links cleared.
    for (int row = 0; row < 3; ++row) {
        table.row_link_lct[row] = int16_t(lct);
        for (int column = 0; column < 8; ++column)
            table.instr[row * 8 + column] = 0xC1000000 + uint32_t(column);
    }
    struct Case {
        uint32_t line, first_column, rows, columns;
    } untouched[] = {{0, 8, 3, 8}, {0, 0, 3, 0}, {0, 0, 0, 8}, {6, 0, 1, 8}};
    for (const Case& c : untouched) {
        EXPECT_EQ(
            dc(0x10,
               {.d3 = uint32_t(lct), .d4 = c.line, .d5 = c.first_column, .d6 = c.rows, .d7 = c.columns}),
            0);
        EXPECT_EQ(table.instr[0], 0xC1000000u);
        EXPECT_EQ(table.row_link_lct[0], int16_t(lct));
    }
    EXPECT_EQ(dc(0x10, {.d3 = uint32_t(lct), .d4 = 2, .d5 = 3, .d6 = 0xFFFF, .d7 = 0xFFFF}), 0);
    EXPECT_EQ(table.instr[0 * 8 + 3], 0xC1000003u);
    EXPECT_EQ(table.instr[1 * 8 + 2], 0xC1000002u);
    for (int row = 1; row < 3; ++row)
        for (int column = 3; column < 8; ++column)
            EXPECT_EQ(table.instr[row * 8 + column], DCI_NOP);
    EXPECT_EQ(table.row_link_lct, (std::vector<int16_t>{int16_t(lct), -1, -1}));
}

TEST_F(VideoCalls, SingleInstructionsAndLinks)
{
    int fct = create_fct(2);
    int lct = create_lct(20);
    int other = create_lct(20);
    // 0xFFFFFFF9 & 7 is 1 and 5 / 2 is 2, so the word goes to index 2 * 8 + 1 = 17. An oversized
    // column wraps round instead of failing.
    EXPECT_EQ(dc(0x0A, {.d3 = uint32_t(lct), .d4 = 5, .d5 = 0xFFFFFFF9, .d6 = 0xDB00003F}), 0);
    EXPECT_EQ(lct_table[lct].instr[2 * 8 + 1], 0xDB00003Fu) << "line 5 is row 2, column D5 & 7";

    EXPECT_EQ(dc(0x0D, {.d3 = uint32_t(lct), .d4 = 7, .d5 = uint32_t(other), .d6 = 0x10009}), 0);
    EXPECT_EQ(lct_table[lct].row_link_lct[3], int16_t(other));
    EXPECT_EQ(lct_table[lct].row_link_row[3], 4);
    // A link is kept beside the instructions, in the row_link vectors, and setting it leaves the
    // word in column 7 as it was.
    EXPECT_EQ(lct_table[lct].instr[3 * 8 + 7], DCI_NOP);
    lct_table[lct].instr[3 * 8 + 7] = 0x40123456;
    EXPECT_EQ(dc(0x0A, {.d3 = uint32_t(lct), .d4 = 6, .d5 = 7, .d6 = 0x50200000}), 0);
    EXPECT_EQ(lct_table[lct].instr[3 * 8 + 7], 0x50200000u);
    EXPECT_EQ(lct_table[lct].row_link_lct[3], -1) << "column 7 replaces the link";

    // Id 63 is within range but was never created. A bad target is stored as -1 and the call
    // succeeds, whereas a bad source id fails with VIDEO_ERROR_BAD_ID.
    EXPECT_EQ(dc(0x0D, {.d3 = uint32_t(lct), .d4 = 0, .d5 = 63, .d6 = 2}), 0);
    EXPECT_EQ(lct_table[lct].row_link_lct[0], -1) << "a link to a free LCT is no link";

    EXPECT_EQ(dc(0x0C, {.d3 = uint32_t(fct), .d4 = uint32_t(other), .d5 = 0x7}), 0);
    EXPECT_EQ(fct_table[fct].link_lct, other);
    EXPECT_EQ(fct_table[fct].link_row, 3);
    // The target does not exist, so the link becomes -1, but the row is stored all the same:
    // 0xFFFF / 2 = 0x7FFF.
    EXPECT_EQ(dc(0x0C, {.d3 = uint32_t(fct), .d4 = 0x10040, .d5 = 0xFFFF}), 0);
    EXPECT_EQ(fct_table[fct].link_lct, -1);
    EXPECT_EQ(fct_table[fct].link_row, 0x7FFF);
}

TEST_F(VideoCalls, ExecuteStoresOnlyExistingFcts)
{
    int a = create_fct(1);
    int b = create_fct(1);
    EXPECT_EQ(dc(0x0E, {.d3 = uint32_t(a), .d4 = uint32_t(b)}), 0);
    EXPECT_EQ(exec_fct[0], a);
    EXPECT_EQ(exec_fct[1], b);
    // Id 64 is out of range and 5 is free. Both slots become -1 instead of keeping the FCTs from
    // the previous call, while the trace still shows the ids asked for.
    std::string trace = capture_trace([&] { EXPECT_EQ(dc(0x0E, {.d3 = 64, .d4 = 5}), 0); });
    EXPECT_EQ(exec_fct[0], -1);
    EXPECT_EQ(exec_fct[1], -1);
    EXPECT_NE(trace.find("video: exec FCT A=64 B=5"), std::string::npos);

    // The same FCT goes into both slots, so deleting it has to clear the two of them, not just the
    // first match.
    EXPECT_EQ(dc(0x0E, {.d3 = uint32_t(b), .d4 = uint32_t(b)}), 0);
    EXPECT_EQ(dc(0x03, {.d3 = uint32_t(b)}), 0);
    EXPECT_EQ(exec_fct[0], -1) << "deleting the executed FCT leaves the channel without a program";
    EXPECT_EQ(exec_fct[1], -1);
}

TEST_F(VideoCalls, CursorCalls)
{
    std::vector<uint32_t> rows;
    // The pattern is a diagonal, with one bit per row moving right from bit 15. Each long packs
    // two 16-bit rows: k = 0 gives 0x80004000. A lost, swapped or shifted row therefore shows up
    // in the comparison.
    for (uint32_t k = 0; k < 16; k += 2)
        rows.push_back((0x8000u >> k) << 16 | (0x8000u >> (k + 1)));
    // Four longs fill the last 16 bytes of memory, so the other eight rows have to be read from
    // address 0.
    put_words(0xFFFFF0, std::vector<uint32_t>(rows.begin(), rows.begin() + 4));
    put_words(0x000000, std::vector<uint32_t>(rows.begin() + 4, rows.end())); // wraps to address 0
    std::string trace = capture_trace([&] {
        // D3 holds two signed words, x above y: 0xFE80 is -384 and 0xFFF6 is -10. Both are
        // negative, so a missing sign extension would fail the test.
        EXPECT_EQ(cursor(0, {.d3 = 0xFE80FFF6}), 0);
        EXPECT_EQ(cursor(3, {.a0 = 0xFFFFF0}), 0);
        EXPECT_EQ(cursor(5, {.d3 = 0x1D}), 0);
        EXPECT_EQ(cursor(2), 0);
        // This sub-code succeeds without changing the state checked below, and unlike the display
        // calls it leaves no trace line.
        EXPECT_EQ(cursor(9, {.d3 = 7}), 0);
    });
    EXPECT_EQ(trace, "");
    EXPECT_EQ(cursor_state.x, -384);
    EXPECT_EQ(cursor_state.y, -10);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(cursor_state.pattern[k], 0x8000 >> k) << k;
    EXPECT_EQ(cursor_state.colour, 0xF900F9u);
    EXPECT_EQ(cursor_state.on, 1);
    EXPECT_EQ(cursor(6), 0);
    EXPECT_EQ(cursor_state.on, 0);
}

// This hook sends a trap straight to the display driver, whatever its number, and drops both the
// status and D0. The cycles measured through it are those of the trap instruction and the driver's
// charge, without a system call dispatch.
bool direct_video_call(int)
{
    uint32_t d0 = 0;
    video_display_call(d0);
    return true;
}

constexpr uint32_t CODE = 0x310000;

// Runs one TRAP #0 that the hook serves as a display-control call and returns
// the cycles the instruction took.
int cycles_of_call(uint32_t sub_code, const Args& args)
{
    mem_put_word(CODE, TRAP0);
    m68k_set_trap_hook(direct_video_call);
    set_args(sub_code, args);
    m68k_set_reg(M68K_REG_PC, CODE);
    // A budget of one cycle is enough to start one instruction. The result counts all the cycles
    // that instruction took, including a charge far above the budget.
    int cycles = m68k_execute(1);
    // The binding is set up again after each measurement, because the hook installed above is
    // meant for this one call.
    cpu_binding_init();
    return cycles;
}

TEST_F(VideoCalls, CallsChargeBaseAndPerInstructionCycles)
{
    int fct = create_fct(10);
    int lct = create_lct(8); // 4 rows
    // Sub-code 0x05 is not implemented and handles no instructions, so it costs the trap plus the
    // base charge. Subtracting this value from another call's cycles leaves the charge for its
    // instructions.
    const int base = cycles_of_call(0x05, {});
    device_tuning.ucm_base = 0;
    EXPECT_EQ(base - cycles_of_call(0x05, {}), 50000) << "VT_UCM_BASE";
    // The base goes back to 50000 before the loop, as the value in base was measured with it.
    device_tuning.ucm_base = 50000;
    struct Case {
        uint32_t sub_code;
        Args args;
        int instructions;
    } cases[] = {
        {0x01, {.d3 = uint32_t(fct), .d4 = 7, .d5 = 10, .a0 = BUFFER}, 10}, // the full count
        {0x02, {.d3 = uint32_t(fct), .d5 = 0xFFFF, .a0 = BUFFER}, 0xFFFF},
        {0x04, {.d3 = uint32_t(fct), .d4 = 1}, 1},
        {0x04, {.d3 = uint32_t(fct), .d4 = 10}, 0}, // refused before the charge
        {0x0A, {.d3 = uint32_t(lct), .d4 = 1}, 1},
        {0x07, {.d3 = uint32_t(lct), .d4 = 2, .d6 = 2, .d7 = 8, .a0 = BUFFER}, 16},
        // Rows x columns asked for, also where the block is clipped: 4
        // columns from column 6 move 2 per row, 4 rows from the last row move 1.
        {0x08, {.d3 = uint32_t(lct), .d5 = 6, .d6 = 4, .d7 = 4, .a0 = BUFFER}, 16},
        {0x1C, {.d3 = uint32_t(lct), .d4 = 3, .d6 = 4, .d7 = 1, .a0 = BUFFER}, 4},
        {0x10, {.d3 = uint32_t(lct), .d5 = 8, .d6 = 3, .d7 = 2}, 6}, // nothing written
        {0x10, {.d3 = uint32_t(lct), .d6 = 0, .d7 = 8}, 0},
        {0x1B, {.d3 = uint32_t(lct), .d4 = 4, .d6 = 1, .d7 = 1, .a0 = BUFFER}, 1}, // past the last row
        {0x0E, {.d3 = uint32_t(fct)}, 0},
    };
    // With the default tuning an instruction costs 1100 cycles: a block of 2 rows by 8 columns
    // must add 16 * 1100 = 17600 to the base.
    for (const Case& c : cases)
        EXPECT_EQ(cycles_of_call(c.sub_code, c.args) - base, 1100 * c.instructions) << std::hex << c.sub_code;

    device_tuning.ucm_entry = 7;
    EXPECT_EQ(cycles_of_call(0x04, {.d3 = uint32_t(fct), .d4 = 1}) - base, 7) << "VT_UCM_ENTRY";
}

// One call charges at most 2^30 cycles, base and instructions together,
// whatever the game asks for or the tuning says.
TEST_F(VideoCalls, ACallsChargeIsCappedInAll)
{
    int fct = create_fct(10);
    int lct = create_lct(8);
    // Taking the base charge off the cheapest call leaves the cost of the trap instruction itself,
    // which the cap does not cover.
    const int trap = cycles_of_call(0x05, {}) - 50000;
    constexpr int CAP = 1 << 30;
    // 65535 x 65535 is 4294836225 instructions, close to 2^32 before the cost of each is applied.
    // A product held in 32 bits would wrap and could come out below the cap.
    const Args hostile_block{.d3 = uint32_t(lct), .d6 = 0xFFFF, .d7 = 0xFFFF, .a0 = BUFFER};
    // The exact case is 256 * 256 * 16384 = 2^30 with no base. In the huge base case, adding even
    // one instruction's 1100 cycles to 0x7FFFFFFF would overflow a signed 32-bit sum.
    struct Case {
        const char* name;
        int base, entry;
        uint32_t sub_code;
        Args args;
        int charge;
    } cases[] = {
        {"65535 x 65535 words", 50000, 1100, 0x1C, hostile_block, CAP},
        {"the same by line number", 50000, 1100, 0x08, hostile_block, CAP},
        {"exactly the cap", 0, 16384, 0x07, {.d3 = uint32_t(lct), .d6 = 256, .d7 = 256, .a0 = BUFFER}, CAP},
        {"huge VT_UCM_ENTRY",
         50000,
         0x7FFFFFFF,
         0x02,
         {.d3 = uint32_t(fct), .d5 = 0xFFFF, .a0 = BUFFER},
         CAP},
        {"huge VT_UCM_BASE", 0x7FFFFFFF, 1100, 0x02, {.d3 = uint32_t(fct), .d5 = 1, .a0 = BUFFER}, CAP},
        {"negative tuning charges nothing", -5, -7, 0x04, {.d3 = uint32_t(fct)}, 0},
    };
    for (const Case& c : cases) {
        device_tuning.ucm_base = c.base;
        device_tuning.ucm_entry = c.entry;
        EXPECT_EQ(cycles_of_call(c.sub_code, c.args) - trap, c.charge) << c.name;
    }
}

// A charge far beyond the time slice ends the slice with all of it on the
// emulated clock; the work of every field it covers follows, and the caller
// goes on with its next slice.
TEST_F(VideoCalls, AChargeBeyondTheSliceMovesTheClockByAllOfIt)
{
    int lct = create_lct(8);
    const int trap = cycles_of_call(0x05, {}) - 50000;
    video_options.compose_from_field = 1 << 30; // no pixels for thousands of fields
    // The program is the trap followed by a branch to itself, so after the call the processor has
    // something harmless to spin on.
    mem_put_word(CODE, TRAP0);
    mem_put_word(CODE + 2, BRA_SELF);
    set_args(0x1C, {.d3 = uint32_t(lct), .d6 = 0xFFFF, .d7 = 0xFFFF, .a0 = BUFFER});
    m68k_set_reg(M68K_REG_PC, CODE);
    // The registers are saved once they are all set, so that run_until starts the current process
    // from the prepared call.
    save_current();
    m68k_set_trap_hook(direct_video_call);
    // The target is a single cycle, but the call inside the first slice moves the clock by its
    // whole charge, and the run returns far beyond the target.
    EXPECT_EQ(run_until(1), RUN_TARGET_REACHED);
    const uint64_t charged = (uint64_t(1) << 30) + uint64_t(trap);
    EXPECT_EQ(cycle_count(), charged);
    // The division rounds down, so fields and ticks count when their full period has passed. The
    // field counter was zeroed in SetUp and covers this run alone.
    EXPECT_EQ(uint64_t(rendered_fields), charged / field_period_cycles());
    EXPECT_EQ(tick_count(), charged / tick_period_cycles());

    // The target lies one cycle ahead, yet the spinning program uses up its slice, so the clock
    // moves by a full slice and not by one cycle.
    EXPECT_EQ(run_until(charged + 1), RUN_TARGET_REACHED);
    EXPECT_EQ(cycle_count(), charged + time_slice_cycles()) << "a whole slice of spinning";
    cpu_binding_init();
}

// The routing of I$SetStt on a /video path, seen by the game.
TEST_F(VideoCalls, SetStatusOnVideoPathReturnsIdInD0AndErrors)
{
    int index = -1;
    uint32_t after = 0;
    ASSERT_EQ(path_open(put_text("/Video"), 1, &index, &after), 0);
    set_args(0x00, {.d4 = 3});
    // The new table gets id 0, so D0 is filled with ones first; otherwise a D0 that was never
    // written could pass for the right answer.
    m68k_set_reg(M68K_REG_D0, 0xFFFFFFFF);
    EXPECT_EQ(status_set(index, 0x56), 0);
    EXPECT_EQ(reg(M68K_REG_D0), 0u);
    EXPECT_TRUE(fct_table[0].in_use);

    // Index 3 is one past the end of the three-instruction table, and the driver's error has to
    // come back unchanged as the result of status_set.
    set_args(0x04, {.d3 = 0, .d4 = 3});
    EXPECT_EQ(status_set(index, 0x56), VIDEO_ERROR_BAD_ID);
    // D2 is 0 here as in the first call, but code 0x52 leads to the cursor calls, where 0 sets the
    // position, while under 0x56 it creates an FCT. D3 = 0x00050003 gives x = 5 and y = 3.
    set_args(0x00, {.d3 = 0x00050003});
    EXPECT_EQ(status_set(index, 0x52), 0);
    EXPECT_EQ(cursor_state.x, 5);
    EXPECT_EQ(cursor_state.y, 3);
}

} // namespace
