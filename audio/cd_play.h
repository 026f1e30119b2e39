// CD play: the play lists the game starts on disc files. A play delivers its
// file's sectors at 75 per emulated second, routes each by its sub-header
// (channel, submode) into the game's play control lists (PCLs) through the
// tables of its play control block (PCB), plays selected audio sectors and
// reports progress through PCB status bits and signals.
//
// PCB (game memory, big-endian): +0 status word, +2 signal code, +4 records
// still to play, +8 channel mask, +12 audio channel mask (word), +14/+18/+22
// video/audio/data tables of 32 PCL addresses, one per channel.
// PCL: +0 control byte, +1 submode and +2 coding of the last sector stored,
// +4 signal code, +6 next PCL, +10 buffer address, +14 buffer size in
// sectors, +24 bytes stored.
#pragma once

#include <cstdint>

#include "audio/adpcm.h"

constexpr int CD_PLAY_SLOTS = 4;
constexpr int CD_CHANNELS = 32;
constexpr int PLAY_KINDS = 3; // video, audio, data, in the order of the PCB's tables

// PCB fields, in bytes from its start.
constexpr uint32_t PCB_STATUS = 0;
constexpr uint32_t PCB_SIGNAL = 2;
constexpr uint32_t PCB_RECORDS = 4;
constexpr uint32_t PCB_CHANNELS = 8;
constexpr uint32_t PCB_AUDIO_CHANNELS = 12;
constexpr uint32_t PCB_TABLES = 14; // video, audio, data: 4 bytes each

// PCB status bits.
constexpr uint16_t PLAY_END_OF_RECORD = 0x0001;
constexpr uint16_t PLAY_TRIGGER = 0x0010;
constexpr uint16_t PLAY_END_OF_FILE = 0x0080;
constexpr uint16_t PLAY_ENDED = 0x0100;

struct play_slot {
    bool active;
    uint32_t pid;
    uint32_t pcb;
    uint64_t lbn;                             // next sector to deliver
    uint64_t end_lbn;                         // first sector past the play
    uint32_t pcl[PLAY_KINDS][CD_CHANNELS];    // PCL being filled, 0 = none
    uint32_t stored[PLAY_KINDS][CD_CHANNELS]; // sectors stored into it
    uint32_t pace;                            // sectors owed, in 1/divisor steps
    adpcm_state adpcm;
    uint32_t audio_sectors;      // audio sectors played
    uint32_t mask;               // chan XOR (achan << 8) last seen
    uint32_t pcls_skipped;       // PCLs found still complete when filling began
    uint64_t start_cycle;        // emulated time the play began
    bool audio_overrun_reported; // sound arrived more than a second early
};
extern play_slot play_slots[CD_PLAY_SLOTS];

// True when any play slot is active.
bool cd_play_any();
// One 1/divisor s step of emulated time (divisor 100: 75 sectors a second).
void cd_play_tick(int divisor);
// Ends the plays of process `pid` with status 0x0100.
void cd_play_abort(uint32_t pid);
// Kernel reset: every slot inactive, with no status and no signal.
void cd_play_stop_all();
// True when a play has run for at least 3 emulated seconds; the user's
// button may then skip it.
bool cd_play_skippable();
// Ends every play at least 3 emulated seconds old as if its records were
// done: the PCLs being filled complete, then status 0x0101.
void cd_play_skip();
