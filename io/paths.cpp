/*
 * Keeps the table behind every open path and routes each call by the kind of the entry. Opening
 * sorts a name into NVRAM, disc or stub device, claims a free entry and hands back its index;
 * read, write, seek, dup and close then find the entry again through path_lookup. An entry carries
 * one position and one use count for all path numbers that refer to it, and it is cleared when the
 * count falls to 0. path_init must run before the first open, since it sets up the terminal
 * entries. The state functions write the whole table and rebuild it, opening host files again at
 * the end.
 */
#include "io/paths.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "io/io_state.h"
#include "io/nvram.h"
#include "kernel/host_work.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state.h"

path_entry path_table[PATH_TABLE_SIZE];

namespace {

constexpr int32_t TERMINAL_USES = 1000; // never reaches 0, so terminals are never released
constexpr uint8_t CARRIAGE_RETURN = 0x0D;
constexpr uint8_t LINE_FEED = 0x0A;
// Host-side staging for terminal output; a write longer than this goes out in pieces.
constexpr uint32_t TERMINAL_CHUNK_BYTES = 512;

// The fifth character decides: "/nvr" and "/nvr/save" match, "/nvram" does not and ends up as a
// stub device. Reading name[4] is within the string because the prefix has already matched four
// characters.
bool is_nvram_name(const char* name)
{
    return path_name_starts_with(name, "/nvr") && (name[4] == '\0' || name[4] == '/');
}

// A name without a leading slash is looked up on the disc, and so is an empty one. "/cd" without
// the second slash does not match and opens as a stub device.
bool is_disc_name(const char* name)
{
    return name[0] != '/' || path_name_starts_with(name, "/cd/");
}

void copy_text(char* destination, const char* source, size_t capacity)
{
    size_t length = std::strlen(source);
    // Text that does not fit is cut to capacity - 1 characters, so the terminator always has room.
    // Capacity must be at least 1, or the subtraction wraps.
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

int open_disc_file(const char* name, uint8_t mode, int* index)
{
    // The lookup comes before the mode test, so a missing file opened for writing reports "not
    // found" rather than "bad mode". The entry is claimed last, so that no failure leaves one
    // taken.
    const disc_file* file = disc_find_file(name);
    if (!file)
        return PATH_ERROR_NOT_FOUND;
    if (mode & PATH_MODE_WRITE)
        return PATH_ERROR_BAD_MODE;
    int claimed = path_claim_entry(PATH_DISC_FILE, name);
    if (claimed < 0)
        return PATH_ERROR_BAD_PATH;
    path_table[claimed].disc_file = file;
    path_table[claimed].size = file->size;
    *index = claimed;
    return 0;
}

// Stores bytes from `source` (at most `available`) at the game's buffer until
// `count` are copied in all; in line mode it stops after a carriage return.
// These are the system's stores, not the game's: nothing checks them. True
// when a carriage return ended the line.
bool copy_to_memory(const uint8_t* source, uint32_t available, uint32_t buffer_address, uint32_t count,
                    bool line_mode, uint32_t* copied)
{
    // `*copied` is a running total that is not reset here: it is both the offset in the game's
    // buffer and the count so far. read_disc_file relies on this when it calls once per sector.
    for (uint32_t i = 0; i < available && *copied < count; ++i) {
        mem_put_byte(buffer_address + (*copied)++, source[i]);
        // The test follows the store, so the carriage return itself reaches the game and is
        // counted.
        if (line_mode && source[i] == CARRIAGE_RETURN)
            return true;
    }
    return false;
}

int read_buffer(path_entry& entry, uint32_t buffer_address, uint32_t count, bool line_mode,
                uint32_t* bytes_read)
{
    // path_seek accepts positions beyond the end, so this test must come before the subtraction
    // below, which would otherwise wrap to a huge length. At the end even a read of 0 bytes gives
    // the end-of-file error.
    if (entry.position >= entry.size)
        return PATH_ERROR_END_OF_FILE;
    copy_to_memory(entry.buffer.get() + entry.position, entry.size - entry.position, buffer_address, count,
                   line_mode, bytes_read);
    entry.position += *bytes_read;
    return 0;
}

// Disc files are read from the image sector by sector as the game asks: no
// path holds a copy, however many are open on one file. The first read
// shrinks the size to what the image holds.
int read_disc_file(path_entry& entry, uint32_t buffer_address, uint32_t count, bool line_mode,
                   uint32_t* bytes_read)
{
    // Done once per open path; the flag is saved with the state. The size must be cut before the
    // end-of-file test below, which would otherwise let a read start beyond the data the image
    // holds.
    if (!entry.disc_length_checked) {
        uint32_t readable = disc_file_readable_length(*entry.disc_file);
        if (entry.size > readable)
            entry.size = readable;
        entry.disc_length_checked = true;
    }
    if (entry.position >= entry.size)
        return PATH_ERROR_END_OF_FILE;
    bool line_ended = false;
    uint64_t sectors_before = disc_file_sector_reads();
    // Each round copies from one sector at most. With a payload of 2048 bytes, position 3000 means
    // sector 1, offset 952 and 1096 bytes left there; a read of 2000 takes those 1096 and then 904
    // from sector 2.
    while (!line_ended && *bytes_read < count && entry.position < entry.size) {
        const uint8_t* sector = disc_file_sector(*entry.disc_file, entry.position / DISC_FORM1_PAYLOAD_BYTES);
        uint32_t offset = entry.position % DISC_FORM1_PAYLOAD_BYTES;
        uint32_t in_sector = DISC_FORM1_PAYLOAD_BYTES - offset;
        uint32_t available =
            entry.size - entry.position < in_sector ? entry.size - entry.position : in_sector;
        // `*bytes_read` is the total of the whole call, so the position may advance only by what
        // this round added.
        uint32_t before = *bytes_read;
        line_ended = copy_to_memory(sector + offset, available, buffer_address, count, line_mode, bytes_read);
        entry.position += *bytes_read - before;
    }
    // The charge counts the sector reads that took place during the loop, taken as the rise of a
    // running counter, plus the bytes copied.
    host_work_add((disc_file_sector_reads() - sectors_before) * HOST_WORK_PER_SECTOR +
                  uint64_t(*bytes_read) * HOST_WORK_PER_COPIED_BYTE);
    return 0;
}

void write_terminal_chunk(const uint8_t* bytes, size_t length)
{
    std::fwrite(bytes, 1, length, stderr);
    FILE* trace = log_stream();
    // When the log itself goes to stderr, a second write would show the text twice.
    if (trace && trace != stderr)
        std::fwrite(bytes, 1, length, trace);
}

uint32_t write_terminal(uint32_t buffer_address, uint32_t count, bool line_mode)
{
    uint8_t chunk[TERMINAL_CHUNK_BYTES];
    size_t chunk_length = 0;
    uint32_t written = 0;
    // Past 16 MiB the emulated memory only repeats itself: a game-given count
    // of up to 4 GiB must not keep the host writing for minutes.
    const uint32_t limit = count < MEM_SIZE ? count : MEM_SIZE;
    while (written < limit) {
        uint8_t byte = uint8_t(mem_read_byte(buffer_address + written));
        ++written;
        // Only the copy for the host is changed to a line feed. `byte` keeps the game's value,
        // because the line test below looks for the carriage return.
        chunk[chunk_length++] = byte == CARRIAGE_RETURN ? LINE_FEED : byte;
        if (chunk_length == TERMINAL_CHUNK_BYTES) {
            write_terminal_chunk(chunk, chunk_length);
            chunk_length = 0;
        }
        if (line_mode && byte == CARRIAGE_RETURN)
            break;
    }
    // Sends what is left after the last full chunk; the length may be 0, which writes nothing.
    write_terminal_chunk(chunk, chunk_length);
    host_work_add(uint64_t(written) * HOST_WORK_PER_WRITTEN_BYTE);
    // A line write reports what was taken, the carriage return included: "AB", return, "CD" with
    // count 5 gives 3. A plain write reports the full count even when the limit above cut the
    // output short.
    return line_mode ? written : count;
}

} // namespace

// The program never changes the C locale, so strncasecmp folds ASCII only.
bool path_name_starts_with(const char* name, const char* prefix)
{
    return strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}

path_entry* path_lookup(int index)
{
    if (index < 0 || index >= PATH_TABLE_SIZE || path_table[index].kind == PATH_FREE)
        return nullptr;
    return &path_table[index];
}

void path_init()
{
    // Releasing comes first, so host files still open from earlier use are closed before the
    // entries are filled again.
    for (int index = 0; index < PATH_TABLE_SIZE; ++index)
        path_release_entry(index);
    for (int index = 0; index < PATH_TERMINAL_COUNT; ++index) {
        path_entry& entry = path_table[index];
        entry.kind = PATH_TERMINAL;
        entry.uses = TERMINAL_USES;
        std::snprintf(entry.name, sizeof entry.name, "/term%d", index);
    }
}

uint32_t path_take_name(uint32_t address, char name[PATH_NAME_BUFFER_SIZE])
{
    // Bounded by the address space, so memory full of spaces cannot hang the player.
    uint32_t skipped = 0;
    for (; skipped < MEM_SIZE && mem_read_byte(address) == ' '; ++skipped)
        ++address;
    host_work_add(uint64_t(skipped) * HOST_WORK_PER_SCANNED_BYTE);
    int length = 0;
    // A longer name is cut at 63 characters, and the address returned then points at its 64th
    // character, not past the name.
    while (length < PATH_NAME_MAX_LENGTH) {
        uint32_t c = mem_read_byte(address);
        // Ends at a space or any control code, so a zero byte, a carriage return and a line feed
        // all finish a name.
        if (c <= ' ')
            break;
        name[length++] = char(c);
        ++address;
    }
    name[length] = '\0';
    return address;
}

int path_open(uint32_t name_address, uint8_t mode, int* index, uint32_t* after_name)
{
    char name[PATH_NAME_BUFFER_SIZE];
    *after_name = path_take_name(name_address, name);
    // What neither test accepts is a device name starting with a slash. It opens as a stub
    // whatever it is called, and the mode is not looked at.
    if (is_nvram_name(name))
        return nvr_open(name, mode, index);
    if (is_disc_name(name))
        return open_disc_file(name, mode, index);
    int claimed = path_claim_entry(PATH_STUB_DEVICE, name);
    if (claimed < 0)
        return PATH_ERROR_BAD_PATH;
    *index = claimed;
    return 0;
}

int path_dup(int index)
{
    path_entry* entry = path_lookup(index);
    if (!entry)
        return PATH_ERROR_BAD_PATH;
    // No second entry is made: both path numbers share one position, so a read through one moves
    // the other.
    ++entry->uses;
    return 0;
}

int path_close(int index)
{
    path_entry* entry = path_lookup(index);
    if (!entry)
        return PATH_ERROR_BAD_PATH;
    if (--entry->uses <= 0)
        path_release_entry(index);
    return 0;
}

int path_read(int index, uint32_t buffer_address, uint32_t count, bool line_mode, uint32_t* bytes_read)
{
    *bytes_read = 0;
    path_entry* entry = path_lookup(index);
    if (!entry)
        return PATH_ERROR_BAD_PATH;
    switch (entry->kind) {
    case PATH_DISC_FILE:
        return read_disc_file(*entry, buffer_address, count, line_mode, bytes_read);
    case PATH_BUFFER:
        return read_buffer(*entry, buffer_address, count, line_mode, bytes_read);
    case PATH_HOST_FILE:
        return nvr_read(*entry, buffer_address, count, line_mode, bytes_read);
    case PATH_STUB_DEVICE:
        log_line("        (read from stub device %s)\n", entry->name);
        return PATH_ERROR_END_OF_FILE;
    default: // PATH_TERMINAL: there is no terminal input
        return PATH_ERROR_END_OF_FILE;
    }
}

int path_write(int index, uint32_t buffer_address, uint32_t count, bool line_mode, uint32_t* bytes_written)
{
    *bytes_written = 0;
    path_entry* entry = path_lookup(index);
    if (!entry)
        return PATH_ERROR_BAD_MODE;
    switch (entry->kind) {
    case PATH_TERMINAL:
        *bytes_written = write_terminal(buffer_address, count, line_mode);
        return 0;
    case PATH_HOST_FILE:
        // line_mode is not passed on; it changes the result for terminals only.
        return nvr_write(*entry, buffer_address, count, bytes_written);
    case PATH_STUB_DEVICE:
        // The bytes are dropped, but the game is told that all were written.
        log_line("        (write %u bytes to stub device %s)\n", count, entry->name);
        *bytes_written = count;
        return 0;
    default: // disc files and buffers are read-only
        return PATH_ERROR_BAD_MODE;
    }
}

int path_seek(int index, uint32_t position)
{
    path_entry* entry = path_lookup(index);
    if (!entry)
        return PATH_ERROR_BAD_PATH;
    entry->position = position;
    return 0;
}

int path_claim_entry(uint32_t kind, const char* name)
{
    // Starts after the terminals, so their entries are not handed out even when free.
    for (int index = PATH_TERMINAL_COUNT; index < PATH_TABLE_SIZE; ++index) {
        path_entry& entry = path_table[index];
        if (entry.kind != PATH_FREE)
            continue;
        entry.kind = kind;
        entry.uses = 1;
        copy_text(entry.name, name, sizeof entry.name);
        // buffer, host_file and writable are not set here: a free entry already has them at their
        // defaults because path_release_entry resets the whole entry. Code that frees an entry by
        // setting only its kind would break this.
        entry.host_path[0] = '\0';
        entry.disc_file = nullptr;
        entry.disc_length_checked = false;
        entry.position = 0;
        entry.size = 0;
        return index;
    }
    return -1;
}

void path_release_entry(int index)
{
    path_entry& entry = path_table[index];
    // The stream is a plain pointer that nothing else closes, so it must be closed before the
    // assignment below overwrites it. The buffer is freed by that assignment.
    if (entry.host_file)
        std::fclose(entry.host_file);
    entry = path_entry{};
}

namespace {

// The state stores a disc file by its index, as a pointer means nothing in another run. A null or
// unknown pointer gives -1.
int disc_file_index(const ::disc_file* file)
{
    for (int i = 0; i < disc_file_count(); ++i)
        if (disc_file_at(i) == file)
            return i;
    return -1;
}

// One entry as the state describes it, before it replaces the live one.
struct SavedPath {
    path_entry entry;
    bool had_host_file = false; // PATH_HOST_FILE: the host file was open
};

// Reads the fields in exactly the order paths_state_save writes them; a field added to one must be
// added to the other at the same place. The live table is not touched.
void load_entry(StateReader& reader, SavedPath& saved)
{
    path_entry& entry = saved.entry;
    entry.kind = reader.u32();
    if (entry.kind > PATH_STUB_DEVICE)
        reader.fail("a path kind is unknown");
    entry.uses = reader.i32();
    reader.text(entry.name, sizeof entry.name);
    entry.position = reader.u32();
    entry.size = reader.u32();
    if (entry.kind == PATH_DISC_FILE) {
        entry.disc_file = disc_file_at(reader.i32());
        entry.disc_length_checked = reader.u8() != 0;
        // A smaller size than the disc file's is valid, since the first read may have cut it. The
        // null test must stay first, as the size test follows the pointer.
        if (!entry.disc_file || entry.size > entry.disc_file->size)
            reader.fail("a path names a file the disc does not have");
    } else if (entry.kind == PATH_BUFFER) {
        // Tested before the allocation, so a damaged size cannot ask for gigabytes of memory.
        if (entry.size > reader.end - reader.position) {
            reader.fail("a path's text is cut short");
            return;
        }
        entry.buffer.reset(new (std::nothrow) uint8_t[size_t(entry.size) + 1]);
        if (!entry.buffer)
            reader.fail("there is no memory for a path's text");
        else
            reader.block(entry.buffer.get(), entry.size);
    } else if (entry.kind == PATH_HOST_FILE) {
        entry.writable = reader.u8() != 0;
        saved.had_host_file = reader.u8() != 0;
    }
}

void reopen_host_file(path_entry& entry)
{
    if (!nvr_reopen(entry))
        report_problem("NVRAM file %s is not there any more: the game's open path to it fails", entry.name);
}

} // namespace

void paths_state_save(StateWriter& writer)
{
    writer.begin_section("PATH");
    // Free entries are written too, so the section needs no count and an entry's place gives its
    // index.
    for (const path_entry& entry : path_table) {
        writer.u32(entry.kind);
        writer.i32(entry.uses);
        writer.text(entry.name, sizeof entry.name);
        writer.u32(entry.position);
        writer.u32(entry.size);
        if (entry.kind == PATH_DISC_FILE) {
            writer.i32(disc_file_index(entry.disc_file));
            writer.u8(entry.disc_length_checked ? 1 : 0);
        } else if (entry.kind == PATH_BUFFER) {
            writer.block(entry.buffer.get(), entry.size);
        } else if (entry.kind == PATH_HOST_FILE) {
            writer.u8(entry.writable ? 1 : 0);
            writer.u8(entry.host_file ? 1 : 0);
        }
    }
    writer.end_section();
}

void paths_state_load(StateReader& reader)
{
    if (!reader.open_section("PATH"))
        return;
    // All entries are read into a separate array first. If any of them fails, the live table and
    // its open files stay as they were.
    auto saved = std::make_unique<SavedPath[]>(PATH_TABLE_SIZE);
    for (int index = 0; index < PATH_TABLE_SIZE; ++index)
        load_entry(reader, saved[index]);
    if (reader.failed)
        return;
    for (int index = 0; index < PATH_TABLE_SIZE; ++index) {
        // Must come before the move, which would overwrite an open host stream without closing it.
        path_release_entry(index);
        path_table[index] = std::move(saved[index].entry);
    }
    // A separate pass, so that every stream of the old table is closed before the first file is
    // opened again.
    for (int index = 0; index < PATH_TABLE_SIZE; ++index)
        if (saved[index].had_host_file)
            reopen_host_file(path_table[index]);
}
