#include "kernel/module_format.h"

namespace {

// One byte's step of the CRC, a bit at a time.
constexpr uint32_t crc_byte_by_bits(uint32_t accumulator, uint8_t byte)
{
    accumulator ^= static_cast<uint32_t>(byte) << 16;
    for (int bit = 0; bit < 8; ++bit) {
        accumulator <<= 1;
        if (accumulator & 0x1000000) {
            accumulator ^= 0x800063;
        }
    }
    return accumulator & 0xFFFFFF;
}

struct CrcTable {
    uint32_t step[256];
};

constexpr CrcTable make_crc_table()
{
    CrcTable table{};
    for (uint32_t top = 0; top < 256; ++top)
        table.step[top] = crc_byte_by_bits(0, uint8_t(top));
    return table;
}

// The step is linear: the accumulator's top byte, with the input byte folded
// in, is looked up; its low 16 bits only move up by a byte.
constexpr CrcTable CRC_TABLE = make_crc_table();

} // namespace

uint32_t module_crc_byte(uint32_t accumulator, uint8_t byte)
{
    uint32_t top = ((accumulator >> 16) ^ byte) & 0xFF;
    return ((accumulator & 0xFFFF) << 8) ^ CRC_TABLE.step[top];
}

uint32_t module_crc_bytes(uint32_t accumulator, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        accumulator = module_crc_byte(accumulator, bytes[i]);
    }
    return accumulator & 0xFFFFFF;
}

uint16_t module_header_parity(const uint8_t* header)
{
    uint16_t parity = 0;
    for (uint32_t word = 0; word < MODULE_PARITY_WORDS; ++word) {
        parity ^= static_cast<uint16_t>(header[2 * word] << 8 | header[2 * word + 1]);
    }
    return static_cast<uint16_t>(~parity);
}
