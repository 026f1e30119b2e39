/*
 * Checks how an image is opened and how single sectors are read from it, using altered copies of
 * one small authored disc. Opening picks the format from the file name, then needs a valid label
 * at sector 16 and a directory with at least one file; the tests break these stages one at a time.
 * One image is open at a time behind the disc_ functions, so a failed attempt must leave nothing
 * behind for later reads. The captured trace separates the failure that is reported, a bad label,
 * from those that stay silent.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "tests/io/disc_test_helpers.h"

using namespace disc_test;

namespace {

// The label's payload starts after 12 sync bytes, 4 header bytes and 8 subheader bytes: 16 * 2352
// + 24 = 37656.
constexpr uint32_t LABEL_OFFSET = DISC_LABEL_LBN * DISC_RAW_SECTOR_BYTES + 24;

class DiscImageTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        disc = author_disc(folder, "disc", "fill data 4096\nminsectors 0\n");
        ASSERT_FALSE(disc.empty()) << "cdi_author failed or is not built";
        // Tests patch copies of these bytes and write them under new names, which leaves the
        // authored file as it was.
        disc_bytes = read_bytes(disc);
    }
    void TearDown() override { disc_close(); }

    // Returns the path for direct use in disc_open. A second call with the same name replaces the
    // file's contents.
    std::string write_variant(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        write_bytes(folder / name, bytes);
        return folder / name;
    }

    TempFolder folder;
    std::string disc;
    std::vector<uint8_t> disc_bytes;
};

TEST_F(DiscImageTest, CueOpensBinOfSameNameAndIgnoresSheet)
{
    // The sheet names a track that does not exist.
    write_text(folder / "Game.CUE", "FILE \"other.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
    write_variant("Game.bin", disc_bytes);
    // The suffix is recognised in either case, and the upper-case sheet still leads to a
    // lower-case ".bin".
    for (const char* sheet : {"disc.cue", "Game.CUE"}) {
        EXPECT_TRUE(disc_open((folder / sheet).c_str())) << sheet;
        EXPECT_NE(disc_find_file("data"), nullptr) << sheet;
    }
}

TEST_F(DiscImageTest, CueWithoutBinAndMissingFilesFailSilently)
{
    // The sheet itself stays, so the first attempt below fails for want of its image and not of
    // the sheet.
    std::filesystem::remove(disc);
    std::string trace = capture_trace([&] {
        EXPECT_FALSE(disc_open((folder / "disc.cue").c_str()));
        EXPECT_FALSE(disc_open((folder / "absent.bin").c_str()));
        EXPECT_FALSE(disc_open((folder / "absent.chd").c_str()));
        EXPECT_FALSE(disc_open(""));
    });
    // This file exists but holds no CHD header, a different failure from the absent one above, and
    // it is just as silent.
    write_variant("garbage.chd", std::vector<uint8_t>(5000, 0x4D));
    trace += capture_trace([&] { EXPECT_FALSE(disc_open((folder / "garbage.chd").c_str())); });
    EXPECT_EQ(trace, "");
    EXPECT_EQ(disc_file_count(), 0);
}

TEST_F(DiscImageTest, OtherNamesOpenAsRawImages)
{
    // "a.bi" and ".cue" have four characters: too short to carry a suffix.
    char previous_folder[4096];
    ASSERT_NE(getcwd(previous_folder, sizeof previous_folder), nullptr);
    // Opening by bare name keeps the whole path at four characters; a folder in front would make
    // it long enough for the suffix check. If ".cue" were taken for a sheet, its missing ".bin"
    // would make the open fail.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    for (const char* name : {"a.bi", ".cue", "disc.img", "disc.iso", "track"}) {
        write_variant(name, disc_bytes);
        EXPECT_TRUE(disc_open(name)) << name;
    }
    ASSERT_EQ(chdir(previous_folder), 0);
}

TEST_F(DiscImageTest, MissingLabelIsReportedAndClosesTheImage)
{
    std::string unlabelled = author_disc(folder, "nolabel", "nolabel\nfill data 4096\n");
    std::vector<uint8_t> wrong_identifier = disc_bytes;
    // Byte 4 of the label lies inside the standard identifier, which takes bytes 1 to 5, so a
    // single wrong letter is enough for refusal.
    wrong_identifier[LABEL_OFFSET + 4] = 'X';
    // Cut inside sector 16: the label cannot be read at all.
    std::string cut = author_disc(folder, "cut", "fill data 4096\ntruncate 16 1000\n");
    ASSERT_EQ(std::filesystem::file_size(cut), 16 * DISC_RAW_SECTOR_BYTES + 1000);

    // A label that is absent, wrong or unreadable gives the same message.
    for (const std::string& path : {unlabelled, write_variant("wrong.bin", wrong_identifier), cut}) {
        std::string trace = capture_trace([&] { EXPECT_FALSE(disc_open(path.c_str())) << path; });
        EXPECT_EQ(trace, "disc: no CD-i label at sector 16\n") << path;
        uint8_t buffer[DISC_FORM2_PAYLOAD_BYTES];
        // Sector 0 is whole in all three files, so a length of 0 can only mean that no image is
        // open.
        EXPECT_EQ(disc_read_sector(0, buffer), 0u) << "image left open after " << path;
    }
}

TEST_F(DiscImageTest, GoodImageAfterFailedAttemptIsRead)
{
    std::string unlabelled = author_disc(folder, "nolabel", "nolabel\nfill other 9000\n");
    EXPECT_FALSE(disc_open(unlabelled.c_str()));
    ASSERT_TRUE(disc_open(disc.c_str()));
    // The count would be off if anything of the refused disc, which holds "other", had stayed in
    // the list.
    EXPECT_EQ(disc_file_count(), 1);
    const disc_file* data = disc_find_file("data");
    ASSERT_NE(data, nullptr);
    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
    ASSERT_EQ(disc_read_payload(data->first_lbn + 1, payload), DISC_FORM1_PAYLOAD_BYTES);
    // The second sector continues the file, so its byte 100 is byte 2148 of the fill pattern.
    EXPECT_EQ(payload[100], fill_byte(2048 + 100));
}

TEST_F(DiscImageTest, DirectoryWithoutFilesOrUnreadableFailsSilently)
{
    std::string empty = author_disc(folder, "empty", "volume EMPTY\n");
    // The path table's LBN lies far past the end of the image.
    std::vector<uint8_t> lost_path_table = disc_bytes;
    // Byte 148 of the label holds the path table's big-endian LBN. The label itself stays valid,
    // so the failure comes from the step after it.
    put_be32(&lost_path_table[LABEL_OFFSET + 148], 0xFFFFFFF0);
    // The image ends right after the label.
    std::vector<uint8_t> label_only(disc_bytes.begin(), disc_bytes.begin() + 17 * DISC_RAW_SECTOR_BYTES);

    // Each of these has a good label, so unlike a bad one they must fail without the label
    // message.
    for (const std::string& path :
         {empty, write_variant("lost.bin", lost_path_table), write_variant("short.bin", label_only)}) {
        std::string trace = capture_trace([&] { EXPECT_FALSE(disc_open(path.c_str())) << path; });
        EXPECT_EQ(trace, "") << path;
        EXPECT_EQ(disc_file_count(), 0) << path;
    }
}

TEST_F(DiscImageTest, SectorPayloadLengthFollowsSubmodeForm)
{
    std::vector<uint8_t> source(4 * DISC_FORM2_PAYLOAD_BYTES);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 7 + i / 2324);
    write_bytes(folder / "source.raw", source);
    std::string mixed = author_disc(folder, "mixed",
                                    "rtfile movie\n"
                                    "  sector 1 5 video+form2+rt 0x7F source.raw 0\n"
                                    "  sector 2 6 data 0 source.raw 2324\n"
                                    "  sector 3 7 audio+form2+eor+eof 0x05 source.raw 4648\n"
                                    "end\n");
    // The header's mode byte says nothing about the form.
    std::vector<uint8_t> bytes = read_bytes(mixed);
    // The image is opened unchanged first, only to learn where "movie" starts; the bytes are then
    // patched and opened again.
    ASSERT_TRUE(disc_open(write_variant("modes.bin", bytes).c_str()));
    uint32_t first = disc_find_file("movie")->first_lbn;
    // Byte 15 follows the 12 sync bytes and the 3 address bytes. The Form 2 sector now says mode 1
    // and the Form 1 sector mode 2, yet the lengths expected below stay the same.
    bytes[size_t(first) * DISC_RAW_SECTOR_BYTES + 15] = 1;
    bytes[size_t(first + 1) * DISC_RAW_SECTOR_BYTES + 15] = 2;
    ASSERT_TRUE(disc_open(write_variant("modes.bin", bytes).c_str()));

    struct Case {
        uint32_t length;
        uint8_t subheader[4];
        uint32_t source_offset;
    };
    // The third subheader byte is the sum of the submode flags: video 0x02 + form2 0x20 + rt 0x40
    // = 0x62, and audio 0x04 + form2 0x20 + eor 0x01 + eof 0x80 = 0xA5. Bit 0x20 alone decides
    // between the two payload lengths.
    const Case cases[] = {{DISC_FORM2_PAYLOAD_BYTES, {1, 5, 0x62, 0x7F}, 0},
                          {DISC_FORM1_PAYLOAD_BYTES, {2, 6, 0x08, 0}, 2324},
                          {DISC_FORM2_PAYLOAD_BYTES, {3, 7, 0xA5, 0x05}, 4648}};
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
        uint8_t subheader[4] = {};
        ASSERT_EQ(disc_read_sector(first + i, payload, subheader), cases[i].length) << i;
        EXPECT_EQ(std::memcmp(subheader, cases[i].subheader, 4), 0) << i;
        EXPECT_EQ(std::memcmp(payload, &source[cases[i].source_offset], cases[i].length), 0) << i;
    }
}

TEST_F(DiscImageTest, UnreadableSectorGivesZerosAndKeepsSubheader)
{
    uint32_t sectors = uint32_t(disc_bytes.size() / DISC_RAW_SECTOR_BYTES);
    // A last sector cut short is no sector at all.
    std::vector<uint8_t> ragged = disc_bytes;
    // The extra 100 bytes are not zero, so a reader that copied the partial sector into the
    // payload would be noticed at the first LBN below.
    ragged.resize(ragged.size() + 100, 0xEE);
    ASSERT_TRUE(disc_open(write_variant("ragged.bin", ragged).c_str()));
    EXPECT_EQ(disc_sector_count(), sectors);

    // The first value is one past the end. For the last two, the byte offset does not fit in 32
    // bits, and 0xFFFFFFFF + 1 wraps to 0, so a careless bounds check would let them through.
    for (uint32_t lbn : {sectors, sectors + 1000, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
        // The fill makes sure that the zeros counted below were written by the call, over the full
        // Form 2 size.
        std::memset(payload, 0xAA, sizeof payload);
        uint8_t subheader[4] = {9, 9, 9, 9};
        EXPECT_EQ(disc_read_sector(lbn, payload, subheader), 0u) << lbn;
        EXPECT_EQ(std::count(payload, payload + sizeof payload, 0), long(sizeof payload)) << lbn;
        const uint8_t untouched[4] = {9, 9, 9, 9};
        EXPECT_EQ(std::memcmp(subheader, untouched, 4), 0) << lbn;
        // Filled again because the first call has already cleared the buffer; disc_read_payload
        // must clear it by itself.
        std::memset(payload, 0xAA, sizeof payload);
        EXPECT_EQ(disc_read_payload(lbn, payload), 0u) << lbn;
        EXPECT_EQ(std::count(payload, payload + sizeof payload, 0), long(sizeof payload)) << lbn;
    }
}

} // namespace
