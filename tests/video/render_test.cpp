// The renderer's execution of the display programs: the instruction set,
// FCTs once per field, one LCT row per line and channel, row links, halts,
// the ended flag, the interrupt count and the debug log.
#include <string>

#include "tests/video/video_test_support.h"

using namespace video_test;

namespace {

using Render = VideoTest;

TEST_F(Render, WithoutProgramsEveryLineIsOpaqueBlack)
{
    // A display start that is not zero would move on if a line were composed. The junk in the
    // picture shows that all its pixels are written, including those of lines past 259.
    display_regs.vsr[0] = 0x200000;
    for (uint32_t& pixel : field_picture)
        pixel = 0x12345678;
    EXPECT_EQ(render_field(), 0);
    for (uint32_t pixel : field_picture)
        ASSERT_EQ(pixel, 0xFF000000u);
    EXPECT_EQ(display_regs.vsr[0], 0x200000u) << "nothing composed, nothing read";
    EXPECT_EQ(rendered_fields, 1);
}

// One instruction run on one channel (0 is A, 1 is B). goes_on is what execute_dci returns: false
// ends the program for this field or line. The member pointer names the one register that may
// change, and null means that none may.
struct DciCase {
    int channel;
    uint32_t instruction;
    bool goes_on;
    uint32_t DisplayRegisters::*field; // the register expected to change, or null
    uint32_t expected;
};

TEST_F(Render, InstructionsWriteTheirChannelsRegisters)
{
    using R = DisplayRegisters;
    // Most loads are given all ones to show how many bits are kept: the plane order keeps 3 and
    // gives 7, and the backdrop takes 0xD from 0xFFFFFD and gives 13. Instructions paired with
    // channel 1 show that B cannot load registers that belong to A.
    const DciCase cases[] = {
        {0, 0x00000000, false, nullptr, 0},        {0, 0x1FFFFFFF, true, nullptr, 0},
        {1, 0x20000000, true, nullptr, 0},         {0, 0x3ABCDEF0, false, nullptr, 0},
        {0, 0xC0FFFFFF, true, &R::icm, 0xFFFFFF},  {1, 0xC0000505, true, nullptr, 0}, // ICM is channel A's
        {0, 0xC1800B01, true, &R::tcr, 0x800B01},  {1, 0xC1000001, true, nullptr, 0},
        {0, 0xC2FFFFFF, true, &R::plane_order, 7}, {1, 0xC2000001, true, nullptr, 0},
        {0, 0xD8FFFFFD, true, &R::backdrop, 13},   {1, 0xD800000D, true, nullptr, 0},
        {0, 0xC5FFFFFF, true, nullptr, 0},         {1, 0xC8FFFFFF, true, nullptr, 0},
        {0, 0xCCFFFFFF, true, nullptr, 0},         {1, 0xD9FFFFFF, true, nullptr, 0},
        {0, 0xDDFFFFFF, true, nullptr, 0},         {1, 0xEFFFFFFF, true, nullptr, 0},
        {0, 0xFFFFFFFF, true, nullptr, 0},
    };
    // The registers start from their defaults each time and are compared as a whole, so a load
    // that also touched some other register fails its case.
    for (const DciCase& c : cases) {
        display_regs = DisplayRegisters{};
        EXPECT_EQ(execute_dci(c.channel, c.instruction), c.goes_on) << std::hex << c.instruction;
        DisplayRegisters expected{};
        if (c.field)
            expected.*c.field = c.expected;
        EXPECT_TRUE(display_regs == expected) << std::hex << c.instruction;
    }
}

// field points to a pair of registers, with index 0 for channel A and index 1 for channel B.
struct ChannelCase {
    uint32_t instruction_a, instruction_b; // the same register, loaded by each channel
    uint32_t (DisplayRegisters::*field)[2];
    uint32_t expected_a, expected_b;
};

TEST_F(Render, ChannelRegistersTakeOnlyTheirOwnChannelsLoads)
{
    using R = DisplayRegisters;
    // Colours lose the two low bits of each component, so 0x123456 is kept as 0x103454. The DYUV
    // start keeps all 24 bits and the weight keeps six, which turns 0xFFFFFF into 63.
    const ChannelCase cases[] = {
        {0xC4FFFFFF, 0xC6FFFFFF, &R::transparent_colour, 0xFCFCFC, 0xFCFCFC},
        {0xC7123456, 0xC9ABCDEF, &R::mask_colour, 0x103454, 0xA8CCEC},
        {0xCA102030, 0xCB405060, &R::dyuv_start, 0x102030, 0x405060},
        {0xDBFFFFFF, 0xDC000021, &R::weight, 63, 33},
    };
    // Both channels run both instructions, but each load must only reach the register of its own
    // channel. Index 0 is looked at again after B's load to show that this load did not spill into
    // A's value.
    for (const ChannelCase& c : cases) {
        display_regs = DisplayRegisters{};
        execute_dci(0, c.instruction_a);
        execute_dci(1, c.instruction_a);
        EXPECT_EQ((display_regs.*c.field)[0], c.expected_a) << std::hex << c.instruction_a;
        execute_dci(0, c.instruction_b);
        execute_dci(1, c.instruction_b);
        EXPECT_EQ((display_regs.*c.field)[1], c.expected_b) << std::hex << c.instruction_b;
        EXPECT_EQ((display_regs.*c.field)[0], c.expected_a) << std::hex << c.instruction_b;
    }
    // Display starts and display parameters belong to the channel executing.
    EXPECT_TRUE(execute_dci(0, 0x40FFFFFF));
    EXPECT_FALSE(execute_dci(1, 0x50123456)) << "a display start load that stops";
    EXPECT_EQ(display_regs.vsr[0], 0xFFFFFFu);
    EXPECT_EQ(display_regs.vsr[1], 0x123456u);
    // Bit 27 decides whether this instruction loads at all, and the low five bits are the value.
    // 0x70000001 has the bit clear, so channel A keeps the 3 it was given before.
    EXPECT_TRUE(execute_dci(0, 0x78000003));
    EXPECT_TRUE(execute_dci(1, 0x7FFFFFFF));
    EXPECT_TRUE(execute_dci(0, 0x70000001)) << "bit 27 clear: no load";
    EXPECT_EQ(display_regs.display_parameters[0], 3u);
    EXPECT_EQ(display_regs.display_parameters[1], 0x1Fu);
    // The entry number is the low three bits of the top byte: 0xD3 writes entry 3 and 0xD7 writes
    // entry 7.
    execute_dci(1, 0xD3ABCDEF);
    execute_dci(0, 0xD7000123);
    EXPECT_EQ(display_regs.region[3], 0xABCDEFu) << "region entries are either channel's";
    EXPECT_EQ(display_regs.region[7], 0x000123u);
}

// Channel A loads from any of the four banks; channel B stays in the upper
// half (banks 2 and 3) from reset on.
TEST_F(Render, ClutLoadsUseTheChannelsBank)
{
    // The entry is bank * 64 plus the low six bits of the top byte: bank 2 with 0x85 gives 128 + 5
    // = 133. For channel B, banks 0 and 1 act as 2 and 3, so bank 1 with 0x85 gives 192 + 5 = 197.
    struct Case {
        int channel;
        uint32_t bank_load; // 0: none since reset
        uint32_t load;
        int entry;
    } cases[] = {
        {0, 0, 0x80FFFFFF, 0},
        {0, 0xC3000003, 0xBF123456, 255},
        {0, 0xC3000002, 0x85000000, 133},
        {1, 0, 0x85123456, 133},
        {1, 0xC3000001, 0x85123456, 197},
        {1, 0xC3000002, 0x80123456, 128},
        {1, 0xC3000003, 0xBF123456, 255},
    };
    for (const Case& c : cases) {
        display_regs = DisplayRegisters{};
        if (c.bank_load)
            execute_dci(c.channel, c.bank_load);
        // The extra low bit in each component must be gone from the stored colour. All entries are
        // then scanned, so a load that landed in another bank is found as well.
        EXPECT_TRUE(execute_dci(c.channel, c.load | 0x00010101));
        for (int entry = 0; entry < CLUT_ENTRIES; ++entry)
            EXPECT_EQ(display_regs.clut[entry], entry == c.entry ? (c.load | 0x010101) & 0xFCFCFC : 0u)
                << std::hex << c.load << std::dec << " entry " << entry;
    }
    execute_dci(1, 0xC3000001);
    execute_dci(1, 0x85123456);
    EXPECT_EQ(display_regs.clut[197], 0x103454u);
}

TEST_F(Render, FctRunsUntilAStopAndItsLinkStartsTheLineProgram)
{
    // The row loads a weight that the FCT does not, so the weight shows whether the line program
    // was started after the FCT stopped.
    int lct = make_lct(4);
    set_row(lct, 0, {0xDB000011});
    int fct = make_fct({0xC0000001, 0x00000000, 0xC1000002}, lct, 0);
    execute(fct);
    render_field();
    EXPECT_EQ(display_regs.icm, 1u);
    EXPECT_EQ(display_regs.tcr, 0u) << "nothing after the stop";
    EXPECT_EQ(display_regs.weight[0], 0x11u) << "the line program still ran";
}

TEST_F(Render, LinesRunOneRowEachAndCountInterrupts)
{
    int lct = make_lct(280);
    // Each row raises one interrupt and then loads its own number modulo 64, so the weight left at
    // the end tells which row ran last: 279 % 64 = 23.
    for (int row = 0; row < 280; ++row)
        set_row(lct, row, {0x60000000, 0xDB000000 + uint32_t(row % 64)});
    // Row 270 raises two interrupts before its stop and none after it. That is the extra one in
    // the total: 1 from the FCT, 280 from the rows and 1 more from here.
    set_row(lct, 270, {0x60000000, 0x60000000, 0x00000000, 0x60000000});
    execute(make_fct({0x60000000}, lct));
    EXPECT_EQ(render_field(), 1 + 280 + 1) << "lines 260-279 count too; nothing after a stop";
    EXPECT_EQ(display_regs.weight[0], uint32_t(279 % 64));
    EXPECT_FALSE(render_state.channel[0].ended);
    EXPECT_EQ(render_field(), 282) << "every field starts over";
}

// A program that reaches the end of its LCT without a link ends the channel
// for the rest of the field; a row linked to itself halts it quietly.
TEST_F(Render, RunningOffTheTableEndsTheChannelAndASelfLinkHaltsIt)
{
    // Channel A runs its three rows, finds no fourth and ends. Channel B runs row 0 and then row
    // 1, whose link to itself halts it. Both are left with lct -1, so the ended flag is the only
    // thing that tells the two states apart.
    int short_lct = make_lct(3);
    for (int row = 0; row < 3; ++row)
        set_row(short_lct, row, {0x60000000});
    int halting = make_lct(3);
    set_row(halting, 0, {0x60000000});
    set_row(halting, 1, {0x60000000});
    link_row(halting, 1, halting, 1);
    execute(make_fct({}, short_lct), make_fct({}, halting));
    EXPECT_EQ(render_field(), 3 + 2) << "the halted row runs once";
    EXPECT_TRUE(render_state.channel[0].ended);
    EXPECT_EQ(render_state.channel[0].lct, -1);
    EXPECT_FALSE(render_state.channel[1].ended);
    EXPECT_EQ(render_state.channel[1].lct, -1);
}

TEST_F(Render, RowLinksJumpBetweenTablesAndLoopsStayOneRowPerLine)
{
    // A link takes effect on the next line, so even this endless loop uses one row per line. The
    // 280 lines are 93 rounds of three rows plus one more row 0: 94 * 1 + 93 * 2 = 280 interrupts,
    // as row 1 raises none.
    int first = make_lct(2);
    int second = make_lct(10);
    set_row(first, 0, {0x60000000});
    set_row(second, 5, {0x60000000, 0x60000000});
    link_row(first, 1, second, 5);
    link_row(second, 5, first, 0); // rows 0, 1, 5, 0, 1, 5 ...
    execute(make_fct({}, first));
    int interrupts = render_field();
    EXPECT_EQ(interrupts, 94 * 1 + 93 * 2) << "280 lines: 94 of row 0, 93 of row 5";
    EXPECT_FALSE(render_state.channel[0].ended);
}

// What the game's tables point at is checked every line: deleted or shrunken
// tables end the channel instead of reading past an array.
TEST_F(Render, LinksToDeletedOrSmallerTablesEndTheChannel)
{
    // Both links are made while the target has 100 rows, so rows 90 and 99 are valid at first.
    // Once the id belongs to a table of 50 rows, neither exists. Channel A finds this out when it
    // follows its row link, channel B at its first line.
    int target = make_lct(100);
    int source = make_lct(2);
    link_row(source, 1, target, 90);
    int fct = make_fct({}, source);
    execute(fct, make_fct({}, target, 99));
    EXPECT_EQ(dc(0x09, {.d3 = uint32_t(target)}), 0);
    EXPECT_EQ(make_lct(50), target) << "the id comes back with fewer rows";
    render_field();
    EXPECT_TRUE(render_state.channel[0].ended);
    EXPECT_TRUE(render_state.channel[1].ended);

    EXPECT_EQ(dc(0x0C, {.d3 = uint32_t(fct), .d4 = uint32_t(source), .d5 = 0xFFFF}), 0);
    render_field();
    EXPECT_TRUE(render_state.channel[0].ended) << "a start row beyond the table";
}

TEST_F(Render, DisplayStartLoadsInLinesTrackTheCrossfade)
{
    // The first display start loaded by a line becomes the reference, and later loads are compared
    // with it: 0x2FFC00 lies below 0x300000, so the flag is set. Had the FCT's 0x100000 been taken
    // as the reference, no line would have gone back.
    int lct = make_lct(4);
    set_row(lct, 0, {0x40300000});
    set_row(lct, 1, {0x40300400});
    set_row(lct, 2, {0x402FFC00});
    set_row(lct, 3, {0x00000000});
    int fct = make_fct({0x40100000}, lct);
    execute(fct);
    render_field();
    EXPECT_EQ(display_regs.lct_vsr_ref[0], 0x300000u) << "FCT loads are not counted";
    EXPECT_EQ(display_regs.vsr_went_back[0], 1);

    // Now every load is at or above the first one, so a flag left over from the previous field
    // would show. Channel B ran no program, and its reference stays 0.
    set_row(lct, 2, {0x40300800});
    render_field();
    EXPECT_EQ(display_regs.vsr_went_back[0], 0);
    EXPECT_EQ(display_regs.lct_vsr_ref[1], 0u);
}

TEST_F(Render, DebugFieldLogsProgramsAndPlaneState)
{
    int lct = make_lct(2);
    set_row(lct, 1, {0xDB000020, 0x60000000});
    // Nine instructions make the dump break after the eighth, so both its row length and its
    // shorter last row are checked.
    int fct = make_fct(
        {0xC0000B05, 0xC1000008, 0x4020ABCD, DCI_NOP, DCI_NOP, DCI_NOP, DCI_NOP, DCI_NOP, 0x78000002}, lct);
    execute(fct);
    // The first field is number 0 and lies outside the window, so it logs nothing. The second is
    // number 1, which is 120 - 119, and gets its heading.
    video_options.debug_field = 120;
    EXPECT_EQ(capture_trace([] { render_field(); }), "");
    std::string before = capture_trace([] { render_field(); });
    EXPECT_EQ(before, "        ---- field 1\n") << "fields from 119 before the debug field are numbered";
    // Moving the counter avoids rendering the fields in between. The number in the log is the
    // counter as it stands before the field is rendered.
    rendered_fields = 120;
    std::string trace = capture_trace([] { render_field(); });
    EXPECT_EQ(
        trace.rfind(
            "        ---- field 120\n"
            "        fct0 (9 ins, link LCT 0 line 0):\n"
            "            0: c0000b05 c1000008 4020abcd 10000000 10000000 10000000 10000000 10000000\n"
            "            8: 78000002\n"
            "        vline   0: A lct 0/1 vsr 20abcd icm 5 ft 2 w 32 | B lct -1/0 vsr 000000 icm b ft 0 w "
            "0 | tcr 000008\n"
            "        lct0 line   1 (y   1): db000020 60000000 10000000 10000000 10000000 10000000 "
            "10000000 10000000\n"
            "        vline  10: A lct -1/2 vsr 20bacd icm 5 ft 2 w 32 | B lct -1/0 vsr 000000 icm b "
            "ft 0 w 0 | tcr 000008\n",
            0),
        0u)
        << trace;
    EXPECT_NE(trace.find("        vline 201:"), std::string::npos);
    EXPECT_NE(trace.find("        vline 259:"), std::string::npos);
    EXPECT_EQ(trace.find("        vline 260:"), std::string::npos);
    EXPECT_NE(trace.find("        vline 211:"), std::string::npos) << "every line after 200";
    EXPECT_EQ(trace.find("        vline  11:"), std::string::npos);
    // Away from the debug field itself only the heading is written, without programs or plane
    // state. Field 140 is already outside the window.
    rendered_fields = 139;
    EXPECT_EQ(capture_trace([] { render_field(); }), "        ---- field 139\n") << "and 19 after it";
    EXPECT_EQ(capture_trace([] { render_field(); }), "");

    // This switch works apart from the window and uses a shorter mark. The silent field before it
    // still counted, hence 141.
    device_tuning.trace_fields = true;
    EXPECT_EQ(capture_trace([] { render_field(); }), "        -- field 141\n");
}

} // namespace

namespace {

// Used below as a memory address, the display start of plane A, and not as a length.
constexpr uint32_t PLANE_BYTES = 0x200000;

// Plane A CLUT8 at PLANE_BYTES, every byte 1 (entry 1 = white), opaque, over
// a red backdrop; plane B off and transparent.
class RenderPicture : public Render {
  protected:
    void SetUp() override
    {
        Render::SetUp();
        video_options.plane_only = PLANE_ONLY_OFF;
        // A full picture reads 260 lines of 384 bytes, 99840 in all, so 0x30000 bytes also cover
        // the tests that start a little further on.
        for (uint32_t i = 0; i < 0x30000; ++i)
            mem_put_byte(PLANE_BYTES + i, 1);
    }
    static std::vector<uint32_t> setup_instructions()
    {
        // The 0x81 load puts 0xFCFCFC in entry 1, the value of every byte in the plane, and this
        // shows on screen as WHITE. A new vector is returned each time, so a test can alter or
        // extend its copy.
        return {0xC0000001, 0xC1000008, 0xD800000C, 0xDB00003F, 0x81FCFCFC, 0x40000000 | PLANE_BYTES};
    }
    static constexpr uint32_t WHITE = 0xFFFFFFFF, BACKDROP = 0xFFF90000;
};

TEST_F(RenderPicture, EndedChannelIsTransparentAndHaltedOneKeepsShowing)
{
    int ending = make_lct(3);
    int halting = make_lct(3);
    link_row(halting, 1, halting, 1);
    execute(make_fct(setup_instructions(), ending));
    render_field();
    EXPECT_EQ(pixel(0, 2), WHITE);
    EXPECT_EQ(pixel(0, 3), BACKDROP) << "ran off its 3 rows";
    EXPECT_EQ(pixel(767, 259), BACKDROP);
    EXPECT_EQ(pixel(0, 260), 0xFF000000u);

    execute(make_fct(setup_instructions(), halting));
    render_field();
    EXPECT_EQ(pixel(0, 3), WHITE);
    EXPECT_EQ(pixel(767, 259), WHITE);
    // Only the 260 composed lines move the display start, by 384 bytes each. The lines below them
    // read nothing.
    EXPECT_EQ(display_regs.vsr[0], PLANE_BYTES + 260 * 384) << "each composed line reads on";
}

TEST_F(RenderPicture, LinesPast259AndFieldsWithoutProgramsHaveNoCursor)
{
    cursor_state = {1, 0, 250, {}, 0xF9F9F9};
    for (uint16_t& row : cursor_state.pattern)
        row = 0xFFFF;
    execute(make_fct(setup_instructions()));
    render_field();
    EXPECT_EQ(pixel(0, 259), 0xFFF9F9F9u);
    EXPECT_EQ(pixel(0, 260), 0xFF000000u);
    execute(-1, -1);
    render_field();
    EXPECT_EQ(pixel(0, 255), 0xFF000000u);
}

TEST_F(RenderPicture, CrossfadeFixHidesDyuvLinesWhoseDisplayStartWentBack)
{
    // Row 0 sets the reference, row 1 loads a start below it and row 2 one above it. Row 3 loads
    // nothing, so it shows whether the flag of the last load is kept.
    int lct = make_lct(4);
    set_row(lct, 0, {0x40000000 | (PLANE_BYTES + 0x1000)});
    set_row(lct, 1, {0x40000000 | PLANE_BYTES});
    set_row(lct, 2, {0x40000000 | (PLANE_BYTES + 0x2000)});
    std::vector<uint32_t> fct = setup_instructions();
    fct[0] = 0xC0000505; // both planes DYUV; plane B stays off (display start 0)
    fct.push_back(0xCA108080);
    execute(make_fct(fct, lct));
    render_field();
    EXPECT_NE(pixel(0, 0), BACKDROP);
    EXPECT_EQ(pixel(0, 1), BACKDROP) << "display start below the LCT's first";
    EXPECT_NE(pixel(0, 2), BACKDROP);
    EXPECT_NE(pixel(0, 3), BACKDROP) << "no load: the flag stays as the last load left it";

    video_options.fix_crossfade = false; // --accurate
    render_field();
    EXPECT_NE(pixel(0, 1), BACKDROP);
    EXPECT_EQ(pixel(0, 1), pixel(0, 0));
}

// A field nobody looks at runs its programs (registers, interrupts, display
// starts) but leaves the picture alone; the next looked-at field is the same
// as if every field had been composed.
TEST_F(RenderPicture, FieldsBeforeTheComposeSwitchSkipOnlyTheirPixels)
{
    int lct = make_lct(2);
    set_row(lct, 0, {0x60000000, 0x40000000 | PLANE_BYTES});
    execute(make_fct(setup_instructions(), lct));
    // This first field is number 0 and is fully composed. Its picture and registers are the
    // reference for the two fields that follow.
    render_field();
    std::vector<uint32_t> composed(field_picture, field_picture + FIELD_LINES * FIELD_WIDTH);
    DisplayRegisters registers = display_regs;

    for (uint32_t& p : field_picture)
        p = 0x12345678;
    // The next field is number 1 and is skipped, and the one after it is number 2 and is composed.
    // The registers include the display start, so the skipped field must still advance it by 384
    // bytes per line to match.
    video_options.compose_from_field = 2;
    EXPECT_EQ(render_field(), 1) << "interrupts still counted";
    EXPECT_EQ(field_picture[0], 0x12345678u);
    EXPECT_EQ(field_picture[FIELD_LINES * FIELD_WIDTH - 1], 0x12345678u);
    EXPECT_TRUE(display_regs == registers);
    render_field();
    EXPECT_EQ(std::vector<uint32_t>(field_picture, field_picture + FIELD_LINES * FIELD_WIDTH), composed);
}

} // namespace
