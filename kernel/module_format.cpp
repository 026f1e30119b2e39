/*
 * Holds the arithmetic of the two module checks: the buffer CRC chains the byte step, so a CRC can
 * be carried across pieces, while the header parity stands alone.
 */
#include "kernel/module_format.h"

uint32_t module_crc_byte(uint32_t accumulator, uint8_t byte)
{
    accumulator ^= static_cast<uint32_t>(byte) << 16;
    for (int bit = 0; bit < 8; ++bit) {
        accumulator <<= 1;
        if (accumulator & 0x1000000) {
            // The constant lacks bit 24, so the shifted-out bit stays above and the final mask
            // drops it.
            accumulator ^= 0x800063;
        }
    }
    return accumulator & 0xFFFFFF;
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
