// The display renderer: once per field it executes the display programs of
// both channels (the FCT, then one LCT row per display line) and has each
// line composed into `field_picture`.
#pragma once

#include <cstdint>

#include "video/display_tables.h"

constexpr int FIELD_WIDTH = 768; // positions per line: half-pixels of the normal resolution
constexpr int FIELD_LINES = 280;
constexpr int FIELD_COMPOSED_LINES = 260; // lines 260-279 are always black

// The finished field, 0xAARRGGBB with alpha 0xFF.
extern uint32_t field_picture[FIELD_LINES * FIELD_WIDTH];
// Fields rendered since start; numbers the fields in the debug log.
extern int rendered_fields;

// Where a channel's line program stands.
struct ChannelProgram {
    int lct = -1;       // current LCT, -1: none (no program, or halted)
    int row = 0;        // row executed on the next line
    bool ended = false; // ran off its LCT this field: the plane is transparent until the field ends
};

// The renderer's per-field state, rebuilt at every field start.
struct RenderState {
    ChannelProgram channel[DISPLAY_CHANNELS];
    bool in_lct = false;     // the instruction being executed comes from an LCT row
    int interrupt_count = 0; // interrupt instructions executed in this field
};
extern RenderState render_state;

enum PlaneOnly { PLANE_ONLY_UNREAD = -1, PLANE_ONLY_OFF = 0, PLANE_ONLY_A = 1, PLANE_ONLY_B = 2 };

// How the host wants fields rendered; set at start-up and by the run driver,
// not part of the emulated machine.
struct VideoOptions {
    int debug_field = -1;      // --debug-field: field whose programs and lines are logged; -1 none
    bool fix_crossfade = true; // hide the warp crossfade's panel noise (off with --accurate)
    // Fields numbered below this run their display programs (interrupts,
    // registers, display starts) but have no pixels composed: nobody looks
    // at them. 0 composes every field.
    int compose_from_field = 0;
    // VT_PLANE_ONLY, read at the first composed line: show one plane alone.
    int plane_only = PLANE_ONLY_UNREAD;
};
extern VideoOptions video_options;

// Renders one field; returns the number of display-control interrupt
// instructions executed in it.
int render_field();
