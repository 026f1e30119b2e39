// The OS-9 module header and its checks, shared by the kernel (module loading,
// `F$DatMod`, `F$CRC`) and the host tools that build modules.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte offsets of the header fields, from the module start; all big-endian.
constexpr uint32_t MODULE_OFFSET_SYNC = 0x00;            // 2 bytes, MODULE_SYNC
constexpr uint32_t MODULE_OFFSET_SYSTEM_REVISION = 0x02; // 2 bytes
constexpr uint32_t MODULE_OFFSET_SIZE = 0x04;            // 4 bytes, header and CRC included
constexpr uint32_t MODULE_OFFSET_OWNER = 0x08;           // 4 bytes
constexpr uint32_t MODULE_OFFSET_NAME = 0x0C;            // 4 bytes, to a zero-terminated name
constexpr uint32_t MODULE_OFFSET_ACCESS = 0x10;          // 2 bytes, access permissions
constexpr uint32_t MODULE_OFFSET_TYPE = 0x12;            // 1 byte
constexpr uint32_t MODULE_OFFSET_LANGUAGE = 0x13;        // 1 byte
constexpr uint32_t MODULE_OFFSET_ATTRIBUTES = 0x14;      // 1 byte
constexpr uint32_t MODULE_OFFSET_REVISION = 0x15;        // 1 byte
constexpr uint32_t MODULE_OFFSET_EDITION = 0x16;         // 2 bytes
constexpr uint32_t MODULE_OFFSET_USAGE = 0x18;           // 4 bytes, usage comment offset
constexpr uint32_t MODULE_OFFSET_SYMBOLS = 0x1C;         // 4 bytes, symbol table offset
constexpr uint32_t MODULE_OFFSET_PARITY = 0x2E;          // 2 bytes, see module_header_parity
constexpr uint32_t MODULE_OFFSET_EXEC = 0x30;            // 4 bytes; a data module's data offset
constexpr uint32_t MODULE_OFFSET_EXCEPTION = 0x34;       // 4 bytes
constexpr uint32_t MODULE_OFFSET_DATA_SIZE = 0x38;       // 4 bytes
constexpr uint32_t MODULE_OFFSET_STACK_SIZE = 0x3C;      // 4 bytes
constexpr uint32_t MODULE_OFFSET_INIT_DATA = 0x40;       // 4 bytes, 0 = none
constexpr uint32_t MODULE_OFFSET_INIT_REFS = 0x44;       // 4 bytes, 0 = none

constexpr uint16_t MODULE_SYNC = 0x4AFC;
constexpr uint32_t MODULE_MIN_SIZE = 48;              // bytes: the common header up to the parity
constexpr uint32_t MODULE_PROGRAM_HEADER_SIZE = 0x48; // bytes: common header and program fields
constexpr uint32_t MODULE_PARITY_WORDS = 23;          // big-endian words at 0x00-0x2C
constexpr uint32_t MODULE_CRC_BYTES = 3;              // the CRC closes every module

constexpr uint8_t MODULE_TYPE_PROGRAM = 1;
constexpr uint8_t MODULE_TYPE_DATA = 4;
constexpr uint8_t MODULE_LANGUAGE_OBJECT = 1; // 68000 machine code

// The CRC of a module is computed from this start value over all bytes but the
// last three, which then hold its complement; the CRC over the whole module from
// the same start value is then MODULE_CRC_GOOD.
constexpr uint32_t MODULE_CRC_INITIAL = 0xFFFFFF;
constexpr uint32_t MODULE_CRC_GOOD = 0x800FE3;

// One byte of the 24-bit module CRC (polynomial 0x800063, most significant bit
// first, no final inversion); the result is the new accumulator's low 24 bits.
uint32_t module_crc_byte(uint32_t accumulator, uint8_t byte);

// The module CRC of `count` host bytes from `accumulator`: the low 24 bits.
uint32_t module_crc_bytes(uint32_t accumulator, const uint8_t* bytes, size_t count);

// The header parity word: the complement of the exclusive-or of the 23
// big-endian words at offsets 0x00-0x2C of `header` (at least 46 bytes).
uint16_t module_header_parity(const uint8_t* header);
