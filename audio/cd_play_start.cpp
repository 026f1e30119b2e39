#include "audio/cd_play_start.h"

#include "machine/log.h"

// No play slots exist yet: the request is logged and nothing plays.
int cd_play_start(uint32_t pid, uint32_t pcb_address, uint32_t first_lbn, uint32_t sector_count)
{
    log_line("        cdfm: play LBN %u..%u for process %u, PCB %06x (no CD play yet)\n", first_lbn,
             first_lbn + sector_count, pid, pcb_address & 0xFFFFFF);
    return 0;
}
