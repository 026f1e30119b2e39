// The encoders behind cdi_picture: reading a PNG or PPM picture and turning
// it into the plane data of the CD-i display (CLUT indexes, run-length lines,
// DYUV deltas, RGB555 byte pairs) and the display-control instructions that
// load its colours.
//
// Colours are 0xAARRGGBB; alpha matters only for the RGB555 transparency bit.
// Plane colours are video levels: the display mixes a plane as
// 16 + ((k - 16) * weight >> 6) and expands the result from 16-235 to 0-255,
// so every encoder maps the source colour c to the level k that comes back
// as c when the plane is shown alone at the full weight 63.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture {

constexpr int MAX_SIDE = 4096; // pixels; larger pictures are refused

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, rows top to bottom
};

// Reads a PNG (8 bits per sample, any colour type, not interlaced) or a
// binary PPM (P6, maxval 255). On failure returns false with a message.
bool picture_read_png(const std::vector<uint8_t>& bytes, Picture& picture, std::string& error);
bool picture_read_ppm(const std::vector<uint8_t>& bytes, Picture& picture, std::string& error);
bool picture_read_file(const std::string& path, Picture& picture, std::string& error);

// The stored level, a multiple of `step` (1, 4 for the colour table, 8 for
// RGB555), that a plane shown alone at weight 63 displays nearest to the
// full-range component `full`; and the component it displays for `stored`.
uint8_t video_level(uint8_t full, int step);
uint8_t displayed_level(uint8_t stored);

// Palette of at most `max_colours` video-level colours (each 0xRRGGBB with
// the two low bits of every component clear, as the colour table keeps
// them): the picture's own colours when they fit, else a median cut.
std::vector<uint32_t> palette_build(const Picture& picture, int max_colours);
// A given palette: the video-level colours of `count` pixels of `colours`
// from pixel `first` on (fewer where the picture ends).
std::vector<uint32_t> palette_take(const Picture& colours, int first, int count);
// The index of the nearest palette colour for every pixel.
std::vector<uint8_t> palette_map(const Picture& picture, const std::vector<uint32_t>& palette);
// Display-control instructions that load `palette` into the colour table from
// entry `first_entry` on, executed by channel `channel` (0 = A, 1 = B): a bank
// select (0xC3) before the first entry and at each 64-entry bank boundary,
// then one load (0x80 + entry within the bank) per colour. Channel B reaches
// only entries 128-255, so for it `first_entry` must be 128 or more.
std::vector<uint32_t> palette_instructions(const std::vector<uint32_t>& palette, int first_entry,
                                           int channel);

// CLUT4: two pixels per byte, the left one in the high nibble (`width` even).
std::vector<uint8_t> clut4_pack(const std::vector<uint8_t>& indexes, int width, int height);
// Run-length lines of full width (768 positions): CLUT7 (RL7)
// takes 384 indexes below 128 per line, one byte per single pixel and a byte
// with bit 7 set plus a count (1-255, 0 = to the end of the line) per run;
// CLUT4 (RL3) takes 768 indexes below 8 per line, paired as in clut4_pack,
// each pair a single byte or a byte with bit 7 set and a count of pairs.
std::vector<uint8_t> rl7_encode(const std::vector<uint8_t>& indexes, int height);
std::vector<uint8_t> rl3_encode(const std::vector<uint8_t>& indexes, int height);

// DYUV: byte pairs (U and Y deltas, V and Y deltas) for two pixels each, and
// per line the start value 0xYYUUVV the decoder begins that line from. The
// encoder chooses each delta greedily, from the value the decoder will have.
struct DyuvData {
    std::vector<uint8_t> bytes;   // width bytes per line
    std::vector<uint32_t> starts; // one per line
};
extern const uint8_t dyuv_deltas[16];
DyuvData dyuv_encode(const Picture& picture); // width even

// RGB555 across the two planes: per pixel a high byte (transparency bit 7 set
// where alpha is below 128, red, the top two bits of green) for plane A and a
// low byte (the rest of green, blue) for plane B.
struct Rgb555Data {
    std::vector<uint8_t> high;
    std::vector<uint8_t> low;
};
Rgb555Data rgb555_encode(const Picture& picture);

} // namespace picture
