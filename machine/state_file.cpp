/*
 * Gathers the RAM and the tables of each subsystem into one buffer, puts such a buffer back, and
 * wraps it in a checksummed zstd file. Saving goes through capture, header, checksum, compression
 * and a rename; loading goes the other way, and decode must accept the file before state_restore
 * touches the machine. state_restore keeps a copy to roll back to, while restore_own has none and
 * stops the machine on failure. The save and load lists must name the same subsystems, or a table
 * would be lost on the round trip.
 */
#include "machine/state_file.h"

#include <zstd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/audio_state.h"
#include "input/input_state.h"
#include "io/io_state.h"
#include "kernel/kernel_state.h"
#include "kernel/scheduler.h"
#include "machine/host_file.h"
#include "machine/log.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/state.h"
#include "video/video_state.h"

namespace {

constexpr uint8_t MAGIC[8] = {'V', 'T', 'S', 'T', 'A', 'T', 'E', 0x1A};
constexpr size_t PROGRAM_VERSION_BYTES = 48;
// The fields add up as 8 (magic) + 4 + 4 + 48 (program version) + 8 + 8 + 8 = 88, where the
// checksum starts, and its 8 bytes end at 96. Moving a field in write_header means changing these,
// decode and the skip in state_file_cycle_count together.
constexpr size_t HEADER_BYTES = 96;
constexpr size_t CHECKSUM_OFFSET = 88;
// Far above any real state (16 MiB of RAM and a few tables); a larger size
// can only come from a damaged or foreign file.
constexpr uint64_t STATE_MAX_BYTES = 64ull << 20;
// Larger than STATE_MAX_BYTES, so that even a state of the largest size that does not compress at
// all still fits in a file.
constexpr uint64_t FILE_MAX_BYTES = 80ull << 20;
constexpr int COMPRESSION_LEVEL = 3;
constexpr size_t STATE_TYPICAL_BYTES = MEM_SIZE + (4u << 20); // the RAM, the picture, the sound buffers

// The program that writes states, named in their headers (set at start-up).
struct StateWriterVersion {
    char text[PROGRAM_VERSION_BYTES] = "vantrel";
};
StateWriterVersion writer_version;

// The numeric header fields as decode reads them, one by one in file order; the struct is not
// copied to or from the file as raw memory, so its padding does not matter.
struct Header {
    uint32_t format_version = 0;
    uint32_t header_bytes = 0;
    uint64_t disc_identity = 0;
    uint64_t cycle_count = 0;
    uint64_t state_bytes = 0;
    uint64_t checksum = 0;
};

// Every buffer passed as `message` must hold STATE_MESSAGE_MAX bytes, because that size is assumed
// here; longer text is cut and still terminated. The attribute lets the compiler check the
// arguments against the format.
__attribute__((format(printf, 2, 3))) void say(char* message, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, STATE_MESSAGE_MAX, format, args);
    va_end(args);
}

// Appends exactly HEADER_BYTES. decode reads these fields by position, so a changed order or width
// needs a new STATE_FORMAT_VERSION.
void write_header(StateWriter& writer, uint64_t state_bytes)
{
    writer.block(MAGIC, sizeof MAGIC);
    writer.u32(STATE_FORMAT_VERSION);
    writer.u32(HEADER_BYTES);
    writer.text(writer_version.text, PROGRAM_VERSION_BYTES);
    writer.u64(disc_identity());
    writer.u64(cycle_count());
    writer.u64(state_bytes);
    writer.u64(0); // the checksum, filled in when the state is known
}

// The header's checksum seeds the state's, so a change in either alters the result. The checksum
// field counts as zero, which lets the saver (field not yet filled) and the loader (field filled)
// compute the same value.
uint64_t file_checksum(const uint8_t* header, const std::vector<uint8_t>& state)
{
    uint8_t copy[HEADER_BYTES];
    std::memcpy(copy, header, HEADER_BYTES);
    std::memset(copy + CHECKSUM_OFFSET, 0, 8);
    return state_checksum(state.data(), state.size(), state_checksum(copy, HEADER_BYTES));
}

// Everything but the RAM.
void apply_tables(StateReader& reader)
{
    cpu_state_load(reader);
    kernel_state_load(reader);
    paths_state_load(reader);
    video_state_load(reader);
    audio_state_load(reader);
    pointer_state_load(reader);
    script_state_load(reader);
    replay_state_load(reader);
    log_state_load(reader);
}

// Kept apart from apply_tables so that a caller who puts the RAM back itself can load the rest
// alone.
void apply(StateReader& reader)
{
    memory_state_load(reader);
    apply_tables(reader);
}

// `load` is apply or apply_tables. There is no copy to return to, so a failure leaves the machine
// partly loaded and must stop it. The old stop is cleared before the check; clearing it afterwards
// would wipe out the new one.
void restore_own(const std::vector<uint8_t>& state, void (*load)(StateReader&))
{
    log_flush();
    StateReader reader(state.data(), state.size());
    load(reader);
    fatal_stop_clear(); // a machine that stopped runs on from the state...
    if (reader.failed)  // ...unless the state itself fails
        fatal_stop("a state this run captured cannot be restored: %s", reader.problem);
}

// Gives true for a file that is too large as well: reading ends at most one 64 KiB chunk past
// FILE_MAX_BYTES, and the caller must compare the size.
bool read_whole_file(const char* path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = host_fopen(path, "rb");
    if (!file)
        return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > FILE_MAX_BYTES)
            break;
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Checks the header of a file's bytes; on success the state is decompressed
// into `state`.
bool decode(const char* path, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& state, char* message)
{
    // 16 bytes cover the magic and the two 32-bit fields after it, enough to report a foreign
    // format version before anything else about the layout is relied on.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) {
        say(message, "cannot load state %s: not a Vantrel state file", path);
        return false;
    }
    // The header is not a section, so the reader's bounds are set by hand instead of by
    // open_section.
    StateReader reader(bytes.data(), bytes.size());
    reader.end = bytes.size();
    reader.position = sizeof MAGIC;
    Header header;
    header.format_version = reader.u32();
    header.header_bytes = reader.u32();
    if (header.format_version != STATE_FORMAT_VERSION) {
        say(message,
            "cannot load state %s: made by another version of the player (state format %u, this one reads "
            "%u)",
            path, header.format_version, STATE_FORMAT_VERSION);
        return false;
    }
    // A longer header is accepted and the frame then starts after it. Passing this test also
    // proves that 96 bytes are present, which the reads below and the copy in file_checksum need.
    if (header.header_bytes < HEADER_BYTES || header.header_bytes > bytes.size()) {
        say(message, "cannot load state %s: the file is damaged", path);
        return false;
    }
    reader.position += PROGRAM_VERSION_BYTES;
    header.disc_identity = reader.u64();
    header.cycle_count = reader.u64();
    header.state_bytes = reader.u64();
    header.checksum = reader.u64();
    if (header.disc_identity != disc_identity()) {
        say(message, "cannot load state %s: it belongs to another disc", path);
        return false;
    }
    const uint8_t* frame = bytes.data() + header.header_bytes;
    size_t frame_bytes = bytes.size() - header.header_bytes;
    // zstd reports an unknown size or a bad frame as values near 2^64, which cannot equal a
    // state_bytes within the limit, so both end here, before the buffer is sized from the header.
    unsigned long long content = ZSTD_getFrameContentSize(frame, frame_bytes);
    if (header.state_bytes > STATE_MAX_BYTES || content != header.state_bytes) {
        say(message, "cannot load state %s: the file is damaged", path);
        return false;
    }
    state.resize(size_t(header.state_bytes));
    // A frame may decompress without error and still yield fewer bytes than announced, hence the
    // size test next to the error test.
    size_t result = ZSTD_decompress(state.data(), state.size(), frame, frame_bytes);
    if (ZSTD_isError(result) || result != state.size() ||
        file_checksum(bytes.data(), state) != header.checksum) {
        say(message, "cannot load state %s: the file is damaged", path);
        return false;
    }
    return true;
}

// The file at `path` is not touched until the whole content is written and closed under the
// temporary name. With 1100 bytes for the name, a path of up to 1095 characters fits beside ".tmp"
// and the terminator; a longer one is refused rather than cut.
bool write_file_atomically(const char* path, const std::vector<uint8_t>& bytes)
{
    char temporary[1100];
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp", path) >= int(sizeof temporary))
        return false;
    std::FILE* file = host_fopen(temporary, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; it also flushes buffered
    // bytes, so its failure counts as a failed write.
    ok = std::fclose(file) == 0 && ok;
    if (ok && host_rename(temporary, path))
        return true;
    host_remove(temporary);
    return false;
}

// Shared by both ways of capturing, which keeps `tail` identical to what follows the RAM in a full
// capture.
void save_sections_after_memory(StateWriter& writer)
{
    cpu_state_save(writer);
    kernel_state_save(writer);
    paths_state_save(writer);
    video_state_save(writer);
    audio_state_save(writer);
    pointer_state_save(writer);
    script_state_save(writer);
    replay_state_save(writer);
    log_state_save(writer);
}

// Writes into `bytes`, reusing its memory.
template <typename Save> void save_into(std::vector<uint8_t>& bytes, Save save)
{
    StateWriter writer;
    writer.bytes = std::move(bytes);
    // Clearing a vector keeps its capacity, so repeated captures stop allocating once the buffer
    // has grown enough.
    writer.bytes.clear();
    save(writer);
    bytes = std::move(writer.bytes);
}

} // namespace

void state_capture_around_memory(std::vector<uint8_t>& head, std::vector<uint8_t>& tail)
{
    save_into(head, memory_state_save_header);
    save_into(tail, save_sections_after_memory);
}

void state_capture_into(std::vector<uint8_t>& bytes)
{
    StateWriter writer;
    writer.bytes = std::move(bytes);
    // Room for the whole state at once: growing by doubling would take twice the memory.
    writer.bytes.reserve(std::max(writer.bytes.size() + 4096, STATE_TYPICAL_BYTES));
    // Cleared after the reserve, which needs the previous capture's size: after one of 21 MiB it
    // asks for 21 MiB + 4096 bytes, so a slightly larger state still fits.
    writer.bytes.clear();
    memory_state_save(writer);
    save_sections_after_memory(writer);
    bytes = std::move(writer.bytes);
}

void state_set_program_version(const char* version)
{
    std::snprintf(writer_version.text, sizeof writer_version.text, "%s", version);
}

std::vector<uint8_t> state_capture()
{
    std::vector<uint8_t> bytes;
    state_capture_into(bytes);
    return bytes;
}

void state_restore_own(const std::vector<uint8_t>& state)
{
    restore_own(state, apply);
}

void state_restore_own_except_memory(const std::vector<uint8_t>& state)
{
    restore_own(state, apply_tables);
}

// `message` is written on failure alone. Each call costs a full capture, since loading changes the
// machine while it reads and a bad section may show up after others have been applied.
bool state_restore(const std::vector<uint8_t>& state, char* message)
{
    // The trace so far is completed first, so that nothing written before the
    // load is lost or repeated.
    log_flush();
    std::vector<uint8_t> before = state_capture();
    StateReader reader(state.data(), state.size());
    apply(reader);
    if (!reader.failed) {
        fatal_stop_clear(); // a machine that stopped runs on from the state
        return true;
    }
    std::snprintf(message, STATE_MESSAGE_MAX, "%s", reader.problem);
    StateReader undo(before.data(), before.size());
    apply(undo);
    return false;
}

bool state_save_file(const char* path, char* message)
{
    std::vector<uint8_t> state = state_capture();
    StateWriter file;
    write_header(file, state.size());
    size_t header_end = file.bytes.size();
    uint64_t checksum = file_checksum(file.bytes.data(), state);
    for (int i = 0; i < 8; ++i)
        file.bytes[CHECKSUM_OFFSET + size_t(i)] = uint8_t(checksum >> (8 * i));
    // ZSTD_compressBound is the worst case for one call, so the frame cannot run out of room; the
    // buffer is trimmed to the real length afterwards.
    file.bytes.resize(header_end + ZSTD_compressBound(state.size()));
    size_t compressed = ZSTD_compress(file.bytes.data() + header_end, file.bytes.size() - header_end,
                                      state.data(), state.size(), COMPRESSION_LEVEL);
    if (ZSTD_isError(compressed)) {
        say(message, "cannot write state %s: %s", path, ZSTD_getErrorName(compressed));
        return false;
    }
    file.bytes.resize(header_end + compressed);
    if (!write_file_atomically(path, file.bytes)) {
        say(message, "cannot write state %s", path);
        return false;
    }
    return true;
}

bool state_load_file(const char* path, char* message)
{
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path, bytes)) {
        say(message, "cannot load state %s: the file cannot be read", path);
        return false;
    }
    if (bytes.size() > FILE_MAX_BYTES) {
        say(message, "cannot load state %s: not a Vantrel state file", path);
        return false;
    }
    std::vector<uint8_t> state;
    if (!decode(path, bytes, state, message))
        return false;
    // A buffer of its own, because say cannot format into `message` while reading the reason from
    // it.
    char problem[STATE_MESSAGE_MAX];
    if (state_restore(state, problem))
        return true;
    say(message, "cannot load state %s: the file is damaged (%s)", path, problem);
    return false;
}

// Checks the magic and the format but neither the disc nor the checksum, so a true result does not
// promise that the file will load.
bool state_file_cycle_count(const char* path, uint64_t* cycles)
{
    uint8_t header[HEADER_BYTES];
    std::FILE* file = host_fopen(path, "rb");
    if (!file)
        return false;
    bool whole = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!whole || std::memcmp(header, MAGIC, sizeof MAGIC) != 0)
        return false;
    StateReader reader(header, sizeof header);
    reader.end = sizeof header;
    reader.position = sizeof MAGIC;
    if (reader.u32() != STATE_FORMAT_VERSION)
        return false;
    // From 12, after the magic and the version, this moves on 4 + 48 + 8 = 60 bytes to 72, where
    // the cycle count lies.
    reader.position += 4 + PROGRAM_VERSION_BYTES + 8; // the header's size, the program, the disc
    *cycles = reader.u64();
    return !reader.failed;
}
