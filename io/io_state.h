// The I/O part of the machine's state (machine/state.h): the path table with
// its positions, and the identity of the disc the state belongs to.
#pragma once

#include <cstdint>

struct StateWriter;
struct StateReader;

// Section "PATH". Loading reopens NVRAM files by name at their positions; it
// never creates or cuts a host file. Disc file paths hold no bytes of their
// own: they read from the disc as the game asks.
void paths_state_save(StateWriter& writer);
void paths_state_load(StateReader& reader);

// A 64-bit digest of the open disc's label sector and root directory: states
// carry it so that a state is never loaded onto another disc.
uint64_t disc_identity();
