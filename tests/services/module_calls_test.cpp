/*
 * Tests the services for modules, names, time, checksums and memory by loading registers, making
 * the call and checking registers, memory and trace together. A failed call sets the carry and
 * leaves its error code in the low word of D1, so those tests mask the upper half. Many tests
 * depend on state kept between calls, such as link counts, the module directory and blocks that
 * stay allocated. The time test runs itself a second time in a child process, because only there
 * can the host clock be fixed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kernel/allocator.h"
#include "kernel/module_calls.h"
#include "services_test_support.h"

using namespace services_test;

namespace {

using ModuleCalls = ServicesTest;

TEST_F(ModuleCalls, DataModuleHeaderThenLinkFindsItsData)
{
    start("maker");
    // The name ends at the space, and A0 is expected just past it, on the r, which is offset 4.
    uint32_t name = put_text("abc rest");
    set_regs({{M68K_REG_A0, name},
              {M68K_REG_D0, 10},
              {M68K_REG_D1, 0x8001},
              {M68K_REG_D2, 0x0555},
              {M68K_REG_D3, 0x0401}});
    std::string trace = traced_call(F_DATMOD);
    ASSERT_FALSE(carry()) << trace;
    uint32_t module = reg(M68K_REG_A2);
    EXPECT_NE(trace.find(" \"abc\" size a attr 8001 perm 555 type 401\n"), std::string::npos) << trace;
    char result[64];
    std::snprintf(result, sizeof result, "        -> module %06x data %06x\n", module, module + 0x38);
    EXPECT_NE(trace.find(result), std::string::npos) << trace;

    // 0x4AFC is the sync word that starts a module.
    EXPECT_EQ(mem_get_word(module), 0x4AFCu);
    EXPECT_EQ(mem_get_word(module + 2), 1u);
    EXPECT_EQ(mem_get_long(module + 4), 0x48u); // 0x38 + 12 + 4
    EXPECT_EQ(mem_get_long(module + 12), 0x34u);
    EXPECT_EQ(mem_get_word(module + 16), 0x0555u);
    EXPECT_EQ(mem_get_word(module + 18), 0x0401u);
    EXPECT_EQ(mem_get_word(module + 20), 0x8001u);
    // The word pair at offset 48 holds the offset of the data, so it must agree with the address
    // returned in A1.
    EXPECT_EQ(mem_get_long(module + 48), 0x38u);
    uint32_t parity = 0;
    // The range includes the check word at offset 46, which is chosen so that all 24 header words
    // XOR to 0xFFFF.
    for (uint32_t offset = 0; offset <= 46; offset += 2)
        parity ^= mem_get_word(module + offset);
    EXPECT_EQ(parity, 0xFFFFu);
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 0x0401u);
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0x8001u);
    EXPECT_EQ(reg(M68K_REG_A0), name + 4);
    EXPECT_EQ(reg(M68K_REG_A1), module + 0x38);

    // A known pattern in the data area lets the trace of the link show that it found this module.
    mem_put_long(module + 0x38, 0xCAFEF00D);
    // The upper-case spelling shows that the lookup ignores case.
    m68k_set_reg(M68K_REG_A0, put_text("ABC"));
    trace = traced_call(F_LINK);
    std::snprintf(result, sizeof result, " \"ABC\" -> %06x\n        data: cafef00d 00000000", module);
    // Only the start of the data dump is compared; what follows the first eight bytes is left
    // open.
    EXPECT_EQ(trace.substr(0, std::string(result).size()), result);
    EXPECT_FALSE(carry());
    EXPECT_EQ(reg(M68K_REG_A1), module + 0x38);
    EXPECT_EQ(reg(M68K_REG_A2), module);
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 0x0401u);
    int index = module_find("abc");
    // The creation counts as one link and the F_LINK call as the second.
    EXPECT_EQ(module_directory[index].links, 2);

    // D1 to D3 are not loaded again: they still hold the attributes, permissions and type of the
    // calls before, as the trace shows.
    set_regs({{M68K_REG_A0, put_text("abc")}, {M68K_REG_D0, 10}});
    EXPECT_EQ(traced_call(F_DATMOD), " \"abc\" size a attr 8001 perm 555 type 401\n        -> exists\n");
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xE7u);
}

TEST_F(ModuleCalls, DataModuleIntoAFullDirectoryFailsInsteadOfStopping)
{
    start("maker");
    int made = 0;
    for (; made < MODULE_DIRECTORY_SIZE; ++made) {
        set_regs({{M68K_REG_A0, put_text("d" + std::to_string(made))}, {M68K_REG_D0, 4}});
        system_call(F_DATMOD);
        // The loop is left through the first failing call, so made counts only the modules that
        // were created.
        if (carry())
            break;
    }
    EXPECT_EQ(made, MODULE_DIRECTORY_SIZE - 1) << "the maker's module holds one slot";
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xCFu);
    // Taken after the directory is full, so the comparison covers just the one failing call that
    // follows.
    int free_blocks = mem_free_block_count(0);
    // All registers shown in the trace are set, since the failure above left its error code in D1.
    set_regs({{M68K_REG_A0, put_text("more")},
              {M68K_REG_D0, 4},
              {M68K_REG_D1, 0},
              {M68K_REG_D2, 0},
              {M68K_REG_D3, 0}});
    EXPECT_EQ(traced_call(F_DATMOD), " \"more\" size 4 attr 0 perm 0 type 0\n        -> directory full\n");
    EXPECT_EQ(mem_free_block_count(0), free_blocks) << "no module memory is taken";
}

TEST_F(ModuleCalls, UnlinkByAnInnerAddressAndUnload)
{
    start("caller");
    int index = place_module({.name = "lib", .code = {NOP, NOP, NOP}});
    uint32_t module = module_directory[index].address;
    // With a second link the unlink below only lowers the count to 1, and the module stays loaded
    // for the unload.
    ++module_directory[index].links;

    // Any address inside the module identifies it; this one lies beyond its start.
    m68k_set_reg(M68K_REG_A2, module + 0x4A);
    system_call(F_UNLINK);
    EXPECT_FALSE(carry());
    EXPECT_EQ(module_directory[index].links, 1);

    m68k_set_reg(M68K_REG_A0, put_text("LIB"));
    // Unloading gives up the last link, which removes the module from memory.
    EXPECT_EQ(traced_call(F_UNLOAD), " \"LIB\" (links 1)\n        module lib removed from memory\n");
    EXPECT_FALSE(carry());
    EXPECT_EQ(module_find("lib"), -1);

    char unlink_trace[40];
    std::snprintf(unlink_trace, sizeof unlink_trace, " %06x\n        -> not a module\n", module);
    struct Case {
        uint16_t code;
        std::string trace;
    } cases[] = {
        {F_UNLINK, unlink_trace},
        {F_UNLOAD, " \"LIB\" -> not loaded\n"},
        {F_LINK, " \"LIB\" -> not found\n"},
    };
    for (const Case& c : cases) {
        m68k_set_reg(M68K_REG_A2, module);
        EXPECT_EQ(traced_call(c.code), c.trace);
        EXPECT_TRUE(carry());
        EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xDDu);
    }
}

TEST_F(ModuleCalls, LoadWithoutTheFileReturnsTheLoaderError)
{
    start("caller");
    // The trace shows only the low byte of the mode, so 0x181 appears as 81.
    set_regs({{M68K_REG_A0, put_text("/cd/absent")}, {M68K_REG_D0, 0x181}});
    EXPECT_EQ(traced_call(F_LOAD), " \"/cd/absent\" mode 81\n        -> error d8\n");
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xD8u);
}

TEST_F(ModuleCalls, ParseName)
{
    start("caller");
    struct Case {
        std::string text;
        uint32_t start, end; // offsets of A0 and A1; end 0 = bad name
        uint32_t delimiter;
        std::string shown;
    } cases[] = {
        {"/abc.d$f_1 x", 1, 10, ' ', "abc.d$f_1"},
        {"Name/rest", 0, 4, '/', "Name"},
        {"x", 0, 1, 0, "x"},
        {"/+x", 1, 0, 0, ""},
        {"", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        uint32_t text = put_text(c.text);
        // The upper halves are filled with patterns because only the low words may change: the
        // length goes into D1 and the delimiter into D0.
        set_regs({{M68K_REG_A0, text}, {M68K_REG_D0, 0xAAAA0000}, {M68K_REG_D1, 0xBBBB0000}});
        EXPECT_EQ(traced_call(F_PRSNAM), " \"" + c.shown + "\"\n");
        if (c.end == 0) {
            EXPECT_TRUE(carry()) << c.text;
            EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xD7u);
            continue;
        }
        EXPECT_FALSE(carry()) << c.text;
        EXPECT_EQ(reg(M68K_REG_A0), text + c.start) << c.text;
        EXPECT_EQ(reg(M68K_REG_A1), text + c.end) << c.text;
        EXPECT_EQ(reg(M68K_REG_D1), 0xBBBB0000 + c.end - c.start) << c.text;
        EXPECT_EQ(reg(M68K_REG_D0), 0xAAAA0000 + c.delimiter) << c.text;
    }
}

TEST_F(ModuleCalls, CompareNames)
{
    start("caller");
    struct Case {
        std::string pattern;
        uint32_t length;
        std::string name;
        bool match;
        std::string trace;
    } cases[] = {
        {"cdi_*", 5, "CDI_space rest", true, " \"cdi_*\" vs \"CDI_space\" -> match\n"},
        {"c?i", 3, "cdi", true, " \"c?i\" vs \"cdi\" -> match\n"},
        {"cdixyz", 3, "cdi", true, " \"cdi\" vs \"cdi\" -> match\n"}, // only D1.w bytes count
        {"cdi", 3, "cdi2", false, " \"cdi\" vs \"cdi2\" -> no\n"},
    };
    for (const Case& c : cases) {
        // The second text is placed 0x100 bytes higher so that it does not overwrite the first.
        set_regs({{M68K_REG_A0, put_text(c.pattern)},
                  {M68K_REG_D1, c.length},
                  {M68K_REG_A1, put_text(c.name, TEXT_AREA + 0x100)}});
        EXPECT_EQ(traced_call(F_CMPNAM), c.trace);
        EXPECT_EQ(carry(), !c.match) << c.trace;
        if (!c.match) {
            EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xEBu);
        }
    }
}

// The dates sit on both sides of a leap day and of a year's end, where a day count most easily
// slips by one. 2000-02-29 is 59 days after January 1, so 2451545 + 59 = 2451604.
TEST(JulianDay, KnownDates)
{
    struct Case {
        int year, month, day;
        uint32_t number;
    } cases[] = {
        {2000, 1, 1, 2451545}, {2000, 2, 29, 2451604}, {2000, 3, 1, 2451605},
        {1970, 1, 1, 2440588}, {2026, 1, 2, 2461043},  {1999, 12, 31, 2451544},
    };
    for (const Case& c : cases)
        EXPECT_EQ(julian_day_number(c.year, c.month, c.day), c.number)
            << c.year << "-" << c.month << "-" << c.day;
}

// The host clock is pinned by running this test again under faketime, frozen
// at 2026-01-02 03:04:05 UTC (a Friday).
TEST_F(ModuleCalls, TimeReadsTheHostClock)
{
    // The variable tells the child from the parent. Without it the test starts its own binary
    // under faketime, with a filter for this one test, and takes over the exit status.
    if (!std::getenv("VT_PINNED_CLOCK")) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The link is resolved here, because in the child's shell /proc/self would mean another
        // process.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // UTC keeps the local time equal to the pinned time. faketime works by preloading a
        // library, which the address sanitizer would reject at startup if its link order check
        // were on.
        std::string command = "VT_PINNED_CLOCK=1 TZ=UTC ASAN_OPTIONS=verify_asan_link_order=0 "
                              "faketime -f '2026-01-02 03:04:05' '" +
                              self + "' --gtest_filter=" + test->test_suite_name() + "." + test->name() +
                              " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "failed under faketime: " << command;
        return;
    }
    start("clock");
    scheduler_clock.tick_count = 1234;
    struct Case {
        uint32_t format;
        uint32_t time, date;
    } cases[] = {
        {0, 0x030405, 0x07EA0102},
        {1, 3 * 3600 + 4 * 60 + 5, 2461043},
    };
    for (const Case& c : cases) {
        set_regs({{M68K_REG_D0, c.format}, {M68K_REG_D2, 0xFFFF0000}});
        char expected[80];
        std::snprintf(expected, sizeof expected, " fmt %u -> d0=%x d1=%x tick 1234\n", c.format, c.time,
                      c.date);
        EXPECT_EQ(traced_call(F_TIME), expected);
        EXPECT_FALSE(carry());
        EXPECT_EQ(reg(M68K_REG_D0), c.time);
        EXPECT_EQ(reg(M68K_REG_D1), c.date);
        // The weekday, 5 for Friday, replaces only the low word of D2.
        EXPECT_EQ(reg(M68K_REG_D2), 0xFFFF0005u);
        // The upper half is the tick rate, 0x64 = 100 per second, and the lower half the ticks
        // within the second: 1234 mod 100 = 34 = 0x22.
        EXPECT_EQ(reg(M68K_REG_D3), 0x00640022u);
    }
}

TEST_F(ModuleCalls, CrcAndSystemGlobal)
{
    start("caller");
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    for (uint32_t i = 0; i < sizeof bytes; ++i)
        mem_put_byte(TEXT_AREA + i, bytes[i]);
    set_regs({{M68K_REG_D0, 5}, {M68K_REG_A0, TEXT_AREA}, {M68K_REG_D1, 0xFFFFFF}});
    std::string trace = traced_call(F_CRC);
    // The same bytes go directly to the checksum function, so the call must match it for this
    // start value.
    uint32_t expected = module_crc_bytes(0xFFFFFF, bytes, sizeof bytes);
    EXPECT_EQ(reg(M68K_REG_D1), expected);
    char line[64];
    std::snprintf(line, sizeof line, " 009000 len 5 -> %06x\n", expected);
    EXPECT_EQ(trace, line);
    // A length of 0 adds no bytes, but the result is still cut to 24 bits, which drops the 0xAB.
    set_regs({{M68K_REG_D0, 0}, {M68K_REG_D1, 0xAB123456}});
    system_call(F_CRC);
    EXPECT_EQ(reg(M68K_REG_D1), 0x123456u);

    // The count is wider than 32 bits on purpose: only its low half, 0x777, fits the register.
    scheduler_clock.tick_count = 0x100000777;
    struct Case {
        uint32_t offset, size;
        uint32_t d2;
        std::string trace;
    } cases[] = {
        {0x7C, 0x80000004, 0x777, " read offset 7c size 4 -> 777\n"},
        {0x80, 0x80000004, 0, " read offset 80 size 4 -> 0\n"},
        {0x7C, 4, 0x5A5A, " write offset 7c size 4 -> 777\n"}, // a write changes nothing
    };
    for (const Case& c : cases) {
        set_regs({{M68K_REG_D0, c.offset}, {M68K_REG_D1, c.size}, {M68K_REG_D2, 0x5A5A}});
        EXPECT_EQ(traced_call(F_SETSYS), c.trace);
        EXPECT_FALSE(carry());
        EXPECT_EQ(reg(M68K_REG_D2), c.d2);
    }
}

TEST_F(ModuleCalls, MemoryRequests)
{
    start("caller");
    // One row for each request, run in order without giving blocks back, so later rows see the
    // memory the earlier ones took.
    struct Case {
        uint16_t code;
        uint32_t size, colour;
        uint32_t region_start, region_end; // 0 = the call fails
        uint32_t granted;
        const char* note;
    } cases[] = {
        {F_SRQMEM, 1, 0, MEM_GENERAL_START, MEM_GENERAL_END, 16, ""},
        {F_SRQMEM, 0, 0, MEM_GENERAL_START, MEM_GENERAL_END, 16, ""}, // the granule taken for it
        {F_SRQMEM, 0xFFFFFFFF, 0, MEM_GENERAL_START, MEM_GENERAL_END, 0x100000, ""},
        {F_SRQMEM, 0x7FFFFFFF, 0, 0, 0, 0, ""},
        {F_SRQCMEM, 0x100, 128, MEM_COLOUR128_START, MEM_COLOUR128_END, 0x100, ""},
        {F_SRQCMEM, 0x100, 129, MEM_COLOUR129_START, MEM_COLOUR129_END, 0x100, ""},
        {F_SRQCMEM, 0x21, 7, MEM_GENERAL_START, MEM_GENERAL_END, 0x30, ""},
        {F_SRQCMEM, 0x100000, 128, MEM_GENERAL_START, MEM_GENERAL_END, 0x100000,
         " (bank full, using general RAM)"},
    };
    for (const Case& c : cases) {
        set_regs({{M68K_REG_D0, c.size}, {M68K_REG_D1, c.colour}});
        std::string trace = traced_call(c.code);
        uint32_t address = reg(M68K_REG_A2);
        if (c.region_start == 0) {
            EXPECT_TRUE(carry()) << trace;
            EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xCFu);
            continue;
        }
        EXPECT_FALSE(carry()) << trace;
        EXPECT_EQ(reg(M68K_REG_D0), c.granted) << trace;
        EXPECT_GE(address, c.region_start) << trace;
        EXPECT_LT(address, c.region_end) << trace;
        // This tests whether the trace starts with the note; an empty note matches whatever the
        // trace holds.
        EXPECT_EQ(trace.rfind(c.note, 0), 0u) << trace;
    }

    int free_blocks = mem_free_block_count(1);
    set_regs({{M68K_REG_D0, 0x40}});
    system_call(F_SRQMEM);
    uint32_t block = reg(M68K_REG_A2);
    set_regs({{M68K_REG_D0, 0x40}, {M68K_REG_A2, block}});
    char line[40];
    std::snprintf(line, sizeof line, " %06x size 40\n", block);
    EXPECT_EQ(traced_call(F_SRTMEM), line);
    EXPECT_FALSE(carry());
    // An equal count means that the returned block has merged with its neighbour again instead of
    // staying behind as a fragment.
    EXPECT_EQ(mem_free_block_count(1), free_blocks);
}

} // namespace
