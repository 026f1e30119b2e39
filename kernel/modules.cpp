#include "kernel/modules.h"

#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "kernel/allocator.h"
#include "kernel/host_work.h"
#include "kernel/kernel_state.h"
#include "kernel/module_format.h"
#include "kernel/process.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state.h"

#include <cstring>

module_entry module_directory[MODULE_DIRECTORY_SIZE];
int module_high_water = 0;

namespace {

char lower_ascii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

uint32_t read_be32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The name of a module in a file: at most 31 characters, and never read past
// the module's own bytes. False when the name offset lies outside the module.
bool file_module_name(const uint8_t* module, uint32_t size, char name[MODULE_NAME_BUFFER_SIZE])
{
    uint32_t offset = read_be32(module + MODULE_OFFSET_NAME);
    if (offset >= size)
        return false;
    int length = 0;
    while (length < MODULE_NAME_MAX_LENGTH && offset + length < size && module[offset + length] != 0) {
        name[length] = char(module[offset + length]);
        ++length;
    }
    name[length] = '\0';
    return true;
}

bool run_by_live_process(int index)
{
    for (const ProcessDescriptor& process : process_table)
        if (process_is_live(process) && process.module_index == index)
            return true;
    return false;
}

const disc_file* find_module_file(const char* path)
{
    const disc_file* file = disc_find_file(path);
    const char* slash = std::strrchr(path, '/');
    if (!file && slash)
        file = disc_find_file(slash + 1);
    return file;
}

// Places the module at `offset` of the file unless one of its name is already
// in the directory. Returns 0 with the slot in `index`, or 207.
int place_file_module(const uint8_t* module, uint32_t size, const char* name, int* index)
{
    int found = module_find(name);
    if (found >= 0) {
        ++module_directory[found].links;
        *index = found;
        return 0;
    }
    // A full directory is answered like full memory, so the game gets an
    // error instead of the player stopping.
    if (!module_directory_has_room())
        return 207;
    uint32_t address = mem_alloc_system(size);
    if (address == 0)
        return 207;
    std::memcpy(mem_ram + address, module, size);
    *index = module_add(address);
    if (*index < 0)
        return 207;
    module_directory[*index].links = 1;
    return 0;
}

// Skips spaces, never more than the whole address space, so a RAM full of
// spaces cannot hang the player.
uint32_t skip_spaces(uint32_t address)
{
    uint32_t skipped = 0;
    for (; skipped < MEM_SIZE && mem_read_byte(address) == ' '; ++skipped)
        address = (address + 1) & MEM_ADDRESS_MASK;
    host_work_add(uint64_t(skipped) * HOST_WORK_PER_SCANNED_BYTE);
    return address;
}

} // namespace

bool module_names_equal(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (lower_ascii(*a) != lower_ascii(*b))
            return false;
    return *a == *b;
}

void module_directory_clear()
{
    for (module_entry& entry : module_directory)
        entry = module_entry{};
    module_high_water = 0;
}

bool module_name_char(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '.' || c == '_';
}

uint32_t module_parse_name(uint32_t address, char name[MODULE_NAME_BUFFER_SIZE])
{
    address = skip_spaces(address & MEM_ADDRESS_MASK);
    int length = 0;
    // At most the whole address space is walked, so a RAM full of letters ends too.
    uint32_t taken = 0;
    for (; taken < MEM_SIZE; ++taken) {
        uint8_t c = uint8_t(mem_read_byte(address));
        if (!module_name_char(c) && c != '/')
            break;
        if (length < MODULE_NAME_MAX_LENGTH)
            name[length++] = char(c);
        address = (address + 1) & MEM_ADDRESS_MASK;
    }
    host_work_add(uint64_t(taken) * HOST_WORK_PER_SCANNED_BYTE);
    name[length] = '\0';
    if (char* slash = std::strrchr(name, '/'))
        std::memmove(name, slash + 1, std::strlen(slash + 1) + 1);
    return skip_spaces(address);
}

int module_find(const char* name)
{
    for (int i = 0; i < module_high_water; ++i)
        if (module_directory[i].address != 0 && module_names_equal(module_directory[i].name, name))
            return i;
    return -1;
}

int module_containing(uint32_t address)
{
    address &= MEM_ADDRESS_MASK;
    for (int i = 0; i < module_high_water; ++i) {
        uint32_t start = module_directory[i].address;
        if (start != 0 && start <= address && address < uint64_t(start) + module_size(i))
            return i;
    }
    return -1;
}

bool module_directory_has_room()
{
    for (const module_entry& entry : module_directory)
        if (entry.address == 0)
            return true;
    return false;
}

int module_add(uint32_t address)
{
    int slot = 0;
    while (slot < MODULE_DIRECTORY_SIZE && module_directory[slot].address != 0)
        ++slot;
    if (slot == MODULE_DIRECTORY_SIZE) {
        fatal_stop("module directory full");
        return -1;
    }
    module_entry& entry = module_directory[slot];
    entry.address = address;
    entry.links = 0;
    mem_copy_text(address + mem_get_long(address + MODULE_OFFSET_NAME), entry.name, sizeof entry.name);
    if (module_high_water <= slot)
        module_high_water = slot + 1;
    log_line("        module %-16s at %06x size %x type %02x exec %x\n", entry.name, address,
             module_size(slot), mem_read_byte(address + MODULE_OFFSET_TYPE),
             mem_get_long(address + MODULE_OFFSET_EXEC));
    return slot;
}

int module_load(const char* path, int* index)
{
    const disc_file* file = find_module_file(path);
    if (!file)
        return 216;
    // Modules live in the emulated memory: what lies past its size in the
    // file could never be loaded, and is not read.
    disc_file_bytes bytes = disc_read_file(*file, MEM_SIZE);
    if (!bytes.data)
        return 207;
    // Each sector read, then every byte checked.
    host_work_add((uint64_t(bytes.length) + DISC_FORM1_PAYLOAD_BYTES - 1) / DISC_FORM1_PAYLOAD_BYTES *
                      HOST_WORK_PER_SECTOR +
                  uint64_t(bytes.length) * HOST_WORK_PER_SCANNED_BYTE);
    if (bytes.length < MODULE_MIN_SIZE)
        return 203;
    int first = -1;
    uint64_t offset = 0;
    while (offset + MODULE_MIN_SIZE <= bytes.length) {
        const uint8_t* module = bytes.data.get() + offset;
        uint32_t size = read_be32(module + MODULE_OFFSET_SIZE);
        // A header claiming more than the file holds ends the walk: the
        // modules before it stay usable.
        if (module[0] != 0x4A || module[1] != 0xFC || size < MODULE_MIN_SIZE || offset + size > bytes.length)
            break;
        char name[MODULE_NAME_BUFFER_SIZE];
        if (!file_module_name(module, size, name))
            break;
        int slot = -1;
        if (place_file_module(module, size, name, &slot) != 0)
            return 207;
        if (first < 0)
            first = slot;
        offset += (uint64_t(size) + 1) & ~uint64_t(1);
    }
    if (first < 0)
        return 203;
    *index = first;
    return 0;
}

void module_unlink(int index)
{
    if (index < 0 || index >= MODULE_DIRECTORY_SIZE || module_directory[index].address == 0)
        return;
    module_entry& entry = module_directory[index];
    if (entry.links > 0) {
        --entry.links;
        if (entry.links > 0)
            return;
    }
    if (run_by_live_process(index))
        return;
    log_line("        module %s removed from memory\n", entry.name);
    mem_free_system(entry.address, module_size(index));
    entry = module_entry{};
}

uint32_t module_size(int index)
{
    return mem_get_long(module_directory[index].address + MODULE_OFFSET_SIZE);
}

uint32_t module_exec_address(int index)
{
    uint32_t address = module_directory[index].address;
    return (address + mem_get_long(address + MODULE_OFFSET_EXEC)) & MEM_ADDRESS_MASK;
}

uint32_t module_crc(uint32_t accumulator, uint32_t address, uint32_t count)
{
    // The count is the caller's D0: more bytes than the address space holds
    // mean nothing, and would keep the host busy for minutes.
    if (count > MEM_SIZE)
        count = MEM_SIZE;
    host_work_add(uint64_t(count) * HOST_WORK_PER_SCANNED_BYTE);
    for (uint32_t i = 0; i < count; ++i)
        accumulator = module_crc_byte(accumulator, uint8_t(mem_read_byte(address + i)));
    return accumulator & 0xFFFFFF;
}

bool module_name_match(const char* pattern, const char* name)
{
    // Greedy walk that returns to the last star on a mismatch: the same answers
    // as trying every tail after each star, without the exponential cost.
    const char* star = nullptr;
    const char* star_name = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            star_name = name;
        } else if (*pattern && (*pattern == '?' || lower_ascii(*pattern) == lower_ascii(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++star_name;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

void modules_state_save(StateWriter& writer)
{
    writer.begin_section("MODS");
    for (const module_entry& entry : module_directory) {
        writer.u32(entry.address);
        writer.i32(entry.links);
        writer.text(entry.name, sizeof entry.name);
    }
    writer.i32(module_high_water);
    writer.end_section();
}

void modules_state_load(StateReader& reader)
{
    if (!reader.open_section("MODS"))
        return;
    for (module_entry& entry : module_directory) {
        entry.address = reader.u32();
        entry.links = reader.i32();
        reader.text(entry.name, sizeof entry.name);
    }
    module_high_water = int(reader.count(MODULE_DIRECTORY_SIZE));
}
