/*
 * Serves system calls on modules, memory, names, time and system globals. A handler reads its
 * arguments from the caller's registers with call_reg(), does its work through the module
 * directory or the allocator, and ends in call_succeed() or call_fail(), in some cases by way of
 * return_module() or return_memory(). Guest addresses are masked wherever they are stepped or
 * compared here, so that they wrap within emulated memory. The trace line is finished along the
 * way, on failures too.
 */
#include "kernel/module_calls.h"

#include "cpu/m68k.h"
#include "kernel/allocator.h"
#include "kernel/dispatcher.h"
#include "kernel/host_work.h"
#include "kernel/module_format.h"
#include "kernel/modules.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
#include "machine/memory.h"

#include <ctime>

namespace {

constexpr uint32_t LOAD_PATH_BUFFER_SIZE = 64; // bytes of an F$Load path, terminator included
constexpr int DATA_MODULE_WORDS_SHOWN = 18;    // 32-bit words of a linked data module in the trace
// Directly after the 4-byte data offset at 0x30; a data module has its name where a program header
// has further fields.
constexpr uint32_t DATA_MODULE_NAME_OFFSET = 0x34;
constexpr uint32_t LARGEST_BLOCK_REQUEST = 0xFFFFFFFF; // OS-9's "as much as you have"
constexpr uint32_t LARGEST_BLOCK_SIZE = 0x100000;      // bytes granted for it
constexpr int COLOUR_TYPE_BANK128 = 128;
constexpr int COLOUR_TYPE_BANK129 = 129;
constexpr int NAME_SHOWN_MAX = 255;            // characters of an F$PrsNam name in the trace
constexpr int COMPARED_NAME_MAX = 63;          // characters of each F$CmpNam operand
constexpr uint32_t SYSTEM_GLOBAL_TICKS = 0x7C; // the one system global known: the tick count
// Top bit of F$SetSys's D1: set for a read, with the size in the bits below.
constexpr uint32_t SET_SYS_READ = 0x80000000;
constexpr uint32_t TICKS_PER_SECOND_WORD = 0x00640000; // F$Time's D3: 100 ticks per second

// Sizes that are already a multiple stay as they are: 16 gives 16, 17 gives 32, 0 gives 0.
uint32_t round16(uint32_t size)
{
    return (size + 15) & ~uint32_t(15);
}

// D0.w type/language, D1.w attributes/revision, A1 entry (or data), A2 module:
// the registers F$Link, F$Load and F$DatMod return for module M.
void return_module(uint32_t module, uint32_t after_name)
{
    // One big-endian word read covers two byte fields: a type of 4 and a language of 0 arrive in
    // D0 as 0x0400. The next line does the same for attributes and revision.
    call_set_word(M68K_REG_D0, mem_get_word(module + MODULE_OFFSET_TYPE));
    call_set_word(M68K_REG_D1, mem_get_word(module + MODULE_OFFSET_ATTRIBUTES));
    call_set_reg(M68K_REG_A0, after_name);
    call_set_reg(M68K_REG_A1, (module + mem_get_long(module + MODULE_OFFSET_EXEC)) & MEM_ADDRESS_MASK);
    call_set_reg(M68K_REG_A2, module);
    call_succeed();
}

void log_data_module_words(uint32_t module)
{
    // For a data module this header field is the offset of its data, not of code. The dump is a
    // fixed 72 bytes, whatever size the data has.
    uint32_t data = module + mem_get_long(module + MODULE_OFFSET_EXEC);
    log_line("        data:");
    for (int i = 0; i < DATA_MODULE_WORDS_SHOWN; ++i)
        log_line(" %08x", mem_get_long(data + 4 * uint32_t(i)));
    log_line("\n");
}

// Data module header: sync, sizes, name, type and the parity word; the data
// follows the name at `data_offset`. The module CRC is left at 0.
void write_data_module_header(uint32_t module, uint32_t size, uint32_t data_offset, const char* name)
{
    mem_put_word(module + MODULE_OFFSET_SYNC, MODULE_SYNC);
    mem_put_word(module + MODULE_OFFSET_SYSTEM_REVISION, 1);
    mem_put_long(module + MODULE_OFFSET_SIZE, size);
    mem_put_long(module + MODULE_OFFSET_NAME, DATA_MODULE_NAME_OFFSET);
    mem_put_word(module + MODULE_OFFSET_ACCESS, call_reg(M68K_REG_D2));
    mem_put_byte(module + MODULE_OFFSET_TYPE, MODULE_TYPE_DATA);
    mem_put_byte(module + MODULE_OFFSET_LANGUAGE, call_reg(M68K_REG_D3));
    // A word write, so D1's high byte lands in the attributes field and its low byte in the
    // revision field after it.
    mem_put_word(module + MODULE_OFFSET_ATTRIBUTES, call_reg(M68K_REG_D1));
    mem_put_long(module + MODULE_OFFSET_EXEC, data_offset);
    for (uint32_t i = 0; name[i]; ++i)
        mem_put_byte(module + DATA_MODULE_NAME_OFFSET + i, uint8_t(name[i]));
    // The parity covers the 46 bytes before its own field, so it has to come after every header
    // field above. The bytes are read back from emulated memory to include those not written here.
    uint8_t header[MODULE_PARITY_WORDS * 2];
    for (uint32_t i = 0; i < sizeof header; ++i)
        header[i] = uint8_t(mem_read_byte(module + i));
    mem_put_word(module + MODULE_OFFSET_PARITY, module_header_parity(header));
}

// The address just past the run of name characters from `address`, at most
// `limit` of them copied into `name`.
uint32_t take_name_characters(uint32_t address, char* name, int limit)
{
    int length = 0;
    uint32_t taken = 0;
    // The count bounds the loop: the address wraps at the end of memory, so a memory full of name
    // characters would otherwise never end the run.
    for (; taken < MEM_SIZE && module_name_char(uint8_t(mem_read_byte(address))); ++taken) {
        // Characters past the limit are skipped but still walked over, so the returned address is
        // the true end of a long name. `name` needs room for `limit` + 1 bytes.
        if (length < limit)
            name[length++] = char(mem_read_byte(address));
        address = (address + 1) & MEM_ADDRESS_MASK;
    }
    // Charged for the characters walked, not just those copied, since a long run costs host time
    // either way.
    host_work_add(uint64_t(taken) * HOST_WORK_PER_SCANNED_BYTE);
    name[length] = '\0';
    return address;
}

// Granted memory: D0 the size rounded up to 16 bytes, A2 the block. A
// request for 0 bytes was given a whole granule, and returning it needs that size.
void return_memory(uint32_t size, uint32_t address)
{
    // Address 0 is the allocators' sign of failure; D0 and A2 then keep the caller's values.
    if (address == 0) {
        call_fail(E_MEMORY_FULL);
        return;
    }
    call_set_reg(M68K_REG_D0, size == 0 ? MEM_GRANULE : round16(size));
    call_set_reg(M68K_REG_A2, address);
    call_succeed();
}

// Types other than the two banked ones, 0 among them, go to the general region.
int colour_bank(uint32_t colour_type)
{
    if (colour_type == COLOUR_TYPE_BANK128)
        return MEM_BANK_COLOUR128;
    if (colour_type == COLOUR_TYPE_BANK129)
        return MEM_BANK_COLOUR129;
    return 0; // the general region
}

} // namespace

uint32_t julian_day_number(int year, int month, int day)
{
    // Counts years from March, so a leap day falls at the end of the year: `a` is 1 for January
    // and February, which become months 10 and 11 of the year before, and March is month 0.
    int a = (14 - month) / 12;
    int y = year + 4800 - a;
    int m = month + 12 * a - 3;
    // (153 * m + 2) / 5 is the number of days before month `m`: 0, 31, 61 and 92 for March to
    // June. The divisions of `y` add the Gregorian leap days.
    return uint32_t(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

void call_link()
{
    char name[MODULE_NAME_BUFFER_SIZE];
    uint32_t after_name = module_parse_name(call_reg(M68K_REG_A0), name);
    log_line(" \"%s\"", name);
    int index = module_find(name);
    if (index < 0) {
        log_line(" -> not found\n");
        call_fail(E_MODULE_NOT_FOUND);
        return;
    }
    uint32_t module = module_directory[index].address;
    // Counts this caller's link; F$UnLink and F$UnLoad give it back through module_unlink().
    ++module_directory[index].links;
    return_module(module, after_name);
    log_line(" -> %06x\n", module);
    if (mem_read_byte(module + MODULE_OFFSET_TYPE) == MODULE_TYPE_DATA)
        log_data_module_words(module);
}

void call_load()
{
    uint32_t path_address = call_reg(M68K_REG_A0);
    char path[LOAD_PATH_BUFFER_SIZE];
    mem_copy_text(path_address, path, sizeof path);
    // The mode in D0 is only traced; module_load() gets the path alone.
    log_line(" \"%s\" mode %x\n", path, call_reg(M68K_REG_D0) & 0xFF);
    int index = -1;
    int error = module_load(path, &index);
    if (error != 0) {
        log_line("        -> error %02x\n", error);
        call_fail(error);
        return;
    }
    // A0 is moved on by the length of the path text, measured within the same limit as the copy
    // above.
    return_module(module_directory[index].address,
                  path_address + mem_text_length(path_address, LOAD_PATH_BUFFER_SIZE));
}

void call_unlink()
{
    // The caller gives an address, which module_containing() turns into a directory index;
    // F$UnLoad finds its module by name instead.
    uint32_t address = call_reg(M68K_REG_A2) & MEM_ADDRESS_MASK;
    log_line(" %06x\n", address);
    int index = module_containing(address);
    if (index < 0) {
        log_line("        -> not a module\n");
        call_fail(E_MODULE_NOT_FOUND);
        return;
    }
    module_unlink(index);
    call_succeed();
}

void call_unload()
{
    char name[MODULE_NAME_BUFFER_SIZE];
    module_parse_name(call_reg(M68K_REG_A0), name);
    log_line(" \"%s\"", name);
    int index = module_find(name);
    if (index < 0) {
        log_line(" -> not loaded\n");
        call_fail(E_MODULE_NOT_FOUND);
        return;
    }
    // Traced before the unlink, so the count shown still includes the link being given up.
    log_line(" (links %d)\n", int(module_directory[index].links));
    module_unlink(index);
    call_succeed();
}

void call_data_module()
{
    char name[MODULE_NAME_BUFFER_SIZE];
    uint32_t after_name = module_parse_name(call_reg(M68K_REG_A0), name);
    uint32_t data_size = call_reg(M68K_REG_D0);
    log_line(" \"%s\" size %x attr %x perm %x type %x\n", name, data_size, call_reg(M68K_REG_D1) & 0xFFFF,
             call_reg(M68K_REG_D2) & 0xFFFF, call_reg(M68K_REG_D3) & 0xFFFF);
    // Names must be unique in the directory, so a second F$DatMod of the same name fails and
    // leaves the existing module as it is.
    if (module_find(name) >= 0) {
        log_line("        -> exists\n");
        call_fail(E_MODULE_EXISTS);
        return;
    }
    // Tested before the allocation, so that a full directory takes no memory.
    if (!module_directory_has_room()) {
        // The game is told its table is full rather than the player stopping.
        log_line("        -> directory full\n");
        call_fail(E_MEMORY_FULL);
        return;
    }
    uint32_t name_length = 0;
    while (name[name_length])
        ++name_length;
    // The name starts at 52 and needs a terminator, and the data starts on the next multiple of 4:
    // 52 + 1 + 3 makes the 56. A name of 5 characters fills 52 to 56, its terminator is at 57, and
    // the data starts at 60.
    uint32_t data_offset = (name_length + 56) & ~uint32_t(3);
    // Data rounded up to 4 bytes, plus 4 that hold the closing CRC: 10 bytes of data at offset 60
    // make a module of 76. The sum is done in 64 bits because a huge D0 would wrap in 32 and pass
    // the size test below.
    uint64_t size = data_offset + ((uint64_t(data_size) + 3) & ~uint64_t(3)) + 4;
    uint32_t module = size < MEM_SIZE ? mem_alloc_system(size) : 0;
    if (module == 0) {
        call_fail(E_MEMORY_FULL);
        return;
    }
    // The header must be complete before module_add(), which is given only the module's address,
    // and before return_module(), which reads it back.
    write_data_module_header(module, uint32_t(size), data_offset, name);
    int index = module_add(module);
    if (index < 0) {
        call_fail(E_MEMORY_FULL);
        return;
    }
    // The creator holds the first link, as if it had called F$Link.
    module_directory[index].links = 1;
    return_module(module, after_name);
    log_line("        -> module %06x data %06x\n", module, module + data_offset);
}

void call_parse_name()
{
    uint32_t start = call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK;
    // Only one leading slash is skipped, and it is not counted in the length. With a slash at
    // 0x1000 and two name characters after it, A0 becomes 0x1001, D1 2 and A1 0x1003.
    if (mem_read_byte(start) == '/')
        start = (start + 1) & MEM_ADDRESS_MASK;
    char name[NAME_SHOWN_MAX + 1];
    uint32_t end = take_name_characters(start, name, NAME_SHOWN_MAX);
    log_line(" \"%s\"\n", name);
    // No name character at all: the call fails before any result register is set.
    if (end == start) {
        call_fail(E_BAD_NAME);
        return;
    }
    call_set_word(M68K_REG_D0, mem_read_byte(end));
    // Taken from the addresses, so it is the full length even where the traced name was cut; the
    // mask corrects a run that wrapped past the end of memory.
    call_set_word(M68K_REG_D1, (end - start) & MEM_ADDRESS_MASK);
    call_set_reg(M68K_REG_A0, start);
    call_set_reg(M68K_REG_A1, end);
    call_succeed();
}

void call_compare_names()
{
    uint32_t pattern_address = call_reg(M68K_REG_A0);
    // The pattern's length is given in D1 and its bytes are copied untested, while the name at A1
    // ends at its first character that cannot be in a name. Both are cut to 63 characters, so the
    // comparison sees no more than that.
    uint32_t pattern_length = call_reg(M68K_REG_D1) & 0xFFFF;
    if (pattern_length > COMPARED_NAME_MAX)
        pattern_length = COMPARED_NAME_MAX;
    char pattern[COMPARED_NAME_MAX + 1];
    for (uint32_t i = 0; i < pattern_length; ++i)
        pattern[i] = char(mem_read_byte(pattern_address + i));
    pattern[pattern_length] = '\0';
    char name[COMPARED_NAME_MAX + 1];
    take_name_characters(call_reg(M68K_REG_A1) & MEM_ADDRESS_MASK, name, COMPARED_NAME_MAX);
    bool match = module_name_match(pattern, name);
    log_line(" \"%s\" vs \"%s\" -> %s\n", pattern, name, match ? "match" : "no");
    if (match)
        call_succeed();
    else
        call_fail(E_NAMES_DIFFER);
}

// The time of day is the host's local time, while the ticks come from tick_count().
void call_time()
{
    uint32_t format = call_reg(M68K_REG_D0) & 0xFFFF;
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    int year = local.tm_year + 1900;
    int month = local.tm_mon + 1;
    uint32_t time = 0;
    uint32_t date = 0;
    // Bit 0 of D0 picks the Julian form: 13:05:09 is 47109 seconds since midnight there, and the
    // packed 0x000D0509 in the other form.
    if (format & 1) {
        time = uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
        date = julian_day_number(year, month, local.tm_mday);
    } else {
        time = uint32_t(local.tm_hour << 16 | local.tm_min << 8 | local.tm_sec);
        date = uint32_t(year << 16 | month << 8 | local.tm_mday);
    }
    // Read once, so that D3 and the trace show the same tick.
    uint64_t ticks = tick_count();
    call_set_reg(M68K_REG_D0, time);
    call_set_reg(M68K_REG_D1, date);
    // Days of the week count from Sunday as 0.
    call_set_word(M68K_REG_D2, uint32_t(local.tm_wday));
    // The ticks within the current second go in the low word: tick 1234 gives 34, so D3 is
    // 0x00640022.
    call_set_reg(M68K_REG_D3, TICKS_PER_SECOND_WORD + uint32_t(ticks % 100));
    log_line(" fmt %d -> d0=%x d1=%x tick %llu\n", int(format), time, date, (unsigned long long)ticks);
    call_succeed();
}

void call_crc()
{
    uint32_t count = call_reg(M68K_REG_D0);
    uint32_t address = call_reg(M68K_REG_A0);
    // D1 carries the accumulator in and the result out, so a caller can run the CRC over several
    // blocks by leaving D1 alone between calls.
    uint32_t result = module_crc(call_reg(M68K_REG_D1), address, count);
    log_line(" %06x len %x -> %06x\n", address & MEM_ADDRESS_MASK, count, result);
    call_set_reg(M68K_REG_D1, result);
    call_succeed();
}

void call_set_system()
{
    uint32_t offset = call_reg(M68K_REG_D0);
    uint32_t size = call_reg(M68K_REG_D1);
    bool read = (size & SET_SYS_READ) != 0;
    // Offsets other than the tick count read as 0, and a write is traced without storing anything;
    // both succeed.
    uint32_t value = offset == SYSTEM_GLOBAL_TICKS ? uint32_t(tick_count()) : 0;
    log_line(" %s offset %x size %u -> %x\n", read ? "read" : "write", offset, size & ~SET_SYS_READ, value);
    if (read)
        call_set_reg(M68K_REG_D2, value);
    call_succeed();
}

void call_request_memory()
{
    uint32_t size = call_reg(M68K_REG_D0);
    // Replaced before the allocation, so that return_memory() reports in D0 the size granted and
    // not the request's marker value.
    if (size == LARGEST_BLOCK_REQUEST)
        size = LARGEST_BLOCK_SIZE;
    uint32_t address = mem_alloc_general(size);
    log_line(" %x -> %06x\n", size, address);
    return_memory(size, address);
}

void call_return_memory()
{
    uint32_t size = call_reg(M68K_REG_D0);
    uint32_t address = call_reg(M68K_REG_A2);
    log_line(" %06x size %x\n", address & MEM_ADDRESS_MASK, size);
    // Expects the size and address that return_memory() gave out in D0 and A2.
    mem_free(address & MEM_ADDRESS_MASK, size);
    call_succeed();
}

void call_request_colour_memory()
{
    uint32_t size = call_reg(M68K_REG_D0);
    uint32_t colour_type = call_reg(M68K_REG_D1);
    uint32_t address = mem_alloc_colour(colour_bank(colour_type), size);
    // Type 0 has already tried the general region, so only the other types get a second attempt
    // there. Their block may then lie outside the bank that was asked for, and the call still
    // succeeds.
    if (address == 0 && colour_type != 0) {
        log_line(" (bank full, using general RAM)");
        address = mem_alloc_general(size);
    }
    log_line(" %x colour %d -> %06x\n", size, int(colour_type), address);
    return_memory(size, address);
}
