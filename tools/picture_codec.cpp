/*
 * Turns PNG or binary PPM bytes into a Picture of ARGB pixels, then turns such a picture into
 * palettes, palette indexes, packed or run-length lines, DYUV data or 15-bit RGB. The readers
 * check sizes before they allocate or index, and report failure through a bool and an error text.
 * On the encoding side, colour components pass through video_level, which picks the stored level
 * whose displayed value comes nearest. For indexed formats the order is palette_build or
 * palette_take, then palette_map, then a packer, with palette_instructions loading the same
 * palette. The level tables filled by video_level are state kept between calls.
 */
#include "tools/picture_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

namespace picture {

// Deltas are added modulo 256, so the upper entries act as steps down: 255 is -1, 247 is -9 and
// 177 is -79. The position in this table is the 4-bit code that dyuv_encode writes, so the order
// must not change.
const uint8_t dyuv_deltas[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};

namespace {

// The caller must have checked that four bytes are there. The casts come before the shifts so that
// a first byte of 128 or more does not shift into the sign bit of an int.
uint32_t get_be32(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Components are not masked, so a value above 255 would spill into the component above it.
uint32_t argb(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

int clamp_byte(int value)
{
    return std::clamp(value, 0, 255);
}

// ---------------------------------------------------------------------------
// PNG

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int colour_type = 0;
    int channels = 0;
};

// With 8-bit samples the channel count is also the number of bytes per pixel, which the stride and
// the filters rely on. The result 0 marks an unknown colour type and makes png_parse_header refuse
// the picture.
int png_channels(int colour_type)
{
    switch (colour_type) {
    case 0:
        return 1; // grey
    case 2:
        return 3; // RGB
    case 3:
        return 1; // palette index
    case 4:
        return 2; // grey, alpha
    case 6:
        return 4; // RGBA
    default:
        return 0;
    }
}

// Fields are stored before they are checked, so the header may be used only after a true result.
// The limits on both sides also bound the buffer that picture_read_png allocates from them, and
// non-zero sides guarantee at least one row and one pixel.
bool png_parse_header(const uint8_t* data, uint32_t length, PngHeader& header, std::string& error)
{
    if (length != 13) {
        error = "PNG header chunk has a bad length";
        return false;
    }
    header.width = get_be32(data);
    header.height = get_be32(data + 4);
    int depth = data[8];
    header.colour_type = data[9];
    header.channels = png_channels(header.colour_type);
    if (header.width == 0 || header.height == 0 || header.width > MAX_SIDE || header.height > MAX_SIDE) {
        error = "PNG picture size is 0 or larger than 4096";
        return false;
    }
    if (depth != 8 || header.channels == 0) {
        error = "PNG must have 8 bits per sample";
        return false;
    }
    if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
        error = "PNG compression, filter or interlace method not supported";
        return false;
    }
    return true;
}

// Picks the neighbour closest to left + up - up_left. With left 10, up 20 and up_left 12 the
// estimate is 18, the distances are 8, 2 and 6, and the result is 20. Ties must go to left, then
// up, then up_left, because the encoder predicted in that order.
int paeth(int left, int up, int up_left)
{
    int estimate = left + up - up_left;
    int to_left = std::abs(estimate - left);
    int to_up = std::abs(estimate - up);
    int to_up_left = std::abs(estimate - up_left);
    if (to_left <= to_up && to_left <= to_up_left)
        return left;
    return to_up <= to_up_left ? up : up_left;
}

// Undoes the per-row filters in place; rows are 1 + stride bytes.
bool png_unfilter(std::vector<uint8_t>& raw, size_t stride, size_t height, int channels, std::string& error)
{
    // Predictors use bytes that are already restored, so rows must go from top to bottom and bytes
    // from left to right.
    for (size_t row = 0; row < height; ++row) {
        uint8_t* line = &raw[row * (stride + 1)];
        int filter = line[0];
        uint8_t* pixels = line + 1;
        const uint8_t* previous = row == 0 ? nullptr : pixels - (stride + 1);
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours are taken one whole pixel back, not one byte, so red is predicted from
            // red. Neighbours outside the picture count as 0, which covers the first pixel of a
            // row and the whole first row.
            int left = i >= size_t(channels) ? pixels[i - channels] : 0;
            int up = previous ? previous[i] : 0;
            int up_left = previous && i >= size_t(channels) ? previous[i - channels] : 0;
            int predictor = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predictor = left;
                break;
            case 2:
                predictor = up;
                break;
            case 3:
                // The sum is formed as an int, so it can exceed 255 before halving: 200 and 100
                // give 150. Only the final addition to the filtered byte wraps modulo 256.
                predictor = (left + up) / 2;
                break;
            case 4:
                predictor = paeth(left, up, up_left);
                break;
            default:
                error = "PNG row has an unknown filter type";
                return false;
            }
            pixels[i] = uint8_t(pixels[i] + predictor);
        }
    }
    return true;
}

struct PngExtras {
    std::vector<uint32_t> palette; // PLTE as opaque ARGB
    std::vector<uint8_t> alpha;    // tRNS of a palette picture
    // -1 equals no byte value, so a picture without a key colour never matches and stays opaque.
    int key[3] = {-1, -1, -1};     // tRNS of a grey or RGB picture
};

// Converts one 8-bit-per-sample pixel to ARGB. A palette index out of range sets bad_index and
// yields 0; the flag is never cleared here, so the caller can test it once after the whole
// picture.
uint32_t png_pixel(const uint8_t* sample, const PngHeader& header, const PngExtras& extras, bool& bad_index)
{
    switch (header.colour_type) {
    case 0: {
        uint32_t alpha = sample[0] == extras.key[0] ? 0 : 255;
        return argb(alpha, sample[0], sample[0], sample[0]);
    }
    case 2: {
        bool keyed = sample[0] == extras.key[0] && sample[1] == extras.key[1] && sample[2] == extras.key[2];
        return argb(keyed ? 0 : 255, sample[0], sample[1], sample[2]);
    }
    case 3:
        if (sample[0] >= extras.palette.size()) {
            bad_index = true;
            return 0;
        }
        // The alpha table may be shorter than the palette, and entries beyond its end are opaque.
        // Joining the two here, not while reading chunks, means neither table has to know the
        // other's size.
        return (extras.palette[sample[0]] & 0xFFFFFF) |
               uint32_t(sample[0] < extras.alpha.size() ? extras.alpha[sample[0]] : 255) << 24;
    case 4:
        return argb(sample[1], sample[0], sample[0], sample[0]);
    default:
        return argb(sample[3], sample[0], sample[1], sample[2]);
    }
}

void png_read_transparency(const uint8_t* data, uint32_t length, const PngHeader& header, PngExtras& extras)
{
    if (header.colour_type == 3) {
        extras.alpha.assign(data, data + std::min<uint32_t>(length, 256));
    } else if (header.colour_type == 0 && length >= 2) {
        // Key samples are stored as 16-bit big-endian values even for 8-bit pictures, so the
        // second byte of each pair is the one to compare.
        extras.key[0] = data[1];
    } else if (header.colour_type == 2 && length >= 6) {
        for (int k = 0; k < 3; ++k)
            extras.key[k] = data[2 * k + 1];
    }
}

// ---------------------------------------------------------------------------
// PPM

// Skips blanks and '#' comments, then reads a decimal number.
bool ppm_number(const std::vector<uint8_t>& bytes, size_t& at, int& value)
{
    // Blanks and comments can alternate, so after a comment the scan starts again with blanks and
    // stops only at a byte that is neither.
    for (;;) {
        while (at < bytes.size() && std::isspace(bytes[at]))
            ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            continue;
        }
        break;
    }
    if (at >= bytes.size() || !std::isdigit(bytes[at]))
        return false;
    value = 0;
    // The limit stops the value before it can overflow an int: it never exceeds 1000009. Digits
    // left unread do no harm to the size check, since a value cut off this way is already far
    // above what picture_read_ppm accepts.
    while (at < bytes.size() && std::isdigit(bytes[at]) && value <= 100000)
        value = value * 10 + (bytes[at++] - '0');
    return true;
}

// ---------------------------------------------------------------------------
// Levels

// The component the display shows for a stored level k of a plane at weight
// 63: the mix 16 + ((k - 16) * 63 >> 6), then the expansion to full range.
int displayed(int stored)
{
    int mixed = clamp_byte(16 + (((stored - 16) * 63) >> 6));
    return clamp_byte((mixed * 298 - 4640) >> 8);
}

// Of the levels that show equally near, the one nearest the video range
// 16-240, so that black and white mix with other planes as video black and
// white.
uint8_t nearest_level(uint8_t full, int step)
{
    int best = 0;
    int best_error = 1 << 30;
    for (int stored = 0; stored < 256; stored += step) {
        int outside = stored < 16 ? 16 - stored : stored > 240 ? stored - 240 : 0;
        // The distance outside the range is at most 16, so the factor 1024 lets it decide only
        // between levels with equal display error. For full 0, level 0 scores 16 and level 16
        // scores 0, so 16 wins.
        int error = std::abs(displayed(stored) - full) * 1024 + outside;
        if (error < best_error) {
            best_error = error;
            best = stored;
        }
    }
    return uint8_t(best);
}

// One row per step 1, 4 and 8, filled by video_level on first use. Nothing locks the filling, so
// the first use of a step should not happen on several threads at once.
uint8_t level_cache[3][256];
bool level_cache_filled[3] = {false, false, false};

// ---------------------------------------------------------------------------
// Median cut

struct ColourCount {
    uint32_t colour;
    uint32_t count;
};

// Channel 0 is red, 1 green and 2 blue; the mask drops alpha and the higher components.
int component(uint32_t colour, int channel)
{
    return int(colour >> (16 - 8 * channel)) & 0xFF;
}

// Returns the channel with the largest spread between its lowest and highest value, and the spread
// in range. On a tie the earlier channel wins, so red goes before green and green before blue.
int widest_channel(const std::vector<ColourCount>& box, int& range)
{
    int best = 0;
    range = -1;
    for (int channel = 0; channel < 3; ++channel) {
        int low = 255;
        int high = 0;
        for (const ColourCount& entry : box) {
            low = std::min(low, component(entry.colour, channel));
            high = std::max(high, component(entry.colour, channel));
        }
        if (high - low > range) {
            range = high - low;
            best = channel;
        }
    }
    return best;
}

// Splits the box with the widest colour range at its count-weighted median.
bool split_widest_box(std::vector<std::vector<ColourCount>>& boxes)
{
    int chosen = -1;
    int chosen_channel = 0;
    int chosen_range = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        int range = 0;
        int channel = widest_channel(boxes[i], range);
        if (boxes[i].size() > 1 && range > chosen_range) {
            chosen = int(i);
            chosen_channel = channel;
            chosen_range = range;
        }
    }
    // No box holds two different colours any more, so palette_build must stop even if it has fewer
    // boxes than it may use.
    if (chosen < 0)
        return false;
    std::vector<ColourCount>& box = boxes[size_t(chosen)];
    std::stable_sort(box.begin(), box.end(), [&](const ColourCount& a, const ColourCount& b) {
        return component(a.colour, chosen_channel) < component(b.colour, chosen_channel);
    });
    uint64_t total = 0;
    for (const ColourCount& entry : box)
        total += entry.count;
    uint64_t running = 0;
    size_t cut = 1;
    // Stopping before the last entry keeps both halves non-empty, which box_average needs to avoid
    // dividing by zero. Counts 5, 1, 1 have a total of 7, and the first entry already reaches
    // half, so the cut is 1.
    for (size_t i = 0; i + 1 < box.size(); ++i) {
        running += box[i].count;
        cut = i + 1;
        if (running * 2 >= total)
            break;
    }
    std::vector<ColourCount> upper(box.begin() + long(cut), box.end());
    box.resize(cut);
    // The reference to the old box is finished with by now; push_back may move the boxes and leave
    // it dangling.
    boxes.push_back(std::move(upper));
    return true;
}

uint32_t box_average(const std::vector<ColourCount>& box)
{
    uint64_t sums[3] = {0, 0, 0};
    uint64_t total = 0;
    for (const ColourCount& entry : box) {
        for (int channel = 0; channel < 3; ++channel)
            sums[channel] += uint64_t(component(entry.colour, channel)) * entry.count;
        total += entry.count;
    }
    uint32_t colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
        // Adding half the total rounds the weighted mean to nearest. The next step rounds to a
        // multiple of 4, so 239 becomes 240, and the cap at 252 keeps 254 and 255 from rounding to
        // 256 and carrying into the next component.
        uint32_t level = uint32_t((sums[channel] + total / 2) / total);
        level = std::min<uint32_t>((level + 2) & ~3u, 252);
        colour |= level << (16 - 8 * channel);
    }
    return colour;
}

// Reduces a pixel to levels that are multiples of 4 and drops alpha, so white becomes 0xF0F0F0 and
// black 0x101010. Building and mapping a palette both use it, so their colours are compared on the
// same scale.
uint32_t clut_colour(uint32_t pixel)
{
    uint32_t colour = 0;
    for (int channel = 0; channel < 3; ++channel)
        colour |= uint32_t(video_level(uint8_t(component(pixel, channel)), 4)) << (16 - 8 * channel);
    return colour;
}

// Squared distance is enough to rank candidates, and it stays far within an int: at most 3 * 255 *
// 255.
int colour_distance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int channel = 0; channel < 3; ++channel) {
        int difference = component(a, channel) - component(b, channel);
        sum += difference * difference;
    }
    return sum;
}

// ---------------------------------------------------------------------------
// Run-length

// Appends the runs of one line of `count` symbols (each below 128): a single
// symbol as itself, a longer run as symbol | 0x80 and a count, the run that
// reaches the end of the line with the count 0.
void run_length_line(const uint8_t* symbols, int count, std::vector<uint8_t>& out)
{
    int at = 0;
    while (at < count) {
        int end = at + 1;
        while (end < count && symbols[end] == symbols[at])
            ++end;
        int length = end - at;
        while (length > 0) {
            if (length == 1) {
                out.push_back(symbols[at]);
                length = 0;
            } else if (end == count) {
                out.push_back(uint8_t(symbols[at] | 0x80));
                out.push_back(0);
                length = 0;
            } else {
                // The count is one byte and 0 has its own meaning, so longer runs are split: 300
                // becomes 255 and 45, and 256 becomes 255 followed by the bare symbol.
                int piece = std::min(length, 255);
                out.push_back(uint8_t(symbols[at] | 0x80));
                out.push_back(uint8_t(piece));
                length -= piece;
            }
        }
        at = end;
    }
}

// The DYUV delta that brings `from` nearest to `target` without wrapping.
int nearest_delta(int from, int target)
{
    int best = 0;
    int best_error = 1 << 30;
    for (int k = 0; k < 16; ++k) {
        // The sum wraps, and the error is then a plain distance on the result. From 250 to 255, +4
        // gives 254 and wins, while +9 lands on 3 and counts as 252 away. From 100 to 90, code 13
        // adds 247 and gives 91.
        int value = (from + dyuv_deltas[k]) & 0xFF;
        int error = std::abs(value - target);
        if (error < best_error) {
            best_error = error;
            best = k;
        }
    }
    return best;
}

struct Yuv {
    int y;
    int u;
    int v;
};

// The luminance and colour differences whose DYUV decoding gives back the
// video levels of `pixel`.
Yuv to_yuv(uint32_t pixel)
{
    double red = video_level(uint8_t(pixel >> 16), 1);
    double green = video_level(uint8_t(pixel >> 8), 1);
    double blue = video_level(uint8_t(pixel), 1);
    double y = 0.299 * red + 0.587 * green + 0.114 * blue;
    Yuv result;
    result.y = clamp_byte(int(std::lround(y)));
    result.u = clamp_byte(int(std::lround(128 + (blue - y) * 256 / 444)));
    result.v = clamp_byte(int(std::lround(128 + (red - y) * 256 / 351)));
    return result;
}

} // namespace

// Walks the chunks first, collecting header, palette, transparency and compressed data, and only
// after the end chunk inflates, unfilters and converts. The picture is written late, but a bad
// palette index is found only after that, so its contents count only when the result is true.
bool picture_read_png(const std::vector<uint8_t>& bytes, Picture& picture, std::string& error)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), PNG_SIGNATURE, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    PngHeader header;
    PngExtras extras;
    std::vector<uint8_t> compressed;
    bool have_header = false;
    bool ended = false;
    size_t at = 8;
    while (!ended) {
        // Twelve bytes are the length, type and CRC around the data. The position never passes the
        // end, because each chunk is checked to fit before it is stepped over, so this subtraction
        // cannot wrap.
        if (bytes.size() - at < 12) {
            error = "PNG file is cut short";
            return false;
        }
        uint32_t length = get_be32(&bytes[at]);
        // Comparing against the bytes that remain avoids adding to a length from the file, which
        // could overflow.
        if (length > bytes.size() - at - 12) {
            error = "PNG chunk runs past the end of the file";
            return false;
        }
        const uint8_t* type = &bytes[at + 4];
        const uint8_t* data = type + 4;
        // The CRC covers the type and the data but not the length field, hence the 4 extra bytes.
        uint32_t crc = uint32_t(crc32(0, type, length + 4));
        if (crc != get_be32(data + length)) {
            error = "PNG chunk has a bad CRC";
            return false;
        }
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (!png_parse_header(data, length, header, error))
                return false;
            have_header = true;
        } else if (!have_header) {
            error = "PNG does not start with its header chunk";
            return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // A trailing group of fewer than three bytes is ignored, and the palette stops at 256
            // entries, the most an 8-bit index can reach.
            for (uint32_t i = 0; i + 2 < length && extras.palette.size() < 256; i += 3)
                extras.palette.push_back(argb(255, data[i], data[i + 1], data[i + 2]));
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            png_read_transparency(data, length, header, extras);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The image data is one zlib stream that may be cut at any byte between chunks, so the
            // pieces are joined before inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at += 12 + size_t(length);
    }
    size_t stride = size_t(header.width) * size_t(header.channels);
    std::vector<uint8_t> raw((stride + 1) * header.height);
    // Holds the buffer's capacity going in and the inflated size coming out. Data that is too long
    // makes uncompress fail, and data that is too short shows up as a size mismatch.
    uLongf raw_size = uLongf(raw.size());
    if (uncompress(raw.data(), &raw_size, compressed.data(), uLong(compressed.size())) != Z_OK ||
        raw_size != raw.size()) {
        error = "PNG image data does not inflate to the picture's size";
        return false;
    }
    if (!png_unfilter(raw, stride, header.height, header.channels, error))
        return false;
    picture.width = int(header.width);
    picture.height = int(header.height);
    picture.pixels.resize(size_t(header.width) * header.height);
    bool bad_index = false;
    for (size_t row = 0; row < header.height; ++row) {
        const uint8_t* line = &raw[row * (stride + 1) + 1];
        for (size_t column = 0; column < header.width; ++column)
            picture.pixels[row * header.width + column] =
                png_pixel(line + column * size_t(header.channels), header, extras, bad_index);
    }
    if (bad_index) {
        error = "PNG pixel refers to a colour beyond its palette";
        return false;
    }
    return true;
}

bool picture_read_ppm(const std::vector<uint8_t>& bytes, Picture& picture, std::string& error)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
        error = "not a binary PPM (P6) file";
        return false;
    }
    size_t at = 2;
    int width = 0;
    int height = 0;
    int maximum = 0;
    if (!ppm_number(bytes, at, width) || !ppm_number(bytes, at, height) || !ppm_number(bytes, at, maximum)) {
        error = "PPM header is incomplete";
        return false;
    }
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE || maximum != 255) {
        error = "PPM must be at most 4096 x 4096 with maxval 255";
        return false;
    }
    // This step may go one past the end when the file stops after the number, so the next check
    // compares the position with the size before subtracting.
    ++at; // the single blank after maxval
    size_t count = size_t(width) * size_t(height);
    if (at > bytes.size() || bytes.size() - at < count * 3) {
        error = "PPM pixel data is cut short";
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* rgb = &bytes[at + 3 * i];
        picture.pixels[i] = argb(255, rgb[0], rgb[1], rgb[2]);
    }
    return true;
}

bool picture_read_file(const std::string& path, Picture& picture, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot open " + path;
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '6')
        return picture_read_ppm(bytes, picture, error);
    // PNG is the fallback, so a file of neither kind is reported as not being a PNG.
    return picture_read_png(bytes, picture, error);
}

uint8_t displayed_level(uint8_t stored)
{
    return uint8_t(displayed(stored));
}

uint8_t video_level(uint8_t full, int step)
{
    // Steps 1, 4 and 8 are asked for once per pixel component: keep their answers.
    int slot = step == 1 ? 0 : step == 4 ? 1 : step == 8 ? 2 : -1;
    // Other steps work too, but search the levels again on each call.
    if (slot < 0)
        return nearest_level(full, step);
    if (!level_cache_filled[slot]) {
        for (int value = 0; value < 256; ++value)
            level_cache[slot][value] = nearest_level(uint8_t(value), step);
        level_cache_filled[slot] = true;
    }
    return level_cache[slot][full];
}

std::vector<uint32_t> palette_build(const Picture& picture, int max_colours)
{
    std::map<uint32_t, uint32_t> counts; // ordered, so the result does not depend on hashing
    for (uint32_t pixel : picture.pixels)
        ++counts[clut_colour(pixel)];
    std::vector<uint32_t> palette;
    // With few enough colours the palette is exact and in ascending colour order. Colours are
    // counted after reduction, so pixels that differ only slightly may share one entry.
    if (int(counts.size()) <= max_colours) {
        for (const auto& [colour, count] : counts)
            palette.push_back(colour);
        return palette;
    }
    std::vector<std::vector<ColourCount>> boxes(1);
    for (const auto& [colour, count] : counts)
        boxes[0].push_back({colour, count});
    while (int(boxes.size()) < max_colours && split_widest_box(boxes)) {
    }
    for (const std::vector<ColourCount>& box : boxes)
        palette.push_back(box_average(box));
    return palette;
}

// Keeps order and duplicates, so entry numbers match pixel positions. The result is shorter than
// count when the pixels run out, and empty when first lies beyond them.
std::vector<uint32_t> palette_take(const Picture& colours, int first, int count)
{
    std::vector<uint32_t> palette;
    for (size_t i = size_t(first); i < colours.pixels.size() && int(palette.size()) < count; ++i)
        palette.push_back(clut_colour(colours.pixels[i]));
    return palette;
}

std::vector<uint8_t> palette_map(const Picture& picture, const std::vector<uint32_t>& palette)
{
    // Remembers the answer for each reduced colour, so the palette is searched once per distinct
    // colour, not once per pixel.
    std::unordered_map<uint32_t, uint8_t> nearest;
    std::vector<uint8_t> indexes(picture.pixels.size());
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        uint32_t colour = clut_colour(picture.pixels[i]);
        auto found = nearest.find(colour);
        if (found == nearest.end()) {
            // Equal distances keep the lower index, and an empty palette maps everything to 0.
            // Indexes are stored in a byte, so the palette may have at most 256 entries.
            int best = 0;
            for (size_t k = 1; k < palette.size(); ++k) {
                if (colour_distance(colour, palette[k]) < colour_distance(colour, palette[size_t(best)]))
                    best = int(k);
            }
            found = nearest.emplace(colour, uint8_t(best)).first;
        }
        indexes[i] = found->second;
    }
    return indexes;
}

std::vector<uint32_t> palette_instructions(const std::vector<uint32_t>& palette, int first_entry, int channel)
{
    std::vector<uint32_t> instructions;
    int bank = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        int entry = first_entry + int(i);
        // Entries are addressed within banks of 64, so a bank instruction is needed at the start
        // and at each crossing. On channel 0, three colours from entry 62 give bank 0, opcodes
        // 0xBE and 0xBF, then bank 1 and opcode 0x80.
        if (entry >> 6 != bank) {
            bank = entry >> 6;
            // Channel B's bank register adds 2 itself.
            instructions.push_back(0xC3000000u | uint32_t(channel == 0 ? bank : bank & 1));
        }
        // The mask also clears the top byte of the colour, which would otherwise disturb the
        // opcode.
        instructions.push_back(uint32_t(0x80 + (entry & 63)) << 24 | (palette[i] & 0xFCFCFC));
    }
    return instructions;
}

std::vector<uint8_t> clut4_pack(const std::vector<uint8_t>& indexes, int width, int height)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(indexes.size() / 2);
    for (int row = 0; row < height; ++row) {
        const uint8_t* line = &indexes[size_t(row) * size_t(width)];
        // The left pixel takes the high half, so indexes 3 and 10 become 0x3A. Only the low 4 bits
        // of an index survive, and the last pixel of an odd width is dropped.
        for (int column = 0; column + 1 < width; column += 2)
            bytes.push_back(uint8_t((line[column] & 15) << 4 | (line[column + 1] & 15)));
    }
    return bytes;
}

// Expects rows of exactly 384 indexes, each below 128. Lines are encoded separately, so no run
// crosses from one to the next.
std::vector<uint8_t> rl7_encode(const std::vector<uint8_t>& indexes, int height)
{
    std::vector<uint8_t> bytes;
    for (int row = 0; row < height; ++row)
        run_length_line(&indexes[size_t(row) * 384], 384, bytes);
    return bytes;
}

std::vector<uint8_t> rl3_encode(const std::vector<uint8_t>& indexes, int height)
{
    // Two pixels form one symbol, so 768 indexes become 384 symbols per line. Indexes must be
    // below 8, because bit 3 of the left one would land on the run marker.
    std::vector<uint8_t> pairs = clut4_pack(indexes, 768, height);
    std::vector<uint8_t> bytes;
    for (int row = 0; row < height; ++row)
        run_length_line(&pairs[size_t(row) * 384], 384, bytes);
    return bytes;
}

DyuvData dyuv_encode(const Picture& picture)
{
    DyuvData data;
    data.bytes.reserve(picture.pixels.size());
    std::vector<Yuv> line(size_t(picture.width));
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column)
            line[size_t(column)] =
                to_yuv(picture.pixels[size_t(row) * size_t(picture.width) + size_t(column)]);
        // Each line starts from its own first pixel, whose exact values go into starts, so errors
        // never carry over to the next line. The picture must be at least one pixel wide.
        int y = line[0].y;
        int u = line[0].u;
        int v = line[0].v;
        data.starts.push_back(uint32_t(y) << 16 | uint32_t(u) << 8 | uint32_t(v));
        for (int column = 0; column + 1 < picture.width; column += 2) {
            const Yuv& left = line[size_t(column)];
            const Yuv& right = line[size_t(column) + 1];
            int delta_u = nearest_delta(u, left.u);
            // The running values follow what a decoder will have after each delta, not the wanted
            // values, so the next delta corrects the error of the last one.
            u = (u + dyuv_deltas[delta_u]) & 0xFF;
            int delta_v = nearest_delta(v, left.v);
            v = (v + dyuv_deltas[delta_v]) & 0xFF;
            int delta_y1 = nearest_delta(y, left.y);
            y = (y + dyuv_deltas[delta_y1]) & 0xFF;
            int delta_y2 = nearest_delta(y, right.y);
            y = (y + dyuv_deltas[delta_y2]) & 0xFF;
            // A pair of pixels takes two bytes: the u code with the first luminance, then the v
            // code with the second. The colour differences come from the left pixel alone.
            data.bytes.push_back(uint8_t(delta_u << 4 | delta_y1));
            data.bytes.push_back(uint8_t(delta_v << 4 | delta_y2));
        }
    }
    return data;
}

Rgb555Data rgb555_encode(const Picture& picture)
{
    Rgb555Data data;
    for (uint32_t pixel : picture.pixels) {
        uint32_t red = video_level(uint8_t(pixel >> 16), 8) >> 3;
        uint32_t green = video_level(uint8_t(pixel >> 8), 8) >> 3;
        uint32_t blue = video_level(uint8_t(pixel), 8) >> 3;
        // Alpha below 128 sets the top bit of the high byte; the colour bits are written either
        // way.
        uint32_t transparent = (pixel >> 24) < 128 ? 0x80 : 0;
        // Green is split across the bytes, its upper two bits here and its lower three in the low
        // byte. Opaque white has 30 in each component and gives 0x7B and 0xDE.
        data.high.push_back(uint8_t(transparent | red << 2 | green >> 3));
        data.low.push_back(uint8_t((green & 7) << 5 | blue));
    }
    return data;
}

} // namespace picture
