#include "kernel/allocator.h"

#include "kernel/host_work.h"
#include "kernel/kernel_state.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state.h"

#include <cstring>

namespace {

// Free lists stay short (a handful of blocks); this bound is far above what
// any run needs. A block that would not fit is logged and stays lost.
constexpr int FREE_LIST_CAPACITY = 512;
constexpr int REGION_COUNT = 4;

struct Region {
    uint32_t lower;
    uint32_t upper; // first address past the region
    int count;
    MemFreeBlock blocks[FREE_LIST_CAPACITY]; // ordered by start, never overlapping
};

Region regions[REGION_COUNT] = {
    {MEM_SYSTEM_START, MEM_SYSTEM_END, 0, {}},
    {MEM_GENERAL_START, MEM_GENERAL_END, 0, {}},
    {MEM_COLOUR128_START, MEM_COLOUR128_END, 0, {}},
    {MEM_COLOUR129_START, MEM_COLOUR129_END, 0, {}},
};

enum { REGION_SYSTEM, REGION_GENERAL, REGION_COLOUR128, REGION_COLOUR129 };

uint64_t round_to_granule(uint64_t size)
{
    if (size == 0)
        return MEM_GRANULE;
    return (size + MEM_GRANULE - 1) / MEM_GRANULE * MEM_GRANULE;
}

void remove_block(Region& region, int index)
{
    std::memmove(&region.blocks[index], &region.blocks[index + 1],
                 sizeof(MemFreeBlock) * size_t(region.count - index - 1));
    --region.count;
}

uint32_t allocate_from(Region& region, uint64_t size)
{
    uint64_t needed = round_to_granule(size);
    for (int i = 0; i < region.count; ++i) {
        MemFreeBlock& block = region.blocks[i];
        if (block.size < needed)
            continue;
        uint32_t address = block.start;
        block.start += uint32_t(needed);
        block.size -= uint32_t(needed);
        if (block.size == 0)
            remove_block(region, i);
        std::memset(mem_ram + address, 0, needed);
        return address;
    }
    return 0;
}

void return_to(Region& region, uint32_t address, uint32_t size)
{
    uint64_t rounded = size == 0 ? 0 : round_to_granule(size);
    // A block that ends in the last granule of its region is not rounded past
    // the region's end, so the list never holds memory of a neighbouring region.
    if (address < region.upper && address + rounded > region.upper &&
        address + uint64_t(size) <= region.upper)
        rounded = region.upper - address;
    uint64_t end = uint64_t(address) + rounded;
    for (int i = 0; i < region.count; ++i) {
        const MemFreeBlock& block = region.blocks[i];
        if (address < uint64_t(block.start) + block.size && block.start < end) {
            log_line("        !! free of %06x+%x overlaps free block %06x+%x (double free?) - ignored\n",
                     address, unsigned(rounded), block.start, block.size);
            return;
        }
    }
    if (rounded == 0)
        return;
    int at = 0;
    while (at < region.count && region.blocks[at].start < address)
        ++at;
    bool joins_next = at < region.count && end == region.blocks[at].start;
    bool joins_previous =
        at > 0 && uint64_t(region.blocks[at - 1].start) + region.blocks[at - 1].size == address;
    if (joins_next) {
        region.blocks[at].start = address;
        region.blocks[at].size += uint32_t(rounded);
    } else if (joins_previous) {
        // Grows the block before it: needs no new entry, even in a full list.
        region.blocks[at - 1].size += uint32_t(rounded);
        return;
    } else {
        if (region.count == FREE_LIST_CAPACITY) {
            log_line("        !! free of %06x+%x: free list full - ignored\n", address, unsigned(rounded));
            return;
        }
        std::memmove(&region.blocks[at + 1], &region.blocks[at],
                     sizeof(MemFreeBlock) * size_t(region.count - at));
        region.blocks[at] = {address, uint32_t(rounded)};
        ++region.count;
    }
    if (joins_previous) {
        region.blocks[at - 1].size += region.blocks[at].size;
        remove_block(region, at);
    }
}

} // namespace

void mem_alloc_init()
{
    for (Region& region : regions) {
        region.count = 1;
        region.blocks[0] = {region.lower, region.upper - region.lower};
    }
}

uint32_t mem_alloc_system(uint64_t size)
{
    return allocate_from(regions[REGION_SYSTEM], size);
}

uint32_t mem_alloc_general(uint64_t size)
{
    return allocate_from(regions[REGION_GENERAL], size);
}

uint32_t mem_alloc_colour(int bank, uint64_t size)
{
    if (bank == MEM_BANK_COLOUR128)
        return allocate_from(regions[REGION_COLOUR128], size);
    if (bank == MEM_BANK_COLOUR129)
        return allocate_from(regions[REGION_COLOUR129], size);
    return allocate_from(regions[REGION_GENERAL], size);
}

void mem_free(uint32_t address, uint32_t size)
{
    Region* region = &regions[REGION_COLOUR128];
    if (address > 0xAFFFFF)
        region = &regions[REGION_COLOUR129];
    else if (address < MEM_COLOUR128_START)
        region = &regions[REGION_GENERAL];
    // Tested with the size as passed, before rounding.
    if (address < region->lower || uint64_t(address) + size > region->upper) {
        log_line("        !! free of %06x+%x outside any region - ignored\n", address, size);
        return;
    }
    return_to(*region, address, size);
}

void mem_free_system(uint32_t address, uint32_t size)
{
    // The size comes from a module header in emulated memory, which the game
    // can overwrite: a block reaching past the region would later be handed
    // out, and cleared, beyond the end of the RAM.
    const Region& region = regions[REGION_SYSTEM];
    if (address < region.lower || uint64_t(address) + size > region.upper) {
        log_line("        !! free of %06x+%x outside any region - ignored\n", address, size);
        return;
    }
    return_to(regions[REGION_SYSTEM], address, size);
}

void mem_copy_text(uint32_t address, char* buffer, size_t buffer_size)
{
    if (buffer_size == 0)
        return;
    size_t length = 0;
    while (length + 1 < buffer_size) {
        char c = char(mem_read_byte(address + uint32_t(length)));
        if (c == '\0')
            break;
        buffer[length++] = c;
    }
    buffer[length] = '\0';
}

uint32_t mem_text_length(uint32_t address, uint32_t limit)
{
    uint32_t length = 0;
    while (length < limit && mem_read_byte(address + length) != 0)
        ++length;
    host_work_add(uint64_t(length) * HOST_WORK_PER_SCANNED_BYTE);
    return length;
}

int mem_free_block_count(int region)
{
    return regions[region].count;
}

MemFreeBlock mem_free_block(int region, int index)
{
    return regions[region].blocks[index];
}

void allocator_state_save(StateWriter& writer)
{
    writer.begin_section("ALOC");
    for (const Region& region : regions) {
        writer.u32(uint32_t(region.count));
        for (int i = 0; i < region.count; ++i) {
            writer.u32(region.blocks[i].start);
            writer.u32(region.blocks[i].size);
        }
    }
    writer.end_section();
}

void allocator_state_load(StateReader& reader)
{
    if (!reader.open_section("ALOC"))
        return;
    for (Region& region : regions) {
        region.count = int(reader.count(FREE_LIST_CAPACITY));
        uint64_t previous_end = region.lower;
        for (int i = 0; i < region.count; ++i) {
            MemFreeBlock& block = region.blocks[i];
            block.start = reader.u32();
            block.size = reader.u32();
            // Free blocks are cleared when handed out: one outside its region
            // would clear host memory past the RAM.
            uint64_t end = uint64_t(block.start) + block.size;
            if (block.start < previous_end || end > region.upper || block.size == 0)
                reader.fail("a free memory block lies outside its region");
            previous_end = end;
        }
    }
}
