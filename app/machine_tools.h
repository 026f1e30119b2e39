// What a front end may use of saved states, rewind and screenshots: the
// window's keys for them reach the machine only through this header.
#pragma once

#include <cstddef>
#include <cstdint>

struct RunOptions;

constexpr int MACHINE_MESSAGE_MAX = 600; // bytes of a one-line message, terminator included

// Saves the machine's state to `path` (atomically). On failure `message`
// says why in one line.
bool machine_state_save(const char* path, char* message);
// Loads the state in `path`; refused (with `message`) when it is damaged or
// belongs to another disc, and then the machine runs on untouched. A
// recording being written stops at a load: it could not be replayed past it.
bool machine_state_load(const char* path, char* message);

// The cycle count a state file was saved at (its header alone); false when
// it is no state file this player reads.
bool machine_state_file_cycles(const char* path, uint64_t* cycles);

// The identity of the open disc, which names its slot files.
uint64_t machine_disc_identity();

// Rewind: keeps the machine's state as the newest of its recent past, steps
// back to the newest state kept (false when none is older), forgets them all.
void machine_rewind_capture();
bool machine_rewind_step_back();
void machine_rewind_reset();
size_t machine_rewind_memory_bytes();

// Writes the current field as a PNG snapshot; false when the file cannot be
// created.
bool machine_screenshot(const char* path);

// Boots the open disc anew as a fresh start does, with the NVRAM folder and
// options of the start (the NVRAM files the game had open are closed
// first). A recording or WAV capture in progress ends here: it could not be
// replayed past the jump. False when the boot module cannot be started; the
// machine is then stopped.
bool machine_reset(const RunOptions& options);

// Another disc: opens `path` and boots it as machine_reset does (a boot
// module that cannot start stops the machine: DISC_NOT_BOOTED). When `path`
// is no readable CD-i disc the running one is opened again and runs on
// untouched (DISC_REFUSED); should even that fail, the machine is stopped
// (DISC_LOST).
enum DiscSwitch { DISC_SWITCHED, DISC_NOT_BOOTED, DISC_REFUSED, DISC_LOST };
DiscSwitch machine_switch_disc(const char* path, const char* current_path, const RunOptions& options);
