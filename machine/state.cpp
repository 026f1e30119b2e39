/*
 * Turns machine tables into a flat byte buffer of tagged sections and back. Writing appends to one
 * growing vector: begin_section leaves a gap for the length, which end_section fills once the body
 * is there. Reading works on memory the reader does not own: open_section finds a tag and sets the
 * window from position to end, and reads advance through it. A failed read zero-fills its target
 * and sets a flag that stays set, so callers may read on and check failed once at the end.
 */
#include "machine/state.h"

#include <bit>
#include <cstring>

void StateWriter::begin_section(const char* tag)
{
    // Kept as an offset because the vector may move its memory as the body grows.
    section_start = bytes.size();
    block(tag, 4);
    u32(0); // the length, filled in by end_section
}

// Sections cannot nest, as section_start holds a single offset. With the header at 100 and 120
// bytes written in total, the length is 120 - 100 - 8 = 12, stored as 0C 00 00 00 at offsets 104
// to 107.
void StateWriter::end_section()
{
    size_t length = bytes.size() - section_start - STATE_SECTION_HEADER_BYTES;
    for (int i = 0; i < 4; ++i)
        bytes[section_start + 4 + size_t(i)] = uint8_t(length >> (8 * i));
}

void StateWriter::u8(uint32_t value)
{
    bytes.push_back(uint8_t(value));
}

void StateWriter::u16(uint32_t value)
{
    u8(value);
    u8(value >> 8);
}

void StateWriter::u32(uint32_t value)
{
    u16(value);
    u16(value >> 16);
}

void StateWriter::u64(uint64_t value)
{
    u32(uint32_t(value));
    u32(uint32_t(value >> 32));
}

void StateWriter::real(double value)
{
    uint64_t pattern;
    std::memcpy(&pattern, &value, sizeof pattern);
    u64(pattern);
}

void StateWriter::block(const void* data, size_t length)
{
    const uint8_t* from = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + length);
}

void StateWriter::words(const uint32_t* values, size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        block(values, 4 * count); // already in the state's byte order
        return;
    }
    size_t at = bytes.size();
    bytes.resize(at + 4 * count);
    uint8_t* to = bytes.data() + at;
    for (size_t i = 0; i < count; ++i, to += 4) {
        to[0] = uint8_t(values[i]);
        to[1] = uint8_t(values[i] >> 8);
        to[2] = uint8_t(values[i] >> 16);
        to[3] = uint8_t(values[i] >> 24);
    }
}

void StateWriter::samples(const int16_t* values, size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        block(values, 2 * count);
        return;
    }
    size_t at = bytes.size();
    bytes.resize(at + 2 * count);
    uint8_t* to = bytes.data() + at;
    for (size_t i = 0; i < count; ++i, to += 2) {
        to[0] = uint8_t(values[i]);
        to[1] = uint8_t(uint16_t(values[i]) >> 8);
    }
}

void StateWriter::text(const char* value, size_t capacity)
{
    // At most capacity - 1 characters are kept, so at least one zero byte follows: "abcdef" in a
    // field of 4 becomes a, b, c, 0. The capacity must be at least 1.
    size_t length = strnlen(value, capacity - 1);
    block(value, length);
    bytes.insert(bytes.end(), capacity - length, 0);
}

namespace {

uint32_t read_le32(const uint8_t* bytes)
{
    // Each byte is widened first: as a plain int, a top byte of 0x80 or more would not fit after
    // the shift by 24.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint64_t read_le64(const uint8_t* bytes)
{
    return read_le32(bytes) | uint64_t(read_le32(bytes + 4)) << 32;
}

} // namespace

bool StateReader::open_section(const char* tag)
{
    size_t at = 0;
    while (size - at >= STATE_SECTION_HEADER_BYTES) {
        size_t length = read_le32(data + at + 4);
        size_t body = at + STATE_SECTION_HEADER_BYTES;
        // Comparing with the bytes left, instead of adding to body, cannot overflow, and it keeps
        // at from passing size, which the loop's subtraction relies on.
        if (length > size - body)
            break;
        if (std::memcmp(data + at, tag, 4) == 0) {
            position = body;
            end = body + length;
            return true;
        }
        at = body + length;
    }
    // An empty window makes later reads of one byte or more fail and give zeros instead of using
    // the section opened before.
    position = end = 0;
    fail("a part of the machine is missing");
    return false;
}

void StateReader::fail(const char* reason)
{
    if (!failed)
        problem = reason;
    failed = true;
}

void StateReader::block(void* destination, size_t length)
{
    if (length == 0) // an empty table may have no memory at all
        return;
    // position moves to the end as well, so no number after a short read succeeds: with 3 bytes
    // left, u32 gives 0 and a following u8 gives 0 too.
    if (end - position < length) {
        fail("a part of the machine is cut short");
        position = end;
        std::memset(destination, 0, length);
        return;
    }
    std::memcpy(destination, data + position, length);
    position += length;
}

uint32_t StateReader::u8()
{
    uint8_t value;
    block(&value, 1);
    return value;
}

// Each number is taken whole: a read past the section's end gives 0, never
// part of a number.
uint32_t StateReader::u16()
{
    uint8_t bytes[2];
    block(bytes, 2);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

uint32_t StateReader::u32()
{
    uint8_t bytes[4];
    block(bytes, 4);
    return read_le32(bytes);
}

uint64_t StateReader::u64()
{
    uint8_t bytes[8];
    block(bytes, 8);
    return read_le64(bytes);
}

void StateReader::words(uint32_t* values, size_t count)
{
    // Already in the state's byte order on a little-endian host; short, it
    // fails and zero-fills.
    if (std::endian::native == std::endian::little || (end - position) / 4 < count) {
        block(values, 4 * count);
        return;
    }
    const uint8_t* from = data + position;
    for (size_t i = 0; i < count; ++i, from += 4)
        values[i] = read_le32(from);
    position += 4 * count;
}

void StateReader::samples(int16_t* values, size_t count)
{
    if (std::endian::native == std::endian::little || (end - position) / 2 < count) {
        block(values, 2 * count);
        return;
    }
    const uint8_t* from = data + position;
    for (size_t i = 0; i < count; ++i, from += 2)
        values[i] = int16_t(uint16_t(from[0] | from[1] << 8));
    position += 2 * count;
}

double StateReader::real()
{
    uint64_t pattern = u64();
    double value;
    std::memcpy(&value, &pattern, sizeof value);
    return value;
}

void StateReader::text(char* destination, size_t capacity)
{
    block(destination, capacity);
    destination[capacity - 1] = '\0';
}

uint32_t StateReader::count(uint32_t limit)
{
    uint32_t value = u32();
    if (value <= limit)
        return value;
    fail("a table count is out of range");
    return 0;
}

uint64_t state_checksum(const uint8_t* bytes, size_t length, uint64_t seed)
{
    // Eight bytes per step, each mixed by a multiply and a rotation.
    constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t K2 = 0xC2B2AE3D27D4EB4Full;
    // The length is mixed in from the start, and the rotation brings high bits down, since a
    // multiply only carries upwards. 19 bytes take two steps of eight and three single-byte steps.
    uint64_t hash = seed ^ (length * K1);
    size_t at = 0;
    for (; length - at >= 8; at += 8) {
        hash ^= read_le64(bytes + at) * K2;
        hash = ((hash << 31) | (hash >> 33)) * K1;
    }
    for (; at < length; ++at)
        hash = (hash ^ bytes[at]) * K2;
    hash ^= hash >> 29;
    hash *= K1;
    return hash ^ (hash >> 32);
}
