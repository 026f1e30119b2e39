/*
 * Each tick adds playing time to the active slots and delivers the sectors that have fallen due. A
 * sector is read from the disc, checked against the channel mask the game keeps in its PCB, stored
 * into the PCL waiting for its kind and channel, and, if it is selected audio, decoded and passed
 * to the mixer. Masks, tables and record count are read from emulated memory for every sector, so
 * changes by the game act on the next one. A play ends through stop_play, which reports to the
 * game, except in cd_play_stop_all.
 */
#include "audio/cd_play.h"

#include "audio/mixer.h"
#include "io/disc_image.h"
#include "kernel/scheduler.h"
#include "kernel/signals.h"
#include "machine/log.h"
#include "machine/memory.h"

#include <cstring>

// A slot's position here is also its stream number in the mixer, so slots must stay in this array
// and not be copied elsewhere while playing.
play_slot play_slots[CD_PLAY_SLOTS];

namespace {

// PCL fields.
constexpr uint32_t PCL_CONTROL = 0;
constexpr uint32_t PCL_SUBMODE = 1;
constexpr uint32_t PCL_CODING = 2;
constexpr uint32_t PCL_SIGNAL = 4;
constexpr uint32_t PCL_NEXT = 6;
constexpr uint32_t PCL_BUFFER = 10;
constexpr uint32_t PCL_BUFFER_SECTORS = 14;
constexpr uint32_t PCL_BYTES_STORED = 24;

// Sub-header byte 1 (channel) and byte 2 (submode).
constexpr uint8_t CHANNEL_NUMBER = 0x1F;
constexpr uint8_t CHANNEL_NOT_AUDIBLE = 0x10; // channels 16-31 are never played
constexpr uint8_t SUBMODE_END_OF_RECORD = 0x01;
constexpr uint8_t SUBMODE_VIDEO = 0x02;
constexpr uint8_t SUBMODE_AUDIO = 0x04;
constexpr uint8_t SUBMODE_DATA = 0x08;
constexpr uint8_t SUBMODE_TRIGGER = 0x10;
constexpr uint8_t SUBMODE_END_OF_FILE = 0x80;

constexpr uint32_t AUDIO_STORE_BYTES = ADPCM_SECTOR_GROUPS * ADPCM_GROUP_BYTES; // 2304
constexpr uint32_t SECTORS_PER_SECOND = 75;
constexpr uint64_t SKIP_AFTER_SECONDS = 3;

// The values index the PCB's tables as well as the slot's pcl and stored arrays: audio (1) finds
// its table address at PCB + 14 + 4 = +18.
enum Kind { KIND_VIDEO = 0, KIND_AUDIO = 1, KIND_DATA = 2 };
const char* const KIND_NAMES[PLAY_KINDS] = {"video", "audio", "data"};

struct Sector {
    uint8_t data[DISC_FORM2_PAYLOAD_BYTES];
    uint32_t length; // 0 when it could not be read
    uint8_t channel_byte, submode, coding;
};

int slot_index(const play_slot& slot)
{
    return int(&slot - play_slots);
}

uint32_t kind_table(const play_slot& slot, int kind)
{
    return mem_get_long(slot.pcb + PCB_TABLES + 4 * uint32_t(kind));
}

// Bits are only added, so earlier ones stay until the game clears them. The status is written
// before the signal goes out, so a process woken by it finds the bits in place.
void cd_set_status(const play_slot& slot, uint16_t bits)
{
    mem_put_word(slot.pcb + PCB_STATUS, mem_get_word(slot.pcb + PCB_STATUS) | bits);
    uint16_t signal = uint16_t(mem_get_word(slot.pcb + PCB_SIGNAL));
    if (signal != 0)
        send_signal_to_pid(slot.pid, signal);
}

// Ends the play with `status`: the log line, then the status and signal.
void stop_play(play_slot& slot, uint16_t status)
{
    log_line(
        "        cdfm: play stops at LBN %u, status |= %04x, %u audio sectors played, %u PCLs skipped by the "
        "game\n",
        unsigned(slot.lbn), status, slot.audio_sectors, slot.pcls_skipped);
    slot.active = false;
    cd_set_status(slot, status);
}

// Copies `length` bytes into emulated memory at `address`, wrapping at the
// end of the 24-bit address space.
void copy_to_memory(uint32_t address, const uint8_t* data, uint32_t length)
{
    // The part that fits before the end of memory goes first and the rest lands at address 0:
    // 0x200 bytes at 0xFFFF00 split into 0x100 there and 0x100 from 0.
    uint32_t start = address & MEM_ADDRESS_MASK;
    uint32_t first = MEM_SIZE - start < length ? MEM_SIZE - start : length;
    std::memcpy(mem_ram + start, data, first);
    std::memcpy(mem_ram, data + first, length - first);
}

// A PCL is complete: control bit 0 set (bit 7 cleared), its signal sent, and
// the channel's table entry moves on to the next PCL. `table` is 0 when the
// game has since removed the table; nothing is then written there.
void cd_pcl_done(play_slot& slot, int kind, int channel, uint32_t table, uint32_t pcl)
{
    uint32_t control = mem_read_byte(pcl + PCL_CONTROL);
    // Bits 1 to 6 keep their value: 0x84 becomes 0x05.
    mem_put_byte(pcl + PCL_CONTROL, (control & 0x7E) | 1);
    log_line("        cdfm: PCL %06x done (%s ch %d, %u of %u sectors)\n", pcl & MEM_ADDRESS_MASK,
             KIND_NAMES[kind], channel, slot.stored[kind][channel], mem_get_long(pcl + PCL_BUFFER_SECTORS));
    uint16_t signal = uint16_t(mem_get_word(pcl + PCL_SIGNAL));
    if (signal != 0)
        send_signal_to_pid(slot.pid, signal);
    if (table != 0)
        mem_put_long(table + 4 * uint32_t(channel), mem_get_long(pcl + PCL_NEXT));
    // Forgetting the address makes the next sector start the PCL afresh even when its next pointer
    // leads back to itself; otherwise the old sector count would carry on.
    slot.pcl[kind][channel] = 0;
}

void cd_pcl_store(play_slot& slot, int kind, int channel, const Sector& sector)
{
    uint32_t table = kind_table(slot, kind);
    if (table == 0)
        return;
    uint32_t pcl = mem_get_long(table + 4 * uint32_t(channel));
    if (pcl == 0)
        return;
    uint32_t& stored = slot.stored[kind][channel];
    // A different address in the table means filling begins on a new PCL, whether the last one
    // completed or the game replaced the entry midway. A replaced PCL gets no completion and no
    // signal.
    if (slot.pcl[kind][channel] != pcl) {
        slot.pcl[kind][channel] = pcl;
        stored = 0;
        if (mem_read_byte(pcl + PCL_CONTROL) != 0)
            ++slot.pcls_skipped;
        mem_put_byte(pcl + PCL_CONTROL, 0);
        mem_put_long(pcl + PCL_BYTES_STORED, 0);
    }
    uint32_t length = sector.length;
    if (kind == KIND_AUDIO && length > AUDIO_STORE_BYTES)
        length = AUDIO_STORE_BYTES; // the 18 sound groups
    // Address and size are read again for each sector. The fourth audio sector (stored = 3) goes
    // to buffer + 3 x 2304 = +6912.
    uint32_t buffer = mem_get_long(pcl + PCL_BUFFER);
    uint32_t buffer_sectors = mem_get_long(pcl + PCL_BUFFER_SECTORS);
    // A buffer of 0 sectors has no room: the sector is counted, not copied.
    if (buffer != 0 && stored < buffer_sectors)
        copy_to_memory(buffer + length * stored, sector.data, length);
    mem_put_byte(pcl + PCL_SUBMODE, sector.submode);
    mem_put_byte(pcl + PCL_CODING, sector.coding);
    mem_put_long(pcl + PCL_BYTES_STORED, mem_get_long(pcl + PCL_BYTES_STORED) + length);
    ++stored;
    // An end of record completes a PCL that still has room. With a size of 0 the first sector
    // already completes it, as 1 >= 0.
    if (stored >= buffer_sectors || (sector.submode & SUBMODE_END_OF_RECORD))
        cd_pcl_done(slot, kind, channel, table, pcl);
}

// True when a play other than `slot` is running and has sounded.
bool another_play_sounds(const play_slot& slot)
{
    for (const play_slot& other : play_slots)
        if (&other != &slot && other.active && other.audio_sectors > 0)
            return true;
    return false;
}

void play_audio(play_slot& slot, int channel, const Sector& sector)
{
    int16_t frames[2 * ADPCM_SECTOR_FRAMES_MAX];
    AdpcmOutput out = adpcm_decode_sector(slot.adpcm, sector.data, sector.length, sector.coding, frames);
    // The mixer needs the stream's starting position before its first frames arrive, so this runs
    // once per play, ahead of audio_cd_input.
    if (slot.audio_sectors == 0) {
        log_line("        cdfm: audio starts, channel %d coding %02x (%d Hz)\n", channel, sector.coding,
                 out.rate);
        audio_cd_stream_begin(slot_index(slot), another_play_sounds(slot));
    }
    ++slot.audio_sectors;
    uint32_t dropped = audio_cd_input(slot_index(slot), frames, out.frames, out.rate);
    if (dropped != 0 && !slot.audio_overrun_reported) {
        log_line("        cdfm: LBN %u: audio arrives more than a second ahead of time; %u frames dropped\n",
                 unsigned(slot.lbn - 1), dropped);
        slot.audio_overrun_reported = true;
    }
}

// Routes a sector of a selected channel; false when its end of record ended
// the play.
bool route_sector(play_slot& slot, uint32_t chan, uint32_t achan, const Sector& sector)
{
    int channel = sector.channel_byte & CHANNEL_NUMBER;
    // A sector counts as one kind only, and video wins over audio, audio over data, when several
    // bits are set.
    if (sector.submode & SUBMODE_VIDEO) {
        cd_pcl_store(slot, KIND_VIDEO, channel, sector);
    } else if (sector.submode & SUBMODE_AUDIO) {
        cd_pcl_store(slot, KIND_AUDIO, channel, sector);
        // The audio mask decides only what is heard; the PCL has received the sector either way.
        if (!(sector.channel_byte & CHANNEL_NOT_AUDIBLE) && (achan >> channel & 1))
            play_audio(slot, channel, sector);
    } else if (sector.submode & SUBMODE_DATA) {
        cd_pcl_store(slot, KIND_DATA, channel, sector);
    }
    if (sector.submode & SUBMODE_TRIGGER)
        cd_set_status(slot, PLAY_TRIGGER);
    if (!(sector.submode & SUBMODE_END_OF_RECORD))
        return true;
    // With 3 records left, the first two ends of record set status 0x0001 and the third ends the
    // play with 0x0101. A count already at 0 is not decremented, which would wrap it, and ends the
    // play at once.
    uint32_t records = mem_get_long(slot.pcb + PCB_RECORDS);
    if (records != 0)
        mem_put_long(slot.pcb + PCB_RECORDS, --records);
    if (records == 0) {
        stop_play(slot, PLAY_ENDED | PLAY_END_OF_RECORD);
        return false;
    }
    cd_set_status(slot, PLAY_END_OF_RECORD);
    return true;
}

void cd_play_sector(play_slot& slot)
{
    uint32_t chan = mem_get_long(slot.pcb + PCB_CHANNELS);
    uint32_t achan = mem_get_word(slot.pcb + PCB_AUDIO_CHANNELS);
    uint32_t mask = chan ^ (achan << 8);
    if (mask != slot.mask) {
        log_line("        cdfm: LBN %u: game changed masks to chan %08x achan %04x\n", unsigned(slot.lbn),
                 chan, achan);
        slot.mask = mask;
    }
    Sector sector;
    uint8_t subheader[DISC_SUBHEADER_BYTES] = {};
    // The position is 64 bits wide so that it can pass the last 32-bit LBN without wrapping;
    // sectors beyond that count as unreadable.
    sector.length = slot.lbn <= UINT32_MAX ? disc_read_sector(uint32_t(slot.lbn), sector.data, subheader) : 0;
    sector.channel_byte = subheader[1];
    sector.submode = subheader[2];
    sector.coding = subheader[3];
    ++slot.lbn;
    bool readable = sector.length != 0;
    // Sectors of unselected channels have no effect on PCLs, triggers or records, but their end of
    // file bit still ends the play below. An unreadable sector just uses up its time.
    if (readable && (chan >> (sector.channel_byte & CHANNEL_NUMBER) & 1))
        if (!route_sector(slot, chan, achan, sector))
            return;
    // Ends with status 0x0181. A play already ended by its last record has returned above, so it
    // does not report twice.
    if ((readable && (sector.submode & SUBMODE_END_OF_FILE)) || slot.lbn >= slot.end_lbn)
        stop_play(slot, PLAY_ENDED | PLAY_END_OF_FILE | PLAY_END_OF_RECORD);
}

bool old_enough_to_skip(const play_slot& slot)
{
    return slot.active &&
           cycle_count() - slot.start_cycle >= SKIP_AFTER_SECONDS * scheduler_clock.cycles_per_second;
}

} // namespace

bool cd_play_any()
{
    for (const play_slot& slot : play_slots)
        if (slot.active)
            return true;
    return false;
}

void cd_play_tick(int divisor)
{
    // A divisor of 0 would keep the loop below running for as long as the play lasts.
    if (divisor <= 0)
        return;
    for (play_slot& slot : play_slots) {
        if (!slot.active)
            continue;
        // The remainder carries over to the next tick. With divisor 100 the pace goes 75, 150,
        // 125, 100, which delivers 0, 1, 1 and 1 sectors: three in four ticks.
        slot.pace += SECTORS_PER_SECOND;
        while (slot.pace >= uint32_t(divisor)) {
            slot.pace -= uint32_t(divisor);
            cd_play_sector(slot);
            if (!slot.active)
                break;
        }
    }
}

// PCLs being filled are left as they are; only the PCB's status and signal tell the game.
void cd_play_abort(uint32_t pid)
{
    for (play_slot& slot : play_slots) {
        if (!slot.active || slot.pid != pid)
            continue;
        log_line("        cdfm: abort play of process %d\n", int(pid));
        stop_play(slot, PLAY_ENDED);
    }
}

void cd_play_stop_all()
{
    for (play_slot& slot : play_slots)
        slot.active = false;
}

bool cd_play_skippable()
{
    for (const play_slot& slot : play_slots)
        if (old_enough_to_skip(slot))
            return true;
    return false;
}

void cd_play_skip()
{
    for (play_slot& slot : play_slots) {
        if (!old_enough_to_skip(slot))
            continue;
        log_line("        cdfm: play of process %d skipped by the user\n", int(slot.pid));
        // Completing the PCLs comes first, so their signals precede the one for the end of the
        // play. Channels with no PCL in progress are left alone.
        for (int kind = 0; kind < PLAY_KINDS; ++kind)
            for (int channel = 0; channel < CD_CHANNELS; ++channel)
                if (slot.pcl[kind][channel] != 0)
                    cd_pcl_done(slot, kind, channel, kind_table(slot, kind), slot.pcl[kind][channel]);
        mem_put_long(slot.pcb + PCB_RECORDS, 0);
        stop_play(slot, PLAY_ENDED | PLAY_END_OF_RECORD);
    }
}
