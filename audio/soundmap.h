// Soundmaps: the game's in-memory ADPCM sounds, reached through status code
// 0x3B on /audio. The sub-code is the low word of D2; results go to the
// caller's registers. A soundmap is a 64-byte descriptor in system memory:
// +2 first group, +4 last group (inclusive), +6 times to play (0 = once),
// +10 buffer address (group i at buffer + 128 i), +26 the D4 of its creation.
// Only one soundmap sounds at a time, through the mixer's voice.
#pragma once

#include <cstdint>

constexpr int SOUNDMAP_SLOTS = 8; // ids 1 to 8, never reused within a run

struct soundmap_slot {
    bool in_use;
    uint8_t coding;      // ADPCM coding byte, from D3 at creation
    uint32_t descriptor; // emulated address
    uint32_t done_flag;  // word set to 1 when the current or last play ends; 0 = none
};
extern soundmap_slot soundmap_slots[SOUNDMAP_SLOTS];

// Start-up: every slot free.
void soundmap_reset();

int soundmap_call(uint32_t sub_code);  // I$SetStt; 0 or an OS-9 error code
int soundmap_query(uint32_t sub_code); // I$GetStt

// The voice's end report: sets the done flag of slot `slot` (0-7).
void soundmap_done(int slot);
