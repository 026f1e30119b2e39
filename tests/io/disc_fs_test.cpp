/*
 * Builds small disc images, opens them and checks which files the directory reader lists, how
 * names are matched and how many bytes a file read returns. Most images come from a text manifest
 * passed to author_disc; where that tool cannot produce the wanted layout, the directory bytes are
 * written by hand. The open disc is global state behind the disc_ functions, so a test opens its
 * image before any lookup and the fixture closes it afterwards. File contents are checked against
 * fill_byte, which gives the expected byte for an offset in a "fill" file.
 */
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
    // Runs before the members are destroyed, so the image is closed while its folder object still
    // exists.
    void TearDown() override { disc_close(); }

    // ASSERT macros need a function returning void. A failure here returns to the calling test,
    // which then carries on.
    void open_authored(const std::string& manifest)
    {
        std::string disc = author_disc(folder, "disc", manifest);
        ASSERT_FALSE(disc.empty()) << "cdi_author failed or is not built";
        ASSERT_TRUE(disc_open(disc.c_str()));
    }

    TempFolder folder;
};

// Pads with 'x' to exactly length characters: (3, 28) gives "file3" and 23 of them. The length
// must not be smaller than the unpadded name, because the unsigned subtraction would wrap.
std::string numbered_name(int i, size_t length)
{
    std::string name = "file" + std::to_string(i);
    return name + std::string(length - name.size(), 'x');
}

TEST_F(DiscFsTest, KeepsFirst64FilesInDirectoryOrder)
{
    // Well-formed records of at least 34 bytes cannot put 70 files into one
    // sector, and cdi_author writes every record whole. Records 28 bytes
    // apart can, each one's name length and one-byte name lying in the next
    // record's unread bytes 4 and 5.
    RawImage image = make_cdi_image({});
    uint8_t* directory = image.payload(ROOT_LBN);
    constexpr uint32_t FIRST_OFFSET = 68; // after the records of "." and ".."
    constexpr uint32_t STRIDE = 28;
    // The bytes run from 0x80 to 0xC5, clear of the ASCII letters, so no two names can match
    // through the lookup's disregard for case.
    auto name_of = [](int i) { return std::string(1, char(0x80 + i)); };
    for (int i = 0; i < 70; ++i) {
        uint8_t* record = directory + FIRST_OFFSET + i * STRIDE;
        // The reader steps by this length byte, so a stride of 28 makes it find the next record
        // inside the current one. The big-endian number at byte 6 becomes first_lbn and the one at
        // byte 14 becomes size.
        record[0] = STRIDE;
        put_be32(record + 6, uint32_t(100 + i));
        put_be32(record + 14, uint32_t(i));
    }
    // Bytes 32 and 33 are bytes 4 and 5 of the following record. The loop above wrote only bytes
    // 0, 6 to 9 and 14 to 17, so nothing it stored is overwritten.
    for (int i = 0; i < 70; ++i) {
        uint8_t* record = directory + FIRST_OFFSET + i * STRIDE;
        record[32] = 1;
        record[33] = uint8_t(name_of(i)[0]);
    }
    // The last record's name ends 34 bytes after its start, 6 more than the stride: 68 + 1960 + 6
    // = 2034.
    ASSERT_LE(FIRST_OFFSET + 70 * STRIDE + 6, 2048u);
    write_bytes(folder / "packed.bin", image.bytes);
    ASSERT_TRUE(disc_open((folder / "packed.bin").c_str()));

    EXPECT_EQ(disc_file_count(), 64);
    EXPECT_EQ(disc_file_at(64), nullptr);
    for (int i = 0; i < 70; ++i) {
        const disc_file* file = disc_find_file(name_of(i).c_str());
        if (i >= 64) {
            EXPECT_EQ(file, nullptr) << i;
            continue;
        }
        ASSERT_NE(file, nullptr) << i;
        // Lookup by name and by index must give the same stored entry, not equal copies.
        EXPECT_EQ(file, disc_file_at(i));
        EXPECT_EQ(file->first_lbn, uint32_t(100 + i));
        EXPECT_EQ(file->size, uint32_t(i));
    }
}

TEST_F(DiscFsTest, OnlyTheRootDirectorysFirstSectorIsRead)
{
    // 40 records with 28-character names fill more than one sector.
    std::string manifest;
    for (int i = 0; i < 40; ++i)
        manifest += "fill " + numbered_name(i, 28) + " 10\n";
    open_authored(manifest);

    // A record with such a name takes at least 33 + 28 = 61 bytes, so 40 of them need 2440.
    // Equality with the file count also shows that "." and ".." are not listed, and the lower
    // bound catches a walk that stops too early.
    int found = 0;
    for (int i = 0; i < 40; ++i)
        found += disc_find_file(numbered_name(i, 28).c_str()) != nullptr;
    EXPECT_EQ(found, disc_file_count());
    EXPECT_GT(found, 20);
    EXPECT_EQ(disc_find_file(numbered_name(39, 28).c_str()), nullptr);
}

TEST_F(DiscFsTest, LongNamesAreCutTo31Bytes)
{
    std::string long_name = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::string exact_name(31, 'q');
    open_authored("fill " + long_name + " 1\nfill " + exact_name + " 2\n");

    // Only the stored name is cut. The 40 characters asked for are compared whole and so match
    // nothing.
    EXPECT_EQ(disc_find_file(long_name.c_str()), nullptr);
    const disc_file* cut = disc_find_file(long_name.substr(0, 31).c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->name), long_name.substr(0, 31));
    EXPECT_EQ(cut->size, 1u);
    ASSERT_NE(disc_find_file(exact_name.c_str()), nullptr);
    EXPECT_EQ(disc_find_file(exact_name.c_str())->size, 2u);
}

TEST_F(DiscFsTest, LookupIgnoresCaseAndPrefixes)
{
    // The sizes tell which file was matched, so none may be 0. "Data" and "DATA" are equal to the
    // lookup, and the first one found, of size 11, hides the other.
    open_authored("fill cdi_launcher 10\nfill Data 11\nfill DATA 12\nfill x 13\n");
    struct Case {
        const char* name;
        uint32_t size; // 0: not found
    };
    // Leading slashes and a leading "/cd/" in either case are dropped, so "/cd//x" finds "x".
    // Without the first slash "cd/x" keeps its prefix, and "/cd/sub/x" still has "sub/" in front.
    const Case cases[] = {
        {"cdi_launcher", 10},
        {"/CD/CDI_LAUNCHER", 10},
        {"/cd/cdi_launcher", 10},
        {"/Cd/Cdi_Launcher", 10},
        {"///cdi_launcher", 10},
        {"data", 11},
        {"DATA", 11},
        {"/cd//x", 13},
        {"/x", 13},
        {"X", 13},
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
        EXPECT_EQ(file ? file->size : 0u, c.size) << '"' << c.name << '"';
    }
}

TEST_F(DiscFsTest, ReadsWholeSectorsOfTheFile)
{
    std::vector<uint8_t> source(DISC_FORM2_PAYLOAD_BYTES + DISC_FORM1_PAYLOAD_BYTES);
    // The second term shifts the pattern every 300 bytes, which makes data taken from a wrong
    // offset show up.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 5 + i / 300);
    write_bytes(folder / "source.raw", source);
    open_authored("fill empty 0\n"
                  "fill five 5000\n"
                  "rtfile mixed 4000\n"
                  "  sector 1 0 video+form2 0 source.raw 0\n"
                  "  sector 1 0 data 0 source.raw 2324\n"
                  "end\n");

    disc_file_bytes empty = disc_read_file(*disc_find_file("empty"));
    EXPECT_EQ(empty.length, 0u);
    ASSERT_NE(empty.data, nullptr);

    disc_file_bytes five = disc_read_file(*disc_find_file("five"));
    // The length is the file's size, although the buffer holds three whole sectors, 6144 bytes.
    ASSERT_EQ(five.length, 5000u);
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(five.data[i], fill_byte(i)) << i;
    // Past the size: the rest of the third sector, which the author left zero.
    EXPECT_EQ(five.data[3 * 2048 - 1], 0);

    // A Form 2 sector contributes only its first 2048 bytes.
    disc_file_bytes mixed = disc_read_file(*disc_find_file("mixed"));
    ASSERT_EQ(mixed.length, 4000u);
    EXPECT_EQ(std::memcmp(mixed.data.get(), &source[0], 2048), 0);
    // Joining the sectors by their full payloads would put source byte 2048 here, which is 6,
    // where byte 2324 is 107. The comparison runs to 4096, past the length of 4000, because the
    // buffer holds whole sectors.
    EXPECT_EQ(std::memcmp(mixed.data.get() + 2048, &source[2324], 2048), 0);
}

TEST_F(DiscFsTest, HostileSizesReadNoFurtherThanTheImage)
{
    // "body" takes LBN 20-23 and the image ends there.
    open_authored("fill body 8192\n"
                  "rawrecord 40 20 0xFFFFFFFF huge\n"
                  "rawrecord 40 21 0xFFFFF801 nearly\n"
                  "rawrecord 40 0xFFFFFFFF 0xFFFFFFFF beyond\n"
                  "rawrecord 40 22 10000 tail\n"
                  "minsectors 0\n");
    // The LBNs in the raw records are fixed numbers, so the expected lengths depend on this
    // layout.
    ASSERT_EQ(disc_find_file("body")->first_lbn, 20u);
    ASSERT_EQ(disc_sector_count(), 24u);

    struct Case {
        const char* name;
        uint32_t length;
    };
    // Rounding up to sectors must not wrap: 0xFFFFF801 + 2047 is 0 in 32 bits and would give
    // "nearly" no data. Instead the sectors left in the image set the limit: 24 - 21 = 3 for
    // "nearly", and 24 - 22 = 2 for "tail", though 10000 bytes would need 5.
    for (Case c :
         {Case{"huge", 4 * 2048}, Case{"nearly", 3 * 2048}, Case{"beyond", 0}, Case{"tail", 2 * 2048}}) {
        const disc_file* file = disc_find_file(c.name);
        ASSERT_NE(file, nullptr) << c.name;
        disc_file_bytes bytes = disc_read_file(*file);
        EXPECT_EQ(bytes.length, c.length) << c.name;
        ASSERT_NE(bytes.data, nullptr) << c.name;
        if (c.length > 0) {
            // The records point into "body", so "tail" begins with its byte 4096 and each nonempty
            // read ends with its byte 8191.
            uint32_t body_offset = (file->first_lbn - 20) * 2048;
            EXPECT_EQ(bytes.data[0], fill_byte(body_offset)) << c.name;
            EXPECT_EQ(bytes.data[c.length - 1], fill_byte(8191)) << c.name;
        }
        // The buffer reaches at least 2048 bytes beyond the returned length, even when that length
        // is 0.
        EXPECT_EQ(bytes.data[c.length + 2047], 0) << c.name;
    }
}

TEST_F(DiscFsTest, RecordRunningPastTheDirectoryEndsTheWalk)
{
    // The records of "." and ".." (44 bytes each) and "first" (48), nine
    // spacers of 200 bytes, then at offset 1936 a record that fits by its length but whose name length claims
    // 255 bytes, reaching past the sector's 2048 bytes.
    std::string manifest = "fill first 1\n";
    for (int i = 0; i < 9; ++i)
        manifest += "rawrecord 200 20 1 spacer" + std::to_string(i) + "\n";
    // The name would start at 1936 + 33 = 1969 and end at 2224.
    manifest += "rawrecord 40 20 1 late 255\n";
    open_authored(manifest);

    EXPECT_NE(disc_find_file("first"), nullptr);
    EXPECT_NE(disc_find_file("spacer8"), nullptr);
    EXPECT_EQ(disc_find_file("late"), nullptr);
    // "first" and the nine spacers: what was listed before the bad record is kept.
    EXPECT_EQ(disc_file_count(), 10);
}

} // namespace
