// cdi_picture: turns a PNG or PPM picture into plane data for the CD-i
// display, for the pictures of our guest discs.
//
// Usage: cdi_picture [options] INPUT OUTPUT
//   --coding C        clut8 (default), clut7, clut4, rgb555 or dyuv
//   --rle             run-length lines: clut7 (RL7, pictures 384 wide) or
//                     clut4 (RL3, 768 wide, at most 8 colours)
//   --colours N       at most N palette colours (default: all the coding
//                     holds: 256, 128, 16, or 8 for run-length clut4)
//   --first-entry N   colour table entry of the first palette colour (default
//                     0, or 128 with --channel b); the plane bytes count from it
//   --channel a|b     the channel whose display program loads the palette or
//                     the DYUV start values (default a)
//   --palette FILE    take the palette from the pixels of the picture FILE
//                     (a colour table, entry n at pixel n), from pixel
//                     --first-entry on, instead of building one
//   --transparent RRGGBB
//                     pixels of this colour count as transparent (the
//                     RGB555 transparency bit; PNG alpha below 128 does too)
// Output files, all big-endian where a value has several bytes:
//   clut8, clut7, clut4  OUTPUT: the plane bytes, line after line (one byte
//                        per pixel; clut4 two pixels per byte, left one high)
//                        OUTPUT.clut: the palette as display-control
//                        instructions, a CLUT bank select (0xC3) then loads
//                        (0x80-0xBF), to be written into a field control table
//   rgb555               OUTPUT.a: the high bytes (plane A), OUTPUT.b: the low
//                        bytes (plane B), one per pixel
//   dyuv                 OUTPUT: the plane bytes (two per two pixels);
//                        OUTPUT.start: per line the instruction that loads its
//                        start value (0xCAyyuuvv for channel A, 0xCB for B),
//                        to be written into a column of a line control table
// Colours are stored as video levels that a plane at weight 63 shows as the
// source colours. Exit code 0 on success, 1 for an unreadable or unsuitable
// picture or an unwritable output, 2 for a bad command line.

#include "tools/picture_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

enum class Coding { CLUT8, CLUT7, CLUT4, RGB555, DYUV };

struct Options {
    Coding coding = Coding::CLUT8;
    bool run_length = false;
    int colours = 0; // 0: as many as the coding holds
    int first_entry = -1;
    int channel = 0;
    const char* palette = nullptr;
    long transparent = -1; // 0xRRGGBB, -1 = none
    const char* input = nullptr;
    const char* output = nullptr;
};

int usage(const char* message)
{
    std::fprintf(stderr, "cdi_picture: %s\n", message);
    std::fprintf(stderr, "usage: cdi_picture [--coding clut8|clut7|clut4|rgb555|dyuv] [--rle] [--colours N]\n"
                         "                   [--first-entry N] [--channel a|b] [--palette FILE]\n"
                         "                   [--transparent RRGGBB] INPUT OUTPUT\n");
    return 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "cdi_picture: %s\n", message.c_str());
    return 1;
}

bool parse_number(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    long number = std::strtol(text, &end, 0);
    if (end == text || *end != 0 || number < low || number > high)
        return false;
    value = int(number);
    return true;
}

bool parse_coding(const char* text, Coding& coding)
{
    static const struct {
        const char* name;
        Coding coding;
    } names[] = {{"clut8", Coding::CLUT8},
                 {"clut7", Coding::CLUT7},
                 {"clut4", Coding::CLUT4},
                 {"rgb555", Coding::RGB555},
                 {"dyuv", Coding::DYUV}};
    for (const auto& name : names) {
        if (std::strcmp(text, name.name) == 0) {
            coding = name.coding;
            return true;
        }
    }
    return false;
}

// Returns 0 when the options are good, else the usage exit code.
int parse_options(int argc, char** argv, Options& options)
{
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool has_value = i + 1 < argc;
        if (std::strcmp(argument, "--rle") == 0) {
            options.run_length = true;
        } else if (std::strcmp(argument, "--coding") == 0) {
            if (!has_value || !parse_coding(argv[++i], options.coding))
                return usage("--coding needs clut8, clut7, clut4, rgb555 or dyuv");
        } else if (std::strcmp(argument, "--colours") == 0) {
            if (!has_value || !parse_number(argv[++i], 1, 256, options.colours))
                return usage("--colours needs a number from 1 to 256");
        } else if (std::strcmp(argument, "--first-entry") == 0) {
            if (!has_value || !parse_number(argv[++i], 0, 255, options.first_entry))
                return usage("--first-entry needs a number from 0 to 255");
        } else if (std::strcmp(argument, "--channel") == 0) {
            const char* value = has_value ? argv[++i] : "";
            if (std::strcmp(value, "a") != 0 && std::strcmp(value, "b") != 0)
                return usage("--channel needs a or b");
            options.channel = value[0] == 'a' ? 0 : 1;
        } else if (std::strcmp(argument, "--palette") == 0) {
            if (!has_value)
                return usage("--palette needs a picture file");
            options.palette = argv[++i];
        } else if (std::strcmp(argument, "--transparent") == 0) {
            int colour = 0;
            if (!has_value || !parse_number((std::string("0x") + argv[++i]).c_str(), 0, 0xFFFFFF, colour))
                return usage("--transparent needs a colour RRGGBB");
            options.transparent = colour;
        } else if (argument[0] == '-' && argument[1] == '-') {
            return usage((std::string("unknown option ") + argument).c_str());
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2)
        return usage("an input picture and an output name are needed");
    options.input = files[0];
    options.output = files[1];
    if (options.run_length && options.coding != Coding::CLUT7 && options.coding != Coding::CLUT4)
        return usage("--rle is for clut7 and clut4");
    return 0;
}

bool write_file(const std::string& path, const uint8_t* bytes, size_t count)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
    return bool(stream);
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return write_file(path, bytes.data(), bytes.size());
}

bool write_words(const std::string& path, const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(word >> shift));
    }
    return write_bytes(path, bytes);
}

// Largest palette of a coding, and the mask its plane bytes keep of an entry.
int coding_colours(const Options& options)
{
    switch (options.coding) {
    case Coding::CLUT7:
        return 128;
    case Coding::CLUT4:
        return options.run_length ? 8 : 16;
    default:
        return 256;
    }
}

int convert_clut(const Options& options, const picture::Picture& source)
{
    int capacity = coding_colours(options);
    int colours = options.colours != 0 ? std::min(options.colours, capacity) : capacity;
    int first_entry = options.first_entry >= 0 ? options.first_entry : options.channel == 1 ? 128 : 0;
    if (options.channel == 1 && first_entry < 128)
        return fail("channel B loads only colour table entries 128-255");
    if (options.run_length && options.coding == Coding::CLUT7 && source.width != 384)
        return fail("run-length clut7 pictures are 384 pixels wide");
    if (options.run_length && options.coding == Coding::CLUT4 && source.width != 768)
        return fail("run-length clut4 pictures are 768 pixels wide");
    if (options.coding == Coding::CLUT4 && source.width % 2 != 0)
        return fail("clut4 pictures have an even width");

    std::vector<uint32_t> palette;
    if (options.palette) {
        picture::Picture table;
        std::string error;
        if (!picture::picture_read_file(options.palette, table, error))
            return fail(std::string(options.palette) + ": " + error);
        palette = picture::palette_take(table, first_entry, colours);
        if (palette.empty())
            return fail(std::string(options.palette) + " has no colour at entry " +
                        std::to_string(first_entry));
    } else {
        palette = picture::palette_build(source, colours);
    }
    // A plane byte selects an entry within the coding's span of the table.
    int mask = capacity - 1;
    int last_entry = first_entry + int(palette.size()) - 1;
    if (last_entry > 255 || (first_entry & ~mask) != (last_entry & ~mask))
        return fail("the palette does not fit in one span of " + std::to_string(capacity) +
                    " colour table entries from --first-entry");
    std::vector<uint8_t> indexes = picture::palette_map(source, palette);
    for (uint8_t& index : indexes)
        index = uint8_t((first_entry + index) & mask);

    std::vector<uint8_t> plane;
    if (options.coding == Coding::CLUT4)
        plane = options.run_length ? picture::rl3_encode(indexes, source.height)
                                   : picture::clut4_pack(indexes, source.width, source.height);
    else
        plane = options.run_length ? picture::rl7_encode(indexes, source.height) : indexes;
    std::string output = options.output;
    if (!write_bytes(output, plane) ||
        !write_words(output + ".clut", picture::palette_instructions(palette, first_entry, options.channel)))
        return fail("cannot write " + output);
    return 0;
}

int convert_dyuv(const Options& options, const picture::Picture& source)
{
    if (source.width % 2 != 0)
        return fail("dyuv pictures have an even width");
    picture::DyuvData data = picture::dyuv_encode(source);
    uint32_t opcode = options.channel == 0 ? 0xCA000000u : 0xCB000000u;
    for (uint32_t& start : data.starts)
        start |= opcode;
    std::string output = options.output;
    if (!write_bytes(output, data.bytes) || !write_words(output + ".start", data.starts))
        return fail("cannot write " + output);
    return 0;
}

int convert_rgb555(const Options& options, const picture::Picture& source)
{
    picture::Rgb555Data data = picture::rgb555_encode(source);
    std::string output = options.output;
    if (!write_bytes(output + ".a", data.high) || !write_bytes(output + ".b", data.low))
        return fail("cannot write " + output);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (int code = parse_options(argc, argv, options); code != 0)
        return code;
    picture::Picture source;
    std::string error;
    if (!picture::picture_read_file(options.input, source, error))
        return fail(std::string(options.input) + ": " + error);
    for (uint32_t& pixel : source.pixels) {
        if (long(pixel & 0xFFFFFF) == options.transparent)
            pixel &= 0xFFFFFF;
    }
    switch (options.coding) {
    case Coding::DYUV:
        return convert_dyuv(options, source);
    case Coding::RGB555:
        return convert_rgb555(options, source);
    default:
        return convert_clut(options, source);
    }
}
