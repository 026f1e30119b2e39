// libFuzzer target: the text files a user hands the player. The first byte
// chooses the file:
//   0: settings.txt: a key selector, a value up to a zero byte, then the
//      file. Every key is read, the value is set, and the written file must
//      be a fixed point: loaded again and written again, it stays the same.
//   1: a CUE sheet. The rest is the sheet's base name (up to a zero byte)
//      and the sheet. The track beside it is a good disc; the sheet is never
//      read, so whatever it says, the disc must open with the same files
//      through "NAME.cue" and "NAME.CUE".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/settings.h"
#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "machine/log.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t CUE_NAME_MAX = 200; // bytes of a sheet's base name, within the host's 255

const char* const SETTING_KEYS[] = {"fix_crossfade", "crop_top",   "planet_pace",    "fullscreen", "scale",
                                    "disc",          "help_shown", "record_session", "x"};
constexpr size_t SETTING_KEY_COUNT = sizeof SETTING_KEYS / sizeof SETTING_KEYS[0];

struct TextHost {
    std::string root; // ends with '/', as the settings folder does
    std::string disc; // a good disc image, in root/track
    int disc_files = 0;
};
TextHost host;

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "text fuzzer: %s\n", what);
    std::abort();
}

std::string read_text(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void write_text(const std::string& path, const uint8_t* bytes, size_t length)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
}

// Input: a key selector, the value to store up to a zero byte, then the file.
void fuzz_settings(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const char* key = SETTING_KEYS[data[0] % SETTING_KEY_COUNT];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    // The player stores its own words, and disc paths, which may hold any
    // byte but zero.
    std::string value(rest, strnlen(rest, size - 1));
    size_t file_start = std::min(1 + value.size() + 1, size);
    std::string file = host.root + "settings.txt";
    write_text(file, data + file_start, size - file_start);
    settings_set_folder(host.root.c_str());
    settings_reset();
    volatile size_t sink = 0;
    for (const char* each : SETTING_KEYS) {
        const char* text = settings_get(each, nullptr);
        sink = sink + (text ? std::strlen(text) : 0);
    }
    settings_set(key, value.c_str());
    std::string written = read_text(file);
    // A value that one line cannot hold changes nothing.
    if (value.find_first_of("\r\n") != std::string::npos) {
        if (written != std::string(reinterpret_cast<const char*>(data + file_start), size - file_start))
            finding("a value with a line break changed settings.txt");
        return;
    }
    settings_reset();
    settings_set(key, value.c_str());
    if (read_text(file) != written)
        finding("settings.txt changes when it is loaded and written again");
    const char* stored = settings_get(key, nullptr);
    if (stored && value.compare(0, std::strlen(stored), stored) != 0)
        finding("a written setting reads back as another value");
    std::remove(file.c_str());
}

// Opens `path` and returns its file count, or -1 when it does not open.
int open_count(const std::string& path)
{
    int count = disc_open(path.c_str()) ? disc_file_count() : -1;
    disc_close();
    return count;
}

void fuzz_cue(const uint8_t* data, size_t size)
{
    size_t name_length = strnlen(reinterpret_cast<const char*>(data), std::min(size, CUE_NAME_MAX));
    std::string name(reinterpret_cast<const char*>(data), name_length);
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "disc";
    size_t sheet_start = name_length < size ? name_length + 1 : size;
    std::string base = host.root + name;
    write_text(base + ".cue", data + sheet_start, size - sheet_start);
    std::error_code error;
    fs::create_symlink(host.disc, base + ".bin", error);
    if (error)
        finding("cannot place the track beside the sheet");
    if (open_count(base + ".cue") != host.disc_files || open_count(base + ".CUE") != host.disc_files)
        finding("a CUE sheet changed what the disc beside it holds");
    fs::remove(base + ".cue", error);
    fs::remove(base + ".bin", error);
}

void remove_root()
{
    std::error_code error;
    fs::remove_all(host.root, error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    log_set_stream(std::fopen("/dev/null", "w"));
    char path[64];
    std::snprintf(path, sizeof path, "%s/vantrel-text-fuzz-XXXXXX",
                  access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(path))
        finding("cannot create a temporary folder");
    host.root = std::string(path) + "/";
    std::atexit(remove_root);
    // The syscall fuzzer's disc, copied: a build writing it again cannot change it.
    const char* disc = std::getenv("VANTREL_FUZZ_DISC");
    fs::path built = disc ? fs::path(disc) : fs::path((*argv)[0]).parent_path() / "syscall_fuzz.bin";
    host.disc = host.root + "track/disc.bin";
    std::error_code error;
    fs::create_directory(host.root + "track", error);
    fs::copy_file(built, host.disc, error);
    host.disc_files = open_count(host.disc);
    if (host.disc_files <= 0) {
        std::fprintf(stderr, "text fuzzer: cannot open the disc %s\n", built.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
        fuzz_settings(data + 1, size - 1);
    else
        fuzz_cue(data + 1, size - 1);
    return 0;
}
