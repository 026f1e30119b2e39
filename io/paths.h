// The system path table: every OS-9 path the game opens (terminals, disc
// files, NVRAM files and listings, stub devices) is one entry of a fixed
// 64-entry table; processes refer to entries through their own path numbers.
// Operations return 0 or an OS-9 error code; results go to out-parameters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

struct disc_file;

enum PathKind : uint32_t {
    PATH_FREE = 0,
    PATH_TERMINAL = 1,    // /term0, /term1, /term2
    PATH_DISC_FILE = 2,   // a file of the disc's root directory
    PATH_BUFFER = 3,      // text held in host memory: NVRAM listing or built-in configuration
    PATH_HOST_FILE = 4,   // an NVRAM file, backed by a host file
    PATH_STUB_DEVICE = 5, // any other device name (/video, /audio, /ptr, /cd ...)
};

constexpr int PATH_TABLE_SIZE = 64;
constexpr int PATH_TERMINAL_COUNT = 3; // entries 0-2, never released
constexpr int PATH_NAME_MAX_LENGTH = 63;
constexpr int PATH_NAME_BUFFER_SIZE = PATH_NAME_MAX_LENGTH + 1;
constexpr int PATH_HOST_PATH_MAX_LENGTH = 255;

// Bits of the mode byte of I$Open.
constexpr uint8_t PATH_MODE_WRITE = 0x02;
constexpr uint8_t PATH_MODE_DIRECTORY = 0x80;

// OS-9 error codes the path layer returns.
constexpr int PATH_ERROR_BAD_PATH = 201;
constexpr int PATH_ERROR_BAD_MODE = 203;
constexpr int PATH_ERROR_MEMORY_FULL = 207; // the host has no memory for a path's text
constexpr int PATH_ERROR_END_OF_FILE = 211;
constexpr int PATH_ERROR_BAD_NAME = 215;
constexpr int PATH_ERROR_NOT_FOUND = 216;
constexpr int PATH_ERROR_FILE_EXISTS = 218;
constexpr int PATH_ERROR_MEDIA_FULL = 248;

struct path_entry {
    uint32_t kind = PATH_FREE;
    int32_t uses = 0;                                   // process path numbers referring to the entry
    char name[PATH_NAME_BUFFER_SIZE] = {};              // as opened
    char host_path[PATH_HOST_PATH_MAX_LENGTH + 1] = {}; // NVRAM paths only
    const ::disc_file* disc_file = nullptr;             // PATH_DISC_FILE only
    // PATH_DISC_FILE only: the first read has cut the size to what the image holds.
    bool disc_length_checked = false;
    // The text of a PATH_BUFFER path; freed when the entry is released.
    std::unique_ptr<uint8_t[]> buffer;
    FILE* host_file = nullptr; // PATH_HOST_FILE only; null when it could not be opened
    bool writable = false;     // PATH_HOST_FILE only: host_file was opened for writing
    uint32_t position = 0;     // bytes
    uint32_t size = 0;         // bytes
};

// The table itself; the status calls read entries directly.
extern path_entry path_table[PATH_TABLE_SIZE];

// The entry at `index` when it is 0-63 and not free, else null.
path_entry* path_lookup(int index);

// Releases every entry and sets up the three terminal paths (uses 1000).
void path_init();

// Takes a name from emulated memory: skips spaces, then takes characters above
// 0x20, at most 63. Returns the address of the first character not taken.
uint32_t path_take_name(uint32_t address, char name[PATH_NAME_BUFFER_SIZE]);
// True when `name` begins with `prefix`, ASCII letter case ignored, as names
// the game gives are compared.
bool path_name_starts_with(const char* name, const char* prefix);

// I$Open: decides the path kind from the name at `name_address`. On success
// `index` is the new table entry and `after_name` the address past the name.
int path_open(uint32_t name_address, uint8_t mode, int* index, uint32_t* after_name);

int path_dup(int index);   // uses + 1; 201 for a bad or free index
int path_close(int index); // uses - 1, released at 0; 201 for a bad or free index

// I$Read / I$ReadLn (line_mode: stop after a carriage return).
int path_read(int index, uint32_t buffer_address, uint32_t count, bool line_mode, uint32_t* bytes_read);
// I$Write / I$WritLn (line_mode: a terminal write ends after a carriage return).
int path_write(int index, uint32_t buffer_address, uint32_t count, bool line_mode, uint32_t* bytes_written);

// I$Seek: no test against the size. 201 for a bad or free index (-1 included).
int path_seek(int index, uint32_t position);

// For the NVRAM folder: takes the lowest free entry from 3 to 63 as `kind`,
// named `name`, with uses 1 and position 0. -1 when the table is full.
int path_claim_entry(uint32_t kind, const char* name);
// Frees an entry at once, whatever its uses (closes its host file, frees its buffer).
void path_release_entry(int index);
