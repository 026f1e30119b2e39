/*
 * Holds the tables, execution slots and cursor that the /video calls edit, finds tables by id
 * through one shared lookup, and puts them back to start-up values together with the registers and
 * renderer state.
 */
#include "video/display_tables.h"

#include <algorithm>
#include <iterator>

#include "video/display_regs.h"
#include "video/render.h"

display_table fct_table[DISPLAY_TABLE_COUNT];
display_table lct_table[DISPLAY_TABLE_COUNT];
int exec_fct[DISPLAY_CHANNELS] = {-1, -1};
CursorState cursor_state;

const uint32_t colour_table16[16] = {
    0x000000, 0x00007B, 0x007B00, 0x007B7B, 0x7B0000, 0x7B007B, 0x7B7B00, 0x7B7B7B,
    0x000000, 0x0000F9, 0x00F900, 0x00F9F9, 0xF90000, 0xF900F9, 0xF9F900, 0xF9F9F9,
};

namespace {

display_table* find_in(display_table* table, uint32_t id)
{
    // Id 63 (0x3F) passes and 64 (0x40) gives null; bits above 15 go untested, so callers must
    // mask the id to 16 bits first.
    if (id & 0xFFC0) // only ids 0-63 exist
        return nullptr;
    display_table* entry = &table[id];
    return entry->in_use ? entry : nullptr;
}

} // namespace

display_table* fct_find(uint32_t id)
{
    return find_in(fct_table, id);
}

display_table* lct_find(uint32_t id)
{
    return find_in(lct_table, id);
}

void video_reset()
{
    for (display_table& table : fct_table)
        table = display_table{};
    for (display_table& table : lct_table)
        table = display_table{};
    // Id 0 is a valid FCT, so an idle channel needs -1, not 0.
    exec_fct[0] = exec_fct[1] = -1;
    display_regs = DisplayRegisters{};
    render_state = RenderState{};
    cursor_state = CursorState{};
    rendered_fields = 0;
    // No field yet: the picture of a machine booted again is a fresh one's.
    std::fill(std::begin(field_picture), std::end(field_picture), 0u);
}
