// Disc images for the disc tests: authored with the cdi_author tool from a
// manifest, or built sector by sector here for layouts that the tool cannot
// write (directory records packed closer than a record's own name).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "io/disc_image.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "tests/support/trace_capture.h"

namespace disc_test {

constexpr uint8_t SUBMODE_DATA = 0x08;
constexpr uint8_t SUBMODE_FORM2 = 0x20;
constexpr uint32_t PATH_TABLE_LBN = 18;
constexpr uint32_t ROOT_LBN = 19;

struct RawImage {
    std::vector<uint8_t> bytes;

    uint8_t* sector(uint32_t lbn)
    {
        size_t end = size_t(lbn + 1) * DISC_RAW_SECTOR_BYTES;
        if (bytes.size() < end)
            bytes.resize(end);
        return bytes.data() + size_t(lbn) * DISC_RAW_SECTOR_BYTES;
    }

    // Sync, header and both subheader copies; the payload starts at byte 24.
    uint8_t* payload(uint32_t lbn, uint8_t submode = SUBMODE_DATA, uint8_t channel = 0)
    {
        uint8_t* raw = sector(lbn);
        raw[0] = 0x00;
        for (int i = 1; i < 11; ++i)
            raw[i] = 0xFF;
        raw[11] = 0x00;
        raw[15] = 2; // mode
        const uint8_t subheader[4] = {1, channel, submode, 0};
        for (int copy = 0; copy < 2; ++copy)
            for (int i = 0; i < 4; ++i)
                raw[16 + copy * 4 + i] = subheader[i];
        return raw + 24;
    }

    uint32_t sector_count() const { return uint32_t(bytes.size() / DISC_RAW_SECTOR_BYTES); }
};

inline void put_be32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

inline std::vector<uint8_t> directory_record(const std::string& name, uint32_t first_lbn, uint32_t size)
{
    size_t length = 33 + name.size();
    length += length & 1;
    std::vector<uint8_t> record(length, 0);
    record[0] = uint8_t(length);
    put_be32(&record[6], first_lbn);
    put_be32(&record[14], size);
    record[32] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 33);
    return record;
}

struct FileSpec {
    std::string name;
    uint32_t first_lbn;
    uint32_t size;
};

// Label at LBN 16, path table at 18, root directory records from 19 on (a
// record that does not fit moves on to the next sector).
inline RawImage make_cdi_image(const std::vector<FileSpec>& files)
{
    RawImage image;
    for (uint32_t lbn = 0; lbn < 16; ++lbn)
        image.payload(lbn);
    uint8_t* label = image.payload(DISC_LABEL_LBN);
    const uint8_t label_start[] = {0x01, 'C', 'D', '-', 'I', ' '};
    std::copy(std::begin(label_start), std::end(label_start), label);
    put_be32(label + 148, PATH_TABLE_LBN);
    image.payload(17);
    uint8_t* path_table = image.payload(PATH_TABLE_LBN);
    path_table[0] = 1;
    put_be32(path_table + 2, ROOT_LBN);

    std::vector<std::vector<uint8_t>> records = {directory_record(std::string(1, '\0'), ROOT_LBN, 2048),
                                                 directory_record(std::string(1, '\1'), ROOT_LBN, 2048)};
    for (const FileSpec& file : files)
        records.push_back(directory_record(file.name, file.first_lbn, file.size));
    uint32_t lbn = ROOT_LBN;
    size_t offset = 0;
    uint8_t* directory = image.payload(lbn);
    for (const std::vector<uint8_t>& record : records) {
        if (offset + record.size() > 2048) {
            directory = image.payload(++lbn);
            offset = 0;
        }
        std::copy(record.begin(), record.end(), directory + offset);
        offset += record.size();
    }
    return image;
}

// Fills a file's sectors with bytes that name their own position.
inline uint8_t file_byte(uint32_t lbn, uint32_t offset)
{
    return uint8_t(lbn * 7 + offset * 13 + offset / 256);
}

inline void fill_file(RawImage& image, uint32_t first_lbn, uint32_t sectors, uint8_t submode = SUBMODE_DATA)
{
    for (uint32_t lbn = first_lbn; lbn < first_lbn + sectors; ++lbn) {
        uint8_t* payload = image.payload(lbn, submode);
        uint32_t bytes = (submode & SUBMODE_FORM2) ? DISC_FORM2_PAYLOAD_BYTES : DISC_FORM1_PAYLOAD_BYTES;
        for (uint32_t i = 0; i < bytes; ++i)
            payload[i] = file_byte(lbn, i);
    }
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-disc-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Writes `manifest` beside the image and runs cdi_author on it; returns the
// path of NAME.bin (NAME.cue lies beside it), or an empty text on failure.
inline std::string author_disc(const TempFolder& folder, const std::string& name, const std::string& manifest)
{
    std::string manifest_path = folder / (name + ".manifest");
    std::string image_path = folder / (name + ".bin");
    write_text(manifest_path, manifest);
    std::string command = std::string(VANTREL_BINARY_DIR) + "/cdi_author " + manifest_path + " " + image_path;
    return std::system(command.c_str()) == 0 ? image_path : std::string();
}

inline std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte i of a file written by the manifest statement `fill NAME SIZE`.
inline uint8_t fill_byte(uint32_t i)
{
    return uint8_t(i % 251);
}

// Bytes in and out of emulated memory, for names and buffers of I/O calls.
inline void put_bytes(uint32_t address, const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        mem_write_byte(address + uint32_t(i), uint8_t(bytes[i]));
}

inline std::string get_bytes(uint32_t address, uint32_t count)
{
    std::string bytes;
    for (uint32_t i = 0; i < count; ++i)
        bytes += char(mem_read_byte(address + i));
    return bytes;
}

} // namespace disc_test
