// Starting a CD play (I$SetStt 0x2D on a disc file): process `pid` plays
// `sector_count` sectors from `first_lbn` into the play control lists of the
// PCB at `pcb_address`.
#pragma once

#include <cstdint>

// 0, or 207 when all four play slots are busy. A count of 0 (a play started
// at the end of its file) still delivers the sector at `first_lbn`.
int cd_play_start(uint32_t pid, uint32_t pcb_address, uint32_t first_lbn, uint32_t sector_count);
