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

// Writes the image to a new file named ...XXXXXX<suffix> in a memory-backed
// folder; returns its path, or an empty text on failure.
std::string write_image(const char* suffix, const uint8_t* bytes, size_t length, size_t zero_prefix)
{
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = std::string(folder) + "/vantrel-disc-fuzz-XXXXXX" + suffix;
    int descriptor = mkstemps(path.data(), int(std::strlen(suffix)));
    if (descriptor < 0)
        return std::string();
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(path.c_str());
        return std::string();
    }
    static const uint8_t zeros[DISC_RAW_SECTOR_BYTES] = {};
    for (size_t i = 0; i < zero_prefix; ++i)
        std::fwrite(zeros, 1, sizeof zeros, file);
    std::fwrite(bytes, 1, length, file);
    std::fclose(file);
    return path;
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Messages are formatted for real, then thrown away.
    log_set_stream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t kind = data[0] % 3;
    const uint8_t* image = data + 1;
    size_t image_length = size - 1;

    std::string written = kind == 2 ? write_image(".chd", image, image_length, 0)
                                    : write_image(".bin", image, image_length, IMPLIED_SECTORS);
    if (written.empty())
        return 0;
    std::string open_path = written;
    if (kind == 1)
        open_path.replace(open_path.size() - 3, 3, "cue");
    bool opened = disc_open(open_path.c_str());
    // The open image keeps its file; its name is not needed any more.
    unlink(written.c_str());
    if (opened)
        exercise_open_image(image, image_length < 40 ? image_length : 40);
    disc_close();
    return 0;
}
