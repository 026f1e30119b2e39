// The sound's part of the machine's state (machine/state.h).
#pragma once

struct StateWriter;
struct StateReader;

// Section "AUDI": the attenuation matrix, the output ring and its clock, the
// CD input waiting for its time, the soundmap voice with its sound, the CD
// play slots and the soundmaps.
void audio_state_save(StateWriter& writer);
void audio_state_load(StateReader& reader);
