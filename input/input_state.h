// The input's part of the machine's state (machine/state.h).
#pragma once

struct StateWriter;
struct StateReader;

// Section "PNTR": the pointer the game reads.
void pointer_state_save(StateWriter& writer);
void pointer_state_load(StateReader& reader);

// Section "SCRP": how far the --input script has come. A run continued from
// a state with the same script goes on where the saving run was (a press
// held across the save is released on time); entries of another script that
// lie before the state's time are taken as past and never fire.
void script_state_save(StateWriter& writer);
void script_state_load(StateReader& reader);

// Section "RPLY": how many entries of the replayed recording have been
// applied, so that a run continued from a state with the same --replay goes
// on with the next one.
void replay_state_save(StateWriter& writer);
void replay_state_load(StateReader& reader);
