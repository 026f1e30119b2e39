#include "machine/host_file.h"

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
#endif

namespace {

#ifdef _WIN32
// UTF-8 to UTF-16 for the wide-character calls; empty when the text is not
// valid UTF-8, which makes the call fail as a missing file would.
std::wstring wide(const char* text)
{
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring result(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, result.data(), length);
    result.resize(size_t(length - 1));
    return result;
}
#endif

} // namespace

#ifdef _WIN32

// The C library's fopen knows no "x": create the file exclusively and give
// it a stream.
std::FILE* create_exclusively(const std::wstring& name, const char* mode)
{
    bool update = std::strchr(mode, '+') != nullptr;
    int flags = _O_CREAT | _O_EXCL | _O_BINARY | (update ? _O_RDWR : _O_WRONLY);
    int descriptor = _wopen(name.c_str(), flags, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = _fdopen(descriptor, update ? "w+b" : "wb");
    if (!file)
        _close(descriptor);
    return file;
}

std::FILE* host_fopen(const char* path, const char* mode)
{
    std::wstring name = wide(path);
    if (name.empty())
        return nullptr;
    if (std::strchr(mode, 'x'))
        return create_exclusively(name, mode);
    return _wfopen(name.c_str(), wide(mode).c_str());
}

bool host_file_status(const char* path, HostFileStatus& status)
{
    std::wstring name = wide(path);
    struct _stat64 host_status = {};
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
    return offset <= uint64_t(INT64_MAX) && _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
}

int64_t host_file_length(std::FILE* file)
{
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    return _ftelli64(file);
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
    if (length == 0 || length >= std::size(full))
        return false;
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
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return false;
    bool fits = std::strlen(resolved) < capacity;
    if (fits)
        std::memcpy(absolute, resolved, std::strlen(resolved) + 1);
    std::free(resolved);
    return fits;
}

#endif
