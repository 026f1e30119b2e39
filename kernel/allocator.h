// The memory allocator: the emulated address space is handed out from four
// fixed regions (system for modules, general for process memory and memory
// requests, and the two colour banks). Free lists are host records ordered by
// address; allocated blocks carry no header. Address 0 means "failed".
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t MEM_GRANULE = 16; // bytes; every allocation is a multiple of it

constexpr uint32_t MEM_SYSTEM_START = 0x010000;
constexpr uint32_t MEM_SYSTEM_END = 0x200000;
constexpr uint32_t MEM_GENERAL_START = 0x200000;
constexpr uint32_t MEM_GENERAL_END = 0xA00000;
constexpr uint32_t MEM_COLOUR128_START = 0xA00000;
constexpr uint32_t MEM_COLOUR128_END = 0xA80000;
constexpr uint32_t MEM_COLOUR129_START = 0xB00000;
constexpr uint32_t MEM_COLOUR129_END = 0xB80000;

// Banks of mem_alloc_colour; any other value selects the general region.
constexpr int MEM_BANK_COLOUR128 = 1;
constexpr int MEM_BANK_COLOUR129 = 2;

// Sets the four regions to one free block each (the RAM itself comes from
// mem_init of machine/memory.h).
void mem_alloc_init();

// Each returns the zero-filled block's address, or 0 when the region has no
// free block large enough. Sizes are rounded up to 16 bytes (0 counts as 16).
uint32_t mem_alloc_system(uint64_t size);
uint32_t mem_alloc_general(uint64_t size);
uint32_t mem_alloc_colour(int bank, uint64_t size);

// Returns a block to the general or colour region that its address selects;
// a block outside that region or overlapping free memory is logged and ignored.
void mem_free(uint32_t address, uint32_t size);
// Returns module memory to the system region; a block outside it is logged
// and ignored.
void mem_free_system(uint32_t address, uint32_t size);

// Copies the zero-terminated text at `address` into `buffer`: at most
// buffer_size - 1 characters, always terminated. Each byte is read at its own
// 24-bit address, so a text may wrap from 0xFFFFFF to 0.
void mem_copy_text(uint32_t address, char* buffer, size_t buffer_size);
// Characters before the first zero byte, at most `limit`.
uint32_t mem_text_length(uint32_t address, uint32_t limit);

// For tests and reports: the free blocks of a region (0 system, 1 general,
// 2 colour 128, 3 colour 129), lowest address first.
struct MemFreeBlock {
    uint32_t start;
    uint32_t size; // bytes
};
int mem_free_block_count(int region);
MemFreeBlock mem_free_block(int region, int index);
