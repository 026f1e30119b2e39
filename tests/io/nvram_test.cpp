/*
 * Drives the NVRAM calls as a guest would, with names and data placed in emulated memory, and
 * compares the results with the real files in a temporary host folder. The fixture points the
 * NVRAM at that folder, creates it and resets the path table, which is shared by the calls that
 * create, open, read, write and close. Much of the arithmetic rests on one budget: 8192 bytes, of
 * which 72 are taken when empty, plus 32 for each counted file or folder and the file's own size.
 * Tests often write filler files directly on the host to bring the budget to an exact byte before
 * making a guest call. The last test forks a writer and kills it to check what reaches the disc.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "io/nvram.h"
#include "io/paths.h"
#include "machine/memory.h"
#include "tests/io/disc_test_helpers.h"

namespace fs = std::filesystem;
using disc_test::get_bytes;
using disc_test::put_bytes;
using disc_test::TempFolder;

namespace {

// Guest addresses where the helpers place names and data. They are fixed, so each call overwrites
// what the one before it left there.
constexpr uint32_t NAME_ADDRESS = 0x200000;
constexpr uint32_t BUFFER_ADDRESS = 0x300000;

// Reads through the host, not the path table, so it shows what has really reached the file. A
// missing file gives a marker text, which keeps it distinct from an empty one.
std::string host_file_text(const fs::path& path)
{
    std::string text;
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file)
        return "<missing>";
    // The character is held in an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    std::fclose(file);
    return text;
}

// Every file and folder under `root`, with the content of each file.
std::string snapshot(const fs::path& root)
{
    std::string text;
    // A directory iterator gives items in no fixed order; the sorted set makes two snapshots
    // comparable as plain text.
    std::set<std::string> lines;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(item.path(), root).string();
        // The trailing slash tells an empty folder from a file.
        lines.insert(item.is_directory() ? relative + "/" : relative + "=" + host_file_text(item.path()));
    }
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Operations by name; each returns the new entry's index, 0, or the error code negated.
int name_call(int (*call)(uint32_t), const std::string& name)
{
    // The guest calls take an address, so the name goes into emulated memory with a zero byte to
    // end it.
    put_bytes(NAME_ADDRESS, name + '\0');
    int error = call(NAME_ADDRESS);
    return error ? -error : 0;
}

// Leaves the path open on success. Error codes come back negative, so a test can tell them from an
// index with one comparison.
int create(const std::string& name)
{
    put_bytes(NAME_ADDRESS, name + '\0');
    int index = -1;
    uint32_t after = 0;
    int error = nvr_create(NAME_ADDRESS, &index, &after);
    return error ? -error : index;
}

// Mode 0x01 reads and 0x03 reads and writes; the tests set bit 0x80 to ask for a folder. The path
// stays open on success.
int open(const std::string& name, uint8_t mode = 0x01)
{
    put_bytes(NAME_ADDRESS, name + '\0');
    int index = -1;
    uint32_t after = 0;
    int error = path_open(NAME_ADDRESS, mode, &index, &after);
    return error ? -error : index;
}

// Returns the number of bytes written, or the error code negated. Writing starts at the path's
// present position.
int write(int index, const std::string& bytes)
{
    put_bytes(BUFFER_ADDRESS, bytes);
    uint32_t done = 0;
    int error = path_write(index, BUFFER_ADDRESS, uint32_t(bytes.size()), false, &done);
    return error ? -error : int(done);
}

// An error is returned as text, such as "error 211" at the end of the file, so that it cannot pass
// for an empty read.
std::string read(int index, uint32_t count, bool line_mode = false)
{
    uint32_t done = 0;
    int error = path_read(index, BUFFER_ADDRESS, count, line_mode, &done);
    return error ? "error " + std::to_string(error) : get_bytes(BUFFER_ADDRESS, done);
}

// Writes 100 bytes at a time until a write is refused with media full, at
// most 10 000 bytes; the bytes written.
int write_until_refused(int index)
{
    // Counts accepted bytes only. If no write is ever refused the loop ends at 100 × 100 = 10 000,
    // more than the NVRAM holds, and the callers' checks fail.
    int written = 0;
    for (int i = 0; i < 100; ++i) {
        int result = write(index, std::string(100, 'w'));
        if (result < 0) {
            EXPECT_EQ(result, -PATH_ERROR_MEDIA_FULL);
            break;
        }
        written += result;
    }
    return written;
}

// Counts entries in use above the terminal ones, which are skipped. Tests use it to show that a
// refused call leaves no entry behind.
int open_entries()
{
    int count = 0;
    for (int index = PATH_TERMINAL_COUNT; index < PATH_TABLE_SIZE; ++index)
        count += path_lookup(index) != nullptr;
    return count;
}

// The NVRAM folder is `root`/nvram; `root` also holds a file the guest must never reach.
class NvramTest : public ::testing::Test {
  protected:
    // The folder must be set before nvr_prepare, which creates it. The file "victim" is written
    // beside the folder, not in it, so a name that climbs out would find something to hit.
    void SetUp() override
    {
        mem_init();
        folder = root.path() / "nvram";
        nvr_set_folder(folder.string().c_str());
        nvr_prepare();
        disc_test::write_text(root / "victim", "keep me");
        path_init();
    }

    // Resets the path table while the temporary folder still exists; the fixture's members are
    // destroyed afterwards.
    void TearDown() override { path_init(); }

    // Writes directly on the host, past the capacity check and the path table. A file of that name
    // is replaced, which lets a test resize its filler.
    void make_host_file(const std::string& name, size_t size)
    {
        disc_test::write_text((folder / name).string(), std::string(size, 'z'));
    }

    TempFolder root;
    fs::path folder;
};

TEST_F(NvramTest, PrepareCreatesMissingFolder)
{
    // Nothing but nvr_prepare in SetUp has made this folder.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_STREQ(nvr_folder(), folder.string().c_str());
}

TEST_F(NvramTest, UsedBytesCountEveryFileAndFolderBelowTheRoot)
{
    // An empty NVRAM already uses 72 bytes, which leaves 8192 - 72 = 8120.
    EXPECT_EQ(nvr_used(), 72u);
    EXPECT_EQ(nvr_free_bytes(), 8120u);
    make_host_file("save", 100);
    // 72 + 100 + 32 for the entry.
    EXPECT_EQ(nvr_used(), 204u);
    make_host_file("csd", 40);
    // The file "csd" in the root costs nothing, neither its 40 bytes nor an entry.
    EXPECT_EQ(nvr_used(), 204u);
    // Hidden names, folders and what lies in them count as well: a game can
    // make them all.
    make_host_file(".hidden", 500);
    EXPECT_EQ(nvr_used(), 736u);
    fs::create_directories(folder / "sub" / "deeper");
    // Two new folders at 32 bytes each: 736 + 64.
    EXPECT_EQ(nvr_used(), 800u);
    make_host_file("sub/deeper/inner", 500);
    EXPECT_EQ(nvr_used(), 1332u);
    make_host_file("huge", 9000);
    // Use is now 1332 + 9032, beyond the capacity. The free count stops at 0 where an unsigned
    // subtraction would wrap to a huge number.
    EXPECT_EQ(nvr_free_bytes(), 0u);
    nvr_set_folder((root.path() / "absent").string().c_str());
    // Without a folder even the fixed 72 bytes are not counted.
    EXPECT_EQ(nvr_used(), 0u);
}

TEST_F(NvramTest, CreatedFileWritesReadsAndSeeks)
{
    int index = create("/nvr/save");
    ASSERT_GE(index, 3);
    EXPECT_EQ(path_table[index].kind, PATH_HOST_FILE);
    EXPECT_EQ(write(index, "hello\rworld"), 11);
    EXPECT_EQ(host_file_text(folder / "save"), "hello\rworld"); // flushed at once
    EXPECT_EQ(path_table[index].size, 11u);
    ASSERT_EQ(path_seek(index, 0), 0);
    // Line mode stops after the carriage return and includes it, though 100 bytes were allowed;
    // the next read goes on from there.
    EXPECT_EQ(read(index, 100, true), "hello\r");
    EXPECT_EQ(read(index, 100), "world");
    EXPECT_EQ(read(index, 1), "error 211");
    // Writing past the end leaves zero bytes in between.
    ASSERT_EQ(path_seek(index, 13), 0);
    EXPECT_EQ(write(index, "!"), 1);
    // The file was 11 bytes long, so bytes 11 and 12 are the zero gap and "!" is byte 13.
    EXPECT_EQ(host_file_text(folder / "save"), std::string("hello\rworld\0\0!", 14));
    ASSERT_EQ(path_close(index), 0);

    // A doubled slash counts as one.
    int reopened = open("/nvr//save", 0x01);
    ASSERT_GE(reopened, 3);
    EXPECT_EQ(path_table[reopened].size, 14u);
    EXPECT_EQ(read(reopened, 5), "hello");
    EXPECT_EQ(write(reopened, "x"), -PATH_ERROR_BAD_MODE); // opened for reading only
    int writable = open("/nvr/save", 0x03);
    ASSERT_GE(writable, 3);
    // A new path starts at position 0, so "J" replaces the "h" and the rest stays.
    EXPECT_EQ(write(writable, "J"), 1);
    EXPECT_EQ(host_file_text(folder / "save").substr(0, 6), "Jello\r"); // opening never truncates
}

TEST_F(NvramTest, NameRulesForCreateDeleteAndMakdir)
{
    make_host_file("existing", 3);
    fs::create_directory(folder / "folder");
    struct Case {
        const char* what;
        int result;
    } cases[] = {
        {"create csd", -PATH_ERROR_BAD_MODE},
        {"create /cd/x", -PATH_ERROR_BAD_MODE},
        {"create /nvr", -PATH_ERROR_BAD_MODE},
        {"create /nvr/existing", -PATH_ERROR_FILE_EXISTS},
        {"delete csd", -PATH_ERROR_BAD_MODE},
        {"delete /nvr/missing", -PATH_ERROR_NOT_FOUND},
        {"delete /nvr/folder", -PATH_ERROR_NOT_FOUND},
        {"delete /nvr/", -PATH_ERROR_NOT_FOUND},
        {"makdir /video", -PATH_ERROR_BAD_MODE},
        {"makdir /nvr/folder", 0},
        {"makdir /nvr/existing", -PATH_ERROR_BAD_NAME},
        {"makdir /nvr/missing/deeper", -PATH_ERROR_BAD_NAME},
        {"makdir /NVR/new", 0},
        {"delete /nvr/existing", 0},
    };
    // The cases run in order on the same folder, so their order matters: "existing" must still be
    // there for the create and makdir cases and is deleted last.
    for (const Case& c : cases) {
        std::string what = c.what;
        // The text splits at its first space into the operation and the name.
        std::string verb = what.substr(0, what.find(' '));
        std::string name = what.substr(what.find(' ') + 1);
        int result = verb == "create"   ? create(name)
                     : verb == "delete" ? name_call(nvr_delete, name)
                                        : name_call(nvr_makdir, name);
        EXPECT_EQ(result, c.result) << what;
    }
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
    EXPECT_TRUE(fs::is_directory(folder / "new"));
    EXPECT_FALSE(fs::exists(folder / "existing"));
    // No create in the table succeeds, so any open entry would be left over from a refusal.
    EXPECT_EQ(open_entries(), 0);
}

TEST_F(NvramTest, CreateInSubFolderAndReportsAddressPastName)
{
    ASSERT_EQ(name_call(nvr_makdir, "/nvr/games"), 0);
    // The name ends at the space; "next" stands for whatever follows it in guest memory.
    put_bytes(NAME_ADDRESS, std::string("/nvr/games/one next") + '\0');
    int index = -1;
    uint32_t after = 0;
    ASSERT_EQ(nvr_create(NAME_ADDRESS, &index, &after), 0);
    // "/nvr/games/one" has 14 characters, so the reported address is that of the space.
    EXPECT_EQ(after, NAME_ADDRESS + 14);
    EXPECT_TRUE(fs::is_regular_file(folder / "games" / "one"));
    EXPECT_STREQ(path_table[index].name, "/nvr/games/one");
}

TEST_F(NvramTest, FolderListingInDirectoryFormat)
{
    make_host_file("alpha", 1);
    make_host_file(".hidden", 1);
    // The name field of a record has 28 bytes: this name just fills it and the next, with 29, is
    // left out of the listing. The hidden file is left out too.
    make_host_file(std::string(28, 'l'), 1);
    make_host_file(std::string(29, 'm'), 1);
    fs::create_directory(folder / "sub");
    int index = open("/nvr");
    ASSERT_GE(index, 3);
    EXPECT_EQ(path_table[index].kind, PATH_BUFFER);
    // The five records are "..", ".", "alpha", the 28-letter name and "sub".
    ASSERT_EQ(path_table[index].size, 5u * 32);
    std::string listing = read(index, 1000);
    ASSERT_EQ(listing.size(), 5u * 32);
    // A record is 28 bytes of name, zero-padded, with bit 7 set on the last character (0x2E
    // becomes 0xAE), then a four-byte number with its high byte first. The number is the record's
    // place, counted from 1.
    EXPECT_EQ(listing.substr(0, 32),
              std::string("\x2E\xAE", 2) + std::string(27, '\0') + std::string("\0\0\1", 3));
    EXPECT_EQ(listing.substr(32, 32),
              std::string("\xAE", 1) + std::string(28, '\0') + std::string("\0\0\2", 3));
    // The host decides the order of the names, so they are compared as a set, while the numbers
    // must follow the place in the listing.
    std::set<std::string> names;
    for (int entry = 2; entry < 5; ++entry) {
        std::string record = listing.substr(size_t(entry) * 32, 32);
        EXPECT_EQ(record.substr(28, 4), std::string("\0\0\0", 3) + char(entry + 1));
        // The 28-letter name has no padding; the search then stops at the zero high byte of the
        // number, which gives the right length all the same.
        std::string name = record.substr(0, record.find('\0'));
        name.back() = char(name.back() & 0x7F);
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"alpha", std::string(28, 'l'), "sub"}));
    // Not listed, but still reachable by name.
    EXPECT_GE(open("/nvr/" + std::string(29, 'm')), 3);
    EXPECT_EQ(path_table[open("/NVR/")].size, 5u * 32);
    // An empty folder still lists ".." and ".".
    EXPECT_EQ(path_table[open("/nvr/sub")].size, 2u * 32);
}

TEST_F(NvramTest, FolderAndFileModes)
{
    make_host_file("save", 4);
    // Writing to a folder is refused unless bit 0x80 is set, and that bit in turn is refused for a
    // file.
    EXPECT_EQ(open("/nvr", 0x02), -PATH_ERROR_BAD_MODE);
    EXPECT_GE(open("/nvr", 0x82), 3);
    EXPECT_GE(open("/nvr", 0x81), 3);
    EXPECT_EQ(open("/nvr/save", 0x81), -PATH_ERROR_BAD_MODE);
    EXPECT_EQ(open("/nvr/missing"), -PATH_ERROR_NOT_FOUND);
    // The two successful folder opens; the refused ones left no entry.
    EXPECT_EQ(open_entries(), 2);
}

TEST_F(NvramTest, ListingHoldsAtMostSixtySixEntries)
{
    for (int i = 0; i < 70; ++i)
        make_host_file("f" + std::to_string(i), 0);
    // 66 records of 32 bytes. The 70 files with "." and ".." would need 72, so the listing is cut
    // and the open still succeeds.
    EXPECT_EQ(path_table[open("/nvr")].size, 2112u);
}

TEST_F(NvramTest, BuiltinConfigurationUntilFolderHasCsd)
{
    int index = open("/nvr/csd");
    ASSERT_GE(index, 3);
    EXPECT_EQ(path_table[index].kind, PATH_BUFFER);
    // An empty host path: the text comes from a buffer and no host file lies behind it.
    EXPECT_EQ(path_table[index].host_path[0], '\0');
    EXPECT_EQ(read(index, 100), "2:/audio:\r3:/video:TV,625\r5:/ptr:CL=\"a\"\r");
    // The built-in text can be read but not opened for writing.
    EXPECT_EQ(open("/nvr/csd", 0x03), -PATH_ERROR_NOT_FOUND);
    nvr_set_folder((root.path() / "absent").string().c_str());
    // The built-in text is there even when the NVRAM folder is missing, while other names are not
    // found.
    EXPECT_GE(open("/NVR/CSD"), 3);
    EXPECT_EQ(open("/nvr/save"), -PATH_ERROR_NOT_FOUND);
    nvr_set_folder(folder.string().c_str());
    make_host_file("csd", 3);
    index = open("/nvr/csd");
    // Once the folder has its own "csd", that file takes the place of the built-in text.
    EXPECT_EQ(path_table[index].kind, PATH_HOST_FILE);
    EXPECT_EQ(read(index, 100), "zzz");
}

TEST_F(NvramTest, MediaFullAtTheExactByte)
{
    int index = create("/nvr/x");
    ASSERT_GE(index, 3);
    // The filler leaves exactly 92 bytes: the fixed 72, two entries of 32 and its own size make
    // 8100.
    make_host_file("filler", 8100 - 72 - 32 - 32);
    ASSERT_EQ(nvr_used(), 8100u);
    // One byte too many refuses the whole write: nothing is stored and the position does not move.
    EXPECT_EQ(write(index, std::string(93, 'a')), -PATH_ERROR_MEDIA_FULL);
    EXPECT_EQ(fs::file_size(folder / "x"), 0u);
    EXPECT_EQ(path_table[index].position, 0u);
    EXPECT_EQ(write(index, std::string(92, 'a')), 92);
    EXPECT_EQ(nvr_used(), 8192u);
    EXPECT_FALSE(nvr_capacity_ok(1));
    // Rewriting within the present size is never refused.
    ASSERT_EQ(path_seek(index, 0), 0);
    EXPECT_EQ(write(index, std::string(92, 'b')), 92);
    // The position is now 92, the end of the file, so one more byte would have to grow it.
    EXPECT_EQ(write(index, "c"), -PATH_ERROR_MEDIA_FULL);
}

TEST_F(NvramTest, CreateNeedsRoomForItsEntry)
{
    // Brings the use to 8170. The 22 bytes left are fewer than the 32 an entry needs, so even an
    // empty file is refused.
    make_host_file("filler", 8170 - 72 - 32);
    EXPECT_EQ(create("/nvr/x"), -PATH_ERROR_MEDIA_FULL);
    EXPECT_FALSE(fs::exists(folder / "x"));
    EXPECT_EQ(open_entries(), 0);
    // Replaces the filler to leave exactly 32 bytes, just enough.
    make_host_file("filler", 8160 - 72 - 32);
    EXPECT_GE(create("/nvr/x"), 3);
}

TEST_F(NvramTest, MakDirNeedsRoomForItsEntry)
{
    fs::create_directory(folder / "old");
    // Leaves 31 bytes, one short of an entry.
    make_host_file("filler", 8161 - 72 - 32 - 32);
    ASSERT_EQ(nvr_used(), 8161u);
    EXPECT_EQ(name_call(nvr_makdir, "/nvr/new"), -PATH_ERROR_MEDIA_FULL);
    EXPECT_FALSE(fs::exists(folder / "new"));
    // The folder exists already, so the call succeeds although there is no room for a new one.
    EXPECT_EQ(name_call(nvr_makdir, "/nvr/old"), 0); // makes nothing
    make_host_file("filler", 8160 - 72 - 32 - 32);
    EXPECT_EQ(name_call(nvr_makdir, "/nvr/new"), 0);
    EXPECT_EQ(nvr_used(), 8192u);
}

// Whatever the name and the depth, and whoever else has the file open, the
// files a game writes never hold more than the capacity on the host.
TEST_F(NvramTest, NoFileGrowsPastTheCapacity)
{
    ASSERT_EQ(name_call(nvr_makdir, "/nvr/a"), 0);
    ASSERT_EQ(name_call(nvr_makdir, "/nvr/a/b"), 0);
    for (const char* name : {"/nvr/a/b/deep", "/nvr/.hidden", "/nvr/a/..x"}) {
        int index = create(name);
        ASSERT_GE(index, 3) << name;
        int written = write_until_refused(index);
        EXPECT_LE(nvr_used(), NVR_CAPACITY) << name;
        // Writes go in steps of 100, so the refusal must come with less than 100 bytes left. An
        // earlier one would mean that the capacity is counted wrongly.
        EXPECT_GT(nvr_used(), NVR_CAPACITY - 100) << name;
        ASSERT_EQ(path_seek(index, 0), 0);
        // Empties the file to make room for the next name. Its entry stays and keeps costing 32
        // bytes.
        ASSERT_EQ(nvr_set_size(*path_lookup(index), 0), 0);
        ASSERT_EQ(path_close(index), 0);
        EXPECT_GT(written, 7000) << name;
    }
}

// A second path on a file keeps the size it saw at its opening; after the
// first path cut the file, a write within that old size still grows the file.
TEST_F(NvramTest, APathWithAnOldSizeCannotGrowTheFilePastCapacity)
{
    make_host_file("save", 4000);
    int cutter = open("/nvr/save", 0x03);
    int writer = open("/nvr/save", 0x03);
    ASSERT_GE(writer, 3);
    // Fills the NVRAM to 8192 while "save" still has its 4000 bytes.
    make_host_file("filler", 8192 - 72 - 4032 - 32);
    ASSERT_EQ(nvr_set_size(*path_lookup(cutter), 0), 0);
    // Takes up the 4000 bytes that the cut set free, entry included, so nothing is left for "save"
    // to grow into.
    make_host_file("filler2", 4000 - 32);
    ASSERT_EQ(nvr_used(), 8192u);
    // Byte 3999 lies inside the 4000 bytes this path still believes in, but the file is now empty
    // and the write would grow it to 4000. The check has to use the file's real size.
    ASSERT_EQ(path_seek(writer, 3999), 0);
    EXPECT_EQ(write(writer, "x"), -PATH_ERROR_MEDIA_FULL);
    EXPECT_EQ(fs::file_size(folder / "save"), 0u);
    // The same holds for a set-size call that asks for the old size.
    EXPECT_EQ(nvr_set_size(*path_lookup(writer), 4000), PATH_ERROR_MEDIA_FULL);
    EXPECT_EQ(fs::file_size(folder / "save"), 0u);
}

// The host keeps a deleted file's bytes while a path has it open.
TEST_F(NvramTest, AFileDeletedWhileOpenStillCounts)
{
    int index = create("/nvr/gone");
    ASSERT_GE(index, 3);
    ASSERT_EQ(write(index, std::string(4000, 'g')), 4000);
    ASSERT_EQ(name_call(nvr_delete, "/nvr/gone"), 0);
    EXPECT_EQ(nvr_used(), 72u + 4032u);
    // After the deletion 8192 - 4104 = 4088 bytes are free, which takes 40 writes of 100. The
    // deleted file goes on growing and its growth is counted.
    EXPECT_EQ(write_until_refused(index), 4000);
    EXPECT_EQ(nvr_used(), 8104u);
    ASSERT_EQ(path_close(index), 0);
    // Closing the last path on the file gives back its bytes and its entry.
    EXPECT_EQ(nvr_used(), 72u);
}

// The set-size call changes the file the path has open, also when another
// program moved it away and gave its name to another file; where the host
// refuses (a path opened for reading), the path keeps telling the size the
// file has.
TEST_F(NvramTest, SetSizeChangesTheOpenFileAndAFailureKeepsItsSize)
{
    make_host_file("save", 100);
    int index = open("/nvr/save", 0x03);
    ASSERT_GE(index, 3);
    // From here the path's name and its open file differ. A resize by name would cut the new
    // 50-byte "save" instead of "moved".
    fs::rename(folder / "save", folder / "moved");
    make_host_file("save", 50);
    EXPECT_EQ(nvr_set_size(*path_lookup(index), 10), 0);
    EXPECT_EQ(path_table[index].size, 10u);
    EXPECT_EQ(fs::file_size(folder / "moved"), 10u);
    EXPECT_EQ(fs::file_size(folder / "save"), 50u);
    int reader = open("/nvr/save", 0x01);
    ASSERT_GE(reader, 3);
    // Even a cut from 50 to 20 bytes reports media full here, because the refusal comes from the
    // read-only path and not from a lack of room.
    EXPECT_EQ(nvr_set_size(*path_lookup(reader), 20), PATH_ERROR_MEDIA_FULL);
    EXPECT_EQ(path_table[reader].size, 50u);
    EXPECT_EQ(fs::file_size(folder / "save"), 50u);
}

TEST_F(NvramTest, SetSizeCutsAndExtendsHostFile)
{
    make_host_file("save", 100);
    path_entry* entry = path_lookup(open("/nvr/save", 0x03));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(nvr_set_size(*entry, 10), 0);
    EXPECT_EQ(fs::file_size(folder / "save"), 10u);
    ASSERT_EQ(nvr_set_size(*entry, 12), 0);
    EXPECT_EQ(host_file_text(folder / "save"), std::string(10, 'z') + std::string(2, '\0'));
    EXPECT_EQ(entry->size, 12u);
    // 116 bytes used (12 + 32 + 72): growing to 8088 fills the NVRAM exactly.
    EXPECT_EQ(nvr_set_size(*entry, 0xFFFFFFFF), PATH_ERROR_MEDIA_FULL);
    // 8089 + 104 = 8193 is one byte too many. The call before it tries a size where adding the 104
    // in 32 bits would wrap round to 103 and seem to fit.
    EXPECT_EQ(nvr_set_size(*entry, 8089), PATH_ERROR_MEDIA_FULL);
    EXPECT_EQ(fs::file_size(folder / "save"), 12u);
    EXPECT_EQ(entry->size, 12u);
    EXPECT_EQ(nvr_set_size(*entry, 8088), 0);
    EXPECT_EQ(nvr_used(), 8192u);
}

// A guest name must never touch a host file outside the NVRAM folder, even
// where plain joining of folder and name would resolve there.
TEST_F(NvramTest, NamesLeavingTheFolderAreRefused)
{
    // The folders must exist, or the host could not resolve the names that go through them and the
    // refusals would prove little.
    fs::create_directories(folder / "a" / "b");
    make_host_file("save", 5);
    // Taken from the parent folder, so that it covers "victim" as well as the NVRAM.
    const std::string before = snapshot(root.path());
    // Some of these names lead back into the NVRAM folder, such as "/nvr/a/../save"; they are
    // refused as well, since the parent step itself is not allowed. The backslash forms are
    // separators on Windows.
    const char* names[] = {
        "/nvr/../victim",     "/nvr/a/../../victim", "/nvr/a/b/../../../victim", "/nvr/..",
        "/nvr/../nvram/save", "/nvr/..\\victim",     "/nvr/a\\..\\..\\victim",   "/nvr/C:/victim",
        "/nvr/a/../save",
    };
    for (const char* name : names) {
        EXPECT_EQ(open(name, 0x03), -PATH_ERROR_NOT_FOUND) << name;
        EXPECT_EQ(open(name, 0x81), -PATH_ERROR_NOT_FOUND) << name;
        EXPECT_EQ(create(name), -PATH_ERROR_NOT_FOUND) << name;
        EXPECT_EQ(name_call(nvr_delete, name), -PATH_ERROR_NOT_FOUND) << name;
        EXPECT_EQ(name_call(nvr_makdir, name), -PATH_ERROR_BAD_NAME) << name;
        EXPECT_EQ(name_call(nvr_makdir, std::string(name) + "/made"), -PATH_ERROR_BAD_NAME) << name;
    }
    // No refused call created, changed or removed anything.
    EXPECT_EQ(snapshot(root.path()), before);
    EXPECT_EQ(open_entries(), 0);
    // Dots that are not a parent step stay ordinary names.
    EXPECT_GE(create("/nvr/..save"), 3);
    // A single dot is skipped, so the file lands in a/b.
    EXPECT_GE(create("/nvr/a/./b/x"), 3);
    EXPECT_TRUE(fs::exists(folder / "..save"));
    EXPECT_TRUE(fs::exists(folder / "a" / "b" / "x"));
}

TEST_F(NvramTest, CutNameNeverEndsInParentStep)
{
    // A folder of 252 characters: the 255-character cut of the host path
    // leaves ".." of the name "..x", which would be the folder's parent.
    fs::path deep = root.path() / std::string(252 - root.path().string().size() - 1, 'd');
    fs::create_directory(deep);
    nvr_set_folder(deep.string().c_str());
    // 252 characters, a slash and ".." make 255, so the "x" falls off. The check must look at the
    // name after the cut.
    EXPECT_EQ(open("/nvr/..x", 0x81), -PATH_ERROR_NOT_FOUND);
    EXPECT_EQ(name_call(nvr_makdir, "/nvr/..x"), -PATH_ERROR_BAD_NAME);
    EXPECT_EQ(open("/nvr/abc", 0x81), -PATH_ERROR_NOT_FOUND); // "ab" does not exist
    ASSERT_EQ(name_call(nvr_makdir, "/nvr/abc"), 0);
    // The same cut turns "abc" into "ab", which is the folder really made.
    EXPECT_TRUE(fs::is_directory(deep / "ab"));
}

#ifndef _WIN32
// A process killed in mid-write needs fork and signals.

// The child loops rewriting one NVRAM file (with another one open for writing)
// until it is killed; every other file of the folder must come through intact.
[[noreturn]] void write_until_killed(int ready_pipe)
{
    int busy = create("/nvr/busy");
    int other = open("/nvr/save1", 0x03);
    put_bytes(BUFFER_ADDRESS, std::string(200, 'w'));
    // The limit ends the child even if the parent never kills it.
    for (long i = 0; i < 5'000'000; ++i) {
        uint32_t done = 0;
        // Ten blocks of 200 bytes are rewritten in turn with the same letter, so the file stays at
        // 2000 bytes of "w" wherever the kill strikes.
        path_seek(busy, uint32_t(i % 10) * 200);
        path_write(busy, BUFFER_ADDRESS, 200, false, &done);
        path_seek(other, 0);
        // Reads to a place 1000 bytes further on, so that the block to be written is not
        // overwritten.
        path_read(other, BUFFER_ADDRESS + 1000, 100, false, &done);
        // By now each of the ten blocks has been written many times, so the parent can rely on the
        // full 2000 bytes.
        if (i == 1000) {
            char ready = 'r';
            if (::write(ready_pipe, &ready, 1) != 1)
                break;
        }
    }
    // Leaves without running destructors or exit handlers, which in the child would delete the
    // parent's temporary folder.
    _exit(0);
}

TEST_F(NvramTest, KilledWriterLeavesOtherFilesIntact)
{
    std::string save1(500, '\0');
    for (size_t i = 0; i < save1.size(); ++i)
        save1[i] = char(i * 7);
    disc_test::write_text((folder / "save1").string(), save1);
    disc_test::write_text((folder / "save2").string(), std::string(1000, 's'));
    disc_test::write_text((folder / "csd").string(), "2:/audio:\r");
    fflush(nullptr); // nothing buffered may be written twice by the child
    int ready_pipe[2];
    ASSERT_EQ(pipe(ready_pipe), 0);
    pid_t child = fork();
    // Must stop here if fork failed: kill with the process number -1 would signal every process
    // this one may reach.
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready_pipe[0]);
        write_until_killed(ready_pipe[1]);
    }
    // With the parent's own copy of the write end open, the read below would never end if the
    // child died before it was ready.
    close(ready_pipe[1]);
    char ready = 0;
    bool child_ready = ::read(ready_pipe[0], &ready, 1) == 1;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready_pipe[0]);
    // Checked only after the child is killed, waited for and the pipe closed, since a failing
    // ASSERT returns at once and would leave the child running.
    ASSERT_TRUE(child_ready);
    // The child must have died from the signal; a normal exit would mean it was not stopped in the
    // midst of writing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(host_file_text(folder / "save1"), save1);
    EXPECT_EQ(host_file_text(folder / "save2"), std::string(1000, 's'));
    EXPECT_EQ(host_file_text(folder / "csd"), "2:/audio:\r");
    EXPECT_EQ(host_file_text(root / "victim"), "keep me");
    // Every write before the signal reached the host file.
    EXPECT_EQ(host_file_text(folder / "busy"), std::string(2000, 'w'));
}

#endif

} // namespace
