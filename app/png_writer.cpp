/*
 * Turns a field picture into a complete PNG held in memory, then writes it out chunk by chunk. The
 * pixels become filtered rows, the rows are wrapped in a zlib stream of stored blocks, and that
 * stream becomes the one IDAT chunk. Each buffer is sized exactly by the constants below, so the
 * filter and stream builders do no bounds checks of their own. Write errors are not tested call by
 * call but gathered once at the end.
 */
#include "app/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/host_file.h"

namespace {

constexpr int SOURCE_WIDTH = 768;
constexpr size_t ROW_BYTES = 1 + PNG_WIDTH * 3;
constexpr size_t IMAGE_BYTES = ROW_BYTES * PNG_HEIGHT; // 322 840
constexpr size_t STORED_BLOCK_MAX = 65535;
// Rounded up: 322 840 bytes make four full blocks and a fifth of 60 700. Each block costs five
// header bytes in ZLIB_BYTES.
constexpr size_t STORED_BLOCKS = (IMAGE_BYTES + STORED_BLOCK_MAX - 1) / STORED_BLOCK_MAX;
constexpr size_t ZLIB_BYTES = 2 + STORED_BLOCKS * 5 + IMAGE_BYTES + 4; // 322 871

uint32_t crc_table[256];
bool crc_table_ready = false;

void build_crc_table()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
    crc_table_ready = true;
}

uint32_t update_crc(uint32_t crc, const uint8_t* data, size_t length)
{
    if (!crc_table_ready)
        build_crc_table();
    for (size_t i = 0; i < length; ++i)
        crc = crc_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t adler32(const uint8_t* data, size_t length)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; ++i) {
        // Reducing at every byte keeps both sums below 65521, so they fit the two 16-bit halves of
        // the result.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void put_be32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

void filter_image(const uint32_t* pixels, uint8_t* image)
{
    for (int y = 0; y < PNG_HEIGHT; ++y) {
        uint8_t* row = image + size_t(y) * ROW_BYTES;
        *row++ = 0; // filter type None
        const uint32_t* source = pixels + size_t(y) * SOURCE_WIDTH;
        for (int x = 0; x < PNG_WIDTH; ++x) {
            // Only even columns are taken, the last being 766 of 768; the top byte of the pixel is
            // dropped.
            uint32_t pixel = source[2 * x];
            *row++ = uint8_t(pixel >> 16);
            *row++ = uint8_t(pixel >> 8);
            *row++ = uint8_t(pixel);
        }
    }
}

void build_zlib_stream(const uint8_t* image, uint8_t* stream)
{
    uint8_t* out = stream;
    *out++ = 0x78;
    *out++ = 0x01;
    for (size_t offset = 0; offset < IMAGE_BYTES; offset += STORED_BLOCK_MAX) {
        // Stored block header: a last-block flag, then the length and its complement, low byte
        // first. The fifth block starts at 262 140 with length 60 700 (0xED1C), giving 01 1C ED E3
        // 12.
        size_t length = IMAGE_BYTES - offset < STORED_BLOCK_MAX ? IMAGE_BYTES - offset : STORED_BLOCK_MAX;
        *out++ = offset + length == IMAGE_BYTES ? 1 : 0;
        *out++ = uint8_t(length);
        *out++ = uint8_t(length >> 8);
        *out++ = uint8_t(~length);
        *out++ = uint8_t(~length >> 8);
        std::memcpy(out, image + offset, length);
        out += length;
    }
    // The checksum covers the filtered rows, not the block headers, and is big-endian unlike the
    // block lengths.
    put_be32(out, adler32(image, IMAGE_BYTES));
}

void write_chunk(FILE* file, const char* type, const uint8_t* data, size_t length)
{
    uint8_t header[8];
    put_be32(header, uint32_t(length));
    std::memcpy(header + 4, type, 4);
    // The CRC runs over type and data but not the length field.
    uint32_t crc = update_crc(0xFFFFFFFFu, header + 4, 4);
    crc = update_crc(crc, data, length) ^ 0xFFFFFFFFu;
    uint8_t trailer[4];
    put_be32(trailer, crc);
    std::fwrite(header, 1, 8, file);
    if (length > 0)
        std::fwrite(data, 1, length, file);
    std::fwrite(trailer, 1, 4, file);
}

} // namespace

uint32_t png_crc32(const uint8_t* data, size_t length, uint32_t crc)
{
    // Undoing the final inversion first lets a caller pass an earlier result to continue over the
    // next piece of data.
    return update_crc(crc ^ 0xFFFFFFFFu, data, length) ^ 0xFFFFFFFFu;
}

bool png_write_snapshot(const char* path, const uint32_t* pixels)
{
    uint8_t* image = static_cast<uint8_t*>(std::malloc(IMAGE_BYTES));
    uint8_t* stream = static_cast<uint8_t*>(std::malloc(ZLIB_BYTES));
    FILE* file = image && stream ? host_fopen(path, "wb") : nullptr;
    if (!file) {
        // Kept across the frees, because the caller reports errno.
        int open_error = errno;
        std::free(image);
        std::free(stream);
        errno = open_error;
        return false;
    }
    filter_image(pixels, image);
    build_zlib_stream(image, stream);

    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t ihdr[13] = {};
    put_be32(ihdr, PNG_WIDTH);
    put_be32(ihdr + 4, PNG_HEIGHT);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // truecolour RGB
    std::fwrite(SIGNATURE, 1, sizeof SIGNATURE, file);
    write_chunk(file, "IHDR", ihdr, sizeof ihdr);
    write_chunk(file, "IDAT", stream, ZLIB_BYTES);
    write_chunk(file, "IEND", nullptr, 0);
    std::free(image);
    std::free(stream);
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    // Saved before fclose can change it; an error from fclose counts only when nothing failed
    // earlier.
    int write_error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        write_error = errno;
    }
    if (!written)
        errno = write_error;
    return written;
}
