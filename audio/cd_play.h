// CD play: the play lists the game starts on disc files, advanced in 10 ms
// steps of emulated time.
#pragma once

#include <cstdint>

// True when any play slot is active.
bool cd_play_any();
// One 1/100 s step; `divisor` is the steps per second (100).
void cd_play_tick(int divisor);
// Ends the plays of process `pid`.
void cd_play_abort(uint32_t pid);
// Kernel reset: every slot inactive, with no status and no signal.
void cd_play_stop_all();
