#include "io/status.h"

#include "audio/attenuation.h"
#include "audio/cd_play.h"
#include "audio/cd_play_start.h"
#include "audio/soundmap.h"
#include "cpu/m68k.h"
#include "input/pointer.h"
#include "io/disc_fs.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "kernel/dispatcher.h"
#include "kernel/process.h"
#include "kernel/signals.h"
#include "machine/host_file.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "video/driver_calls.h"

#include <ctime>
#include <strings.h>

namespace {

// Function codes.
constexpr uint32_t SS_OPTIONS = 0x00;
constexpr uint32_t SS_READY = 0x01;
constexpr uint32_t SS_SIZE = 0x02;
constexpr uint32_t SS_POSITION = 0x05;
constexpr uint32_t SS_END_OF_FILE = 0x06;
constexpr uint32_t SS_FILE_DESCRIPTOR = 0x0F;
constexpr uint32_t SS_PLAY = 0x2D;
constexpr uint32_t SS_ABORT_PLAY = 0x31;
constexpr uint32_t SS_SOUNDMAP = 0x3B;
constexpr uint32_t SS_ATTENUATION = 0x3D;
constexpr uint32_t SS_NVRAM_FREE = 0x43;
constexpr uint32_t SS_UNSERVED_DEVICE_REQUEST = 0x51; // only its arguments are logged
constexpr uint32_t SS_CURSOR = 0x52;
constexpr uint32_t SS_DISPLAY_CONTROL = 0x56;
constexpr uint32_t SS_POINTER = 0x59;

constexpr uint32_t DC_VBLANK_SIGNAL = 17; // display-control sub-code served here

constexpr uint32_t OPTIONS_SIZE = 128; // bytes cleared by the option call
constexpr uint32_t FILE_DESCRIPTOR_SIZE = 16;
constexpr uint8_t FD_ATTRIBUTES_FILE = 0x1B;
constexpr uint8_t FD_ATTRIBUTES_FOLDER = 0x9B;
constexpr uint32_t SECTOR_BYTES = 2048;

constexpr uint32_t DUMP_LOW = 0x010000; // memory below holds vectors and stubs, never dumped
constexpr uint32_t DUMP_HIGH = 0xFFFFFF;
constexpr uint32_t DUMP_A0_BYTES = 32;
constexpr uint32_t DUMP_PCB_BYTES = 32;
constexpr uint32_t DUMP_PCL_BYTES = 24;
constexpr int PCL_DUMPS_MAX = 4; // per table
// The dump goes on at the 32-bit value at this offset of the bytes dumped. The
// PCB's three addresses point at tables of 32 list addresses rather than at
// lists, so the walk follows no structure of the game's: it is the trace's
// long-standing convention, kept so that traces stay comparable line by line.
constexpr uint32_t DUMP_NEXT_OFFSET = 4;
constexpr uint32_t INSTRUCTIONS_SHOWN_MAX = 32;

// Device types reported by the option call, by path kind.
uint8_t device_type(uint32_t kind)
{
    switch (kind) {
    case PATH_DISC_FILE:
        return 5; // CD file manager
    case PATH_BUFFER:
    case PATH_HOST_FILE:
        return 1; // random block file
    case PATH_STUB_DEVICE:
        return 6; // user communications manager
    default:
        return 0; // sequential character device
    }
}

// Drops the upper half of a register whose argument is 16 bits wide: 0x00010011 gives 17.
uint32_t low_word(int r)
{
    return call_reg(r) & 0xFFFF;
}

// Compares the whole name, ignoring case: "/VIDEO" is "/video", but "/video/x" is not.
bool is_device(const path_entry& entry, const char* name)
{
    return entry.kind == PATH_STUB_DEVICE && strcasecmp(entry.name, name) == 0;
}

bool is_nvram_path(const path_entry& entry)
{
    return entry.kind == PATH_HOST_FILE || (entry.kind == PATH_BUFFER && entry.host_path[0] != '\0');
}

// "label @address: xxxxxxxx xxxxxxxx ..." while tracing, for addresses of the
// system and general memory only.
void dump_memory(const char* label, uint32_t address, uint32_t count)
{
    if (!log_enabled() || address < DUMP_LOW || address > DUMP_HIGH)
        return;
    log_line("        %s @%06x:", label, address);
    for (uint32_t i = 0; i < count; ++i)
        log_line("%s%02x", i % 4 == 0 ? " " : "", mem_read_byte(address + i));
    log_line("\n");
}

// The PCB and, from each of its three table addresses, up to four blocks of
// 24 bytes, each at the address found at offset 4 of the one before.
void dump_play_request(uint32_t pcb)
{
    if (!log_enabled())
        return;
    dump_memory("PCB", pcb, DUMP_PCB_BYTES);
    static const char* const labels[] = {"video PCL", "audio PCL", "data PCL"};
    for (uint32_t chain = 0; chain < 3; ++chain) {
        uint32_t pcl = mem_get_long(pcb + PCB_TABLES + 4 * chain);
        for (int dumps = 0; pcl != 0 && dumps < PCL_DUMPS_MAX; ++dumps) {
            dump_memory(labels[chain], pcl, DUMP_PCL_BYTES);
            uint32_t next = mem_get_long(pcl + DUMP_NEXT_OFFSET);
            if (next == pcl)
                break;
            pcl = next;
        }
    }
}

// The first 16 bytes of an OS-9 file descriptor: attributes, owner, date
// modified, link count, size, date created.
void build_file_descriptor(const path_entry& entry, uint8_t descriptor[FILE_DESCRIPTOR_SIZE])
{
    std::time_t when = std::time(nullptr);
    uint8_t attributes = FD_ATTRIBUTES_FILE;
    uint32_t size = 0;
    HostFileStatus status;
    if (entry.host_path[0] != '\0' && host_file_status(entry.host_path, status)) {
        when = std::time_t(status.modified);
        attributes = status.folder ? FD_ATTRIBUTES_FOLDER : FD_ATTRIBUTES_FILE;
        size = uint32_t(status.bytes);
    }
    std::tm local = {};
    localtime_r(&when, &local);
    uint8_t date[5] = {uint8_t(local.tm_year), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
                       uint8_t(local.tm_hour), uint8_t(local.tm_min)};
    for (uint32_t i = 0; i < FILE_DESCRIPTOR_SIZE; ++i)
        descriptor[i] = 0;
    descriptor[0] = attributes;
    for (int i = 0; i < 5; ++i)
        descriptor[3 + i] = date[i];
    descriptor[8] = 1;
    for (int i = 0; i < 4; ++i)
        descriptor[9 + i] = uint8_t(size >> (24 - 8 * i));
    for (int i = 0; i < 3; ++i)
        descriptor[13 + i] = date[i];
}

void get_options(const path_entry& entry)
{
    uint32_t address = call_reg(M68K_REG_A0);
    // The caller's block at A0 must have room for all 128 bytes. Clearing comes first, as it would
    // otherwise wipe the device type in byte 0.
    for (uint32_t i = 0; i < OPTIONS_SIZE; ++i)
        mem_put_byte(address + i, 0);
    mem_put_byte(address, device_type(entry.kind));
}

void get_file_descriptor(const path_entry& entry)
{
    uint8_t descriptor[FILE_DESCRIPTOR_SIZE];
    build_file_descriptor(entry, descriptor);
    uint32_t count = call_reg(M68K_REG_D2);
    // D2 is the number of bytes wanted. Asking for 256 copies 16 and leaves the rest of the
    // caller's buffer untouched; asking for 8 ends just after the modification date.
    if (count > FILE_DESCRIPTOR_SIZE)
        count = FILE_DESCRIPTOR_SIZE;
    uint32_t address = call_reg(M68K_REG_A0);
    for (uint32_t i = 0; i < count; ++i)
        mem_put_byte(address + i, descriptor[i]);
}

// Reports success but writes no register and no memory, so the caller's values stay as they were.
int get_unhandled(const path_entry& entry, uint32_t code)
{
    log_line("        GetStt %02x on %s: unhandled, returning zeros\n", code, entry.name);
    return 0;
}

int set_unhandled(const path_entry& entry, uint32_t code)
{
    log_line("        SetStt %02x on %s: unhandled (stub ok)\n", code, entry.name);
    return 0;
}

// The codes every path takes.
int set_generic(path_entry& entry, uint32_t code)
{
    if (code == SS_OPTIONS)
        return 0;
    // Paths without an open host file accept the call, and nothing changes, entry.size included.
    if (code == SS_SIZE) {
        // Growth past the NVRAM's capacity is refused with 248, as a write is.
        if (entry.kind == PATH_HOST_FILE && entry.host_file)
            return nvr_set_size(entry, call_reg(M68K_REG_D2));
        return 0;
    }
    return set_unhandled(entry, code);
}

int set_disc_file(path_entry& entry, uint32_t code)
{
    if (code == SS_PLAY) {
        uint32_t pcb = call_reg(M68K_REG_A0);
        dump_play_request(pcb);
        // Playing starts at the sector holding the current position. With size 5000 and position
        // 4096, first_sector is 2 and sectors is 3, so one sector is played from the file's first
        // block + 2. The position itself is not moved.
        uint32_t first_sector = entry.position / SECTOR_BYTES;
        // Rounds up to whole sectors. The sum is made in 64 bits because a size near 4 GiB plus
        // 2047 would wrap in 32.
        uint32_t sectors = uint32_t((uint64_t(entry.size) + SECTOR_BYTES - 1) / SECTOR_BYTES);
        uint32_t first_lbn = (entry.disc_file ? entry.disc_file->first_lbn : 0) + first_sector;
        // A position at or past the last sector's end gives a length of 0; the plain subtraction
        // would wrap to a huge count.
        return cd_play_start(current_pid(), pcb, first_lbn,
                             first_sector < sectors ? sectors - first_sector : 0);
    }
    if (code == SS_ABORT_PLAY) {
        cd_play_abort(current_pid());
        return 0;
    }
    dump_memory("a0", call_reg(M68K_REG_A0), DUMP_A0_BYTES);
    return set_generic(entry, code);
}

// "args" line of device requests nobody serves; for display-control requests
// that carry instructions, the instructions too.
void log_device_arguments(uint32_t code)
{
    uint32_t sub_code = low_word(M68K_REG_D2);
    uint32_t a0 = call_reg(M68K_REG_A0);
    log_line("        %02x/%02x args d3=%x d4=%x d5=%x d6=%x d7=%x a0=%06x\n", code, sub_code,
             call_reg(M68K_REG_D3), call_reg(M68K_REG_D4), call_reg(M68K_REG_D5), call_reg(M68K_REG_D6),
             call_reg(M68K_REG_D7), a0 & MEM_ADDRESS_MASK);
    bool carries_instructions =
        sub_code == 1 || sub_code == 2 || sub_code == 7 || sub_code == 8 || sub_code == 27 || sub_code == 28;
    if (code != SS_DISPLAY_CONTROL || !carries_instructions || a0 < DUMP_LOW || a0 > DUMP_HIGH)
        return;
    // Sub-codes 1 and 2 give the count directly in D5; for the others it is D6 times D7. Both
    // factors are 16 bits wide, so the product fits in 32. With D6 = 4 and D7 = 20 the count is
    // 80, and the first 32 are shown.
    uint32_t count = (sub_code == 1 || sub_code == 2) ? low_word(M68K_REG_D5)
                                                      : low_word(M68K_REG_D6) * low_word(M68K_REG_D7);
    if (count > INSTRUCTIONS_SHOWN_MAX)
        count = INSTRUCTIONS_SHOWN_MAX;
    log_line("        instrs:");
    for (uint32_t i = 0; i < count; ++i)
        log_line(" %08x", mem_get_long(a0 + 4 * i));
    log_line("\n");
}

int arm_vblank()
{
    // The signal code is also the switch: 0 disarms, any other value arms.
    uint32_t code = low_word(M68K_REG_D3);
    log_line("        vblank signal %d %s\n", int(code), code != 0 ? "armed" : "disarmed");
    arm_vblank_signal(code);
    return 0;
}

// Video calls return the caller's D0 as the driver leaves it.
int forward_to_video(uint32_t code)
{
    uint32_t d0 = call_reg(M68K_REG_D0);
    int error = code == SS_CURSOR ? video_cursor_call(d0) : video_display_call(d0);
    // Written back before the error is returned, so D0 is set on failure as well as on success.
    call_set_reg(M68K_REG_D0, d0);
    return error;
}

int set_stub_device(path_entry& entry, uint32_t code)
{
    bool audio = is_device(entry, "/audio");
    // Tested before the device name, so the vblank request works on any stub device path and does
    // not reach the video calls.
    if (code == SS_DISPLAY_CONTROL && low_word(M68K_REG_D2) == DC_VBLANK_SIGNAL)
        return arm_vblank();
    if (code == SS_CURSOR || code == SS_DISPLAY_CONTROL) {
        if (is_device(entry, "/video"))
            return forward_to_video(code);
        log_device_arguments(code);
        return set_unhandled(entry, code);
    }
    // Any stub device path may carry the pointer call. The two audio codes below need "/audio"; on
    // another device they drop to the end and are logged as unhandled.
    if (code == SS_POINTER)
        return pointer_set_status(low_word(M68K_REG_D2));
    if (code == SS_SOUNDMAP && audio)
        return soundmap_call(low_word(M68K_REG_D2));
    if (code == SS_ATTENUATION && audio) {
        audio_set_attenuation(call_reg(M68K_REG_D3));
        return 0;
    }
    if (code == SS_UNSERVED_DEVICE_REQUEST) {
        log_device_arguments(code);
        return set_unhandled(entry, code);
    }
    dump_memory("a0", call_reg(M68K_REG_A0), DUMP_A0_BYTES);
    return set_generic(entry, code);
}

} // namespace

int status_get(int path_index, uint32_t code)
{
    path_entry* found = path_lookup(path_index);
    if (!found)
        return E_BAD_PATH;
    const path_entry& entry = *found;
    switch (code) {
    case SS_OPTIONS:
        get_options(entry);
        return 0;
    case SS_READY:
        if (entry.kind == PATH_TERMINAL)
            return E_DEVICE_NOT_READY; // a terminal never has input waiting
        // Every path but a terminal counts as ready with 1 in D1, even one already at its end.
        call_set_reg(M68K_REG_D1, 1);
        return 0;
    case SS_SIZE:
        // For a disc file this is the directory's size until the first read, which lowers it when
        // the image is short.
        call_set_reg(M68K_REG_D2, entry.size);
        return 0;
    case SS_POSITION:
        call_set_reg(M68K_REG_D2, entry.position);
        return 0;
    case SS_END_OF_FILE:
        // A stub device is claimed with size 0, so without the kind test it would report end of
        // file here. A terminal also has size 0 and does report it.
        return entry.position < entry.size || entry.kind == PATH_STUB_DEVICE ? 0 : E_END_OF_FILE;
    case SS_FILE_DESCRIPTOR:
        get_file_descriptor(entry);
        return 0;
    case SS_NVRAM_FREE:
        if (!is_nvram_path(entry))
            break;
        call_set_reg(M68K_REG_D2, nvr_free_bytes());
        log_line("        NVRAM free: %u bytes\n", call_reg(M68K_REG_D2));
        return 0;
    case SS_POINTER:
        if (entry.kind == PATH_STUB_DEVICE)
            return pointer_get_status(low_word(M68K_REG_D2));
        break;
    case SS_SOUNDMAP:
        if (is_device(entry, "/audio"))
            return soundmap_query(low_word(M68K_REG_D2));
        break;
    default:
        break;
    }
    // Reached by unknown codes and by known ones asked of the wrong kind of path, such as the
    // NVRAM free space of a disc file.
    return get_unhandled(entry, code);
}

// The kind comes first because the same code can mean different work: SS_PLAY starts playback on a
// disc file, but on a terminal it ends in set_unhandled.
int status_set(int path_index, uint32_t code)
{
    path_entry* entry = path_lookup(path_index);
    if (!entry)
        return E_BAD_PATH;
    switch (entry->kind) {
    case PATH_DISC_FILE:
        return set_disc_file(*entry, code);
    case PATH_STUB_DEVICE:
        return set_stub_device(*entry, code);
    default:
        return set_generic(*entry, code);
    }
}
