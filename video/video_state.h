// The display's part of the machine's state (machine/state.h).
#pragma once

struct StateWriter;
struct StateReader;

// Section "VIDE": the last field picture and the field count.
void video_state_save(StateWriter& writer);
void video_state_load(StateReader& reader);
