#include "io/disc_fs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "io/disc_image.h"

namespace {

// Where the disc label keeps the path table's LBN, and the path table's
// first record the root directory's LBN (both big-endian).
constexpr uint32_t LABEL_PATH_TABLE_OFFSET = 148;
constexpr uint32_t PATH_RECORD_LBN_OFFSET = 2;

// Directory record layout; only these fields are read.
constexpr uint32_t RECORD_FIRST_LBN_OFFSET = 6;
constexpr uint32_t RECORD_SIZE_OFFSET = 14;
constexpr uint32_t RECORD_NAME_LENGTH_OFFSET = 32;
constexpr uint32_t RECORD_NAME_OFFSET = 33;

constexpr uint32_t DIRECTORY_BYTES = DISC_FORM1_PAYLOAD_BYTES;
constexpr uint32_t FILE_BYTES_PER_SECTOR = DISC_FORM1_PAYLOAD_BYTES;

disc_file file_table[DISC_MAX_FILES];
int file_count = 0;

// The last sector disc_file_sector read. The image never changes while it is
// open; opening or closing one forgets the sector.
struct KeptSector {
    bool valid = false;
    uint32_t lbn = 0;
    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
    uint64_t reads = 0; // sectors read from the image into it
};
KeptSector kept_sector;

uint32_t read_be32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The entries for the directory itself and its parent have the one-byte
// names 0x00 and 0x01.
bool is_self_or_parent(const uint8_t* record)
{
    uint8_t name_length = record[RECORD_NAME_LENGTH_OFFSET];
    uint8_t first = record[RECORD_NAME_OFFSET];
    return name_length == 1 && (first == 0x00 || first == 0x01);
}

void append_file(const uint8_t* record)
{
    disc_file& file = file_table[file_count++];
    uint32_t name_length = record[RECORD_NAME_LENGTH_OFFSET];
    if (name_length > DISC_NAME_MAX_LENGTH)
        name_length = DISC_NAME_MAX_LENGTH;
    std::memset(file.name, 0, sizeof file.name);
    std::memcpy(file.name, record + RECORD_NAME_OFFSET, name_length);
    file.first_lbn = read_be32(record + RECORD_FIRST_LBN_OFFSET);
    file.size = read_be32(record + RECORD_SIZE_OFFSET);
}

// Walks the records of the root directory's first sector into the table. A
// record whose fields or name would reach past the sector's 2048 bytes ends
// the walk: well-formed discs never have one.
void walk_directory(const uint8_t* directory)
{
    uint32_t offset = 0;
    while (file_count < DISC_MAX_FILES) {
        const uint8_t* record = directory + offset;
        uint32_t record_length = record[0];
        if (record_length == 0)
            break;
        if (offset + RECORD_NAME_OFFSET > DIRECTORY_BYTES)
            break;
        uint32_t name_end = RECORD_NAME_OFFSET + record[RECORD_NAME_LENGTH_OFFSET];
        uint32_t extent = record_length > name_end ? record_length : name_end;
        if (offset + extent > DIRECTORY_BYTES)
            break;
        if (!is_self_or_parent(record))
            append_file(record);
        offset += record_length;
    }
}

} // namespace

void disc_forget_files()
{
    file_count = 0;
    kept_sector.valid = false;
}

bool disc_read_root_directory()
{
    file_count = 0;
    kept_sector.valid = false;
    uint8_t sector[DISC_FORM2_PAYLOAD_BYTES];
    disc_read_payload(DISC_LABEL_LBN, sector);
    uint32_t path_table_lbn = read_be32(sector + LABEL_PATH_TABLE_OFFSET);
    disc_read_payload(path_table_lbn, sector);
    uint32_t root_lbn = read_be32(sector + PATH_RECORD_LBN_OFFSET);
    disc_read_payload(root_lbn, sector);
    walk_directory(sector);
    return file_count > 0;
}

int disc_file_count()
{
    return file_count;
}

const disc_file* disc_file_at(int index)
{
    return index >= 0 && index < file_count ? &file_table[index] : nullptr;
}

const disc_file* disc_find_file(const char* name)
{
    if (strncasecmp(name, "/cd/", 4) == 0)
        name += 4;
    else if (strcasecmp(name, "/cd") == 0)
        return nullptr;
    while (*name == '/')
        ++name;
    // There are no subdirectories in the table.
    if (std::strchr(name, '/'))
        return nullptr;
    for (int i = 0; i < file_count; ++i) {
        if (strcasecmp(file_table[i].name, name) == 0)
            return &file_table[i];
    }
    return nullptr;
}

uint32_t disc_file_readable_length(const disc_file& file)
{
    // A hostile directory record may claim nearly 4 GiB anywhere: count in
    // 64 bits and only sectors that the image holds.
    uint64_t claimed_sectors = (uint64_t(file.size) + FILE_BYTES_PER_SECTOR - 1) / FILE_BYTES_PER_SECTOR;
    uint32_t image_sectors = disc_sector_count();
    uint64_t sectors_in_image = file.first_lbn < image_sectors ? image_sectors - file.first_lbn : 0;
    uint64_t sectors = claimed_sectors < sectors_in_image ? claimed_sectors : sectors_in_image;
    uint64_t readable_bytes = sectors * FILE_BYTES_PER_SECTOR;
    return uint32_t(file.size < readable_bytes ? file.size : readable_bytes);
}

const uint8_t* disc_file_sector(const disc_file& file, uint32_t sector)
{
    uint32_t lbn = file.first_lbn + sector;
    if (!kept_sector.valid || kept_sector.lbn != lbn) {
        // A Form 2 sector's 276 bytes past the first 2048 are not the
        // file's; an unreadable sector reads as zeros.
        disc_read_payload(lbn, kept_sector.payload);
        kept_sector.lbn = lbn;
        kept_sector.valid = true;
        ++kept_sector.reads;
    }
    return kept_sector.payload;
}

uint64_t disc_file_sector_reads()
{
    return kept_sector.reads;
}

disc_file_bytes disc_read_file(const disc_file& file, uint32_t max_bytes)
{
    disc_file_bytes bytes;
    bytes.length = std::min(disc_file_readable_length(file), max_bytes);
    uint32_t sectors = (bytes.length + FILE_BYTES_PER_SECTOR - 1) / FILE_BYTES_PER_SECTOR;
    bytes.data.reset(new (std::nothrow) uint8_t[size_t(bytes.length) + FILE_BYTES_PER_SECTOR]());
    if (!bytes.data)
        return bytes;
    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
    for (uint32_t i = 0; i < sectors; ++i) {
        // A Form 2 sector's 276 bytes past the first 2048 are dropped;
        // an unreadable sector leaves zeros.
        disc_read_payload(file.first_lbn + i, payload);
        std::memcpy(bytes.data.get() + size_t(i) * FILE_BYTES_PER_SECTOR, payload, FILE_BYTES_PER_SECTOR);
    }
    return bytes;
}
