/*
 * Claims one of the shared play slots for a process and fills it from the arguments and the
 * channel masks in the game's PCB. It delivers no sector itself: it leaves an active slot behind
 * and clears the PCB status word, so bits from an earlier play are not taken for this one's.
 */
#include "audio/cd_play_start.h"

#include "audio/cd_play.h"
#include "kernel/dispatcher.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
#include "machine/memory.h"

int cd_play_start(uint32_t pid, uint32_t pcb_address, uint32_t first_lbn, uint32_t sector_count)
{
    // A process plays one thing at a time: its older play ends silently.
    for (play_slot& slot : play_slots)
        if (slot.active && slot.pid == pid)
            slot.active = false;
    play_slot* free_slot = nullptr;
    // This search runs after the process's own slot was released, so a process that is already
    // playing finds a slot even when all were busy.
    for (play_slot& slot : play_slots)
        if (!slot.active) {
            free_slot = &slot;
            break;
        }
    if (!free_slot)
        return E_MEMORY_FULL; // every slot plays
    play_slot& slot = *free_slot;
    uint32_t chan = mem_get_long(pcb_address + PCB_CHANNELS);
    uint32_t achan = mem_get_word(pcb_address + PCB_AUDIO_CHANNELS);
    // Clears the PCL pointers, counters and decoder state of the slot's previous play.
    slot = play_slot{};
    slot.active = true;
    slot.pid = pid;
    slot.pcb = pcb_address;
    slot.lbn = first_lbn;
    // Widened before adding, so a sum past 32 bits does not wrap to below the start.
    slot.end_lbn = uint64_t(first_lbn) + sector_count;
    slot.start_cycle = cycle_count();
    slot.mask = chan ^ (achan << 8);
    mem_put_word(pcb_address + PCB_STATUS, 0);
    log_line("        cdfm: play LBN %u..%u chan %08x achan %04x records %d signal %d\n", first_lbn,
             unsigned(slot.end_lbn), chan, achan, int32_t(mem_get_long(pcb_address + PCB_RECORDS)),
             int(mem_get_word(pcb_address + PCB_SIGNAL)));
    return 0;
}
