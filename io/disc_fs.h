// The disc's file system: the files of the root directory's first sector,
// held in a fixed table filled once while the image is opened.
#pragma once

#include <cstdint>
#include <memory>

constexpr int DISC_MAX_FILES = 64;
constexpr int DISC_NAME_MAX_LENGTH = 31;

struct disc_file {
    char name[DISC_NAME_MAX_LENGTH + 1]; // as on the disc, cut to 31 bytes, zero-terminated
    uint32_t first_lbn;
    uint32_t size; // bytes, as the directory record claims it
};

// The bytes of a disc file, owned by the caller. `data` holds `length` + 2048
// bytes; `length` is the file's size, or less when the directory record
// claims more sectors than the image holds past the file's first LBN (only
// those that exist are read). Never read `data` past `length` + 2048. `data`
// is null when the host has no memory for the file.
struct disc_file_bytes {
    std::unique_ptr<uint8_t[]> data;
    uint32_t length = 0;
};

// Called by disc_open: fills the file table from the root directory named by
// the path table. True when it holds at least one file.
bool disc_read_root_directory();

// Empties the file table; disc_close calls it.
void disc_forget_files();

int disc_file_count();

// Entry `index` of the table in directory order, or null past the count.
const disc_file* disc_file_at(int index);

// The file named `name` (ASCII case ignored; an optional "/cd/" prefix and
// leading '/' characters are dropped), or null when there is none.
const disc_file* disc_find_file(const char* name);

// Reads the file, 2048 bytes of each sector's payload, up to its first
// `max_bytes` bytes (by default all of it); a sector that cannot be read
// gives 2048 zero bytes.
disc_file_bytes disc_read_file(const disc_file& file, uint32_t max_bytes = UINT32_MAX);

// The bytes of the file that the image holds: its size, or less when the
// directory record claims more sectors than the image holds past the file's
// first LBN.
uint32_t disc_file_readable_length(const disc_file& file);

// The 2048 file bytes of the file's sector number `sector` (counted from its
// first LBN), as disc_read_file has them. The bytes stay valid until the next
// call. The last sector read is kept, so that reading a file a few bytes at a
// time costs one image read per sector.
const uint8_t* disc_file_sector(const disc_file& file, uint32_t sector);
// Sectors `disc_file_sector` has read from the image so far: the host work a
// read did.
uint64_t disc_file_sector_reads();
