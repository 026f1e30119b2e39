#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "tests/io/disc_test_helpers.h"

using namespace disc_test;

namespace {

class DiscFsTest : public ::testing::Test {
  protected:
    void TearDown() override { disc_close(); }

    void open_image(const RawImage& image)
    {
        write_bytes(folder / "disc.bin", image.bytes);
        ASSERT_TRUE(disc_open((folder / "disc.bin").c_str()));
    }

    TempFolder folder;
};

std::string numbered_name(int i)
{
    return "file" + std::to_string(i);
}

TEST_F(DiscFsTest, KeepsFirst64FilesInDirectoryOrder)
{
    // Well-formed records of at least 34 bytes cannot put 70 files into one
    // sector; records 28 bytes apart can, with each one's name length and
    // one-byte name lying in the next record's unread bytes 4 and 5.
    RawImage image = make_cdi_image({});
    uint8_t* directory = image.payload(ROOT_LBN);
    constexpr uint32_t FIRST_OFFSET = 68; // after the records of "." and ".."
    constexpr uint32_t STRIDE = 28;
    auto name_of = [](int i) { return std::string(1, char(0x80 + i)); };
    for (int i = 0; i < 70; ++i) {
        uint8_t* record = directory + FIRST_OFFSET + i * STRIDE;
        record[0] = STRIDE;
        put_be32(record + 6, uint32_t(100 + i));
        put_be32(record + 14, uint32_t(i));
    }
    for (int i = 0; i < 70; ++i) {
        uint8_t* record = directory + FIRST_OFFSET + i * STRIDE;
        record[32] = 1;
        record[33] = uint8_t(name_of(i)[0]);
    }
    ASSERT_LE(FIRST_OFFSET + 70 * STRIDE + 6, 2048u);
    open_image(image);

    EXPECT_EQ(disc_file_count(), 64);
    for (int i = 0; i < 70; ++i) {
        const disc_file* file = disc_find_file(name_of(i).c_str());
        if (i >= 64) {
            EXPECT_EQ(file, nullptr) << i;
            continue;
        }
        ASSERT_NE(file, nullptr) << i;
        EXPECT_EQ(file->first_lbn, uint32_t(100 + i));
        EXPECT_EQ(file->size, uint32_t(i));
    }
}

TEST_F(DiscFsTest, OnlyTheRootDirectorysFirstSectorIsRead)
{
    // 40 records of about 64 bytes fill more than one sector.
    std::vector<FileSpec> files;
    std::string padding(28, 'x');
    for (int i = 0; i < 40; ++i)
        files.push_back({numbered_name(i) + padding.substr(numbered_name(i).size()), uint32_t(i), 1});
    RawImage image = make_cdi_image(files);
    ASSERT_EQ(image.sector_count(), ROOT_LBN + 2);
    open_image(image);

    int found = 0;
    for (const FileSpec& file : files)
        found += disc_find_file(file.name.c_str()) != nullptr;
    EXPECT_EQ(found, disc_file_count());
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 40);
    EXPECT_EQ(disc_find_file(files.back().name.c_str()), nullptr);
}

TEST_F(DiscFsTest, LongNamesAreCutTo31Bytes)
{
    std::string long_name = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::string exact_name(31, 'q');
    open_image(make_cdi_image({{long_name, 20, 1}, {exact_name, 21, 2}}));

    EXPECT_EQ(disc_find_file(long_name.c_str()), nullptr);
    const disc_file* cut = disc_find_file(long_name.substr(0, 31).c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->name), long_name.substr(0, 31));
    ASSERT_NE(disc_find_file(exact_name.c_str()), nullptr);
    EXPECT_EQ(disc_find_file(exact_name.c_str())->first_lbn, 21u);
}

TEST_F(DiscFsTest, LookupIgnoresCaseAndPrefixes)
{
    open_image(make_cdi_image({{"cdi_launcher", 30, 10}, {"Data", 31, 11}, {"DATA", 32, 12}, {"x", 33, 13}}));
    struct Case {
        const char* name;
        uint32_t first_lbn; // 0: not found
    };
    const Case cases[] = {
        {"cdi_launcher", 30},
        {"/CD/CDI_LAUNCHER", 30},
        {"/cd/cdi_launcher", 30},
        {"/Cd/Cdi_Launcher", 30},
        {"///cdi_launcher", 30},
        {"data", 31},
        {"DATA", 31},
        {"/cd//x", 33},
        {"/x", 33},
        {"/cd", 0},
        {"/CD", 0},
        {"/cd/", 0},
        {"cd/x", 0},
        {"/cd/sub/x", 0},
        {"cdi_launche", 0},
        {"cdi_launcher ", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const disc_file* file = disc_find_file(c.name);
        EXPECT_EQ(file ? file->first_lbn : 0u, c.first_lbn) << '"' << c.name << '"';
    }
}

TEST_F(DiscFsTest, ReadsWholeSectorsOfTheFile)
{
    RawImage image = make_cdi_image({{"empty", 20, 0}, {"five", 21, 5000}, {"mixed", 24, 4000}});
    fill_file(image, 21, 3);
    fill_file(image, 24, 1, SUBMODE_FORM2 | SUBMODE_DATA);
    fill_file(image, 25, 1);
    open_image(image);

    disc_file_bytes empty = disc_read_file(*disc_find_file("empty"));
    EXPECT_EQ(empty.length, 0u);
    ASSERT_NE(empty.data, nullptr);

    disc_file_bytes five = disc_read_file(*disc_find_file("five"));
    ASSERT_EQ(five.length, 5000u);
    for (uint32_t i = 0; i < 3 * 2048; ++i)
        ASSERT_EQ(five.data[i], file_byte(21 + i / 2048, i % 2048)) << i;

    // A Form 2 sector contributes only its first 2048 bytes.
    disc_file_bytes mixed = disc_read_file(*disc_find_file("mixed"));
    ASSERT_EQ(mixed.length, 4000u);
    EXPECT_EQ(mixed.data[2047], file_byte(24, 2047));
    EXPECT_EQ(mixed.data[2048], file_byte(25, 0));
}

TEST_F(DiscFsTest, HostileSizesReadNoFurtherThanTheImage)
{
    RawImage image = make_cdi_image({{"huge", 20, 0xFFFFFFFF},
                                     {"nearly", 21, 0xFFFFF801},
                                     {"beyond", 0xFFFFFFFF, 0xFFFFFFFF},
                                     {"tail", 22, 10000}});
    fill_file(image, 20, 4);
    open_image(image);
    uint32_t sectors = disc_sector_count();
    ASSERT_EQ(sectors, 24u);

    struct Case {
        const char* name;
        uint32_t length;
    };
    for (Case c :
         {Case{"huge", 4 * 2048}, Case{"nearly", 3 * 2048}, Case{"beyond", 0}, Case{"tail", 2 * 2048}}) {
        disc_file_bytes bytes = disc_read_file(*disc_find_file(c.name));
        EXPECT_EQ(bytes.length, c.length) << c.name;
        ASSERT_NE(bytes.data, nullptr) << c.name;
        const disc_file* file = disc_find_file(c.name);
        if (c.length > 0) {
            uint32_t last_lbn = file->first_lbn + c.length / 2048 - 1;
            EXPECT_EQ(bytes.data[c.length - 1], file_byte(last_lbn, 2047)) << c.name;
        }
        EXPECT_EQ(bytes.data[c.length + 2047], 0) << c.name;
    }
}

TEST_F(DiscFsTest, RecordRunningPastTheDirectoryEndsTheWalk)
{
    RawImage image = make_cdi_image({{"first", 20, 1}});
    uint8_t* directory = image.payload(ROOT_LBN);
    // Records: self (34), parent (34), "first" (38) -> next at 106.
    size_t offset = 106;
    std::vector<uint8_t> spacer = directory_record(std::string(200, 's'), 21, 1);
    for (; offset + spacer.size() <= 2000; offset += spacer.size())
        std::copy(spacer.begin(), spacer.end(), directory + offset);
    // Its length stays inside, its name would not.
    std::vector<uint8_t> overlong = directory_record("late", 22, 1);
    overlong[32] = 255;
    std::copy(overlong.begin(), overlong.end(), directory + offset);
    // The bytes past 2048 are Form 2 territory, never part of the directory.
    image.payload(ROOT_LBN, SUBMODE_FORM2)[2048] = 40;
    open_image(image);

    EXPECT_NE(disc_find_file("first"), nullptr);
    EXPECT_EQ(disc_find_file("late"), nullptr);
    EXPECT_EQ(disc_file_count(), 1 + int((offset - 106) / spacer.size()));
}

} // namespace
