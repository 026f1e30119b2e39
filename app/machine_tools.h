// What a front end may use of saved states, rewind and screenshots: the
// window's keys for them reach the machine only through this header.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MACHINE_MESSAGE_MAX = 600; // bytes of a one-line message, terminator included

// Saves the machine's state to `path` (atomically). On failure `message`
// says why in one line.
bool machine_state_save(const char* path, char* message);
// Loads the state in `path`; refused (with `message`) when it is damaged or
// belongs to another disc, and then the machine runs on untouched. A
// recording being written stops at a load: it could not be replayed past it.
bool machine_state_load(const char* path, char* message);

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
