#include "io/nvram.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

#include "io/nvram_names.h"
#include "io/paths.h"
#include "kernel/host_work.h"
#include "machine/host_file.h"
#include "machine/log.h"
#include "machine/memory.h"

namespace fs = std::filesystem;

namespace {

char nvram_folder[NVR_FOLDER_MAX_LENGTH + 1] = "nvram";

constexpr int LISTING_ENTRY_BYTES = 32;
constexpr int LISTING_MAX_ENTRIES = 66; // 2112 bytes
constexpr int LISTING_NAME_MAX_LENGTH = 28;
constexpr int LISTING_DESCRIPTOR_OFFSET = 29;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;
// Host-side staging for NVRAM file transfers; longer ones go in pieces.
constexpr uint32_t TRANSFER_CHUNK_BYTES = 512;

// Three records (audio, video and pointer devices), each ended by a carriage return.
constexpr char BUILTIN_CSD[] = "2:/audio:\r3:/video:TV,625\r5:/ptr:CL=\"a\"\r";
static_assert(sizeof BUILTIN_CSD - 1 == NVR_BUILTIN_CSD_SIZE);

// A rest of a name stays inside the folder when no component is ".." and
// nothing could make it absolute or change folders on any host ('\\', ':').
bool stays_inside_folder(const char* rest)
{
    if (std::strpbrk(rest, "\\:"))
        return false;
    for (const char* component = rest; *component;) {
        size_t length = std::strcspn(component, "/");
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return false;
        component += length;
        while (*component == '/')
            ++component;
    }
    return true;
}

// The host path of "/nvr..." names: the folder, '/', and what follows "/nvr"
// once every '/' after it is skipped ("." when nothing does), cut to 255
// characters. False (and a trace line) when the name would leave the folder.
bool build_host_path(const char* name, char host_path[PATH_HOST_PATH_MAX_LENGTH + 1])
{
    const char* rest = name + 4;
    while (*rest == '/')
        ++rest;
    if (*rest == '\0')
        rest = ".";
    int full_length = std::snprintf(host_path, PATH_HOST_PATH_MAX_LENGTH + 1, "%s/%s", nvram_folder, rest);
    size_t folder_length = std::strlen(nvram_folder);
    // The cut must leave the whole folder and some of the rest, and the rest
    // is checked as cut ("..x" cut after ".." would name the parent).
    bool inside = full_length > 0 && std::strlen(host_path) > folder_length + 1 &&
                  stays_inside_folder(host_path + folder_length + 1);
    if (!inside) {
        log_line("        !! NVRAM name %s would leave the NVRAM folder - refused\n", name);
        host_path[0] = '\0';
        return false;
    }
    if (const char* problem = nvr_name_problem(nvram_folder, host_path + folder_length + 1)) {
        log_line("        !! NVRAM name %s %s - refused\n", name, problem);
        host_path[0] = '\0';
        return false;
    }
    return true;
}

void put_listing_entry(uint8_t* listing, int entry_number, const char* name)
{
    uint8_t* entry = listing + entry_number * LISTING_ENTRY_BYTES;
    size_t length = std::strlen(name);
    std::memcpy(entry, name, length);
    entry[length - 1] |= 0x80;
    uint32_t descriptor = uint32_t(entry_number) + 1;
    entry[LISTING_DESCRIPTOR_OFFSET + 1] = uint8_t(descriptor >> 8);
    entry[LISTING_DESCRIPTOR_OFFSET + 2] = uint8_t(descriptor);
}

bool listable_name(const std::string& name)
{
    return !name.empty() && name[0] != '.' && name.size() <= LISTING_NAME_MAX_LENGTH;
}

// The OS-9 directory listing of a host folder: parent, itself, then its
// items. False when the host has no memory for it.
bool build_listing(path_entry& entry)
{
    entry.buffer.reset(new (std::nothrow) uint8_t[LISTING_MAX_ENTRIES * LISTING_ENTRY_BYTES]());
    if (!entry.buffer)
        return false;
    put_listing_entry(entry.buffer.get(), 0, "..");
    put_listing_entry(entry.buffer.get(), 1, ".");
    int count = 2;
    std::error_code error;
    fs::directory_iterator item(path_from_utf8(entry.host_path), error);
    for (; !error && item != fs::directory_iterator() && count < LISTING_MAX_ENTRIES; item.increment(error)) {
        host_work_add(HOST_WORK_PER_LISTED_ENTRY);
        std::string name = path_to_utf8(item->path().filename());
        if (listable_name(name))
            put_listing_entry(entry.buffer.get(), count++, name.c_str());
    }
    entry.size = uint32_t(count * LISTING_ENTRY_BYTES);
    return true;
}

int open_builtin_csd(const char* name, int* index)
{
    int claimed = path_claim_entry(PATH_BUFFER, name);
    if (claimed < 0)
        return PATH_ERROR_BAD_PATH;
    path_entry& entry = path_table[claimed];
    entry.buffer.reset(new (std::nothrow) uint8_t[NVR_BUILTIN_CSD_SIZE]);
    if (!entry.buffer) {
        path_release_entry(claimed);
        return PATH_ERROR_MEMORY_FULL;
    }
    std::memcpy(entry.buffer.get(), BUILTIN_CSD, NVR_BUILTIN_CSD_SIZE);
    entry.size = NVR_BUILTIN_CSD_SIZE;
    *index = claimed;
    return 0;
}

int open_folder(path_entry& entry, uint8_t mode)
{
    if ((mode & (PATH_MODE_DIRECTORY | PATH_MODE_WRITE)) == PATH_MODE_WRITE)
        return PATH_ERROR_BAD_MODE;
    entry.kind = PATH_BUFFER;
    return build_listing(entry) ? 0 : PATH_ERROR_MEMORY_FULL;
}

int open_host_file(path_entry& entry, uint8_t mode, const fs::file_status& status)
{
    if (mode & PATH_MODE_DIRECTORY)
        return PATH_ERROR_BAD_MODE;
    // Only regular files: opening a pipe or device could block or reach hardware.
    if (!fs::is_regular_file(status))
        return PATH_ERROR_NOT_FOUND;
    entry.writable = (mode & PATH_MODE_WRITE) != 0;
    entry.host_file = host_fopen(entry.host_path, entry.writable ? "r+b" : "rb");
    if (!entry.host_file)
        return PATH_ERROR_NOT_FOUND;
    std::error_code error;
    uintmax_t size = fs::file_size(path_from_utf8(entry.host_path), error);
    entry.size = error ? 0 : uint32_t(size);
    return 0;
}

// The name taken from emulated memory for I$Create, I$Delete and I$MakDir;
// false when it does not begin with "/nvr/".
bool take_nvram_name(uint32_t name_address, char name[PATH_NAME_BUFFER_SIZE], uint32_t* after_name)
{
    uint32_t after = path_take_name(name_address, name);
    if (after_name)
        *after_name = after;
    return path_name_starts_with(name, "/nvr/");
}

// 0 when every byte went out; 203 when the host file was opened read-only,
// 248 for any other refusal of the host (a full disc).
int write_chunk(FILE* file, uint32_t buffer_address, uint32_t length, uint32_t* written)
{
    uint8_t chunk[TRANSFER_CHUNK_BYTES];
    for (uint32_t i = 0; i < length; ++i)
        chunk[i] = uint8_t(mem_read_byte(buffer_address + i));
    errno = 0;
    size_t done = std::fwrite(chunk, 1, length, file);
    *written += uint32_t(done);
    if (done == length)
        return 0;
    int host_error = errno;
    std::clearerr(file);
    return host_error == EBADF ? PATH_ERROR_BAD_MODE : PATH_ERROR_MEDIA_FULL;
}

// The size of an open NVRAM file as the host has it now; another path on the
// same file may have grown or cut it since. `fallback` when it cannot be told.
uint32_t open_file_size(FILE* file, uint32_t fallback)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0)
        return fallback;
    return uint64_t(status.st_size) > UINT32_MAX ? UINT32_MAX : uint32_t(status.st_size);
}

// Bytes of NVRAM files deleted while a path still has them open: the host
// keeps them until the path closes, so they count as if still in the folder.
uint64_t deleted_open_file_bytes()
{
    uint64_t bytes = 0;
    for (const path_entry& entry : path_table) {
        struct stat status {};
        if (entry.kind == PATH_HOST_FILE && entry.host_file &&
            host_file_unlinked(entry.host_file, entry.host_path) &&
            fstat(fileno(entry.host_file), &status) == 0)
            bytes += uint64_t(status.st_size) + NVR_ENTRY_OVERHEAD;
    }
    return bytes;
}

} // namespace

void nvr_set_folder(const char* host_folder)
{
    // An empty folder would turn "%s/%s" into a path from the host's root.
    std::snprintf(nvram_folder, sizeof nvram_folder, "%s", host_folder[0] ? host_folder : ".");
}

const char* nvr_folder()
{
    return nvram_folder;
}

void nvr_prepare()
{
    std::error_code error;
    fs::create_directories(path_from_utf8(nvram_folder), error);
}

int nvr_open(const char* name, uint8_t mode, int* index)
{
    host_work_add(HOST_WORK_PER_FILE_OPERATION);
    char host_path[PATH_HOST_PATH_MAX_LENGTH + 1];
    bool inside = build_host_path(name, host_path);
    std::error_code error;
    fs::file_status status = inside ? fs::status(path_from_utf8(host_path), error) : fs::file_status();
    if (!inside || !fs::exists(status)) {
        if (strcasecmp(name, "/nvr/csd") == 0 && !(mode & PATH_MODE_WRITE))
            return open_builtin_csd(name, index);
        return PATH_ERROR_NOT_FOUND;
    }
    int claimed = path_claim_entry(PATH_HOST_FILE, name);
    if (claimed < 0)
        return PATH_ERROR_BAD_PATH;
    path_entry& entry = path_table[claimed];
    std::memcpy(entry.host_path, host_path, sizeof host_path);
    int result = fs::is_directory(status) ? open_folder(entry, mode) : open_host_file(entry, mode, status);
    if (result != 0) {
        path_release_entry(claimed);
        return result;
    }
    *index = claimed;
    return 0;
}

int nvr_create(uint32_t name_address, int* index, uint32_t* after_name)
{
    host_work_add(HOST_WORK_PER_FILE_OPERATION);
    char name[PATH_NAME_BUFFER_SIZE];
    if (!take_nvram_name(name_address, name, after_name))
        return PATH_ERROR_BAD_MODE;
    char host_path[PATH_HOST_PATH_MAX_LENGTH + 1];
    if (!build_host_path(name, host_path))
        return PATH_ERROR_NOT_FOUND;
    std::error_code error;
    if (fs::exists(fs::symlink_status(path_from_utf8(host_path), error)))
        return PATH_ERROR_FILE_EXISTS;
    int claimed = path_claim_entry(PATH_HOST_FILE, name);
    if (claimed < 0)
        return PATH_ERROR_BAD_PATH;
    if (!nvr_capacity_ok(NVR_ENTRY_OVERHEAD)) {
        path_release_entry(claimed);
        return PATH_ERROR_MEDIA_FULL;
    }
    path_entry& entry = path_table[claimed];
    std::memcpy(entry.host_path, host_path, sizeof host_path);
    // "x": never truncate or follow into a file that appeared meanwhile.
    entry.host_file = host_fopen(host_path, "w+bx");
    entry.writable = true;
    if (!entry.host_file) {
        path_release_entry(claimed);
        return PATH_ERROR_NOT_FOUND;
    }
    *index = claimed;
    return 0;
}

int nvr_delete(uint32_t name_address)
{
    host_work_add(HOST_WORK_PER_FILE_OPERATION);
    char name[PATH_NAME_BUFFER_SIZE];
    if (!take_nvram_name(name_address, name, nullptr))
        return PATH_ERROR_BAD_MODE;
    char host_path[PATH_HOST_PATH_MAX_LENGTH + 1];
    if (!build_host_path(name, host_path))
        return PATH_ERROR_NOT_FOUND;
    std::error_code error;
    // Folders are never removed, not even empty ones.
    if (fs::is_directory(fs::symlink_status(path_from_utf8(host_path), error)))
        return PATH_ERROR_NOT_FOUND;
    if (!fs::remove(path_from_utf8(host_path), error) || error)
        return PATH_ERROR_NOT_FOUND;
    return 0;
}

int nvr_makdir(uint32_t name_address)
{
    host_work_add(HOST_WORK_PER_FILE_OPERATION);
    char name[PATH_NAME_BUFFER_SIZE];
    if (!take_nvram_name(name_address, name, nullptr))
        return PATH_ERROR_BAD_MODE;
    char host_path[PATH_HOST_PATH_MAX_LENGTH + 1];
    if (!build_host_path(name, host_path))
        return PATH_ERROR_BAD_NAME;
    std::error_code error;
    fs::file_status status = fs::status(path_from_utf8(host_path), error);
    if (fs::is_directory(status))
        return 0;
    // A folder costs what a file's entry costs, so that folders cannot be
    // made without limit either.
    if (!fs::exists(status) && !nvr_capacity_ok(NVR_ENTRY_OVERHEAD))
        return PATH_ERROR_MEDIA_FULL;
    fs::create_directory(path_from_utf8(host_path), error);
    if (!fs::is_directory(fs::status(path_from_utf8(host_path), error)))
        return PATH_ERROR_BAD_NAME;
    return 0;
}

uint32_t nvr_used()
{
    std::error_code error;
    fs::recursive_directory_iterator item(path_from_utf8(nvram_folder),
                                          fs::directory_options::skip_permission_denied, error);
    if (error)
        return 0;
    uint64_t used = 0;
    for (; !error && item != fs::recursive_directory_iterator(); item.increment(error)) {
        host_work_add(HOST_WORK_PER_LISTED_ENTRY);
        used += NVR_ENTRY_OVERHEAD;
        std::error_code item_error;
        if (item->is_regular_file(item_error)) {
            uintmax_t size = item->file_size(item_error);
            if (!item_error)
                used += size;
        }
    }
    used += deleted_open_file_bytes();
    char csd_path[NVR_FOLDER_MAX_LENGTH + 8];
    std::snprintf(csd_path, sizeof csd_path, "%s/csd", nvram_folder);
    if (!fs::is_regular_file(fs::status(path_from_utf8(csd_path), error)))
        used += NVR_BUILTIN_CSD_SIZE + NVR_ENTRY_OVERHEAD;
    return used > UINT32_MAX ? UINT32_MAX : uint32_t(used);
}

bool nvr_capacity_ok(uint32_t added_bytes)
{
    return uint64_t(nvr_used()) + added_bytes <= NVR_CAPACITY;
}

uint32_t nvr_free_bytes()
{
    uint32_t used = nvr_used();
    return used > NVR_CAPACITY ? 0 : NVR_CAPACITY - used;
}

int nvr_read(path_entry& entry, uint32_t buffer_address, uint32_t count, bool line_mode, uint32_t* bytes_read)
{
    *bytes_read = 0;
    host_work_add(HOST_WORK_PER_FILE_OPERATION + uint64_t(count < NVR_CAPACITY ? count : NVR_CAPACITY));
    if (!entry.host_file || !host_seek(entry.host_file, entry.position))
        return PATH_ERROR_END_OF_FILE;
    uint8_t chunk[TRANSFER_CHUNK_BYTES];
    uint32_t done = 0;
    bool line_ended = false;
    while (done < count && !line_ended) {
        uint32_t wanted = count - done < TRANSFER_CHUNK_BYTES ? count - done : TRANSFER_CHUNK_BYTES;
        size_t got = std::fread(chunk, 1, wanted, entry.host_file);
        for (size_t i = 0; i < got && !line_ended; ++i) {
            mem_put_byte(buffer_address + done++, chunk[i]); // unchecked, as every store of the system
            line_ended = line_mode && chunk[i] == CARRIAGE_RETURN;
        }
        if (got < wanted)
            break;
    }
    entry.position += done;
    *bytes_read = done;
    return done == 0 ? PATH_ERROR_END_OF_FILE : 0;
}

int nvr_write(path_entry& entry, uint32_t buffer_address, uint32_t count, uint32_t* bytes_written)
{
    *bytes_written = 0;
    host_work_add(HOST_WORK_PER_FILE_OPERATION);
    if (!entry.host_file)
        return PATH_ERROR_BAD_MODE;
    uint64_t end = uint64_t(entry.position) + count;
    uint32_t host_size = open_file_size(entry.host_file, entry.size);
    if (end > host_size) {
        uint64_t growth = end - host_size;
        if (growth > NVR_CAPACITY || !nvr_capacity_ok(uint32_t(growth)))
            return PATH_ERROR_MEDIA_FULL;
    }
    if (!host_seek(entry.host_file, entry.position))
        return PATH_ERROR_MEDIA_FULL;
    uint32_t written = 0;
    int result = 0;
    while (result == 0 && written < count) {
        uint32_t length = count - written < TRANSFER_CHUNK_BYTES ? count - written : TRANSFER_CHUNK_BYTES;
        result = write_chunk(entry.host_file, buffer_address + written, length, &written);
    }
    // Saved games must survive a crash of the player right after the call.
    if (std::fflush(entry.host_file) != 0 && result == 0)
        result = PATH_ERROR_MEDIA_FULL;
    entry.position += written;
    if (entry.position > entry.size)
        entry.size = entry.position;
    *bytes_written = written;
    return result;
}

int nvr_set_size(path_entry& entry, uint32_t size)
{
    host_work_add(HOST_WORK_PER_FILE_OPERATION);
    if (!entry.host_file)
        return PATH_ERROR_BAD_MODE;
    std::fflush(entry.host_file);
    // Growing counts against the capacity as a growing write does: D2 may
    // ask for gigabytes, which would fill the NVRAM and the user's disc.
    uint32_t host_size = open_file_size(entry.host_file, entry.size);
    if (size > host_size && !nvr_capacity_ok(size - host_size))
        return PATH_ERROR_MEDIA_FULL;
    // The open file itself: its name may be another file's by now.
    if (!host_resize(entry.host_file, size)) {
        // The path keeps telling the size the host file really has.
        entry.size = open_file_size(entry.host_file, entry.size);
        return PATH_ERROR_MEDIA_FULL;
    }
    entry.size = size;
    return 0;
}

bool nvr_reopen(path_entry& entry)
{
    if (!build_host_path(entry.name, entry.host_path))
        return false;
    std::error_code error;
    if (!fs::is_regular_file(fs::status(path_from_utf8(entry.host_path), error)))
        return false;
    // Never "w": reopening must not create or cut the user's file.
    entry.host_file = host_fopen(entry.host_path, entry.writable ? "r+b" : "rb");
    return entry.host_file != nullptr;
}
