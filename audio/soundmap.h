// Soundmaps: the game's in-memory ADPCM sounds, reached through status code
// 0x3B on /audio. The sub-code is the low word of D2; results go to the
// caller's registers.
#pragma once

#include <cstdint>

int soundmap_call(uint32_t sub_code);  // I$SetStt; 0 or an OS-9 error code
int soundmap_query(uint32_t sub_code); // I$GetStt
