// The machine's state as one value: each subsystem writes its tables into
// named sections of one byte buffer and reads them back from it. Numbers are
// little-endian and of fixed width, reals are their 64-bit patterns, so the
// same machine always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A section: a four-character tag, the length of its body in bytes (32-bit),
// then the body. Readers skip sections they do not know.
constexpr size_t STATE_SECTION_HEADER_BYTES = 8;

struct StateWriter {
    std::vector<uint8_t> bytes;
    size_t section_start = 0; // offset of the open section's header

    void begin_section(const char* tag); // four characters
    void end_section();

    void u8(uint32_t value);
    void u16(uint32_t value);
    void u32(uint32_t value);
    void u64(uint64_t value);
    void i32(int32_t value) { u32(uint32_t(value)); }
    void real(double value); // the exact bit pattern
    void block(const void* data, size_t length);
    void words(const uint32_t* values, size_t count);  // u32 each, in one go
    void samples(const int16_t* values, size_t count); // u16 each, in one go
    // A fixed text field of `capacity` bytes (terminator included): the text
    // and zero bytes after it, so stale bytes past the end never show.
    void text(const char* value, size_t capacity);
};

struct StateReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0; // inside the open section
    size_t end = 0;      // end of the open section's body
    bool failed = false;
    const char* problem = ""; // why reading failed, for the one-line message

    StateReader(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}

    // Opens the first section with this tag; false (and failed) when there is none.
    bool open_section(const char* tag);
    // Marks the state as unusable; the first reason is kept.
    void fail(const char* reason);

    uint32_t u8();
    uint32_t u16();
    uint32_t u32();
    uint64_t u64();
    int32_t i32() { return int32_t(u32()); }
    double real();
    void block(void* destination, size_t length); // zero-filled when the bytes are missing
    void words(uint32_t* values, size_t count);
    void samples(int16_t* values, size_t count);
    // A fixed text field written by StateWriter::text; always terminated.
    void text(char* destination, size_t capacity);
    // A count that must lie in [0, limit]; a larger one fails and gives 0.
    uint32_t count(uint32_t limit);
};

// A 64-bit checksum of `length` bytes: fast enough for 16 MiB, not for secrets.
uint64_t state_checksum(const uint8_t* bytes, size_t length, uint64_t seed = 0);
