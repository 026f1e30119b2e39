// libFuzzer target: hostile disc images through disc_open, sector reads,
// lookups and whole-file reads.
//
// Input: one byte choosing the kind of image (0: raw BIN, 1: CUE sheet with
// its BIN, 2: CHD), then the image. For BIN images the 16 empty sectors
// before the disc label are implied, so the input starts with LBN 16; a CHD
// is taken as it stands.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "machine/log.h"

namespace {

constexpr size_t IMPLIED_SECTORS = DISC_LABEL_LBN;

struct Scratch {
    std::string folder;
    std::string bin, cue, chd;
};

void remove_scratch();

const Scratch& scratch()
{
    static Scratch paths = [] {
        Scratch made;
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vantrel-disc-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        made.folder = pattern;
        made.bin = pattern + "/image.bin";
        made.cue = pattern + "/image.cue";
        made.chd = pattern + "/image.chd";
        std::atexit(remove_scratch);
        // Messages are formatted for real, then thrown away.
        log_set_stream(std::fopen("/dev/null", "w"));
        return made;
    }();
    return paths;
}

void remove_scratch()
{
    const Scratch& paths = scratch();
    for (const std::string* file : {&paths.bin, &paths.cue, &paths.chd})
        unlink(file->c_str());
    rmdir(paths.folder.c_str());
}

bool write_image(const std::string& path, const uint8_t* bytes, size_t length, size_t zero_prefix)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    static const uint8_t zeros[DISC_RAW_SECTOR_BYTES] = {};
    for (size_t i = 0; i < zero_prefix; ++i)
        std::fwrite(zeros, 1, sizeof zeros, file);
    std::fwrite(bytes, 1, length, file);
    return std::fclose(file) == 0;
}

// Touches every byte that the buffer promises, so that a short allocation
// shows under AddressSanitizer.
uint32_t checksum(const disc_file_bytes& bytes)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < size_t(bytes.length) + DISC_FORM1_PAYLOAD_BYTES; ++i)
        sum = sum * 31 + bytes.data[i];
    return sum;
}

void exercise_open_image(const uint8_t* name_bytes, size_t name_length)
{
    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES];
    uint8_t subheader[DISC_SUBHEADER_BYTES];
    uint32_t sectors = disc_sector_count();
    for (uint32_t lbn : {0u, DISC_LABEL_LBN, sectors - 1, sectors, sectors + 8, 0xFFFFFFFFu})
        disc_read_sector(lbn, payload, subheader);

    volatile uint32_t sink = 0;
    for (int i = 0; i < disc_file_count(); ++i) {
        const disc_file* file = disc_file_at(i);
        // Every stored name without a '/' must be found again.
        if (!std::strchr(file->name, '/') && disc_find_file(file->name) == nullptr)
            std::abort();
        sink = sink + checksum(disc_read_file(*file));
    }
    std::string name(reinterpret_cast<const char*>(name_bytes), name_length);
    disc_find_file(name.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Scratch& paths = scratch();
    uint8_t kind = data[0] % 3;
    const uint8_t* image = data + 1;
    size_t image_length = size - 1;

    const std::string* open_path = &paths.bin;
    if (kind == 2) {
        if (!write_image(paths.chd, image, image_length, 0))
            return 0;
        open_path = &paths.chd;
    } else {
        if (!write_image(paths.bin, image, image_length, IMPLIED_SECTORS))
            return 0;
        if (kind == 1)
            open_path = &paths.cue;
    }
    if (disc_open(open_path->c_str()))
        exercise_open_image(image, image_length < 40 ? image_length : 40);
    disc_close();
    return 0;
}
