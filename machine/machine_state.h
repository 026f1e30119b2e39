// The state of the emulated RAM, the processor and the trace log's pending
// line, as sections of the machine's state (machine/state.h).
#pragma once

#include <cstdint>
#include <memory>

struct StateWriter;
struct StateReader;

void memory_state_save(StateWriter& writer); // section "MEM "
// The "MEM " section's header alone: the MEM_SIZE bytes of the RAM follow it.
void memory_state_save_header(StateWriter& writer);
void memory_state_load(StateReader& reader);
void cpu_state_save(StateWriter& writer); // section "CPU ": the core's registers
void cpu_state_load(StateReader& reader);
void log_state_save(StateWriter& writer); // section "LOG ": the line being collapsed
void log_state_load(StateReader& reader);

// A saved processor context (a block of m68k_context_size() bytes, or none),
// as 32-bit words so that it reads back the same on any host.
void cpu_context_save(StateWriter& writer, const uint8_t* context);
void cpu_context_load(StateReader& reader, std::unique_ptr<uint8_t[]>& context);
