// The NVRAM's host files behave alike on Linux and Windows: a folder and file
// names with non-ASCII letters, a file removed or cut while the game has it
// open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/nvram.h"
#include "io/paths.h"
#include "machine/memory.h"
#include "tests/io/disc_test_helpers.h"

namespace fs = std::filesystem;

namespace {

// Guest addresses for names and data, far enough apart that a name never overwrites a buffer.
constexpr uint32_t NAME_ADDRESS = 0x200000;
constexpr uint32_t BUFFER_ADDRESS = 0x300000;

class NvramHostFilesTest : public ::testing::Test {
  protected:
    // The folder must be set before nvr_prepare, which creates it. The u8 literal makes the path
    // from UTF-8 on either host, where a plain literal would depend on Windows' code page;
    // u8string() gives char8_t text, hence the copy into a plain string.
    void SetUp() override
    {
        mem_init();
        folder = root.path() / fs::path(u8"nvrâm ü");
        std::u8string text = folder.u8string();
        nvr_set_folder(std::string(text.begin(), text.end()).c_str());
        nvr_prepare();
        path_init();
    }
    // Runs before the members are destroyed, so the path table is reset while the temporary folder
    // still exists.
    void TearDown() override { path_init(); }

    // Returns the new entry's index, or the error code negated. The entry stays open; closing it
    // is up to the caller.
    static int create(const std::string& name)
    {
        disc_test::put_bytes(NAME_ADDRESS, name + '\0');
        int index = -1;
        uint32_t after = 0;
        int error = nvr_create(NAME_ADDRESS, &index, &after);
        return error ? -error : index;
    }
    static int open(const std::string& name, uint8_t mode)
    {
        disc_test::put_bytes(NAME_ADDRESS, name + '\0');
        int index = -1;
        uint32_t after = 0;
        int error = path_open(NAME_ADDRESS, mode, &index, &after);
        return error ? -error : index;
    }
    static void write(int index, const std::string& bytes)
    {
        disc_test::put_bytes(BUFFER_ADDRESS, bytes);
        uint32_t done = 0;
        ASSERT_EQ(path_write(index, BUFFER_ADDRESS, uint32_t(bytes.size()), false, &done), 0);
    }
    // Rewinds first, so the result does not depend on where the last write left the position.
    // Reads at most 100 bytes.
    static std::string read_all(int index)
    {
        path_seek(index, 0);
        uint32_t done = 0;
        path_read(index, BUFFER_ADDRESS, 100, false, &done);
        return disc_test::get_bytes(BUFFER_ADDRESS, done);
    }
    static int remove(const std::string& name)
    {
        disc_test::put_bytes(NAME_ADDRESS, name + '\0');
        int error = nvr_delete(NAME_ADDRESS);
        return error ? -error : 0;
    }

    disc_test::TempFolder root;
    fs::path folder;
};

TEST_F(NvramHostFilesTest, FolderAndNamesWithNonAsciiLetters)
{
    ASSERT_TRUE(fs::is_directory(folder));
    int save = create("/nvr/save");
    ASSERT_GE(save, 0);
    write(save, "abc");
    path_close(save);
    disc_test::write_text(folder / fs::path(u8"é"), "12345");
    // Each file costs its size plus 32, on top of a fixed 72: 35 + 37 + 72 = 144.
    EXPECT_EQ(nvr_used(), 3u + 32 + 5 + 32 + 72);
    int reopened = open("/nvr/save", 0x01);
    ASSERT_GE(reopened, 0);
    EXPECT_EQ(read_all(reopened), "abc");
    // The listing gives the host's name in UTF-8, bit 7 set on its last byte.
    int listing = open("/nvr", 0x81);
    ASSERT_GE(listing, 0);
    // Four records of 32 bytes make 128, but 100 are read: three whole records and the first four
    // bytes of the last, enough for either name.
    std::string entries = read_all(listing);
    EXPECT_NE(entries.find(std::string("sav") + char('e' | 0x80)), std::string::npos);
    // The letter is C3 A9 in UTF-8; A9 has bit 7 set already, so the mark leaves it unchanged.
    EXPECT_NE(entries.find(std::string("\xC3") + char(0xA9 | 0x80)), std::string::npos);
}

TEST_F(NvramHostFilesTest, OpenFileCanBeRemovedAndMadeAgain)
{
    int open_file = create("/nvr/save");
    ASSERT_GE(open_file, 0);
    write(open_file, "old");
    EXPECT_EQ(remove("/nvr/save"), 0);
    // Closed only after the removal, so the deletion happens with the file still open.
    path_close(open_file);
    EXPECT_FALSE(fs::exists(folder / "save"));
    int made = create("/nvr/save");
    ASSERT_GE(made, 0);
    write(made, "new");
    path_close(made);
    EXPECT_EQ(read_all(open("/nvr/save", 0x01)), "new");
}

TEST_F(NvramHostFilesTest, OpenFileIsCutAndExtended)
{
    int index = create("/nvr/save");
    ASSERT_GE(index, 0);
    write(index, "0123456789");
    ASSERT_EQ(nvr_set_size(*path_lookup(index), 4), 0);
    EXPECT_EQ(fs::file_size(folder / "save"), 4u);
    EXPECT_EQ(read_all(index), "0123");
    ASSERT_EQ(nvr_set_size(*path_lookup(index), 6), 0);
    // The regrown bytes are zero, not the old "45". The explicit length keeps the zeros in the
    // expected text.
    EXPECT_EQ(read_all(index), std::string("0123\0\0", 6));
}

} // namespace
