// Line composition: decoding of every coding and file type, transparency,
// regions, mixing and overlay with the level conversion, the backdrop, the
// cursor, the plane-only view and the crossfade fix.
#include <cstdlib>
#include <string>

#include "tests/video/video_test_support.h"
#include "video/compose.h"

using namespace video_test;

namespace {

constexpr uint32_t PLANE_A_BYTES = 0x200000;
constexpr uint32_t PLANE_B_BYTES = 0x280000;
constexpr uint32_t OPAQUE_CODE = 8; // transparency code that never makes a position transparent
constexpr uint32_t SHOWN_TRANSPARENT = 0xFFFF00FF;    // the plane-only view's mark
constexpr uint32_t COLOUR_KEY_IGNORES_ALL = 0xFCFCFC; // mask colour: every colour matches the key

uint32_t region_entry(int x, int operation, int weight = 0, int flag = 0)
{
    return uint32_t(operation) << 20 | uint32_t(flag) << 16 | uint32_t(weight) << 10 | uint32_t(x);
}

class Compose : public VideoTest {
  protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        video_options.plane_only = PLANE_ONLY_OFF;
    }

    static void put_bytes(uint32_t address, const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            mem_put_byte(address + uint32_t(i), bytes[i]);
    }

    // Plane A (or B) with `coding`, shown opaque, reading at its usual address.
    static void plane(int which, uint32_t coding, uint32_t parameters = 0)
    {
        DisplayRegisters& regs = display_regs;
        int shift = 8 * which;
        regs.icm = (regs.icm & ~(15u << shift)) | coding << shift;
        regs.tcr = (regs.tcr & ~(15u << shift)) | OPAQUE_CODE << shift;
        regs.vsr[which] = which == 0 ? PLANE_A_BYTES : PLANE_B_BYTES;
        regs.display_parameters[which] = parameters;
        regs.weight[which] = 63;
    }

    static const uint32_t* line(int y = 0) { return &field_picture[y * FIELD_WIDTH]; }

    // Composes line 0 with only `plane` shown, raw colours and transparency.
    static const uint32_t* decoded(int which)
    {
        video_options.plane_only = which == 0 ? PLANE_ONLY_A : PLANE_ONLY_B;
        compose_line(0, true);
        video_options.plane_only = PLANE_ONLY_OFF;
        return line();
    }
};

// The worked examples of the level conversion: weight 63 brings 0xFC to 248
// at video levels, which converts to 270 and is clamped to 255; 0 becomes
// s = 0, which converts to -19 and is clamped to 0.
TEST_F(Compose, ClutPlaneIsWeightedAndConvertedToFullRange)
{
    plane(0, 1);
    display_regs.clut[5] = 0xFCFCFC;
    display_regs.clut[6] = 0x00FC80;
    std::vector<uint8_t> bytes(384, 5);
    bytes[1] = 6;
    put_bytes(PLANE_A_BYTES, bytes);
    compose_line(0, true);
    EXPECT_EQ(line()[0], 0xFFFFFFFFu);
    EXPECT_EQ(line()[1], 0xFFFFFFFFu);
    EXPECT_EQ(line()[2], 0xFF00FF80u);
    EXPECT_EQ(line()[3], 0xFF00FF80u);
    EXPECT_EQ(display_regs.vsr[0], PLANE_A_BYTES + 384);
    EXPECT_EQ(display_regs.vsr[1], 0u) << "plane B off: its display start does not move";

    display_regs.weight[0] = 32; // 0x80 at weight 32: 16 + 56 = 72 -> 65
    display_regs.clut[5] = 0x808080;
    display_regs.vsr[0] = PLANE_A_BYTES;
    compose_line(1, true);
    EXPECT_EQ(line(1)[767], 0xFF414141u);
}

TEST_F(Compose, BothTransparentShowTheBackdropUnconverted)
{
    plane(0, 1);
    display_regs.tcr = 0; // plane A always transparent, plane B off and transparent
    display_regs.backdrop = 0x0D;
    compose_line(0, true);
    for (int x = 0; x < FIELD_WIDTH; ++x)
        ASSERT_EQ(line()[x], 0xFFF900F9u) << x;
}

TEST_F(Compose, PlaneOffIsBlackAtVideoLevelsUnlessItsCodeMakesItTransparent)
{
    display_regs.backdrop = 9;
    display_regs.tcr = 0x0101; // codes 1: an off plane is opaque
    display_regs.weight[0] = display_regs.weight[1] = 63;
    compose_line(0, true);
    EXPECT_EQ(line()[100], 0xFF000000u);
    display_regs.tcr = 0x0808; // code 8: low bits 0, so an off plane is transparent
    compose_line(0, true);
    EXPECT_EQ(line()[100], 0xFF0000F9u);
}

struct DecodeCase {
    const char* name;
    int plane;
    uint32_t coding, parameters;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<int, uint32_t>> positions; // position -> CLUT entry shown
    uint32_t bytes_read;
};

TEST_F(Compose, ClutCodingsAndFileTypes)
{
    std::vector<uint8_t> counting(1024);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = uint8_t(i);
    const DecodeCase cases[] = {
        {"CLUT8", 0, 1, 0, counting, {{0, 0}, {1, 0}, {2, 1}, {511, 255}, {767, 127}}, 384},
        {"CLUT7 A", 0, 3, 0, counting, {{2, 1}, {300, 22}, {767, 127}}, 384},
        {"CLUT7 B", 1, 3, 0, counting, {{2, 129}, {300, 150}, {767, 255}}, 384},
        {"CLUT77 A", 0, 4, 0, counting, {{2, 1}, {300, 22}}, 384},
        {"CLUT77 B", 1, 4, 0, counting, {{2, 0}, {300, 0}}, 384},
        {"coding 2", 0, 2, 0, counting, {{2, 0}, {767, 0}}, 384},
        {"coding 15", 1, 15, 2, counting, {{2, 0}, {767, 0}}, 128 + 2 + 2}, // bytes 0-127 single, 0x80 and
                                                                            // 0x82 runs
        {"CLUT4 A", 0, 11, 0, {0x12, 0xAF}, {{0, 1}, {1, 2}, {2, 10}, {3, 15}}, 384},
        {"CLUT4 B", 1, 11, 0, {0x12, 0xAF}, {{0, 0x81}, {1, 0x82}, {2, 0x8A}, {3, 0x8F}}, 384},
        {"CLUT4 run-length",
         0,
         11,
         2,
         {0x9F, 0x02, 0x12},
         {{0, 1}, {1, 7}, {2, 1}, {3, 7}, {4, 1}, {5, 2}},
         0},
        {"mosaic 4", 0, 1, 3, counting, {{0, 0}, {3, 0}, {4, 1}, {767, 191}}, 192},
        {"mosaic 32", 0, 3, 3 | 3 << 2, counting, {{31, 0}, {32, 1}, {767, 23}}, 24},
        {"run-length",
         0,
         3,
         2,
         {0x03, 0x85, 0x03, 0x07, 0x86, 0x00},
         {{0, 3}, {2, 5}, {7, 5}, {8, 7}, {10, 6}, {767, 6}},
         6},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        display_regs = DisplayRegisters{};
        for (int i = 0; i < CLUT_ENTRIES; ++i)
            display_regs.clut[i] = uint32_t(i) << 2;
        display_regs.icm = c.name == std::string("CLUT77 A") ? ICM_CLUT77_UPPER_HALF : 0;
        plane(c.plane, c.coding, c.parameters);
        uint32_t start = display_regs.vsr[c.plane];
        put_bytes(start,
                  std::vector<uint8_t>(1024, 0x80 | 0x01)); // runs of one pixel, unless a case says otherwise
        put_bytes(start, c.bytes);
        const uint32_t* shown = decoded(c.plane);
        for (auto [x, entry] : c.positions) {
            uint32_t upper = c.name == std::string("CLUT77 A") ? 128 : 0;
            EXPECT_EQ(shown[x], 0xFF000000 | (entry + upper) << 2) << "position " << x;
        }
        if (c.bytes_read) {
            EXPECT_EQ(display_regs.vsr[c.plane], start + c.bytes_read);
        }
    }
}

// The run-length example: 0x85 then 0x00 fills the rest of the line with
// entry 5; a stream of one-pixel runs reads two bytes per pair and stops at
// the line's end, whatever follows.
TEST_F(Compose, RunLengthStreamsEndWithTheLine)
{
    plane(0, 3, 2);
    for (int i = 0; i < CLUT_ENTRIES; ++i)
        display_regs.clut[i] = uint32_t(i) << 2;
    put_bytes(PLANE_A_BYTES, {0x01, 0x85, 0x00, 0x02});
    const uint32_t* shown = decoded(0);
    EXPECT_EQ(shown[0], 0xFF000004u);
    for (int x = 2; x < FIELD_WIDTH; ++x)
        ASSERT_EQ(shown[x], 0xFF000014u) << x;
    EXPECT_EQ(display_regs.vsr[0], PLANE_A_BYTES + 3);

    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(2000, 0x81)); // count 0x81: runs of 258 positions
    display_regs.vsr[0] = PLANE_A_BYTES;
    decoded(0);
    EXPECT_EQ(display_regs.vsr[0], PLANE_A_BYTES + 6) << "three runs fill the line";
    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(2000, 0x80)); // count 0x80 = 128: runs of 256 positions
    put_bytes(PLANE_A_BYTES, {0x81, 0x01});
    display_regs.vsr[0] = PLANE_A_BYTES;
    decoded(0);
    EXPECT_EQ(display_regs.vsr[0], PLANE_A_BYTES + 2 + 6);
}

// Plane B RGB555: the high byte at plane A's address (after plane A's own
// line), the low byte at plane B's; both display starts advance per pixel.
TEST_F(Compose, Rgb555TakesItsHighBytesFromPlaneA)
{
    plane(0, 1);
    plane(1, 1);
    put_bytes(PLANE_A_BYTES + 384, {0x7C, 0x83, 0x00});
    put_bytes(PLANE_B_BYTES, {0x00, 0xFF, 0x21});
    const uint32_t* shown = decoded(1);
    EXPECT_EQ(shown[0], 0xFFF80000u);
    EXPECT_EQ(shown[1], 0xFFF80000u);
    EXPECT_EQ(shown[2], 0xFF00F8F8u);
    EXPECT_EQ(shown[4], 0xFF000808u);
    EXPECT_EQ(display_regs.vsr[0], PLANE_A_BYTES + 384 + 384);
    EXPECT_EQ(display_regs.vsr[1], PLANE_B_BYTES + 384);

    // Run-length: plane B's bytes carry the counts; plane A gives one byte per run.
    display_regs = DisplayRegisters{};
    plane(1, 1, 2);
    display_regs.vsr[0] = PLANE_A_BYTES;
    display_regs.tcr = 0x0200 | 0x08; // transparent where the bit is set
    put_bytes(PLANE_A_BYTES, {0x80, 0x7C});
    put_bytes(PLANE_B_BYTES, {0x85, 0x02, 0x85, 0x00});
    shown = decoded(1);
    EXPECT_EQ(shown[3], SHOWN_TRANSPARENT);
    EXPECT_EQ(shown[4], 0xFFF82028u);
    EXPECT_EQ(shown[767], 0xFFF82028u);
    EXPECT_EQ(display_regs.vsr[0], PLANE_A_BYTES + 2);
    EXPECT_EQ(display_regs.vsr[1], PLANE_B_BYTES + 4);
    display_regs.tcr = 0x0A00 | 0x08;
    display_regs.vsr[0] = PLANE_A_BYTES;
    display_regs.vsr[1] = PLANE_B_BYTES;
    shown = decoded(1);
    EXPECT_EQ(shown[3], 0xFF002028u) << "code 10: transparent where the bit is clear";
    EXPECT_EQ(shown[4], SHOWN_TRANSPARENT);
}

TEST_F(Compose, DyuvDecodesDeltasFromTheStartValues)
{
    plane(0, 5, 3); // DYUV ignores the file type
    display_regs.dyuv_start[0] = 0x108080;
    std::vector<uint8_t> bytes(384, 0);
    bytes[0] = 0x17; // U + 1, Y + 79
    bytes[1] = 0x2F; // V + 4, Y + 255 (Y - 1)
    bytes[2] = 0x80; // U + 128
    bytes[382] = 0x80;
    put_bytes(PLANE_A_BYTES, bytes);
    const uint32_t* shown = decoded(0);
    struct Expect {
        int from, to;
        uint32_t colour;
    } expected[] = {
        {0, 1, 0xFF645A60},     // Y 95, U 129, V 132
        {2, 3, 0xFF627000},     // Y 94, U (129 + 1) / 2, V 132
        {4, 761, 0xFF628400},   // Y 94, U 1, V 132
        {762, 763, 0xFF627000}, // U (1 + 129) / 2
        {764, 767, 0xFF625A5E}, // the last pair keeps its own U and V
    };
    for (const Expect& e : expected)
        for (int x = e.from; x <= e.to; ++x)
            ASSERT_EQ(shown[x], e.colour) << x;
    EXPECT_EQ(display_regs.vsr[0], PLANE_A_BYTES + 384);
}

// Plane bytes are read at 24-bit addresses: a line that starts near the end
// of RAM continues at address 0, and the display start wraps with it.
TEST_F(Compose, LinesNearTheEndOfMemoryWrapToItsStart)
{
    plane(0, 1, 2);
    for (int i = 0; i < CLUT_ENTRIES; ++i)
        display_regs.clut[i] = uint32_t(i) << 2;
    display_regs.vsr[0] = 0xFFFFFE;
    put_bytes(0xFFFFFE, {0x01, 0x02});
    put_bytes(0x1000000, {0x83, 0x00}); // address 0
    const uint32_t* shown = decoded(0);
    EXPECT_EQ(shown[0], 0xFF000004u);
    EXPECT_EQ(shown[2], 0xFF000008u);
    EXPECT_EQ(shown[4], 0xFF00020Cu);
    EXPECT_EQ(shown[767], 0xFF00020Cu);
    EXPECT_EQ(display_regs.vsr[0], 2u);

    plane(1, 5);
    display_regs.vsr[1] = 0xFFFF00;
    decoded(1);
    EXPECT_EQ(display_regs.vsr[1], 0x000080u);
}

// Every transparency code, against a colour that does or does not match the
// key and both region flags. Columns: (key match, flag 0, flag 1) = 000 001
// 010 011 100 101 110 111.
TEST_F(Compose, TransparencyCodes)
{
    const char* table[16] = {
        "11111111", "00001111", "00000000", "00110011", "01010101", "00111111", "01011111", "00000000",
        "00000000", "11110000", "00000000", "11001100", "10101010", "11111100", "11111010", "00000000",
    };
    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(384, 1));
    for (uint32_t code = 0; code < 16; ++code) {
        for (int combination = 0; combination < 8; ++combination) {
            bool match = combination & 4, flag0 = combination & 2, flag1 = combination & 1;
            display_regs = DisplayRegisters{};
            plane(0, 1);
            display_regs.tcr = code;
            display_regs.clut[1] = 0x8080FC;
            display_regs.mask_colour[0] = 0x0000FC; // blue does not count
            display_regs.transparent_colour[0] = match ? 0x808000 : 0x848000;
            display_regs.icm |= ICM_TWO_REGION_LISTS;
            display_regs.region[0] = region_entry(0, flag0 ? 9 : 8);
            display_regs.region[4] = region_entry(0, flag1 ? 9 : 8);
            const uint32_t* shown = decoded(0);
            bool transparent = table[code][combination] == '1';
            EXPECT_EQ(shown[0] == SHOWN_TRANSPARENT, transparent)
                << "code " << code << " combination " << combination;
            EXPECT_EQ(shown[767], shown[0]);
        }
    }
}

TEST_F(Compose, RegionListsChangeWeightsAndFlagsAlongTheLine)
{
    plane(0, 1);
    display_regs.tcr = 0x03; // plane A transparent where region flag 0 is set
    display_regs.clut[1] = 0x808080;
    display_regs.backdrop = 12;
    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(384, 1));
    const uint32_t HALF = 0xFF414141, FULL = 0xFF808080, BACKDROP = 0xFFF90000;
    struct Case {
        const char* name;
        bool two_lists;
        std::vector<uint32_t> entries;
        std::vector<std::pair<int, uint32_t>> expected;
    } cases[] = {
        {"weights in order",
         false,
         {region_entry(100, 4, 32), region_entry(101, 4, 63), region_entry(200, 12, 32, 0),
          region_entry(300, 9)},
         {{99, FULL}, {100, HALF}, {101, FULL}, {199, FULL}, {200, HALF}, {299, HALF}, {300, BACKDROP}}},
        {"an entry never reached stops the list",
         false,
         {region_entry(900, 9), region_entry(10, 9)},
         {{10, FULL}, {767, FULL}}},
        {"a passed entry stops the list",
         false,
         {region_entry(50, 4, 32), region_entry(40, 4, 63), region_entry(60, 9)},
         {{50, HALF}, {767, HALF}}},
        {"operation 0 ends the list",
         false,
         {region_entry(100, 0, 32), region_entry(200, 9)},
         {{150, FULL}, {767, FULL}}},
        {"same position: only the first",
         false,
         {region_entry(100, 4, 32), region_entry(100, 9), region_entry(200, 9)},
         {{100, HALF}, {767, HALF}}},
        {"unused operations use up their entry",
         false,
         {region_entry(10, 5, 32), region_entry(20, 4, 32)},
         {{10, FULL}, {20, HALF}}},
        {"one list sets the flag in bit 16",
         false,
         {region_entry(10, 9, 0, 1), region_entry(20, 9, 0, 0)},
         {{10, FULL}, {20, BACKDROP}}},
        {"two lists, each its own flag",
         true,
         {region_entry(10, 9, 0, 1), region_entry(700, 8), 0, 0, region_entry(5, 9),
          region_entry(20, 13, 32)},
         {{5, FULL}, {10, BACKDROP}, {20, BACKDROP}, {700, HALF}}},
        {"the first list first at the same position",
         true,
         {region_entry(10, 4, 63), 0, 0, 0, region_entry(10, 12, 32)},
         {{10, HALF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < REGION_ENTRIES; ++i)
            display_regs.region[i] = i < int(c.entries.size()) ? c.entries[size_t(i)] : 0;
        display_regs.icm = c.two_lists ? 1 | ICM_TWO_REGION_LISTS : 1;
        display_regs.vsr[0] = PLANE_A_BYTES;
        compose_line(0, true);
        for (auto [x, colour] : c.expected)
            EXPECT_EQ(line()[x], colour) << "position " << x;
    }
}

// The region scan's weights and flags at position x.
const RegionSpan& region_state_at(int x)
{
    for (int s = 0; s < compose_buffers.span_count; ++s)
        if (x >= compose_buffers.spans[s].begin && x < compose_buffers.spans[s].end)
            return compose_buffers.spans[s];
    ADD_FAILURE() << "no span at " << x;
    return compose_buffers.spans[0];
}

// Every operation, from both flag values: at 100 an entry sets flag 1 to the
// value before, at 200 the operation under test (weight 40, flag 1), at 300
// weight A = 50, which shows whether the operation used up its entry or ended
// the list.
TEST_F(Compose, EveryRegionOperationChangesWhatItsTableSays)
{
    constexpr int KEEP = -1; // the flag as it was before
    struct Case {
        int operation;
        int flag; // after, or KEEP
        uint32_t weight_a, weight_b;
        bool list_goes_on;
    } cases[] = {
        {0, KEEP, 10, 20, false}, {1, KEEP, 10, 20, true}, {2, KEEP, 10, 20, true},  {3, KEEP, 10, 20, true},
        {4, KEEP, 40, 20, true},  {5, KEEP, 10, 20, true}, {6, KEEP, 10, 40, true},  {7, KEEP, 10, 20, true},
        {8, 0, 10, 20, true},     {9, 1, 10, 20, true},    {10, KEEP, 10, 20, true}, {11, KEEP, 10, 20, true},
        {12, 0, 40, 20, true},    {13, 1, 40, 20, true},   {14, 0, 10, 40, true},    {15, 1, 10, 40, true},
    };
    for (const Case& c : cases) {
        for (int before = 0; before < 2; ++before) {
            SCOPED_TRACE(testing::Message() << "operation " << c.operation << ", flag before " << before);
            display_regs = DisplayRegisters{};
            display_regs.weight[0] = 10;
            display_regs.weight[1] = 20;
            display_regs.region[0] = region_entry(100, 8 + before, 0, 1);
            display_regs.region[1] = region_entry(200, c.operation, 40, 1);
            display_regs.region[2] = region_entry(300, 4, 50);
            compose_line(0, true);
            const RegionSpan& at_operation = region_state_at(200);
            EXPECT_EQ(at_operation.flag[1], c.flag == KEEP ? before : c.flag);
            EXPECT_EQ(at_operation.flag[0], 0) << "bit 16 chose flag 1";
            EXPECT_EQ(at_operation.weight[0], c.weight_a);
            EXPECT_EQ(at_operation.weight[1], c.weight_b);
            EXPECT_EQ(region_state_at(300).weight[0], c.list_goes_on ? 50u : c.weight_a);
        }
    }
}

// A DYUV plane takes its transparency from the region flags alone: the colour
// key never applies to it, even one that every colour matches. Columns:
// (flag 0, flag 1) = 00 01 10 11.
TEST_F(Compose, DyuvTransparencyUsesRegionFlagsButNeverTheKey)
{
    const char* table[16] = {"1111", "0000", "0000", "0011", "0101", "0011", "0101", "0000",
                             "0000", "0000", "0000", "1100", "1010", "1100", "1010", "0000"};
    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(384, 0));
    for (uint32_t code = 0; code < 16; ++code) {
        for (int combination = 0; combination < 4; ++combination) {
            display_regs = DisplayRegisters{};
            plane(0, 5);
            display_regs.dyuv_start[0] = 0x808080;
            display_regs.tcr = code;
            display_regs.mask_colour[0] = COLOUR_KEY_IGNORES_ALL;
            display_regs.icm |= ICM_TWO_REGION_LISTS;
            display_regs.region[0] = region_entry(0, combination & 2 ? 9 : 8);
            display_regs.region[4] = region_entry(0, combination & 1 ? 9 : 8);
            const uint32_t* shown = decoded(0);
            bool transparent = table[code][combination] == '1';
            EXPECT_EQ(shown[0] == SHOWN_TRANSPARENT, transparent)
                << "code " << code << " combination " << combination;
            EXPECT_EQ(shown[767], shown[0]);
        }
    }
}

// The crossfade fix hides a DYUV plane whose display start went back only
// while the other plane's coding is DYUV too (whether or not that plane is
// shown), and only with the fix on.
TEST_F(Compose, CrossfadeFixNeedsDyuvOnBothPlanes)
{
    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(384, 0));
    put_bytes(PLANE_B_BYTES, std::vector<uint8_t>(384, 0));
    struct Case {
        const char* name;
        int plane; // the plane that went back, and is looked at
        uint32_t coding, other_coding;
        bool other_off, went_back, fix, hidden;
    } cases[] = {
        {"A went back, B DYUV but off", 0, 5, 5, true, true, true, true},
        {"A went back, B DYUV", 0, 5, 5, false, true, true, true},
        {"the same without the fix", 0, 5, 5, false, true, false, false},
        {"A did not go back", 0, 5, 5, false, false, true, false},
        {"A went back, B CLUT7", 0, 5, 3, false, true, true, false},
        {"A went back, B RGB555", 0, 5, 1, false, true, true, false},
        {"A went back, B without coding", 0, 5, 0, false, true, true, false},
        {"B went back, A DYUV", 1, 5, 5, false, true, true, true},
        {"B went back, A CLUT8", 1, 5, 1, false, true, true, false},
        {"a CLUT7 plane that went back", 0, 3, 5, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display_regs = DisplayRegisters{};
        plane(c.plane, c.coding);
        plane(1 - c.plane, c.other_coding);
        if (c.other_off)
            display_regs.vsr[1 - c.plane] = 0;
        display_regs.vsr_went_back[c.plane] = c.went_back;
        video_options.fix_crossfade = c.fix;
        const uint32_t* shown = decoded(c.plane);
        EXPECT_EQ(shown[0] == SHOWN_TRANSPARENT, c.hidden);
        EXPECT_EQ(shown[767], shown[0]);
    }
}

// Both planes opaque: mixed (the shares of both summed at video levels), or
// with overlay only the front plane.
TEST_F(Compose, PlanesMixOrOverlayInPlaneOrder)
{
    plane(0, 1);
    plane(1, 3);
    display_regs.clut[1] = 0x808080;
    display_regs.clut[0x82] = 0x10FC10;
    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(384, 1));
    put_bytes(PLANE_B_BYTES, std::vector<uint8_t>(384, 2));
    display_regs.weight[0] = display_regs.weight[1] = 32;
    struct Case {
        uint32_t tcr, order;
        uint32_t expected;
    } cases[] = {
        {0x0808, 0, 0xFF41CB41},               // red and blue 16 + 56 + 0 = 72, green 16 + 56 + 118 = 190
        {0x0808 | TCR_OVERLAY, 0, 0xFF414141}, // A in front
        {0x0808 | TCR_OVERLAY, 1, 0xFF008900}, // B in front: green 16 + 118 = 134
        {0x0800, 0, 0xFF008900},               // A transparent: B alone
    };
    for (const Case& c : cases) {
        display_regs.tcr = c.tcr;
        display_regs.plane_order = c.order;
        display_regs.vsr[0] = PLANE_A_BYTES;
        display_regs.vsr[1] = PLANE_B_BYTES;
        compose_line(0, true);
        EXPECT_EQ(line()[0], c.expected) << std::hex << c.tcr << " " << c.order;
    }
}

// The cursor is drawn over the line, two positions per pattern bit, and
// clipped at the picture's edges: at x = 380 bits 15-12 cover 760-767.
TEST_F(Compose, CursorIsClippedNotWrapped)
{
    display_regs.backdrop = 0;
    cursor_state.on = 1;
    cursor_state.colour = 0xF9F9F9;
    cursor_state.y = 10;
    for (uint16_t& row : cursor_state.pattern)
        row = 0xFFFF;
    struct Case {
        int x;
        int first, last; // positions covered
    } cases[] = {{380, 760, 767}, {0, 0, 31}, {-4, 0, 23}, {-16, -1, -1}, {384, -1, -1}, {-40000, -1, -1}};
    for (const Case& c : cases) {
        cursor_state.x = c.x;
        compose_line(10, true);
        for (int x = 0; x < FIELD_WIDTH; ++x)
            ASSERT_EQ(line(10)[x], x >= c.first && x <= c.last ? 0xFFF9F9F9u : 0xFF000000u)
                << "cursor " << c.x << " position " << x;
    }
    cursor_state.x = 0;
    cursor_state.pattern[15] = 0x8001;
    compose_line(25, true);
    EXPECT_EQ(line(25)[0], 0xFFF9F9F9u);
    EXPECT_EQ(line(25)[2], 0xFF000000u);
    EXPECT_EQ(line(25)[31], 0xFFF9F9F9u);
    compose_line(26, true);
    EXPECT_EQ(line(26)[0], 0xFF000000u) << "16 rows";
    compose_line(9, true);
    EXPECT_EQ(line(9)[0], 0xFF000000u);
    cursor_state.on = 0;
    compose_line(10, true);
    EXPECT_EQ(line(10)[0], 0xFF000000u);
}

TEST_F(Compose, PlaneOnlyIsReadOnceFromTheEnvironment)
{
    plane(0, 1);
    plane(1, 1);
    display_regs.tcr = 0x0008;
    display_regs.clut[0] = 0x102030;
    video_options.plane_only = PLANE_ONLY_UNREAD;
    setenv("VT_PLANE_ONLY", "a", 1);
    compose_line(0, true);
    EXPECT_EQ(video_options.plane_only, PLANE_ONLY_A);
    EXPECT_EQ(line()[0], 0xFF102030u) << "no weights, no level conversion";
    setenv("VT_PLANE_ONLY", "", 1);
    compose_line(0, true);
    EXPECT_EQ(video_options.plane_only, PLANE_ONLY_A) << "read once";
    video_options.plane_only = PLANE_ONLY_UNREAD;
    compose_line(0, true);
    EXPECT_EQ(video_options.plane_only, PLANE_ONLY_B);
    EXPECT_EQ(line()[0], SHOWN_TRANSPARENT);
    unsetenv("VT_PLANE_ONLY");
    video_options.plane_only = PLANE_ONLY_UNREAD;
    compose_line(0, true);
    EXPECT_EQ(video_options.plane_only, PLANE_ONLY_OFF);
}

} // namespace

namespace {

// Lines that nobody looks at skip their pixels but must move the display
// starts exactly as composing does, for every coding and file type.
TEST_F(Compose, SkippedLinesAdvanceDisplayStartsAsComposedOnesDo)
{
    uint32_t seed = 12345;
    for (uint32_t address = PLANE_A_BYTES; address < PLANE_B_BYTES + 0x80000; ++address) {
        seed = seed * 1103515245 + 12345;
        mem_put_byte(address, uint8_t(seed >> 16));
    }
    struct Case {
        uint32_t coding_a, parameters_a, coding_b, parameters_b;
    } cases[] = {
        {1, 0, 1, 0}, {1, 2, 1, 2},  {3, 3, 1, 3 | 4}, {0, 0, 1, 2},  {11, 2, 11, 0}, {5, 2, 5, 2},
        {4, 2, 3, 2}, {3, 7, 3, 11}, {2, 2, 15, 2},    {11, 3, 4, 2}, {1, 2, 0, 2},   {0, 0, 3, 2},
    };
    for (const Case& c : cases) {
        uint32_t after[2][2] = {};
        for (int pixels = 0; pixels < 2; ++pixels) {
            display_regs = DisplayRegisters{};
            plane(0, c.coding_a, c.parameters_a);
            plane(1, c.coding_b, c.parameters_b);
            for (int y = 0; y < FIELD_COMPOSED_LINES; ++y)
                compose_line(y, pixels != 0);
            after[pixels][0] = display_regs.vsr[0];
            after[pixels][1] = display_regs.vsr[1];
        }
        EXPECT_EQ(after[0][0], after[1][0]) << c.coding_a << "/" << c.parameters_a << " " << c.coding_b;
        EXPECT_EQ(after[0][1], after[1][1]) << c.coding_a << " " << c.coding_b << "/" << c.parameters_b;
    }
}

} // namespace

namespace {

// The level conversion in its plain form: each plane's share of a component
// at video levels, summed, clamped, converted to full range and clamped.
uint32_t reference_mix(int a, int b, int weight_a, int weight_b, bool with_b)
{
    int s = 16 + (((a - 16) * weight_a) >> 6) + (with_b ? ((b - 16) * weight_b) >> 6 : 0);
    s = s < 0 ? 0 : s > 255 ? 255 : s;
    int full = (s * 298 - 4640) >> 8;
    return uint32_t(full < 0 ? 0 : full > 255 ? 255 : full);
}

// Every component value at every weight, alone and mixed with a second plane;
// also with a region entry at an odd position, which composes the line
// position by position instead of pair by pair.
TEST_F(Compose, MixingFollowsTheLevelConversionForEveryValueAndWeight)
{
    plane(0, 1);
    plane(1, 3);
    for (int i = 0; i < CLUT_ENTRIES; ++i)
        display_regs.clut[i] = uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i & 0xF0);
    std::vector<uint8_t> a_bytes(384), b_bytes(384);
    for (int i = 0; i < 384; ++i) {
        a_bytes[size_t(i)] = uint8_t(i);
        b_bytes[size_t(i)] = uint8_t(i * 7);
    }
    for (uint32_t tcr : {0x000008u, 0x000808u, 0x010808u}) {
        for (int weight = 0; weight < 64; ++weight) {
            display_regs.region[0] = tcr & 0x10000 ? region_entry(101, 5) : 0; // an entry without effect
            display_regs.tcr = tcr & 0xFFFF;
            display_regs.weight[0] = uint32_t(weight);
            display_regs.weight[1] = uint32_t(63 - weight);
            display_regs.vsr[0] = PLANE_A_BYTES;
            display_regs.vsr[1] = PLANE_B_BYTES;
            put_bytes(PLANE_A_BYTES, a_bytes);
            put_bytes(PLANE_B_BYTES, b_bytes);
            compose_line(0, true);
            for (int x = 0; x < FIELD_WIDTH; ++x) {
                uint32_t a = display_regs.clut[a_bytes[size_t(x / 2)]];
                uint32_t b = display_regs.clut[0x80 | b_bytes[size_t(x / 2)]];
                bool with_b = tcr & 0x800;
                uint32_t expected = 0xFF000000;
                for (int shift = 16; shift >= 0; shift -= 8)
                    expected |= reference_mix(int(a >> shift) & 255, int(b >> shift) & 255, weight,
                                              63 - weight, with_b)
                                << shift;
                ASSERT_EQ(line()[x], expected)
                    << "weight " << weight << " position " << x << std::hex << " a " << a << " b " << b;
            }
        }
    }
}

// The DYUV conversion in its plain form.
uint32_t reference_yuv(int y, int u, int v)
{
    u -= 128;
    v -= 128;
    auto component = [](int value) { return uint32_t((value < 0 ? 0 : value > 255 ? 255 : value) & ~1); };
    return component(y + ((351 * v) >> 8)) << 16 | component(y + ((-86 * u - 179 * v) >> 8)) << 8 |
           component(y + ((444 * u) >> 8));
}

// A line of zero deltas shows its start value everywhere: sampled over the
// whole range of Y, U and V.
TEST_F(Compose, DyuvConversionMatchesItsFormulaOverTheRange)
{
    plane(0, 5);
    put_bytes(PLANE_A_BYTES, std::vector<uint8_t>(384, 0));
    for (int y : {0, 1, 16, 127, 128, 235, 254, 255}) {
        for (int u = 0; u < 256; u += 3) {
            for (int v = 0; v < 256; v += 5) {
                display_regs.dyuv_start[0] = uint32_t(y << 16 | u << 8 | v);
                display_regs.vsr[0] = PLANE_A_BYTES;
                const uint32_t* shown = decoded(0);
                ASSERT_EQ(shown[0], 0xFF000000 | reference_yuv(y, u, v)) << y << " " << u << " " << v;
                ASSERT_EQ(shown[767], shown[0]);
            }
        }
    }
}

} // namespace
