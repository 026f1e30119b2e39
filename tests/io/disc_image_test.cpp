#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "tests/io/disc_test_helpers.h"

using namespace disc_test;

namespace {

RawImage one_file_image()
{
    RawImage image = make_cdi_image({{"data", 20, 4096}});
    fill_file(image, 20, 2);
    return image;
}

class DiscImageTest : public ::testing::Test {
  protected:
    void TearDown() override { disc_close(); }
    TempFolder folder;
};

TEST_F(DiscImageTest, CueOpensBinOfSameNameAndIgnoresSheet)
{
    struct Case {
        const char* cue;
        const char* bin;
    };
    for (Case c : {Case{"disc.cue", "disc.bin"}, Case{"Game.CUE", "Game.bin"}}) {
        TempFolder case_folder;
        write_bytes(case_folder / c.bin, one_file_image().bytes);
        write_text(case_folder / c.cue, "FILE \"other.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
        EXPECT_TRUE(disc_open((case_folder / c.cue).c_str())) << c.cue;
        EXPECT_NE(disc_find_file("data"), nullptr) << c.cue;
    }
}

TEST_F(DiscImageTest, CueWithoutBinAndMissingFilesFailSilently)
{
    write_text(folder / "lonely.cue", "FILE \"lonely.bin\" BINARY\n");
    std::string trace = capture_trace([&] {
        EXPECT_FALSE(disc_open((folder / "lonely.cue").c_str()));
        EXPECT_FALSE(disc_open((folder / "absent.bin").c_str()));
        EXPECT_FALSE(disc_open((folder / "absent.chd").c_str()));
        EXPECT_FALSE(disc_open(""));
    });
    EXPECT_EQ(trace, "");
    EXPECT_EQ(disc_file_count(), 0);
}

TEST_F(DiscImageTest, OtherNamesOpenAsRawImages)
{
    // "a.bi" has four characters: too short to carry any recognised suffix.
    char previous_folder[4096];
    ASSERT_NE(getcwd(previous_folder, sizeof previous_folder), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    for (const char* name : {"a.bi", "disc.img", "disc.iso", "track"}) {
        write_bytes(folder / name, one_file_image().bytes);
        EXPECT_TRUE(disc_open(name)) << name;
    }
    // A four-character name ending in "cue" is not a CUE sheet either.
    write_bytes(folder / ".cue", one_file_image().bytes);
    EXPECT_TRUE(disc_open(".cue"));
    ASSERT_EQ(chdir(previous_folder), 0);
}

TEST_F(DiscImageTest, MissingLabelIsReportedAndClosesTheImage)
{
    RawImage no_label = one_file_image();
    no_label.payload(DISC_LABEL_LBN)[1] = 'X';
    write_bytes(folder / "nolabel.bin", no_label.bytes);
    // Cut inside sector 16: the label cannot be read at all.
    RawImage truncated = one_file_image();
    truncated.bytes.resize(16 * DISC_RAW_SECTOR_BYTES + 1000);
    write_bytes(folder / "truncated.bin", truncated.bytes);

    for (const char* name : {"nolabel.bin", "truncated.bin"}) {
        std::string trace = capture_trace([&] { EXPECT_FALSE(disc_open((folder / name).c_str())); });
        EXPECT_EQ(trace, "disc: no CD-i label at sector 16\n") << name;
        uint8_t buffer[DISC_FORM2_PAYLOAD_BYTES];
        EXPECT_EQ(disc_read_sector(0, buffer), 0u) << "image left open after " << name;
    }
}

TEST_F(DiscImageTest, GoodImageAfterFailedAttemptIsRead)
{
    RawImage no_label = one_file_image();
    no_label.payload(DISC_LABEL_LBN)[0] = 0;
    write_bytes(folder / "bad.bin", no_label.bytes);
    write_bytes(folder / "good.bin", one_file_image().bytes);
    EXPECT_FALSE(disc_open((folder / "bad.bin").c_str()));
    ASSERT_TRUE(disc_open((folder / "good.bin").c_str()));
    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
    ASSERT_EQ(disc_read_payload(21, payload), DISC_FORM1_PAYLOAD_BYTES);
    EXPECT_EQ(payload[100], file_byte(21, 100));
}

TEST_F(DiscImageTest, DirectoryWithoutFilesOrUnreadableFailsSilently)
{
    RawImage empty = make_cdi_image({});
    write_bytes(folder / "empty.bin", empty.bytes);
    // The path table's LBN lies far past the end of the image.
    RawImage lost_path_table = one_file_image();
    put_be32(lost_path_table.payload(DISC_LABEL_LBN) + 148, 0xFFFFFFF0);
    write_bytes(folder / "lost.bin", lost_path_table.bytes);
    // The image ends right after the label.
    RawImage label_only = one_file_image();
    label_only.bytes.resize(17 * DISC_RAW_SECTOR_BYTES);
    write_bytes(folder / "short.bin", label_only.bytes);

    for (const char* name : {"empty.bin", "lost.bin", "short.bin"}) {
        std::string trace = capture_trace([&] { EXPECT_FALSE(disc_open((folder / name).c_str())) << name; });
        EXPECT_EQ(trace, "") << name;
        EXPECT_EQ(disc_file_count(), 0) << name;
    }
}

TEST_F(DiscImageTest, SectorPayloadLengthFollowsSubmodeForm)
{
    RawImage image = one_file_image();
    // The header's mode byte says nothing about the form.
    fill_file(image, 22, 1, SUBMODE_FORM2 | SUBMODE_DATA);
    image.sector(22)[15] = 1;
    fill_file(image, 23, 1, SUBMODE_DATA);
    image.sector(23)[15] = 2;
    image.payload(24, SUBMODE_FORM2 | 0x04, 5)[0] = 0x42;
    image.sector(24)[19] = 0x7F;
    write_bytes(folder / "forms.bin", image.bytes);
    ASSERT_TRUE(disc_open((folder / "forms.bin").c_str()));

    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
    uint8_t subheader[4] = {};
    ASSERT_EQ(disc_read_sector(22, payload, subheader), DISC_FORM2_PAYLOAD_BYTES);
    EXPECT_EQ(payload[2323], file_byte(22, 2323));
    ASSERT_EQ(disc_read_sector(23, payload), DISC_FORM1_PAYLOAD_BYTES);
    EXPECT_EQ(payload[2047], file_byte(23, 2047));
    ASSERT_EQ(disc_read_sector(24, payload, subheader), DISC_FORM2_PAYLOAD_BYTES);
    EXPECT_EQ(payload[0], 0x42);
    const uint8_t expected_subheader[4] = {1, 5, SUBMODE_FORM2 | 0x04, 0x7F};
    EXPECT_EQ(std::memcmp(subheader, expected_subheader, 4), 0);
}

TEST_F(DiscImageTest, UnreadableSectorGivesZerosAndKeepsSubheader)
{
    RawImage image = one_file_image();
    uint32_t sectors = image.sector_count();
    // A last sector cut short is no sector at all.
    image.bytes.resize(image.bytes.size() + 100, 0xEE);
    write_bytes(folder / "disc.bin", image.bytes);
    ASSERT_TRUE(disc_open((folder / "disc.bin").c_str()));
    EXPECT_EQ(disc_sector_count(), sectors);

    for (uint32_t lbn : {sectors, sectors + 1000, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
        std::memset(payload, 0xAA, sizeof payload);
        uint8_t subheader[4] = {9, 9, 9, 9};
        EXPECT_EQ(disc_read_sector(lbn, payload, subheader), 0u) << lbn;
        EXPECT_EQ(payload[0] | payload[1000] | payload[2323], 0) << lbn;
        const uint8_t untouched[4] = {9, 9, 9, 9};
        EXPECT_EQ(std::memcmp(subheader, untouched, 4), 0) << lbn;
        std::memset(payload, 0xAA, sizeof payload);
        EXPECT_EQ(disc_read_payload(lbn, payload), 0u) << lbn;
        EXPECT_EQ(payload[0] | payload[2323], 0) << lbn;
    }
}

} // namespace
