// The emulated player's RAM: one flat 24-bit address space, all of it RAM,
// big-endian. The processor core reaches it through the eight accessors
// below; the kernel and devices read and write `mem_ram` directly.
#pragma once

#include <cstdint>
#include <cstring>

// The accessors sit on nearly every instruction of the processor core; the
// compiler must not leave them as calls.
#define MEM_ACCESSOR [[gnu::always_inline]] inline

constexpr uint32_t MEM_ADDRESS_MASK = 0xFFFFFF;
constexpr uint32_t MEM_SIZE = 0x1000000;
// Spare bytes past the end, touched only by a word read at the last address.
constexpr uint32_t MEM_SPARE = 16;
constexpr uint32_t MEM_LOW_LIMIT = 0x010000;

// The RAM block (MEM_SIZE + MEM_SPARE bytes), created by mem_init.
extern uint8_t* mem_ram;

// Write watch: writes whose first byte lies in [start, end) are reported.
struct WriteWatch {
    uint32_t start = 0;
    uint32_t end = 0;
};
extern WriteWatch mem_write_watch;

// Creates the zero-filled RAM once; later calls clear it again.
void mem_init();

namespace detail {
// Reports a write whose first byte is at the masked address, if it lies in
// the watch or in low memory; only logs when tracing is on. Out of line and
// called after the store, so that the accessors keep nothing for it.
void mem_report_write(uint32_t address);

inline bool mem_write_is_reported(uint32_t address)
{
    return address < MEM_LOW_LIMIT || (address >= mem_write_watch.start && address < mem_write_watch.end);
}

// A long at a masked address up to this one lies whole in the RAM; one past
// it wraps to address 0 byte by byte.
constexpr uint32_t MEM_LAST_WHOLE_LONG = MEM_SIZE - 4;
} // namespace detail

// Big-endian values at a host pointer into the RAM; compilers turn each into
// one load or store with a byte swap.
inline uint32_t load_big_endian_16(const uint8_t* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}
inline uint32_t load_big_endian_32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void store_big_endian_16(uint8_t* p, uint32_t value)
{
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    std::memcpy(p, bytes, 2);
}
inline void store_big_endian_32(uint8_t* p, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    std::memcpy(p, bytes, 4);
}

MEM_ACCESSOR uint32_t mem_read_byte(uint32_t address)
{
    return mem_ram[address & MEM_ADDRESS_MASK];
}

// A word at 0xFFFFFF takes its low byte from the first spare byte, which is
// always 0.
MEM_ACCESSOR uint32_t mem_read_word(uint32_t address)
{
    return load_big_endian_16(mem_ram + (address & MEM_ADDRESS_MASK));
}

MEM_ACCESSOR uint32_t mem_read_long(uint32_t address)
{
    uint32_t a = address & MEM_ADDRESS_MASK;
    if (a <= detail::MEM_LAST_WHOLE_LONG) [[likely]]
        return load_big_endian_32(mem_ram + a);
    return (mem_read_word(a) << 16) | mem_read_word(a + 2);
}

MEM_ACCESSOR void mem_write_byte(uint32_t address, uint32_t value)
{
    uint32_t a = address & MEM_ADDRESS_MASK;
    mem_ram[a] = uint8_t(value);
    if (detail::mem_write_is_reported(a)) [[unlikely]]
        detail::mem_report_write(a);
}

MEM_ACCESSOR void mem_write_word(uint32_t address, uint32_t value)
{
    uint32_t a = address & MEM_ADDRESS_MASK;
    if (a < MEM_ADDRESS_MASK) [[likely]] {
        store_big_endian_16(mem_ram + a, value);
    } else {
        mem_ram[a] = uint8_t(value >> 8);
        mem_ram[0] = uint8_t(value);
    }
    if (detail::mem_write_is_reported(a)) [[unlikely]]
        detail::mem_report_write(a);
}

MEM_ACCESSOR void mem_write_long(uint32_t address, uint32_t value)
{
    uint32_t a = address & MEM_ADDRESS_MASK;
    if (a <= detail::MEM_LAST_WHOLE_LONG) [[likely]] {
        store_big_endian_32(mem_ram + a, value);
    } else {
        for (uint32_t i = 0; i < 4; i++)
            mem_ram[(a + i) & MEM_ADDRESS_MASK] = uint8_t(value >> (24 - 8 * i));
    }
    if (detail::mem_write_is_reported(a)) [[unlikely]]
        detail::mem_report_write(a);
}

// The host bytes of the emulated block [address, address + bytes), for the
// core's multi-register moves, or null when the block wraps at the top of
// memory. The writing form is also null when a write to any of its bytes
// would be reported; the caller then moves the block through the accessors
// above, one value at a time.
inline const uint8_t* mem_block_for_reading(uint32_t address, uint32_t bytes)
{
    uint32_t a = address & MEM_ADDRESS_MASK;
    return a + bytes <= MEM_SIZE ? mem_ram + a : nullptr;
}

inline uint8_t* mem_block_for_writing(uint32_t address, uint32_t bytes)
{
    uint32_t a = address & MEM_ADDRESS_MASK;
    bool reported = a < MEM_LOW_LIMIT || (a < mem_write_watch.end && a + bytes > mem_write_watch.start);
    return a + bytes <= MEM_SIZE && !reported ? mem_ram + a : nullptr;
}

// Reads for the disassembler: the same as the plain reads, never reported.
inline uint32_t mem_read_word_disasm(uint32_t address)
{
    return mem_read_word(address);
}
inline uint32_t mem_read_long_disasm(uint32_t address)
{
    return mem_read_long(address);
}

// Helpers for the kernel and devices, which write RAM directly (unchecked).
inline uint32_t mem_get_word(uint32_t address)
{
    return mem_read_word(address);
}
inline uint32_t mem_get_long(uint32_t address)
{
    return mem_read_long(address);
}
inline void mem_put_byte(uint32_t address, uint32_t value)
{
    mem_ram[address & MEM_ADDRESS_MASK] = uint8_t(value);
}
inline void mem_put_word(uint32_t address, uint32_t value)
{
    mem_put_byte(address, value >> 8);
    mem_put_byte(address + 1, value);
}
inline void mem_put_long(uint32_t address, uint32_t value)
{
    mem_put_word(address, value >> 16);
    mem_put_word(address + 2, value);
}
