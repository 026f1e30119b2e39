#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "tests/io/disc_test_helpers.h"

using namespace disc_test;

namespace {

// chdman's default CD hunk holds 8 frames; the CHD header gives the reader
// its geometry, so layouts with 4 frames and 1 frame per hunk check that too
// (with 1 frame, LBN 0xFFFFFFFF is hunk 0xFFFFFFFF).
// (Debian 12's chdman 0.251 writes compressed CD CHDs of only a few hunks that
// neither it nor libchdr can read back; the authored 300 sectors are enough.)
struct ChdLayout {
    const char* codec;
    uint32_t frames_per_hunk;
};
constexpr ChdLayout CHD_LAYOUTS[] = {{"cdlz", 8}, {"cdzl", 8}, {"cdfl", 8}, {"cdlz", 4}, {"cdlz", 1}};

struct SectorRead {
    uint32_t length;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> subheader;
    bool operator==(const SectorRead&) const = default;
};

SectorRead read_sector(uint32_t lbn)
{
    SectorRead read{0, std::vector<uint8_t>(DISC_FORM2_PAYLOAD_BYTES), std::vector<uint8_t>(4, 0xEE)};
    read.length = disc_read_sector(lbn, read.payload.data(), read.subheader.data());
    return read;
}

bool run_chdman(const std::string& arguments)
{
    return std::system(("chdman " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// Form 1 files and a real-time file of Form 1 and Form 2 sectors on
// different channels, padded to the tool's minimum track of 300 sectors.
constexpr const char* MIXED_MANIFEST = "fill cdi_launcher 9000\n"
                                       "rtfile audio.rtf\n"
                                       "  sectors 6 1 1 video+form2+rt 0 source.raw\n"
                                       "  sectors 3 1 2 data 0 source.raw 3000\n"
                                       "  sectors 9 1 3 audio+form2+rt 0x05 source.raw 9000\n"
                                       "  sector 1 3 audio+form2+rt+eor+eof 0x05 source.raw 20\n"
                                       "end\n"
                                       "fill numbers 30000\n";

class DiscChdTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::vector<uint8_t> source(40000);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 3 + i / 700);
        write_bytes(folder / "source.raw", source);
        std::string disc = author_disc(folder, "disc", MIXED_MANIFEST);
        ASSERT_FALSE(disc.empty()) << "cdi_author failed or is not built";
        sectors = uint32_t(std::filesystem::file_size(disc) / DISC_RAW_SECTOR_BYTES);
    }
    void TearDown() override { disc_close(); }

    std::string make_cd_chd(const ChdLayout& layout)
    {
        std::string chd = folder / (layout.codec + std::to_string(layout.frames_per_hunk) + ".chd");
        std::string hunk_bytes = std::to_string(layout.frames_per_hunk * 2448);
        EXPECT_TRUE(run_chdman("createcd -f -c " + std::string(layout.codec) + " --hunksize " + hunk_bytes +
                               " -i " + (folder / "disc.cue") + " -o " + chd));
        return chd;
    }

    TempFolder folder;
    uint32_t sectors = 0;
};

TEST_F(DiscChdTest, EveryCodecReadsLikeTheRawTrack)
{
    ASSERT_EQ(sectors, 300u);
    ASSERT_TRUE(disc_open((folder / "disc.cue").c_str()));
    std::vector<SectorRead> raw_reads;
    for (uint32_t lbn = 0; lbn < sectors; ++lbn)
        raw_reads.push_back(read_sector(lbn));
    disc_file_bytes raw_file = disc_read_file(*disc_find_file("AUDIO.RTF"));

    for (const ChdLayout& layout : CHD_LAYOUTS) {
        std::string codec = layout.codec + ("/" + std::to_string(layout.frames_per_hunk));
        ASSERT_TRUE(disc_open(make_cd_chd(layout).c_str())) << codec;
        EXPECT_EQ(disc_file_count(), 3) << codec;
        for (uint32_t lbn = 0; lbn < sectors; ++lbn)
            ASSERT_EQ(read_sector(lbn), raw_reads[lbn]) << codec << " LBN " << lbn;
        disc_file_bytes chd_file = disc_read_file(*disc_find_file("audio.rtf"));
        ASSERT_EQ(chd_file.length, raw_file.length) << codec;
        EXPECT_EQ(std::memcmp(chd_file.data.get(), raw_file.data.get(), raw_file.length), 0) << codec;

        // The first LBN of the hunk after the last one, then the last LBN
        // while the failed read has left no hunk held.
        uint32_t hunk_frames = layout.frames_per_hunk;
        uint32_t past_last_hunk = (sectors + hunk_frames - 1) / hunk_frames * hunk_frames;
        for (uint32_t lbn : {past_last_hunk, 0xFFFFFFFFu}) {
            SectorRead past = read_sector(lbn);
            EXPECT_EQ(past.length, 0u) << codec << " LBN " << lbn;
            EXPECT_EQ(past.payload, std::vector<uint8_t>(DISC_FORM2_PAYLOAD_BYTES, 0)) << codec;
            EXPECT_EQ(past.subheader, std::vector<uint8_t>(4, 0xEE)) << codec;
        }
    }
}

TEST_F(DiscChdTest, SequentialReadsDecompressEachHunkOnce)
{
    for (const ChdLayout& layout : {CHD_LAYOUTS[0], CHD_LAYOUTS[3]}) {
        ASSERT_TRUE(disc_open(make_cd_chd(layout).c_str())) << layout.codec;
        uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
        disc_read_payload(0, payload);
        uint64_t before = disc_hunk_decompressions();
        // LBN 16 and 17 share a hunk: hunk 2 of 8 frames (17 at its byte
        // 2448), or hunk 4 of 4 frames.
        EXPECT_EQ(disc_read_payload(16, payload), DISC_FORM1_PAYLOAD_BYTES);
        EXPECT_EQ(disc_read_payload(17, payload), DISC_FORM1_PAYLOAD_BYTES);
        EXPECT_EQ(disc_hunk_decompressions() - before, 1u) << layout.codec;

        before = disc_hunk_decompressions();
        for (uint32_t lbn = 0; lbn < sectors; ++lbn)
            disc_read_payload(lbn, payload);
        uint32_t hunks = (sectors + layout.frames_per_hunk - 1) / layout.frames_per_hunk;
        EXPECT_EQ(disc_hunk_decompressions() - before, hunks) << layout.codec;
    }
}

TEST_F(DiscChdTest, ChdWithoutCdFramesIsRefused)
{
    // Hard disc sectors of 512 bytes, and CD sectors stored without subcode.
    write_bytes(folder / "hd.raw", std::vector<uint8_t>(65536, 0x5A));
    ASSERT_TRUE(run_chdman("createhd -f -i " + (folder / "hd.raw") + " -o " + (folder / "hd.chd")));
    ASSERT_TRUE(run_chdman("createraw -f --hunksize 9408 --unitsize 2352 -i " + (folder / "disc.bin") +
                           " -o " + (folder / "nosub.chd")));
    struct Case {
        const char* name;
        unsigned unit_bytes;
    };
    for (Case c : {Case{"hd.chd", 512}, Case{"nosub.chd", 2352}}) {
        std::string path = folder / c.name;
        std::string trace = capture_trace([&] { EXPECT_FALSE(disc_open(path.c_str())) << c.name; });
        EXPECT_EQ(trace, "disc: " + path + " is not a CD CHD (unit " + std::to_string(c.unit_bytes) + ")\n");
        EXPECT_EQ(disc_sector_count(), 0u) << c.name;
    }
}

} // namespace
