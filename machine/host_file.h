// Host files named by UTF-8 paths, the same on every host: on Windows the
// names reach the system's wide-character calls, so a disc, NVRAM folder,
// state or recording whose path holds any character works. Everything that
// opens, renames or removes a host file goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// fopen with a UTF-8 path, for the modes r, r+, w and w+, with "x" (create,
// never open an existing file) and "b". Files are always binary: text mode
// would change line ends on Windows, and files hold the same bytes on every
// host. An open file can be renamed and removed on every host.
std::FILE* host_fopen(const char* path, const char* mode);

struct HostFileStatus {
    bool folder = false;
    uint64_t bytes = 0;
    int64_t modified = 0; // seconds since 1970 (a time_t)
};
// False when nothing of that name exists (or it cannot be examined).
bool host_file_status(const char* path, HostFileStatus& status);

// Renames `from` to `to`, replacing `to` when it exists (Windows' own rename
// refuses to), so that writing a temporary file and renaming it is atomic on
// every host.
bool host_rename(const char* from, const char* to);

// Removes a file (not a folder); false when it could not.
bool host_remove(const char* path);

// Moves to a byte offset from the start; offsets past 2 GiB work on hosts
// whose long is 32 bits.
bool host_seek(std::FILE* file, uint64_t offset);
// The file's size in bytes, or -1; the position is left at the end.
int64_t host_file_length(std::FILE* file);
// Cuts or extends the open file itself to `bytes` (whatever now bears its
// name); flush it first. False when the host refused.
bool host_resize(std::FILE* file, uint64_t bytes);
// Whether the open file no longer has a name in any folder: it was removed
// while open, and the host keeps its bytes until it is closed. `path` is the
// name it was opened by.
bool host_file_unlinked(std::FILE* file, const char* path);

// The filesystem library's path for a UTF-8 path, and back.
std::filesystem::path path_from_utf8(const char* path);
std::string path_to_utf8(const std::filesystem::path& path);

// The absolute form of `path` (UTF-8) in `absolute`; false when it cannot be
// formed or does not fit.
bool host_absolute_path(const char* path, char* absolute, size_t capacity);
