// The player's non-volatile RAM ("/nvr"): an ordinary host folder in which
// every NVRAM file is a host file of the same name. Nothing is cached; the
// used bytes are recounted from the folder whenever they are needed. Guest
// names never reach outside the folder ("..", '\\' and ':' are refused).
// Operations return 0 or an OS-9 error code; results go to out-parameters.
#pragma once

#include <cstdint>

struct path_entry;

constexpr uint32_t NVR_CAPACITY = 8192;       // bytes
constexpr uint32_t NVR_ENTRY_OVERHEAD = 32;   // bytes counted per file or folder besides its data
constexpr uint32_t NVR_BUILTIN_CSD_SIZE = 40; // bytes of the built-in configuration text
constexpr int NVR_FOLDER_MAX_LENGTH = 511;

// Sets the host folder (at most 511 characters kept). Before any call it is "nvram".
void nvr_set_folder(const char* host_folder);
const char* nvr_folder();

// Creates the folder when it is missing; a failure is ignored.
void nvr_prepare();

// Opens a name that is "/nvr" or begins with "/nvr/" (called by path_open):
// a host file, a folder listing, or the built-in configuration text.
int nvr_open(const char* name, uint8_t mode, int* index);

// I$Create: the name at `name_address` must begin with "/nvr/". On success
// `index` is the new entry and `after_name` the address past the name.
int nvr_create(uint32_t name_address, int* index, uint32_t* after_name);
int nvr_delete(uint32_t name_address); // I$Delete
int nvr_makdir(uint32_t name_address); // I$MakDir

// Used bytes: 32 for every file and folder below the NVRAM folder, at any
// depth and whatever its name, plus each file's size; files deleted while a
// path has them open still count. Plus 72 when there is no csd file; 0 when
// the folder cannot be listed.
uint32_t nvr_used();
bool nvr_capacity_ok(uint32_t added_bytes);
// 8192 - used, or 0 when more than 8192 are used (the free-space status).
uint32_t nvr_free_bytes();

// The PATH_HOST_FILE side of path_read and path_write.
int nvr_read(path_entry& entry, uint32_t buffer_address, uint32_t count, bool line_mode,
             uint32_t* bytes_read);
int nvr_write(path_entry& entry, uint32_t buffer_address, uint32_t count, uint32_t* bytes_written);

// Opens the host file of an NVRAM path again after a state was loaded: the
// path's name inside the current folder, as it was opened (for writing or
// not), never created or cut. False when the file is not there any more.
bool nvr_reopen(path_entry& entry);

// Set-size status call: flushes, then cuts or extends (with zero bytes) the
// host file to `size` bytes. 0, 203 when the entry has no open host file, or
// 248 (file unchanged) when the growth would pass the NVRAM's capacity or the
// host refuses the change; the path's size is then the host file's.
int nvr_set_size(path_entry& entry, uint32_t size);
