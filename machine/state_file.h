// The whole machine's state as one value: captured into a byte buffer,
// restored from one, and kept in versioned, compressed state files.
//
// A state file: the magic "VTSTATE" 0x1A, the format version, the header
// size, the program version, the disc's identity, the cycle count at which
// the state was taken, the size of the state, a checksum over header and
// state, then the state as one zstd frame. Loading refuses files of another
// format, of another disc and damaged files with a one-line message, and
// then leaves the running machine as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t STATE_FORMAT_VERSION = 2;
constexpr int STATE_MESSAGE_MAX = 600; // bytes of a one-line message, terminator included

// The program version written into state files (at most 47 characters kept).
void state_set_program_version(const char* version);

// The machine's state in its sections (uncompressed).
std::vector<uint8_t> state_capture();
// The same into `bytes`, whose memory is reused (for captures many times a second).
void state_capture_into(std::vector<uint8_t>& bytes);
// The same in three pieces, without copying the RAM: `head`, the MEM_SIZE
// bytes at mem_ram and `tail` in a row are the captured state. `head` and
// `tail` reuse their memory.
void state_capture_around_memory(std::vector<uint8_t>& head, std::vector<uint8_t>& tail);
// Puts the machine into the captured state. On failure `message` says why
// (at most STATE_MESSAGE_MAX bytes, no newline) and the machine is as before.
bool state_restore(const std::vector<uint8_t>& state, char* message);
// Restores a state that this run captured itself, which cannot be refused.
void state_restore_own(const std::vector<uint8_t>& state);
// The same for everything but the RAM, which the caller puts back itself.
void state_restore_own_except_memory(const std::vector<uint8_t>& state);

// Writes the current state to `path` atomically (a temporary file, renamed).
bool state_save_file(const char* path, char* message);
// Loads the state in `path`; the machine is unchanged when it fails.
bool state_load_file(const char* path, char* message);
// The cycle count a state file was saved at, from its header alone; false
// when the file is no state file of this format.
bool state_file_cycle_count(const char* path, uint64_t* cycles);
