// The display renderer: once per field it turns the display programs and the
// planes in emulated memory into `field_picture`.
#pragma once

#include <cstdint>

constexpr int FIELD_WIDTH = 768; // pixels per line
constexpr int FIELD_LINES = 280;

// The finished field, 0xAARRGGBB with alpha 0xFF.
extern uint32_t field_picture[FIELD_LINES * FIELD_WIDTH];
// Fields rendered since start.
extern int rendered_fields;

// Renders one field; returns the number of display-control interrupt
// instructions executed in it.
int render_field();
