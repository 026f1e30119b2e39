// Line composition: one display line of both planes, decoded from emulated
// memory at their display starts, made transparent where their codes say,
// mixed or overlaid over the backdrop, with the cursor on top.
#pragma once

#include <cstdint>

#include "video/render.h"

constexpr int PLANE_LINE_BYTES_MAX =
    FIELD_WIDTH; // a run-length line of one-pixel runs reads 2 bytes per 2 positions
constexpr int REGION_SPANS_MAX = 2 * 8 + 1; // every region entry can start a span

// Positions [begin, end) of a line with the same weights and region flags.
struct RegionSpan {
    int begin, end;
    uint8_t weight[2]; // 0-63: plane A, plane B
    uint8_t flag[2];   // region flags 0 and 1
};

// One line's working buffers, reused every line; nothing in them outlives the
// line. The per-plane buffers hold one element per position, or one per pair
// of positions when both positions of every pair are equal (no CLUT4 plane,
// no region starting at an odd position).
struct ComposeBuffers {
    uint32_t colour[2][FIELD_WIDTH];     // 0xRRGGBB per plane
    uint8_t transparent[2][FIELD_WIDTH]; // 1 = transparent
    uint8_t rgb_bit[FIELD_WIDTH];        // plane B RGB555: the transparency bit of each element
    // The region scan's result: weight_line and region_flag_line as spans.
    RegionSpan spans[REGION_SPANS_MAX];
    int span_count;
    bool spans_at_even_positions; // no span starts at an odd position
    // Plane bytes copied out of memory when a line wraps past the end of RAM.
    uint8_t wrapped[2][PLANE_LINE_BYTES_MAX];
    // DYUV: each pixel's Y, U - 128 and V - 128, then its colour.
    int16_t dyuv_y[FIELD_WIDTH / 2], dyuv_u[FIELD_WIDTH / 2], dyuv_v[FIELD_WIDTH / 2];
    uint32_t dyuv_rgb[FIELD_WIDTH / 2];
    // Mixing: the weight each plane contributes with per element (0: none).
    uint8_t contribution[2][FIELD_WIDTH];
};
extern ComposeBuffers compose_buffers;

// Composes display line y (0-259) into `field_picture` from the display
// registers as they stand, and advances both planes' display starts past the
// bytes the line reads. Without `pixels` only the display starts advance,
// exactly as far as composing would move them.
void compose_line(int y, bool pixels);
