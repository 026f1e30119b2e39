// Rewind: the machine's recent past, kept as states captured every few
// fields. Only the newest state is kept whole; each older one is kept as the
// 4 KiB pages in which it differs from the state after it (exclusive-or with
// that state, compressed), so a minute of play needs a few dozen MiB. When
// the kept states pass the memory budget, the oldest are forgotten.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t REWIND_DEFAULT_BUDGET = 128u << 20; // bytes, the newest whole state included

// Forgets every kept state; `budget` bounds the memory of those kept from now on.
void rewind_reset(size_t budget = REWIND_DEFAULT_BUDGET);
// Keeps the machine's current state as the newest.
void rewind_capture();
// Puts the machine back into the newest kept state it has left: first the
// newest one (if the machine has run on since), then each older one in turn,
// forgetting the newer. False when there is nothing older left.
bool rewind_step_back();

int rewind_state_count();
// Memory in use: the compressed differences and the buffers of whole states.
size_t rewind_memory_bytes();
// Emulated time covered, in cycles: from the oldest kept state to the newest.
uint64_t rewind_span_cycles();
