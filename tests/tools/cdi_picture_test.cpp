// cdi_picture's encoders checked against the display's own decoding rules,
// written out here from the hardware's description rather than taken from the
// tool: DYUV deltas, run-length lines, colour table loads and the mixing
// levels. The PNG reader is fed files made here with zlib and every filter.

#include "tools/picture_codec.h"

#include "tests/tools/tool_run.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using picture::Picture;

// ---------------------------------------------------------------------------
// The display's rules.

// A component of a plane shown alone at weight 63, expanded to full range.
int shown(int stored)
{
    // Weight 63 scales the distance from black by 63/64, and the next line stretches levels 16 to
    // 235 over 0 to 255. Stored 240 gives 224 * 63 >> 6 = 220, so mixed is 236, and (236 * 298 -
    // 4640) >> 8 = 256 is clamped to 255. Stored 16 stays 16 and shows as 0. Levels below 16 turn
    // negative and clamp to 0 as well.
    int mixed = std::clamp(16 + (((stored - 16) * 63) >> 6), 0, 255);
    return std::clamp((mixed * 298 - 4640) >> 8, 0, 255);
}

// Sums are taken modulo 256, so the upper entries work as negative steps: 255 is -1, 252 is -4 and
// 177 is -79. Entry 8, 128, is the same step in both directions.
const int DELTAS[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};

// Bit 0 is cleared after the clamp, so the highest component is 254, not 255.
int dyuv_component(int value)
{
    return std::clamp(value, 0, 255) & ~1;
}

// The factors are in 1/256ths, and the shift rounds down, also for negative sums. With y 100, u
// 128 and v 148, the centred v is 20: red is 100 + (7020 >> 8) = 127, then 126 once bit 0 is
// cleared; green is 100 + (-3580 >> 8) = 86; blue stays 100.
uint32_t dyuv_rgb(int y, int u, int v)
{
    // 128 is the chroma zero point, so u = v = 128 gives a grey of level y.
    u -= 128;
    v -= 128;
    int red = dyuv_component(y + ((351 * v) >> 8));
    int green = dyuv_component(y + ((-86 * u - 179 * v) >> 8));
    int blue = dyuv_component(y + ((444 * u) >> 8));
    return uint32_t(shown(red)) << 16 | uint32_t(shown(green)) << 8 | uint32_t(shown(blue));
}

// Decodes one DYUV line of `pixels` pixels (as displayed) from its start value.
std::vector<uint32_t> dyuv_decode_line(const uint8_t* bytes, int pixels, uint32_t start)
{
    // The start value holds Y in bits 16-23, U in bits 8-15 and V in bits 0-7.
    int y = (start >> 16) & 0xFF;
    int pairs = pixels / 2;
    // The extra element stands for the pair after the last one, which the final odd pixel averages
    // with. The line needs at least two pixels, because that element is copied from the last real
    // pair.
    std::vector<int> us(size_t(pairs) + 1);
    std::vector<int> vs(size_t(pairs) + 1);
    int u = (start >> 8) & 0xFF;
    int v = start & 0xFF;
    // Chroma is decoded for the whole line before any luma, since the second pixel of a pair needs
    // the chroma of the pair that follows. Each pair is two bytes: the high nibbles carry the U
    // and V deltas, the low nibbles the two Y deltas.
    for (int i = 0; i < pairs; ++i) {
        u = (u + DELTAS[bytes[2 * i] >> 4]) & 0xFF;
        v = (v + DELTAS[bytes[2 * i + 1] >> 4]) & 0xFF;
        us[size_t(i)] = u;
        vs[size_t(i)] = v;
    }
    // Repeating the last pair makes its average equal to itself, so the last pixel keeps its own
    // pair's chroma.
    us[size_t(pairs)] = us[size_t(pairs) - 1];
    vs[size_t(pairs)] = vs[size_t(pairs) - 1];
    std::vector<uint32_t> line;
    for (int i = 0; i < pairs; ++i) {
        // The sum wraps instead of saturating: from y = 10, code 15 gives 265 & 0xFF = 9, one step
        // down.
        int y1 = (y + DELTAS[bytes[2 * i] & 15]) & 0xFF;
        int y2 = (y1 + DELTAS[bytes[2 * i + 1] & 15]) & 0xFF;
        line.push_back(dyuv_rgb(y1, us[size_t(i)], vs[size_t(i)]));
        // The first pixel of a pair has the pair's own chroma; the second has the mean, rounded
        // down, of this pair and the next.
        line.push_back(
            dyuv_rgb(y2, (us[size_t(i)] + us[size_t(i) + 1]) >> 1, (vs[size_t(i)] + vs[size_t(i) + 1]) >> 1));
        // Luma deltas chain through every pixel, so the next pair continues from the second pixel.
        y = y2;
    }
    return line;
}

// Decodes run-length lines into 768 position symbols each: a byte with bit 7
// clear is one normal pixel (two positions), a byte with bit 7 set is followed
// by a count n of pixels, 0 meaning the rest of the line. `pairs` splits each
// symbol into two 3-bit nibbles (RL3) instead of one 7-bit index (RL7).
// Returns false when the data runs out inside a line.
bool run_length_decode(const std::vector<uint8_t>& bytes, int lines, bool pairs, std::vector<uint8_t>& out,
                       size_t& used)
{
    // The read position runs on from line to line with no alignment, so a line coded one byte too
    // long or too short shifts all that follow.
    size_t at = 0;
    for (int line = 0; line < lines; ++line) {
        int x = 0;
        while (x < 768) {
            if (at >= bytes.size())
                return false;
            uint8_t byte = bytes[at++];
            // Width is in positions, not pixels; a byte without a count covers one pixel, which is
            // two positions.
            int width = 2;
            if (byte & 0x80) {
                if (at >= bytes.size())
                    return false;
                int count = bytes[at++];
                // A count of 45 covers 90 positions. A count of 0 takes what is left, so at x =
                // 600 it covers 168.
                width = count == 0 ? 768 - x : 2 * count;
            }
            // Bit 7 is the run flag, so the first RL3 symbol has only bits 4-6, and bit 3 is
            // ignored. In RL7 both positions get the same 7-bit index, which doubles each pixel.
            uint8_t even = pairs ? uint8_t((byte >> 4) & 7) : uint8_t(byte & 0x7F);
            uint8_t odd = pairs ? uint8_t(byte & 7) : uint8_t(byte & 0x7F);
            // A run that would pass position 768 is cut there and nothing spills into the next
            // line, so each decoded line adds exactly 768 symbols.
            for (int end = std::min(x + width, 768); x < end; x += 2) {
                out.push_back(even);
                out.push_back(odd);
            }
        }
    }
    // Set only on success. The caller compares it with the data size to detect bytes left over
    // after the last line.
    used = at;
    return true;
}

// Returns the largest difference among red, green and blue, not their sum, so a tolerance applies
// to each channel by itself. Bits 24-31 are ignored, so alpha never counts.
int channel_distance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Calls paint row by row for a 0xRRGGBB value and makes the pixel opaque. Paint is a plain
// function pointer, so the lambdas passed here cannot capture anything.
Picture make_picture(int width, int height, uint32_t (*paint)(int x, int y))
{
    Picture result;
    result.width = width;
    result.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            result.pixels.push_back(0xFF000000u | paint(x, y));
    }
    return result;
}

// ---------------------------------------------------------------------------
// Levels and DYUV

TEST(PictureLevels, StoredLevelsComeBackAsTheSourceAtFullWeight)
{
    // One stored step moves the displayed level by about 63/64 * 298/256 = 1.15. Steps of 1, 4 and
    // 8 are thus about 1.15, 4.6 and 9.2 apart on the screen, and half of each, rounded up, is 1,
    // 3 and 5.
    struct Case {
        int step;
        int tolerance; // half the spacing of the displayed levels, rounded up
    } cases[] = {{1, 1}, {4, 3}, {8, 5}};
    for (const Case& c : cases) {
        for (int full = 0; full < 256; ++full) {
            int stored = picture::video_level(uint8_t(full), c.step);
            EXPECT_EQ(stored % c.step, 0);
            EXPECT_LE(std::abs(shown(stored) - full), c.tolerance) << "step " << c.step << " level " << full;
            // The codec's own model of the display must agree with the one in this test for every
            // stored level that video_level produces here.
            EXPECT_EQ(picture::displayed_level(uint8_t(stored)), shown(stored));
        }
    }
    EXPECT_EQ(picture::video_level(0, 4), 16); // of the levels that show black, video black
    // 240 is the lowest multiple of 4 that shows as 255; 236 reaches only 251.
    EXPECT_EQ(picture::video_level(255, 4), 240);
}

TEST(PictureDyuv, DecodesBackToThePicture)
{
    struct Case {
        const char* name;
        uint32_t (*paint)(int x, int y);
        int tolerance; // largest component error after the first pixels
    } cases[] = {
        {"flat", [](int, int) -> uint32_t { return 0x3080C0; }, 4},
        {"grey ramp", [](int x, int) -> uint32_t { return uint32_t(x * 255 / 383) * 0x010101u; }, 4},
        {"sky",
         [](int x, int y) -> uint32_t { return uint32_t(40 + y) << 16 | uint32_t(60 + x / 4) << 8 | 200; },
         6},
    };
    // Every row is decoded from its own start value, so an error in one row cannot carry into the
    // next.
    for (const Case& c : cases) {
        Picture source = make_picture(384, 8, c.paint);
        picture::DyuvData data = picture::dyuv_encode(source);
        // DYUV takes two bytes for two pixels, so the data has one byte per pixel, plus one start
        // value per row.
        ASSERT_EQ(data.bytes.size(), 384u * 8);
        ASSERT_EQ(data.starts.size(), 8u);
        for (int y = 0; y < 8; ++y) {
            std::vector<uint32_t> line =
                dyuv_decode_line(&data.bytes[size_t(y) * 384], 384, data.starts[size_t(y)]);
            for (int x = 0; x < 384; ++x) {
                uint32_t expected = source.pixels[size_t(y) * 384 + size_t(x)] & 0xFFFFFF;
                ASSERT_LE(channel_distance(line[size_t(x)], expected), c.tolerance)
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

// A hard edge costs a few pixels: the pixel before it takes the colour halfway
// to the next pair's, and the greedy deltas need a few steps to catch up. Then
// the far side is right.
TEST(PictureDyuv, RecoversAfterAHardEdge)
{
    // The edge lies at x = 192, the first pixel of a pair, so the change falls between two pairs
    // and not inside one.
    Picture source =
        make_picture(384, 1, [](int x, int) -> uint32_t { return x < 192 ? 0x102040 : 0xF0E0A0; });
    picture::DyuvData data = picture::dyuv_encode(source);
    std::vector<uint32_t> line = dyuv_decode_line(data.bytes.data(), 384, data.starts[0]);
    for (int x = 0; x < 384; ++x) {
        // Pixel 191 is skipped because its chroma is averaged with the first pair beyond the edge.
        // Pixels 192-199 are four pairs, which gives luma eight deltas and each chroma component
        // four to reach the new colour.
        if (x < 191 || x >= 200) {
            EXPECT_LE(channel_distance(line[size_t(x)], source.pixels[size_t(x)] & 0xFFFFFF), 6) << x;
        }
    }
}

// ---------------------------------------------------------------------------
// Run-length

std::vector<uint8_t> rl7_line(std::initializer_list<std::pair<uint8_t, int>> runs)
{
    // Expands (index, count) runs to one index per pixel. The counts have to add up to 384, which
    // the test asserts before encoding.
    std::vector<uint8_t> line;
    for (const auto& [index, count] : runs)
        line.insert(line.end(), size_t(count), index);
    return line;
}

TEST(PictureRunLength, Rl7LinesTakeSinglesRunsAndTheRestOfTheLine)
{
    // The expected bytes are the shortest form. A run that reaches the end of the line takes count
    // 0 whatever its length, so 384 pixels need two bytes. Other runs stop at 255: 300 is written
    // as 255 + 45, and 383 before a different last pixel as 255 + 128. A single pixel is a bare
    // byte with no count.
    struct Case {
        const char* name;
        std::vector<uint8_t> line; // 384 indexes
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"one colour", rl7_line({{5, 384}}), {0x85, 0x00}},
        {"single then rest", rl7_line({{1, 1}, {2, 383}}), {0x01, 0x82, 0x00}},
        {"long run split", rl7_line({{3, 300}, {4, 84}}), {0x83, 255, 0x83, 45, 0x84, 0x00}},
        {"last pixel single", rl7_line({{7, 383}, {9, 1}}), {0x87, 255, 0x87, 128, 0x09}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.line.size(), 384u) << c.name;
        EXPECT_EQ(picture::rl7_encode(c.line, 1), c.bytes) << c.name;
    }
}

// Whatever the picture, the decoder reads back every line exactly and ends
// each line on the byte where the next begins.
TEST(PictureRunLength, LinesDecodeBackExactly)
{
    std::vector<uint8_t> rl7;
    std::vector<uint8_t> rl3;
    // A fixed seed and unsigned wraparound make the same picture on every run, so a failure can be
    // repeated.
    unsigned seed = 7;
    for (int y = 0; y < 6; ++y) {
        // The run restarts with each row, so the generated runs do not depend on the row before.
        int run = 0;
        uint8_t value = 0;
        for (int x = 0; x < 768; ++x) {
            if (run == 0) {
                seed = seed * 1103515245u + 12345u;
                // The longest possible run grows with the row: row 0 changes its draw at each
                // position, while row 5 draws lengths from 1 to 301. The rows therefore go from
                // mostly singles to long runs.
                run = 1 + int(seed >> 16) % (y * 60 + 1);
                value = uint8_t(seed >> 8);
            }
            --run;
            rl3.push_back(value & 7);
            // RL7 has half the horizontal resolution, so only even positions give it a pixel: 384
            // a row against 768 symbols for RL3.
            if (x % 2 == 0)
                rl7.push_back(value & 0x7F);
        }
    }
    struct Case {
        const char* name;
        const std::vector<uint8_t>& indexes;
        bool pairs;
    } cases[] = {{"RL7", rl7, false}, {"RL3", rl3, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes =
            c.pairs ? picture::rl3_encode(c.indexes, 6) : picture::rl7_encode(c.indexes, 6);
        std::vector<uint8_t> decoded;
        size_t used = 0;
        ASSERT_TRUE(run_length_decode(bytes, 6, c.pairs, decoded, used)) << c.name;
        // Equality shows that the encoder put nothing after the last line.
        EXPECT_EQ(used, bytes.size()) << c.name;
        if (c.pairs) {
            EXPECT_EQ(decoded, c.indexes) << c.name;
        } else {
            // The decoder writes each RL7 index twice, so pixel i is found at position 2 * i.
            for (size_t i = 0; i < c.indexes.size(); ++i)
                ASSERT_EQ(decoded[2 * i], c.indexes[i]) << c.name << " pixel " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Palettes

TEST(PicturePalette, LoadsSelectTheBankOfEachEntry)
{
    std::vector<uint32_t> colours = {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060};
    // A load is one word, with 0x80 plus the entry's place in its bank of 64 in the top byte and
    // the colour below. A 0xC3 word picks the bank and is needed first and again at each bank
    // boundary. From entry 62, two colours go to places 0xBE and 0xBF of bank 0, then bank 1
    // starts at 0x80. Entry 128 is 2 * 64, so channel A begins with bank 2.
    struct Case {
        const char* name;
        int first_entry;
        int channel;
        std::vector<uint32_t> instructions;
    } cases[] = {
        {"A across a bank",
         62,
         0,
         {0xC3000000, 0xBE101010, 0xBF202020, 0xC3000001, 0x80303030, 0x81404040, 0x82505050, 0x83606060}},
        {"A upper half",
         128,
         0,
         {0xC3000002, 0x80101010, 0x81202020, 0x82303030, 0x83404040, 0x84505050, 0x85606060}},
        // Channel B's bank register adds 2: bank value 1 reaches 192-255.
        {"B",
         190,
         1,
         {0xC3000000, 0xBE101010, 0xBF202020, 0xC3000001, 0x80303030, 0x81404040, 0x82505050, 0x83606060}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture::palette_instructions(colours, c.first_entry, c.channel), c.instructions) << c.name;
}

TEST(PicturePalette, KeepsFewColoursAndCutsMany)
{
    // The left half is red; the right half is white in row 0 and black in row 1. That is three
    // colours, so the palette must have three entries though 16 are allowed.
    Picture few = make_picture(16, 2, [](int x, int y) -> uint32_t {
        return x < 8 ? 0xFF0000u : y ? 0u : 0xFFFFFFu;
    });
    std::vector<uint32_t> palette = picture::palette_build(few, 16);
    ASSERT_EQ(palette.size(), 3u);
    std::vector<uint8_t> indexes = picture::palette_map(few, palette);
    for (size_t i = 0; i < few.pixels.size(); ++i) {
        uint32_t colour = palette[indexes[i]];
        EXPECT_EQ(colour & 0x030303, 0u); // the colour table drops the two low bits
        // Palette entries are stored levels, so they go through the display's rule before being
        // compared with the full-range source.
        uint32_t displayed = uint32_t(shown(int(colour >> 16))) << 16 |
                             uint32_t(shown(int(colour >> 8 & 0xFF))) << 8 |
                             uint32_t(shown(int(colour & 0xFF)));
        EXPECT_LE(channel_distance(displayed, few.pixels[i] & 0xFFFFFF), 3) << i;
    }

    // All 4096 pixels differ, with red and green each covering 0 to 252 in steps of 4. Sixteen
    // entries can split that square into 4 by 4 cells of 64 levels, so a cell's centre is about 32
    // from its edges; the limit of 36 leaves a little for rounding.
    Picture many = make_picture(
        64, 64, [](int x, int y) -> uint32_t { return uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8; });
    palette = picture::palette_build(many, 16);
    ASSERT_EQ(palette.size(), 16u);
    indexes = picture::palette_map(many, palette);
    for (size_t i = 0; i < many.pixels.size(); ++i) {
        uint32_t colour = palette[indexes[i]];
        uint32_t displayed =
            uint32_t(shown(int(colour >> 16))) << 16 | uint32_t(shown(int(colour >> 8 & 0xFF))) << 8;
        ASSERT_LE(channel_distance(displayed, many.pixels[i] & 0xFFFFFF), 36)
            << i; // half a cell of 64 levels
    }
}

// ---------------------------------------------------------------------------
// RGB555

TEST(PictureRgb555, SplitsEachPixelOverTheTwoPlanes)
{
    Picture source;
    source.width = 3;
    source.height = 1;
    // Opaque white, red with alpha 0, and opaque green. The red pixel shows that colour is still
    // encoded under the transparency bit.
    source.pixels = {0xFFFFFFFF, 0x00FF0000, 0xFF00FF00};
    picture::Rgb555Data data = picture::rgb555_encode(source);
    // The display: red = h bits 2-6, green = h bits 0-1 and l bits 5-7, blue = l bits 0-4.
    auto colour = [&](size_t i) {
        // Each colour has five bits, and shifting by 3 puts them back on the stored 8-bit scale in
        // steps of 8. Green is split over both planes: 3 in the high byte and 6 in the low byte
        // give 24 + 6 = 30, which is level 240.
        int high = data.high[i];
        int low = data.low[i];
        int red = ((high >> 2) & 0x1F) << 3;
        int green = (((high & 3) << 3) + ((low >> 5) & 7)) << 3;
        int blue = (low & 0x1F) << 3;
        return uint32_t(shown(red)) << 16 | uint32_t(shown(green)) << 8 | uint32_t(shown(blue));
    };
    ASSERT_EQ(data.high.size(), 3u);
    // The limit of 5 is the one for levels in steps of 8 in the levels test.
    EXPECT_LE(channel_distance(colour(0), 0xFFFFFF), 5);
    EXPECT_LE(channel_distance(colour(1), 0xFF0000), 5);
    EXPECT_LE(channel_distance(colour(2), 0x00FF00), 5);
    EXPECT_EQ(data.high[0] & 0x80, 0);    // opaque
    EXPECT_EQ(data.high[1] & 0x80, 0x80); // alpha 0: the transparency bit
}

// ---------------------------------------------------------------------------
// Reading pictures

void put_be32(std::vector<uint8_t>& out, uint32_t value)
{
    // PNG numbers are stored with the most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The length counts the data alone, but the CRC covers the four type bytes as well. That is why
// start is taken after the length is written and 4 is added to the size.
void put_chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    put_be32(png, uint32_t(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, uint32_t(crc32(0, &png[start], uInt(data.size() + 4))));
}

// A PNG of `samples` (rows of width * channels bytes), each row filtered with
// filter type row % 5 so that every filter is read.
std::vector<uint8_t> make_png(int width, int height, int colour_type, int channels,
                              const std::vector<uint8_t>& samples, const std::vector<uint8_t>& palette = {},
                              const std::vector<uint8_t>& transparency = {})
{
    size_t stride = size_t(width) * size_t(channels);
    std::vector<uint8_t> filtered;
    for (int row = 0; row < height; ++row) {
        // The filter type goes in front of its row as an extra byte, so each filtered row is
        // stride + 1 bytes long.
        int filter = row % 5;
        filtered.push_back(uint8_t(filter));
        const uint8_t* line = &samples[size_t(row) * stride];
        const uint8_t* above = row ? line - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // a, b and c are the bytes to the left, above, and above left, taken from the
            // unfiltered samples. Left means the same channel one pixel back, hence the step of
            // channels bytes. Neighbours outside the picture count as 0.
            int a = i >= size_t(channels) ? line[i - size_t(channels)] : 0;
            int b = above ? above[i] : 0;
            int c = above && i >= size_t(channels) ? above[i - size_t(channels)] : 0;
            int predictor[5] = {0, a, b, (a + b) / 2, 0};
            int p = a + b - c;
            int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // The Paeth filter picks the neighbour nearest to a + b - c, and ties go to a, then b.
            // With a = 10, b = 20 and c = 15, p is 15 and c is chosen. A different tie order would
            // not match what PNG readers undo.
            predictor[4] = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            // The difference is kept modulo 256, and the reader's addition wraps back to the
            // sample.
            filtered.push_back(uint8_t(line[i] - predictor[filter]));
        }
    }
    std::vector<uint8_t> compressed(compressBound(uLong(filtered.size())));
    // compress2 takes the buffer's capacity here and replaces it with the real size, to which the
    // buffer is then cut.
    uLongf compressed_size = uLongf(compressed.size());
    compress2(compressed.data(), &compressed_size, filtered.data(), uLong(filtered.size()), 9);
    compressed.resize(compressed_size);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    put_be32(header, uint32_t(width));
    put_be32(header, uint32_t(height));
    // 8 bits per sample, the colour type, then zeros for the compression method, filter method and
    // no interlacing.
    header.insert(header.end(), {8, uint8_t(colour_type), 0, 0, 0});
    put_chunk(png, "IHDR", header);
    if (!palette.empty())
        put_chunk(png, "PLTE", palette);
    if (!transparency.empty())
        put_chunk(png, "tRNS", transparency);
    // Two IDAT chunks: the reader must join them.
    size_t half = compressed.size() / 2;
    put_chunk(png, "IDAT", std::vector<uint8_t>(compressed.begin(), compressed.begin() + long(half)));
    put_chunk(png, "IDAT", std::vector<uint8_t>(compressed.begin() + long(half), compressed.end()));
    put_chunk(png, "IEND", {});
    return png;
}

TEST(PictureRead, PngOfEveryColourTypeAndFilter)
{
    const int width = 7;
    // Ten rows use each of the five filters twice, once more after the first row, where there is
    // no row above.
    const int height = 10;
    std::vector<uint32_t> expected;
    // 70 pixels keep i * 3 at 207 or less, so blue never runs into green. The other two channels
    // are wrapped by the modulo.
    for (int i = 0; i < width * height; ++i)
        expected.push_back(0xFF000000u | uint32_t(i * 37 % 256) << 16 | uint32_t(i * 11 % 256) << 8 |
                           uint32_t(i * 3));
    struct Case {
        const char* name;
        int colour_type;
        int channels;
    } cases[] = {{"grey", 0, 1}, {"rgb", 2, 3}, {"palette", 3, 1}, {"grey alpha", 4, 2}, {"rgba", 6, 4}};
    for (const Case& c : cases) {
        std::vector<uint8_t> samples;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> transparency;
        std::vector<uint32_t> want;
        for (int i = 0; i < width * height; ++i) {
            uint32_t pixel = expected[size_t(i)];
            uint8_t red = uint8_t(pixel >> 16), green = uint8_t(pixel >> 8), blue = uint8_t(pixel);
            uint8_t alpha = uint8_t(i * 5);
            switch (c.colour_type) {
            // A grey sample is copied to all three channels: 0x25 becomes 0x252525.
            case 0:
                samples.push_back(red);
                want.push_back(0xFF000000u | red * 0x010101u);
                break;
            case 2:
                samples.insert(samples.end(), {red, green, blue});
                want.push_back(pixel);
                break;
            case 3:
                // Each pixel has its own palette entry, so index i also selects its own
                // transparency byte, and a shifted table would show up at once.
                samples.push_back(uint8_t(i));
                palette.insert(palette.end(), {red, green, blue});
                transparency.push_back(alpha);
                want.push_back((pixel & 0xFFFFFF) | uint32_t(alpha) << 24);
                break;
            case 4:
                samples.insert(samples.end(), {green, alpha});
                want.push_back(uint32_t(alpha) << 24 | green * 0x010101u);
                break;
            default:
                samples.insert(samples.end(), {red, green, blue, alpha});
                want.push_back((pixel & 0xFFFFFF) | uint32_t(alpha) << 24);
                break;
            }
        }
        Picture result;
        std::string error;
        ASSERT_TRUE(picture::picture_read_png(
            make_png(width, height, c.colour_type, c.channels, samples, palette, transparency), result,
            error))
            << c.name << ": " << error;
        EXPECT_EQ(result.width, width);
        EXPECT_EQ(result.height, height);
        EXPECT_EQ(result.pixels, want) << c.name;
    }
}

TEST(PictureRead, DamagedOrUnsupportedFilesAreRefused)
{
    std::vector<uint8_t> good = make_png(2, 2, 2, 3, std::vector<uint8_t>(12, 0x40));
    std::vector<uint8_t> bad_crc = good;
    // The signature takes bytes 0-7, then come the length, the type at 12 and the width at 16, so
    // the height begins at byte 20. The stored CRC is left as it was and no longer fits.
    bad_crc[20] ^= 1; // the height, inside the header chunk
    std::vector<uint8_t> cut = good;
    // The end chunk is 12 bytes, so 14 leaves the last data chunk two bytes short of its CRC.
    cut.resize(good.size() - 14); // the end chunk and part of the last data chunk's CRC
    std::vector<uint8_t> sixteen_bit = good;
    sixteen_bit[24] = 16;
    // The CRC is worked out again over the 4 type bytes and 13 header bytes and stored at byte 29.
    // Without this the file would be refused for its CRC before the bit depth was looked at.
    uint32_t crc = uint32_t(crc32(0, &sixteen_bit[12], 17));
    for (int k = 0; k < 4; ++k)
        sixteen_bit[29 + k] = uint8_t(crc >> (24 - 8 * k));
    std::vector<uint8_t> huge = make_png(5000, 1, 0, 1, std::vector<uint8_t>(5000, 0));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "not a PNG file"},
        {"bad crc", bad_crc, "PNG chunk has a bad CRC"},
        {"cut short", cut, "PNG chunk runs past the end of the file"},
        {"16-bit", sixteen_bit, "PNG must have 8 bits per sample"},
        {"too large", huge, "PNG picture size is 0 or larger than 4096"},
    };
    for (const Case& c : cases) {
        Picture result;
        std::string error;
        EXPECT_FALSE(picture::picture_read_png(c.bytes, result, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(PictureRead, PpmWithComments)
{
    std::string text = "P6\n# made by hand\n2 1\n255\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), {1, 2, 3, 250, 251, 252});
    Picture result;
    std::string error;
    ASSERT_TRUE(picture::picture_read_ppm(bytes, result, error)) << error;
    EXPECT_EQ(result.pixels, (std::vector<uint32_t>{0xFF010203, 0xFFFAFBFC}));
    // One byte less than 2 * 1 * 3 must be refused, not padded.
    bytes.pop_back();
    EXPECT_FALSE(picture::picture_read_ppm(bytes, result, error));
    EXPECT_EQ(error, "PPM pixel data is cut short");
}

// ---------------------------------------------------------------------------
// The tool

class CdiPicture : public ToolTest {
  protected:
    // Writes a binary PPM with its header on a single line, ended by one newline, because the
    // pixel bytes begin right after it. Bits 24-31 of the painted value are dropped.
    void write_ppm(const std::string& name, int width, int height, uint32_t (*paint)(int x, int y))
    {
        std::string header = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
        std::vector<uint8_t> bytes(header.begin(), header.end());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t pixel = paint(x, y);
                bytes.insert(bytes.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
            }
        }
        write_bytes(dir / name, bytes);
    }
};

TEST_F(CdiPicture, WritesEachCodingsFiles)
{
    // Three colours in all: blue on the left of each row, then white in row 0 and red in the
    // others. Each row is thus 100 pixels and a rest of 284, two runs of two bytes.
    write_ppm("in.ppm", 384, 4, [](int x, int y) -> uint32_t {
        return x < 100 ? 0x0000FFu : y ? 0xFF0000u : 0xFFFFFFu;
    });
    write_ppm("wide.ppm", 768, 2, [](int x, int) -> uint32_t { return x < 384 ? 0u : 0x00FF00u; });
    // A colour table file has one bank word and one word per colour, 4 bytes each. CLUT4 packs two
    // of its 768 pixels in a byte, so a row of wide.ppm takes 384 bytes. DYUV adds a 4-byte start
    // word for each of the four rows.
    struct Case {
        const char* arguments;
        const char* file;
        size_t size;
        const char* second_file;
        size_t second_size;
    } cases[] = {
        {"--coding clut8 in.ppm p8", "p8", 384 * 4, "p8.clut", 4 * (1 + 3)},
        {"--coding clut7 --channel b in.ppm p7", "p7", 384 * 4, "p7.clut", 4 * (1 + 3)},
        {"--coding clut7 --rle in.ppm r7", "r7", 2 * 2 * 4, "r7.clut", 4 * (1 + 3)}, // two runs a line
        {"--coding clut4 wide.ppm p4", "p4", 384 * 2, "p4.clut", 4 * (1 + 2)},
        {"--coding clut4 --rle wide.ppm r4", "r4", 2 * 4, "r4.clut", 4 * (1 + 2)}, // two runs a line
        {"--coding dyuv --channel b in.ppm dy", "dy", 384 * 4, "dy.start", 4 * 4},
        {"--coding rgb555 in.ppm rgb", "rgb.a", 384 * 4, "rgb.b", 384 * 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("cdi_picture", c.arguments), 0) << c.arguments << ": " << errors;
        EXPECT_EQ(read_bytes(dir / c.file).size(), c.size) << c.arguments;
        EXPECT_EQ(read_bytes(dir / c.second_file).size(), c.second_size) << c.arguments;
    }
    std::vector<uint8_t> plane = read_bytes(dir / "p7");
    EXPECT_LT(*std::max_element(plane.begin(), plane.end()), 128); // plane B adds 0x80 itself
    std::vector<uint8_t> starts = read_bytes(dir / "dy.start");
    EXPECT_EQ(starts[0], 0xCB);
    EXPECT_EQ(be32(read_bytes(dir / "p8.clut").data()), 0xC3000000u);
}

// A colour table given as a picture: entry n is pixel n, and the plane bytes
// name the entries of the table itself.
TEST_F(CdiPicture, TakesAGivenPaletteAndATransparentColour)
{
    // The table is 000000, 304050, 6080A0 and 90C0F0, so the two colours of in.ppm are exactly
    // entries 2 and 3.
    write_ppm("table.ppm", 4, 1, [](int x, int) -> uint32_t { return uint32_t(x) * 0x304050u; });
    write_ppm("in.ppm", 4, 1, [](int x, int) -> uint32_t { return x < 2 ? 0x6080A0u : 0x90C0F0u; });
    ASSERT_EQ(run("cdi_picture", "--coding clut7 --palette table.ppm --first-entry 1 in.ppm p"), 0) << errors;
    // Loading starts at entry 1, yet the plane bytes are not renumbered from there: they stay 2
    // and 3.
    EXPECT_EQ(read_bytes(dir / "p"), (std::vector<uint8_t>{2, 2, 3, 3}));
    std::vector<uint8_t> loads = read_bytes(dir / "p.clut");
    // One bank word and entries 1 to 3; entry 0 is not loaded.
    ASSERT_EQ(loads.size(), 4u * 4);
    EXPECT_EQ(be32(&loads[0]), 0xC3000000u);
    EXPECT_EQ(be32(&loads[4]) >> 24, 0x81u); // entry 1 = pixel 1 of the table
    EXPECT_EQ(be32(&loads[12]) >> 24, 0x83u);

    ASSERT_EQ(run("cdi_picture", "--coding rgb555 --transparent 90C0F0 in.ppm rgb"), 0) << errors;
    std::vector<uint8_t> high = read_bytes(dir / "rgb.a");
    ASSERT_EQ(high.size(), 4u);
    // Pixels 0 and 1 have another colour and stay opaque; the transparent colour begins at pixel
    // 2.
    EXPECT_EQ(high[1] & 0x80, 0);
    EXPECT_EQ(high[2] & 0x80, 0x80);
}

TEST_F(CdiPicture, RefusesBadRequests)
{
    // The width of 100 makes the run-length case fail on its size, and the single colour lets the
    // load at entry 15 succeed.
    write_ppm("in.ppm", 100, 2, [](int, int) -> uint32_t { return 0x808080; });
    // In these cases exit code 2 goes with arguments that are wrong in themselves, and 1 with
    // requests that fail on the picture, the table entries or the file.
    struct Case {
        const char* arguments;
        int exit_code;
        const char* error;
    } cases[] = {
        {"--coding jpeg in.ppm out", 2, "cdi_picture: --coding needs clut8, clut7, clut4, rgb555 or dyuv\n"},
        {"in.ppm", 2, "cdi_picture: an input picture and an output name are needed\n"},
        {"--rle --coding dyuv in.ppm out", 2, "cdi_picture: --rle is for clut7 and clut4\n"},
        {"--coding clut7 --rle in.ppm out", 1,
         "cdi_picture: run-length clut7 pictures are 384 pixels wide\n"},
        {"--channel b --first-entry 4 in.ppm out", 1,
         "cdi_picture: channel B loads only colour table entries 128-255\n"},
        {"--coding clut4 --first-entry 15 in.ppm out", 0, ""}, // one colour fits at entry 15
        {"missing.ppm out", 1, "cdi_picture: missing.ppm: cannot open missing.ppm\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run("cdi_picture", c.arguments), c.exit_code) << c.arguments;
        // Only the message before any usage text is compared. Without a usage text find returns
        // npos, and substr then keeps the whole output.
        EXPECT_EQ(errors.substr(0, errors.find("usage:")), c.error) << c.arguments;
    }
}

} // namespace
