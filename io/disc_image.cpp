#include "io/disc_image.h"

#include <chd.h> // libchdr; its pkg-config include folder is .../include/libchdr

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "io/disc_fs.h"
#include "machine/host_file.h"
#include "machine/log.h"

namespace {

// A CD CHD stores each sector as a frame: 2352 sector bytes, then 96 bytes of
// subcode that nothing here uses.
constexpr uint32_t CHD_FRAME_BYTES = 2448;
constexpr uint32_t SUBHEADER_OFFSET = 16;
constexpr uint32_t PAYLOAD_OFFSET = 24;
// Bit of the submode, the third subheader byte, that marks a Form 2 sector.
constexpr uint8_t SUBMODE_FORM2 = 0x20;
// Wider than any hunk number, so that no LBN's hunk can look like the cache.
constexpr uint64_t NO_HUNK = UINT64_MAX;
constexpr uint8_t CDI_LABEL_START[6] = {0x01, 'C', 'D', '-', 'I', ' '};

enum class ImageKind { none, chd, raw };

struct DiscImage {
    ImageKind kind = ImageKind::none;
    std::FILE* host_file = nullptr; // the raw image, or the CHD file that libchdr reads
    chd_file* chd = nullptr;
    uint8_t* hunk_buffer = nullptr; // one CHD hunk, hunk-bytes long
    uint32_t frames_per_hunk = 0;
    // The hunk whose bytes are in hunk_buffer, or NO_HUNK while the buffer holds nothing usable.
    uint64_t held_hunk = NO_HUNK;
    uint32_t sector_count = 0;
    uint64_t hunk_decompressions = 0;
    uint8_t raw_sector[DISC_RAW_SECTOR_BYTES] = {}; // the last sector read from a raw image
};

DiscImage image;

bool ends_with_ignoring_case(const char* path, size_t length, const char* suffix)
{
    // The suffix must be four characters long, and a path that is nothing but the suffix does not
    // match.
    return length > 4 && strcasecmp(path + length - 4, suffix) == 0;
}

uint32_t clamp_to_u32(uint64_t value)
{
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

bool open_raw(const char* path)
{
    image.host_file = host_fopen(path, "rb");
    if (!image.host_file)
        return false;
    image.kind = ImageKind::raw;
    int64_t file_bytes = host_file_length(image.host_file);
    if (file_bytes > 0)
        image.sector_count = clamp_to_u32(uint64_t(file_bytes) / DISC_RAW_SECTOR_BYTES);
    return true;
}

bool open_chd(const char* path)
{
    // The file is opened here, not by libchdr, so that its name may hold any
    // character on every host.
    image.host_file = host_fopen(path, "rb");
    if (!image.host_file)
        return false;
    if (chd_open_file(image.host_file, CHD_OPEN_READ, nullptr, &image.chd) != CHDERR_NONE) {
        image.chd = nullptr;
        disc_close();
        return false;
    }
    const chd_header* header = chd_get_header(image.chd);
    if (header->hunkbytes < CHD_FRAME_BYTES || header->unitbytes != CHD_FRAME_BYTES) {
        log_line("disc: %s is not a CD CHD (unit %u)\n", path, header->unitbytes);
        disc_close();
        return false;
    }
    image.hunk_buffer = static_cast<uint8_t*>(std::malloc(header->hunkbytes));
    if (!image.hunk_buffer) {
        disc_close();
        return false;
    }
    image.kind = ImageKind::chd;
    image.frames_per_hunk = header->hunkbytes / CHD_FRAME_BYTES;
    uint64_t frames_in_hunks = uint64_t(header->totalhunks) * image.frames_per_hunk;
    uint64_t logical_frames = header->logicalbytes / CHD_FRAME_BYTES;
    image.sector_count = clamp_to_u32(logical_frames < frames_in_hunks ? logical_frames : frames_in_hunks);
    return true;
}

// The 2352 bytes of sector `lbn`, or null when it cannot be read. The pointer
// stays valid until the next read.
const uint8_t* read_raw_sector(uint32_t lbn)
{
    if (image.kind == ImageKind::chd) {
        uint32_t hunk = lbn / image.frames_per_hunk;
        if (hunk != image.held_hunk) {
            image.held_hunk = NO_HUNK;
            ++image.hunk_decompressions;
            if (chd_read(image.chd, hunk, image.hunk_buffer) != CHDERR_NONE)
                return nullptr;
            image.held_hunk = hunk;
        }
        return image.hunk_buffer + size_t(lbn % image.frames_per_hunk) * CHD_FRAME_BYTES;
    }
    if (image.kind == ImageKind::raw) {
        if (!host_seek(image.host_file, uint64_t(lbn) * DISC_RAW_SECTOR_BYTES))
            return nullptr;
        if (std::fread(image.raw_sector, 1, sizeof image.raw_sector, image.host_file) !=
            sizeof image.raw_sector)
            return nullptr;
        return image.raw_sector;
    }
    return nullptr;
}

// An unreadable sector fails the comparison as well: its payload is all zeros, while the label
// starts with 0x01.
bool has_cdi_label()
{
    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
    disc_read_payload(DISC_LABEL_LBN, payload);
    return std::memcmp(payload, CDI_LABEL_START, sizeof CDI_LABEL_START) == 0;
}

} // namespace

void disc_close()
{
    if (image.chd)
        chd_close(image.chd);
    if (image.host_file)
        std::fclose(image.host_file);
    std::free(image.hunk_buffer);
    image = DiscImage{};
    disc_forget_files();
}

bool disc_open(const char* host_path)
{
    disc_close();
    size_t length = std::strlen(host_path);
    bool opened;
    if (ends_with_ignoring_case(host_path, length, ".chd")) {
        opened = open_chd(host_path);
    } else if (ends_with_ignoring_case(host_path, length, ".cue")) {
        // The track lies beside the sheet under the same name; the sheet
        // itself is never read.
        char track_path[4096];
        // "bin" replaces "cue" at equal length, so a path that fits with its terminator gives a
        // track path that fits too: "game.cue" keeps 5 characters and becomes "game.bin".
        if (length >= sizeof track_path)
            return false;
        std::snprintf(track_path, sizeof track_path, "%.*sbin", int(length - 3), host_path);
        opened = open_raw(track_path);
    } else {
        opened = open_raw(host_path);
    }
    if (!opened)
        return false;
    if (!has_cdi_label()) {
        log_line("disc: no CD-i label at sector 16\n");
        disc_close();
        return false;
    }
    // This reads through the image opened above, so it has to come after the open and the label
    // check.
    if (!disc_read_root_directory()) {
        disc_close();
        return false;
    }
    return true;
}

uint32_t disc_read_sector(uint32_t lbn, uint8_t* buffer, uint8_t* subheader)
{
    const uint8_t* sector = read_raw_sector(lbn);
    if (!sector) {
        // The full Form 2 length is cleared, since the form of an unreadable sector is unknown.
        std::memset(buffer, 0, DISC_FORM2_PAYLOAD_BYTES);
        return 0;
    }
    const uint8_t* sector_subheader = sector + SUBHEADER_OFFSET;
    // After a Form 1 sector the buffer's bytes from 2048 on keep their old contents; callers must
    // go by the returned length.
    uint32_t payload_bytes =
        (sector_subheader[2] & SUBMODE_FORM2) ? DISC_FORM2_PAYLOAD_BYTES : DISC_FORM1_PAYLOAD_BYTES;
    std::memcpy(buffer, sector + PAYLOAD_OFFSET, payload_bytes);
    if (subheader)
        std::memcpy(subheader, sector_subheader, DISC_SUBHEADER_BYTES);
    return payload_bytes;
}

uint32_t disc_read_payload(uint32_t lbn, uint8_t* buffer)
{
    return disc_read_sector(lbn, buffer, nullptr);
}

uint32_t disc_sector_count()
{
    return image.sector_count;
}

uint64_t disc_hunk_decompressions()
{
    return image.hunk_decompressions;
}
