/*
 * Tests the emulated machine's path table: opening a name yields an index, and reads, writes,
 * seeks, dups and closes then work on that index. Names and data pass through emulated memory, so
 * a test puts a name or text there, makes the call and checks the returned error, the byte count
 * and the bytes left in memory. Most tests share a fixture that builds a small disc image and an
 * NVRAM folder; the name parser and the heap check set up their own state. Memory, path table,
 * open disc, write watch and log stream are global, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "machine/memory.h"
#include "tests/io/disc_test_helpers.h"
#include "tests/support/temp_file.h"

using namespace disc_test;

namespace {

// Bytes the C library's heap holds in use; glibc alone tells (the Windows
// build of the tests runs the same reads without the heap check).
size_t heap_in_use()
{
#ifdef __GLIBC__
    return mallinfo2().uordblks;
#else
    // With 0 before and after, the later check becomes 0 < 0 + SIZE and passes.
    return 0;
#endif
}

// The two areas lie 0x100000 bytes apart, and the buffer is the higher one, so reading even the 1
// MiB file into it leaves the name area untouched.
constexpr uint32_t NAME_ADDRESS = 0x200000;
constexpr uint32_t BUFFER_ADDRESS = 0x300000;

// What one read gave: its error code and the bytes found in emulated memory, as many as the call
// reported done.
struct ReadResult {
    int error;
    std::string bytes;
};

// A disc with a 4-byte file "csd", a 5-byte text "text" (A B CR C D) and a
// 5000-byte file "big"; the NVRAM folder is an empty temporary folder.
class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mem_init();
        // Each entry gives name, first sector and size. The 5000 bytes of "big" fill sectors 22
        // and 23 and 904 bytes of sector 24, hence the three sectors filled below.
        RawImage image = make_cdi_image({{"csd", 20, 4}, {"text", 21, 5}, {"big", 22, 5000}});
        std::memcpy(image.payload(20), "\x11\x22\x33\x44", 4);
        std::memcpy(image.payload(21), "AB\rCD", 5);
        fill_file(image, 22, 3);
        write_bytes(folder / "disc.bin", image.bytes);
        ASSERT_TRUE(disc_open((folder / "disc.bin").c_str()));
        // The folder has to be set before nvr_prepare, which works on whichever folder is current.
        nvr_set_folder((folder / "nvram").c_str());
        nvr_prepare();
        path_init();
    }

    void TearDown() override
    {
        // Entries of the table refer to files of the disc, so the table is reset while the disc is
        // still open.
        path_init();
        disc_close();
    }

    // Index of the new entry, or the error code negated.
    static int open(const std::string& name, uint8_t mode = 0x01)
    {
        put_bytes(NAME_ADDRESS, name + '\0');
        int index = -1;
        uint32_t after = 0;
        int error = path_open(NAME_ADDRESS, mode, &index, &after);
        return error ? -error : index;
    }

    static ReadResult read(int index, uint32_t count, bool line_mode = false)
    {
        // Starts at 0 so that a read failing without setting the count yields an empty string.
        uint32_t done = 0;
        int error = path_read(index, BUFFER_ADDRESS, count, line_mode, &done);
        return {error, get_bytes(BUFFER_ADDRESS, done)};
    }

    TempFolder folder;
};

// The returned address is that of the character that stopped the scan, not the one after it. In "
// /cd/csd more", two skipped spaces and seven name characters give offset 9, the space before
// "more".
TEST(PathTakeName, StopsAtSpaceControlOrSixtyFourthCharacter)
{
    mem_init();
    struct Case {
        // The text holding \x01 is split into two literals because a hex escape takes in all hex
        // digits that follow: "\x01b" would be the single character 0x1B.
        std::string text;
        std::string name;
        uint32_t after_offset;
    } cases[] = {
        {"  /cd/csd more", "/cd/csd", 9},
        {"a\x01"
         "b",
         "a", 1},
        {std::string(70, 'n'), std::string(63, 'n'), 63},
        {"\xE9t\xE9", "\xE9t\xE9", 3}, // bytes above 0x7F belong to the name
        {"", "", 0},
    };
    for (const Case& c : cases) {
        put_bytes(NAME_ADDRESS, c.text + '\0');
        char name[PATH_NAME_BUFFER_SIZE];
        uint32_t after = path_take_name(NAME_ADDRESS, name);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(after, NAME_ADDRESS + c.after_offset) << c.text;
    }
}

TEST(PathTakeName, MemoryFullOfSpacesEndsWithAnEmptyName)
{
    mem_init();
    // No character here can end the skipping of leading spaces, and addresses wrap, so the call
    // returns only if that skipping has a limit of its own.
    std::memset(mem_ram, ' ', MEM_SIZE);
    char name[PATH_NAME_BUFFER_SIZE];
    path_take_name(NAME_ADDRESS, name);
    EXPECT_STREQ(name, "");
    mem_init();
}

// A device name alone opens as a stub, while a name below /cd opens a disc file. "/nvram" shows
// that the prefix "/nvr" counts only when a slash or the end of the name follows it.
TEST_F(PathsTest, OpenChoosesKindFromName)
{
    struct Case {
        const char* name;
        uint32_t kind;
    } cases[] = {
        {"csd", PATH_DISC_FILE},      {"/cd/csd", PATH_DISC_FILE}, {"/CD/CSD", PATH_DISC_FILE},
        {"/cd//csd", PATH_DISC_FILE}, {"/cd", PATH_STUB_DEVICE},   {"/video", PATH_STUB_DEVICE},
        {"/nvram", PATH_STUB_DEVICE}, {"/nvr", PATH_BUFFER},       {"/NVR/csd", PATH_BUFFER},
    };
    for (const Case& c : cases) {
        int index = open(c.name);
        ASSERT_GE(index, 3) << c.name;
        EXPECT_EQ(path_table[index].kind, c.kind) << c.name;
        // The entry keeps the name as the caller spelled it, although the lookup ignores case and
        // doubled slashes.
        EXPECT_STREQ(path_table[index].name, c.name);
        EXPECT_EQ(path_table[index].uses, 1);
        ASSERT_EQ(path_close(index), 0);
    }
    int first = open("csd");
    int second = open("/CD/CSD");
    // Two opens of one file give separate entries, each with its own position, that point to the
    // same disc file record.
    EXPECT_NE(first, second);
    EXPECT_EQ(path_table[first].disc_file, path_table[second].disc_file);
    EXPECT_EQ(path_table[first].size, 4u);
}

TEST_F(PathsTest, OpenRefusesMissingFilesAndWriteModeOnDisc)
{
    EXPECT_EQ(open("nothing"), -PATH_ERROR_NOT_FOUND);
    EXPECT_EQ(open("/cd/nothing"), -PATH_ERROR_NOT_FOUND);
    EXPECT_EQ(open(""), -PATH_ERROR_NOT_FOUND);
    // Bit 0x02 alone is enough for a refusal, with or without the read bit 0x01.
    EXPECT_EQ(open("csd", 0x03), -PATH_ERROR_BAD_MODE);
    EXPECT_EQ(open("csd", 0x02), -PATH_ERROR_BAD_MODE);
    EXPECT_GE(open("csd", 0x01), 3);
}

TEST_F(PathsTest, OpenReturnsAddressPastName)
{
    put_bytes(NAME_ADDRESS, " csd\rnext");
    int index = -1;
    uint32_t after = 0;
    ASSERT_EQ(path_open(NAME_ADDRESS, 1, &index, &after), 0);
    // One space and three letters make 4, the address of the carriage return that ended the name.
    EXPECT_EQ(after, NAME_ADDRESS + 4);
}

TEST_F(PathsTest, DiscFileReadsToItsEndThenRereadsAfterSeek)
{
    int index = open("csd");
    // Asking for 10 of 4 bytes is a short read, not an error; end of file is reported only when
    // nothing is left to read.
    ReadResult first = read(index, 10);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(first.bytes, "\x11\x22\x33\x44");
    EXPECT_EQ(read(index, 10).error, PATH_ERROR_END_OF_FILE);
    ASSERT_EQ(path_seek(index, 0), 0);
    EXPECT_EQ(read(index, 10).bytes, "\x11\x22\x33\x44");
    // Past the end: no test at the seek, end of file at the read.
    ASSERT_EQ(path_seek(index, 100), 0);
    EXPECT_EQ(read(index, 1).error, PATH_ERROR_END_OF_FILE);
}

TEST_F(PathsTest, DiscFileSpanningSectorsReadsInPieces)
{
    int index = open("/cd/big");
    std::string all;
    // Any error ends the loop, not just end of file, so the total size is checked before single
    // bytes are.
    for (ReadResult piece = read(index, 3000); piece.error == 0; piece = read(index, 3000))
        all += piece.bytes;
    ASSERT_EQ(all.size(), 5000u);
    // Both sides of the first sector boundary and the last byte: offset 4999 is byte 903 of sector
    // 24.
    for (uint32_t offset : {0u, 2047u, 2048u, 4999u})
        EXPECT_EQ(uint8_t(all[offset]), file_byte(22 + offset / 2048, offset % 2048)) << offset;
}

// Reads store into emulated memory as the system, not as the game's
// instructions: neither the low-memory rule nor the write watch reports them,
// and each byte's address wraps at the end of the address space.
TEST_F(PathsTest, ReadsStoreUncheckedAndWrapAtTheEndOfMemory)
{
    write_bytes(folder.path() / "nvram" / "save", std::vector<uint8_t>{'n', 'v', '\r', 'x'});
    // The list "where" gives the address at which each byte must land, in order. 0x01FFFFFE loses
    // its bits above the 24-bit address, so the four bytes go to 0xFFFFFE, 0xFFFFFF, 0 and 1.
    struct Case {
        const char* name;
        uint32_t address;
        bool line_mode;
        std::vector<uint32_t> where;
        std::string bytes;
    } cases[] = {
        {"csd", 0x000100, false, {0x000100, 0x000101, 0x000102, 0x000103}, "\x11\x22\x33\x44"},
        {"csd", 0x01FFFFFE, false, {0xFFFFFE, 0xFFFFFF, 0x000000, 0x000001}, "\x11\x22\x33\x44"},
        {"/nvr/save", 0x00FFFE, true, {0x00FFFE, 0x00FFFF, 0x010000}, "nv\r"},
        {"/nvr/save", 0xFFFFFF, false, {0xFFFFFF, 0x000000, 0x000001, 0x000002}, "nv\rx"},
    };
    // The watch covers the whole memory, so a store made through the checked route would show up
    // in the trace wherever it lands.
    mem_write_watch = WriteWatch{0, MEM_SIZE};
    for (const Case& c : cases) {
        int index = open(c.name);
        ASSERT_GE(index, 3) << c.name;
        uint32_t done = 0;
        int error = -1;
        std::string trace =
            capture_trace([&] { error = path_read(index, c.address, 100, c.line_mode, &done); });
        EXPECT_EQ(error, 0) << c.name;
        EXPECT_EQ(done, c.bytes.size()) << c.name;
        EXPECT_EQ(trace, "") << c.name;
        for (size_t i = 0; i < c.where.size(); ++i)
            EXPECT_EQ(mem_read_byte(c.where[i]), uint8_t(c.bytes[i])) << c.name << " byte " << i;
        ASSERT_EQ(path_close(index), 0);
    }
    // The watch is global and would otherwise report writes in later tests.
    mem_write_watch = WriteWatch{};
}

// Every free entry of the table open on one 1 MiB file, each read in full
// and at scattered places: the host holds no copy of the file for any path.
TEST(PathsOnOneFile, HoldNoCopyOfTheFile)
{
    constexpr uint32_t SECTORS = 512;
    constexpr uint32_t SIZE = SECTORS * 2048;
    mem_init();
    TempFolder folder;
    RawImage image = make_cdi_image({{"large", 20, SIZE}});
    fill_file(image, 20, SECTORS);
    write_bytes(folder / "disc.bin", image.bytes);
    ASSERT_TRUE(disc_open((folder / "disc.bin").c_str()));
    path_init();
    // Taken once the image is built and the disc is open, so their memory counts on both sides of
    // the comparison.
    const size_t heap_before = heap_in_use();

    std::vector<int> paths;
    for (int i = PATH_TERMINAL_COUNT; i < PATH_TABLE_SIZE; ++i) {
        // Odd and even entries spell the name differently but reach the same file.
        put_bytes(NAME_ADDRESS, std::string(i % 2 ? "large" : "/CD/LARGE") + '\0');
        int index = -1;
        uint32_t after = 0;
        ASSERT_EQ(path_open(NAME_ADDRESS, 0x01, &index, &after), 0);
        paths.push_back(index);
    }
    for (int index : paths) {
        uint32_t done = 0;
        // The largest possible count must be cut to the file's size, without position plus count
        // overflowing.
        ASSERT_EQ(path_read(index, BUFFER_ADDRESS, 0xFFFFFFFF, false, &done), 0);
        ASSERT_EQ(done, SIZE);
    }
    EXPECT_EQ(mem_read_byte(BUFFER_ADDRESS + SIZE - 1), file_byte(20 + SECTORS - 1, 2047));
    // Reads of different paths take turns, each across a sector boundary.
    for (size_t i = 0; i < paths.size(); ++i) {
        // The step is 8 sectors and 27 bytes, so each path starts at a different place within its
        // sector. Path 1 starts at 16411, and its last byte, 19410, is byte 978 of the file's
        // sector 9. The modulus keeps all 3000 bytes inside the file.
        uint32_t position = uint32_t(i * 16411 % (SIZE - 3000));
        ASSERT_EQ(path_seek(paths[i], position), 0);
        uint32_t done = 0;
        ASSERT_EQ(path_read(paths[i], BUFFER_ADDRESS, 3000, false, &done), 0);
        for (uint32_t offset : {0u, 2999u}) {
            uint32_t at = position + offset;
            EXPECT_EQ(mem_read_byte(BUFFER_ADDRESS + offset), file_byte(20 + at / 2048, at % 2048)) << i;
        }
    }
    // Growth must stay below one file size, so a single shared copy on the heap is already too
    // much, not just one per path.
    EXPECT_LT(heap_in_use(), heap_before + SIZE);
    int holding_bytes = 0;
    for (int index : paths)
        holding_bytes += path_table[index].buffer != nullptr;
    EXPECT_EQ(holding_bytes, 0);
    path_init();
    disc_close();
}

TEST_F(PathsTest, ReadLnStopsAfterCarriageReturn)
{
    int index = open("text");
    ReadResult line = read(index, 100, true);
    EXPECT_EQ(line.error, 0);
    EXPECT_EQ(line.bytes, "AB\r");
    // The last line has no carriage return; the end of the file ends it.
    EXPECT_EQ(read(index, 100, true).bytes, "CD");
    EXPECT_EQ(read(index, 100, true).error, PATH_ERROR_END_OF_FILE);
}

TEST_F(PathsTest, ReadOnlyAndFreeEntriesRefuseOperations)
{
    uint32_t done = 0;
    int disc = open("csd");
    EXPECT_EQ(path_write(disc, BUFFER_ADDRESS, 1, false, &done), PATH_ERROR_BAD_MODE);
    int builtin = open("/nvr/csd");
    EXPECT_EQ(path_write(builtin, BUFFER_ADDRESS, 1, false, &done), PATH_ERROR_BAD_MODE);
    EXPECT_EQ(read(0, 10).error, PATH_ERROR_END_OF_FILE); // no terminal input
    // Index 40 lies inside the table but was not opened. Reading it is a bad path, whereas writing
    // to it gives a bad mode.
    EXPECT_EQ(read(40, 10).error, PATH_ERROR_BAD_PATH);
    EXPECT_EQ(path_write(40, BUFFER_ADDRESS, 1, false, &done), PATH_ERROR_BAD_MODE);
    // Below the table, a free entry, and one past the last entry.
    for (int bad : {-1, 40, 64}) {
        EXPECT_EQ(path_seek(bad, 0), PATH_ERROR_BAD_PATH) << bad;
        EXPECT_EQ(path_dup(bad), PATH_ERROR_BAD_PATH) << bad;
        EXPECT_EQ(path_close(bad), PATH_ERROR_BAD_PATH) << bad;
    }
}

// The count returned is that of the bytes taken from memory: line mode stops after the carriage
// return, giving 3 of the 5. The text goes to stderr and to the trace stream alike.
TEST_F(PathsTest, TerminalWriteTurnsCarriageReturnIntoLineFeed)
{
    struct Case {
        bool line_mode;
        uint32_t result;
        std::string output;
    } cases[] = {{true, 3, "HI\n"}, {false, 5, "HI\nXY"}};
    for (const Case& c : cases) {
        put_bytes(BUFFER_ADDRESS, "HI\rXY");
        TempFile scratch;
        FILE* trace = scratch.get();
        log_set_stream(trace);
        testing::internal::CaptureStderr();
        uint32_t done = 0;
        int error = path_write(1, BUFFER_ADDRESS, 5, c.line_mode, &done);
        std::string printed = testing::internal::GetCapturedStderr();
        // Detached before the file is read back and before scratch goes out of scope, so the log
        // keeps no pointer to a closed stream.
        log_set_stream(nullptr);
        std::rewind(trace);
        char traced[16] = {};
        size_t traced_length = std::fread(traced, 1, sizeof traced, trace);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(done, c.result);
        EXPECT_EQ(printed, c.output);
        EXPECT_EQ(std::string(traced, traced_length), c.output);
    }
}

TEST_F(PathsTest, TerminalWriteGoesOnceToStderrWhenTraceIsStderr)
{
    put_bytes(BUFFER_ADDRESS, "ok\r");
    testing::internal::CaptureStderr();
    // Both destinations are now the same stream, and the text must not appear twice.
    log_set_stream(stderr);
    uint32_t done = 0;
    path_write(2, BUFFER_ADDRESS, 3, false, &done);
    log_set_stream(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ok\n");
}

TEST_F(PathsTest, TerminalWriteOfAHugeCountStopsAfterTheAddressSpace)
{
    testing::internal::CaptureStderr();
    uint32_t done = 0;
    int error = path_write(1, BUFFER_ADDRESS, 0xFFFFFFFF, false, &done);
    size_t printed = testing::internal::GetCapturedStderr().size();
    EXPECT_EQ(error, 0);
    // The caller is told that the full count was written, although output stopped after MEM_SIZE
    // bytes.
    EXPECT_EQ(done, 0xFFFFFFFFu);
    EXPECT_EQ(printed, size_t(MEM_SIZE));
}

TEST_F(PathsTest, StubDeviceLogsWritesAndEndsReads)
{
    int index = open("/video");
    uint32_t done = 0;
    int write_error = -1;
    ReadResult read_result{};
    std::string trace = capture_trace([&] {
        write_error = path_write(index, BUFFER_ADDRESS, 100, false, &done);
        read_result = read(index, 10);
    });
    EXPECT_EQ(write_error, 0);
    // A stub accepts the whole write and reports it done; the data itself goes nowhere but into
    // the log as a count.
    EXPECT_EQ(done, 100u);
    EXPECT_EQ(read_result.error, PATH_ERROR_END_OF_FILE);
    EXPECT_EQ(trace, "        (write 100 bytes to stub device /video)\n"
                     "        (read from stub device /video)\n");
}

TEST_F(PathsTest, TableFullAfterSixtyOneOpenPaths)
{
    // Entries are handed out in rising order from the first one after the terminals, so each index
    // can be predicted.
    for (int i = 0; i < PATH_TABLE_SIZE - PATH_TERMINAL_COUNT; ++i)
        ASSERT_EQ(open("/video"), PATH_TERMINAL_COUNT + i);
    // A full table gives the same error for a stub, a disc file and NVRAM names alike.
    EXPECT_EQ(open("/video"), -PATH_ERROR_BAD_PATH);
    EXPECT_EQ(open("csd"), -PATH_ERROR_BAD_PATH);
    EXPECT_EQ(open("/nvr/csd"), -PATH_ERROR_BAD_PATH);
    EXPECT_EQ(open("/nvr"), -PATH_ERROR_BAD_PATH);
    ASSERT_EQ(path_close(10), 0);
    EXPECT_EQ(open("csd"), 10); // lowest free entry
}

TEST_F(PathsTest, DupSharesPositionAndLastCloseReleases)
{
    int index = open("text");
    // A dup makes no new entry; it raises the use count of the same index, which is why the
    // position is shared.
    ASSERT_EQ(path_dup(index), 0);
    EXPECT_EQ(path_table[index].uses, 2);
    EXPECT_EQ(read(index, 2).bytes, "AB");
    EXPECT_EQ(read(index, 2).bytes, "\rC");
    // This close only lowers the count from 2 to 1, so the next read carries on at the fifth byte,
    // "D".
    ASSERT_EQ(path_close(index), 0);
    EXPECT_EQ(read(index, 2).bytes, "D");
    ASSERT_EQ(path_close(index), 0);
    EXPECT_EQ(path_lookup(index), nullptr);
    // The last close also drops the entry's buffer pointer, leaving nothing stale for the next
    // path given this index.
    EXPECT_EQ(path_table[index].buffer, nullptr);
    EXPECT_EQ(path_close(index), PATH_ERROR_BAD_PATH);
}

TEST_F(PathsTest, TerminalSurvivesTheGameClosingIt)
{
    ASSERT_EQ(path_close(1), 0);
    // Closing a terminal succeeds however often it is done, unlike an ordinary path, whose entry
    // is freed by its last close.
    ASSERT_EQ(path_close(1), 0);
    ASSERT_NE(path_lookup(1), nullptr);
    EXPECT_STREQ(path_table[1].name, "/term1");
    EXPECT_EQ(path_table[1].kind, PATH_TERMINAL);
}

} // namespace
