// The display's part of the machine's state (machine/state.h).
#pragma once

struct StateWriter;
struct StateReader;

// Section "VIDE": the display programs and execution slots, the display
// registers, the cursor, the renderer's per-field state, the last field
// picture and the field count. How fields are rendered (video_options) is the
// host's choice and is not part of it.
void video_state_save(StateWriter& writer);
void video_state_load(StateReader& reader);
