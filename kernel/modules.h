// The module directory: the 64 OS-9 memory modules present in emulated
// memory, and the operations behind the module services: name parsing,
// finding, entering, loading from the disc, unlinking, wildcard matching and
// the module CRC. Module memory comes from the allocator's system region.
#pragma once

#include <cstdint>

constexpr int MODULE_DIRECTORY_SIZE = 64;
constexpr int MODULE_NAME_MAX_LENGTH = 31;
constexpr int MODULE_NAME_BUFFER_SIZE = MODULE_NAME_MAX_LENGTH + 1;

struct module_entry {
    uint32_t address = 0; // emulated address of the header; 0 = free slot
    int32_t links = 0;
    char name[MODULE_NAME_BUFFER_SIZE] = {};
};

extern module_entry module_directory[MODULE_DIRECTORY_SIZE];
// One more than the highest slot used since the last clear.
extern int module_high_water;

// Kernel reset: every slot free, high-water mark 0.
void module_directory_clear();

// A name character: ASCII letter or digit, '$', '.' or '_'.
bool module_name_char(uint8_t c);

// Skips spaces, takes name characters and '/' (keeping the first 31 and only
// what follows the last '/'), skips the spaces after. Returns the address of
// the first character after them.
uint32_t module_parse_name(uint32_t address, char name[MODULE_NAME_BUFFER_SIZE]);

// Names the game gives are compared without regard to ASCII letter case.
bool module_names_equal(const char* a, const char* b);

// Index of the first live slot with this name (ASCII case ignored), or -1.
int module_find(const char* name);
// First live slot whose module holds `address`, or -1.
int module_containing(uint32_t address);
// Enters a module already in memory (links 0); a full directory is a fatal
// stop (-1 where the fatal stop returns).
int module_add(uint32_t address);
// True while one of the 64 directory slots is free.
bool module_directory_has_room();
// Loads every module of the disc file `path`. Returns 0 with `index` the slot
// of the file's first module, or an OS-9 error code (203, 207, 216).
int module_load(const char* path, int* index);
// Drops one link; removes the module when no link and no live process remain.
void module_unlink(int index);

// Header fields of the module in slot `index` (live slot expected).
uint32_t module_size(int index);
uint32_t module_exec_address(int index);

// The 24-bit module CRC over `count` bytes of emulated memory from `address`
// (at most the 16 MiB of the address space, wrapping at its end).
uint32_t module_crc(uint32_t accumulator, uint32_t address, uint32_t count);
// Wildcard comparison: '*' any run, '?' any one character, letters ignore case.
bool module_name_match(const char* pattern, const char* name);
