/*
 * Carries out file operations on UTF-8 paths, with one set of functions for Windows and another
 * for the other hosts. On Windows each path first passes through wide(), whose empty result stands
 * for an unusable name, so the callers test for it before they reach the system. No state is kept
 * here between calls: an open file is carried entirely by its FILE*.
 */
#include "machine/host_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// UTF-8 to UTF-16 for the wide-character calls; empty when the text is not
// valid UTF-8, which makes the call fail as a missing file would.
std::wstring wide(const char* text)
{
    // The input length of -1 makes the count include the terminator: "ab" gives 3, and the last
    // resize to 2 takes the terminator off again. An empty text gives 1 and so an empty result,
    // which callers cannot tell from invalid text.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring result(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, result.data(), length);
    result.resize(size_t(length - 1));
    return result;
}

// Gives a failed CreateFileW an errno value, so that callers of host_fopen can examine a null
// result as they would after fopen. A file held by another program without sharing counts as
// EACCES, and a code not listed becomes EINVAL.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EINVAL;
    }
}
#endif

} // namespace

#ifdef _WIN32

// Files are opened as POSIX opens them: others may read, write, rename and
// remove them meanwhile (the C library's fopen refuses the last two, so a
// game could not delete an NVRAM file it has open). Modes: r, r+, w, w+,
// each with x (create, never open an existing file) and b.
std::FILE* host_fopen(const char* path, const char* mode)
{
    std::wstring name = wide(path);
    bool update = std::strchr(mode, '+') != nullptr;
    bool reading = mode[0] == 'r';
    if (name.empty() || (mode[0] != 'r' && mode[0] != 'w')) {
        errno = ENOENT;
        return nullptr;
    }
    // CreateFileW settles what happens to the file: r and r+ need an existing one, w and w+ create
    // or empty it, and x makes an existing one an error. For "w+xb" this gives read and write
    // access with CREATE_NEW.
    DWORD access = update ? GENERIC_READ | GENERIC_WRITE : reading ? GENERIC_READ : GENERIC_WRITE;
    DWORD creation = reading ? OPEN_EXISTING : std::strchr(mode, 'x') ? CREATE_NEW : CREATE_ALWAYS;
    HANDLE handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return nullptr;
    }
    int flags = _O_BINARY | (update ? _O_RDWR : reading ? _O_RDONLY : _O_WRONLY);
    // On success the descriptor owns the handle, so a later failure closes the descriptor alone;
    // only when this call fails must the handle itself be closed.
    int descriptor = _open_osfhandle(intptr_t(handle), flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    // The x is left out because the creation mode above has already enforced it.
    const char* stream_mode = update ? (reading ? "r+b" : "w+b") : (reading ? "rb" : "wb");
    std::FILE* file = _fdopen(descriptor, stream_mode);
    if (!file)
        _close(descriptor);
    return file;
}

bool host_file_status(const char* path, HostFileStatus& status)
{
    std::wstring name = wide(path);
    struct _stat64 host_status = {};
    // `status` is filled only on success; after a false result it still holds what the caller put
    // there.
    if (name.empty() || _wstat64(name.c_str(), &host_status) != 0)
        return false;
    status.folder = (host_status.st_mode & _S_IFMT) == _S_IFDIR;
    status.bytes = uint64_t(host_status.st_size);
    status.modified = int64_t(host_status.st_mtime);
    return true;
}

bool host_rename(const char* from, const char* to)
{
    std::wstring source = wide(from);
    std::wstring target = wide(to);
    return !source.empty() && !target.empty() &&
           MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool host_remove(const char* path)
{
    std::wstring name = wide(path);
    return !name.empty() && _wremove(name.c_str()) == 0;
}

bool host_seek(std::FILE* file, uint64_t offset)
{
    // An offset above INT64_MAX would turn negative in the cast, so it is refused before the call.
    return offset <= uint64_t(INT64_MAX) && _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
}

int64_t host_file_length(std::FILE* file)
{
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    return _ftelli64(file);
}

bool host_resize(std::FILE* file, uint64_t bytes)
{
    return bytes <= uint64_t(INT64_MAX) && _chsize_s(_fileno(file), int64_t(bytes)) == 0;
}

// A removed file that is still open is only marked for deletion. Where the
// host keeps such a name in its folder until the last close, the folder's
// listing still counts it: only one whose name is gone is unlinked here.
bool host_file_unlinked(std::FILE* file, const char* path)
{
    HANDLE handle = HANDLE(_get_osfhandle(_fileno(file)));
    FILE_STANDARD_INFO info = {};
    if (handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) || !info.DeletePending)
        return false;
    // A path that still answers gives false, whether it is the pending name or a new file created
    // under the same name.
    HostFileStatus status;
    return !host_file_status(path, status);
}

std::filesystem::path path_from_utf8(const char* path)
{
    return std::filesystem::path(wide(path));
}

std::string path_to_utf8(const std::filesystem::path& path)
{
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool host_absolute_path(const char* path, char* absolute, size_t capacity)
{
    std::wstring name = wide(path);
    if (name.empty())
        return false;
    wchar_t full[32768];
    DWORD length = GetFullPathNameW(name.c_str(), DWORD(std::size(full)), full, nullptr);
    // When the buffer is too short the call returns the size it needs instead of the length
    // written, so the second test catches that case.
    if (length == 0 || length >= std::size(full))
        return false;
    // The -1 converts the terminator too, so `absolute` is terminated on success; a result larger
    // than `capacity` makes the call return 0.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, full, -1, absolute, int(capacity), nullptr, nullptr);
    return bytes > 0;
}

#else

std::FILE* host_fopen(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

bool host_file_status(const char* path, HostFileStatus& status)
{
    struct stat host_status = {};
    if (stat(path, &host_status) != 0)
        return false;
    status.folder = S_ISDIR(host_status.st_mode);
    status.bytes = uint64_t(host_status.st_size);
    status.modified = int64_t(host_status.st_mtime);
    return true;
}

bool host_rename(const char* from, const char* to)
{
    return std::rename(from, to) == 0;
}

bool host_remove(const char* path)
{
    return std::remove(path) == 0;
}

bool host_seek(std::FILE* file, uint64_t offset)
{
    return offset <= uint64_t(INT64_MAX) && fseeko(file, off_t(offset), SEEK_SET) == 0;
}

int64_t host_file_length(std::FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return int64_t(ftello(file));
}

bool host_resize(std::FILE* file, uint64_t bytes)
{
    return bytes <= uint64_t(INT64_MAX) && ftruncate(fileno(file), off_t(bytes)) == 0;
}

// fstat examines the open file itself, so the path is not needed. A file with a second hard link
// keeps a link count above 0 and gives false.
bool host_file_unlinked(std::FILE* file, const char*)
{
    struct stat status = {};
    return fstat(fileno(file), &status) == 0 && status.st_nlink == 0;
}

std::filesystem::path path_from_utf8(const char* path)
{
    return std::filesystem::path(path);
}

std::string path_to_utf8(const std::filesystem::path& path)
{
    return path.string();
}

bool host_absolute_path(const char* path, char* absolute, size_t capacity)
{
    // realpath follows symbolic links and fails for a path that does not exist. It allocates the
    // result, which has to be freed whether or not it fits.
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return false;
    // Strictly less, to leave room for the terminator: 9 bytes fit a capacity of 10, but 10 do
    // not, and `absolute` is then left untouched.
    bool fits = std::strlen(resolved) < capacity;
    if (fits)
        std::memcpy(absolute, resolved, std::strlen(resolved) + 1);
    std::free(resolved);
    return fits;
}

#endif
