// PNG snapshots of the field picture: 384 x 280 RGB (the even columns),
// stored uncompressed in a zlib stream, so the same picture always gives the
// same 322 928 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PNG_WIDTH = 384;
constexpr int PNG_HEIGHT = 280;
constexpr long PNG_FILE_SIZE = 322928;

// pixels: 280 rows of 768 0xAARRGGBB values. Returns false, with errno telling
// why, when the file cannot be created or written whole (a full disc).
bool png_write_snapshot(const char* path, const uint32_t* pixels);

// The PNG chunk checksum (CRC-32, reflected polynomial 0xEDB88320).
uint32_t png_crc32(const uint8_t* data, size_t length, uint32_t crc = 0);
