// The kernel's part of the machine's state (machine/state.h): every kernel
// table, each saved and loaded beside the code that owns it.
#pragma once

struct StateWriter;
struct StateReader;

// All of the sections below, in this order.
void kernel_state_save(StateWriter& writer);
void kernel_state_load(StateReader& reader);

void process_state_save(StateWriter& writer); // "PROC": processes, their contexts, pids
void process_state_load(StateReader& reader);
void modules_state_save(StateWriter& writer); // "MODS": the module directory
void modules_state_load(StateReader& reader);
void allocator_state_save(StateWriter& writer); // "ALOC": the free lists
void allocator_state_load(StateReader& reader);
void events_state_save(StateWriter& writer); // "EVNT": events and the next id
void events_state_load(StateReader& reader);
void alarms_state_save(StateWriter& writer); // "ALRM": alarms and the next id
void alarms_state_load(StateReader& reader);
void signals_state_save(StateWriter& writer); // "SIGS": the armed vblank signals
void signals_state_load(StateReader& reader);
void scheduler_state_save(StateWriter& writer); // "SCHD": clocks, counters, PC histogram
void scheduler_state_load(StateReader& reader);
