/*
 * Writes pictures with png_write_snapshot and checks the files from outside: equal bytes for equal
 * pixels, a fixed size, and content that a Python script decodes on its own. Failing targets must
 * return false and leave the reason in errno. The source is 768 by 280 pixels and the PNG 384 by
 * 280, so the striped picture shows which columns are kept. The tests need a POSIX system with
 * python3 on its path.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/png_writer.h"

namespace {

std::vector<uint32_t> striped_picture()
{
    // Even columns red, odd columns blue; a green row marks the top.
    std::vector<uint32_t> pixels(768 * 280);
    // Pixels are 0xAARRGGBB: 0xFFFF0000 is opaque red. If odd columns were taken or neighbours
    // averaged, blue would show in the rows below the green one.
    for (int y = 0; y < 280; ++y)
        for (int x = 0; x < 768; ++x)
            pixels[size_t(y) * 768 + size_t(x)] = y == 0 ? 0xFF00FF00u : (x % 2 ? 0xFF0000FFu : 0xFFFF0000u);
    return pixels;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PngSnapshot, ExactSizeReproducibleAndDecodable)
{
    auto folder = std::filesystem::temp_directory_path() / ("vantrel-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto pixels = striped_picture();
    ASSERT_TRUE(png_write_snapshot((folder / "a.png").c_str(), pixels.data()));
    ASSERT_TRUE(png_write_snapshot((folder / "b.png").c_str(), pixels.data()));
    EXPECT_EQ(std::filesystem::file_size(folder / "a.png"), uint64_t(PNG_FILE_SIZE));
    EXPECT_EQ(read_file(folder / "a.png"), read_file(folder / "b.png"));

    // An independent reader: Python's zlib inflates the IDAT and checks the
    // chunk CRCs and the pixels.
    std::string script = folder.string() + "/check.py";
    // A decoded row is one filter byte and 384 pixels of 3 bytes, 1153 in all, so row 1 starts at
    // byte 1153. A failed assert makes Python exit with a status other than 0.
    std::ofstream(script) << R"(import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, chunks = 8, {}
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos+8])
    body = data[pos+8:pos+8+length]
    crc, = struct.unpack('>I', data[pos+8+length:pos+12+length])
    assert zlib.crc32(kind + body) == crc, kind
    chunks[kind] = body
    pos += 12 + length
w, h, depth, colour = struct.unpack('>IIBB', chunks[b'IHDR'][:10])
assert (w, h, depth, colour) == (384, 280, 8, 2)
raw = zlib.decompress(chunks[b'IDAT'])
assert len(raw) == 280 * 1153
assert raw[0] == 0 and raw[1:4] == b'\x00\xff\x00'
row = raw[1153:2306]
assert row[0] == 0 and row[1:] == b'\xff\x00\x00' * 384
print('ok')
)";
    std::string command = "python3 " + script + " " + (folder / "a.png").string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char answer[16] = {};
    size_t got = std::fread(answer, 1, sizeof answer - 1, pipe);
    int status = pclose(pipe);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(answer, got), "ok\n");
    std::filesystem::remove_all(folder);
}

TEST(PngSnapshot, MissingFolderWritesNothing)
{
    std::vector<uint32_t> pixels(768 * 280, 0xFF000000u);
    EXPECT_FALSE(png_write_snapshot("/nonexistent-folder-vantrel/f00001.png", pixels.data()));
    // Read right after the call, before another library call can change errno.
    EXPECT_EQ(errno, ENOENT);
}

// A disc that fills up while the picture is written (/dev/full refuses every
// byte) is a failure, not a snapshot.
TEST(PngSnapshot, FullDiscIsAFailure)
{
    std::vector<uint32_t> pixels(768 * 280, 0xFF000000u);
    EXPECT_FALSE(png_write_snapshot("/dev/full", pixels.data()));
    EXPECT_EQ(errno, ENOSPC);
}

TEST(PngSnapshot, Crc32KnownValue)
{
    // The array has a tenth byte, the terminator, which is left out; CBF43926 is the standard
    // check value of CRC-32 for these nine digits.
    const uint8_t text[] = "123456789";
    EXPECT_EQ(png_crc32(text, 9), 0xCBF43926u);
}

} // namespace
