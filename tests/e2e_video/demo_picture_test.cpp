// The demo disc's picture keeps its promise to the sound: at field 100 (and
// every 100 fields after) the title flashes white, while between beats it
// shows its own colours.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string DEMO = ProgramTest::build("discs/demo.cue");

// The RGB of pixel (x, y) of one of the player's PNG snapshots: 384 x 280,
// filter byte 0 on every row, the zlib stream made of stored blocks.
uint32_t snapshot_pixel(const std::string& png, int x, int y)
{
    const size_t data_start = 8 + 25 + 8 + 2; // signature, IHDR, IDAT length and type, zlib header
    const size_t row_bytes = 1 + 384 * 3;
    size_t offset = size_t(y) * row_bytes + 1 + size_t(x) * 3; // within the image data
    size_t block = offset / 65535;                             // every stored block holds 65535 bytes
    size_t at = data_start + block * (5 + 65535) + 5 + offset % 65535;
    auto byte = [&](size_t k) {
        size_t within = offset % 65535 + k;
        size_t position = within < 65535 ? at + k : at + k + 5; // the next block's header
        return uint32_t(uint8_t(png.at(position)));
    };
    return byte(0) << 16 | byte(1) << 8 | byte(2);
}

class DemoPicture : public ProgramTest {};

TEST_F(DemoPicture, TitleFlashesWhiteOnTheBeat)
{
    std::filesystem::create_directories(dir / "shots");
    ProgramRun result = run_player(DEMO, "--seconds 2.05 --shots shots:50");
    EXPECT_EQ(result.exit_code, 0);
    std::string between = read_file_text(dir / "shots/f00050.png");
    std::string beat = read_file_text(dir / "shots/f00100.png");
    ASSERT_EQ(between.size(), 322928u);
    ASSERT_EQ(beat.size(), 322928u);
    // The left stroke of the title's V, at pixel 109, line 40.
    uint32_t coloured = snapshot_pixel(between, 109, 40);
    uint32_t white = snapshot_pixel(beat, 109, 40);
    EXPECT_GE(white & 0xFF, 0xF0u) << std::hex << white;
    EXPECT_GE((white >> 8) & 0xFF, 0xF0u) << std::hex << white;
    EXPECT_GE(white >> 16, 0xF0u) << std::hex << white;
    // Between beats the title's lines take colours of a ring of hues, none white.
    uint32_t weakest = std::min({coloured >> 16, (coloured >> 8) & 0xFF, coloured & 0xFF});
    EXPECT_LT(weakest, 0xD0u) << std::hex << coloured;
}

} // namespace
