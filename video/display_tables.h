// The display control programs the game builds through /video: field control
// tables (FCTs, one instruction list run at the start of every field) and
// line control tables (LCTs, rows of eight instructions, one row per display
// line), the FCT each display channel executes, and the hardware cursor.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t DCI_NOP = 0x10000000; // opcode 1: no operation; fills every new table
constexpr int DISPLAY_TABLE_COUNT = 64;  // FCTs, and separately LCTs; the index is the id
constexpr int LCT_COLUMNS = 8;           // instructions per LCT row
constexpr int DISPLAY_CHANNELS = 2;      // A (0) and B (1)

// One FCT or LCT. The arrays are allocated when the game creates the table and
// freed when it deletes it, never while fields are rendered.
struct display_table {
    uint8_t in_use = 0;
    int size = 0; // FCT: instructions; LCT: rows
    std::vector<uint32_t>
        instr; // FCT: size words; LCT: row r, column c at r * 8 + c; one word when size is 0
    // FCT only: where the channel's line program starts each field (-1: none).
    int link_lct = -1;
    int link_row = 0;
    // LCT only, per row: where the program goes after the row; a negative
    // row_link_lct means the next row of the same LCT.
    std::vector<int16_t> row_link_lct;
    std::vector<int16_t> row_link_row;
};

extern display_table fct_table[DISPLAY_TABLE_COUNT];
extern display_table lct_table[DISPLAY_TABLE_COUNT];
// The FCT id each channel executes every field; -1: the channel has no program.
extern int exec_fct[DISPLAY_CHANNELS];

constexpr int CURSOR_ROWS = 16;

struct CursorState {
    uint8_t on = 0;
    int x = 0;                          // normal-resolution pixels (two picture positions each)
    int y = 0;                          // display lines of the field
    uint16_t pattern[CURSOR_ROWS] = {}; // bit 15: leftmost pixel
    uint32_t colour = 0;                // 0xRRGGBB
};
extern CursorState cursor_state;

// The sixteen fixed colours of the cursor and the backdrop (0xRRGGBB): bit 3
// full intensity, bit 2 red, bit 1 green, bit 0 blue.
extern const uint32_t colour_table16[16];

// The FCT or LCT with this id (the low 16 bits of a register) when it exists.
display_table* fct_find(uint32_t id);
display_table* lct_find(uint32_t id);

// Frees every table, clears the execution slots, the display registers, the
// renderer's per-field state and the cursor. Called once at start-up.
void video_reset();
