/*
 * Writes the whole display state to a saved state and reads it back. The values carry no names, so
 * each load function must read the same fields in the same order and width as its save function.
 * Loading goes straight into the live globals, and checks values that the renderer later uses as
 * indices. A bad value is reported through reader.fail, and most checks let reading continue, so
 * the caller learns of it from the reader.
 */
#include "video/video_state.h"

#include "machine/state.h"
#include "video/display_regs.h"
#include "video/display_tables.h"
#include "video/render.h"

namespace {

constexpr uint32_t TABLE_SIZE_MAX = 0xFFFF; // sizes come from a 16-bit register

// -1 is allowed because it means no table, both in links and in execution slots.
bool valid_table_id(int id)
{
    return id >= -1 && id < DISPLAY_TABLE_COUNT;
}

void save_table(StateWriter& writer, const display_table& table)
{
    writer.u8(table.in_use);
    writer.u32(uint32_t(table.size));
    // Stored apart from size because the two can differ: a table created with size 0 holds one
    // word, and an unused slot holds none.
    writer.u32(uint32_t(table.instr.size()));
    writer.words(table.instr.data(), table.instr.size());
    writer.i32(table.link_lct);
    writer.i32(table.link_row);
    // One count serves both link arrays, which are given the same length wherever they are filled.
    writer.u32(uint32_t(table.row_link_lct.size()));
    for (size_t row = 0; row < table.row_link_lct.size(); ++row) {
        // A link of -1 is written as 0xFFFF, and the int16_t cast in load_table turns it back into
        // -1.
        writer.u16(uint16_t(table.row_link_lct[row]));
        writer.u16(uint16_t(table.row_link_row[row]));
    }
}

// The renderer indexes the instructions by row and column and the row links
// by row: the sizes must agree, whatever the file says.
void load_table(StateReader& reader, display_table& table, bool lct)
{
    table.in_use = uint8_t(reader.u8());
    table.size = int(reader.count(TABLE_SIZE_MAX));
    // An LCT of 140 rows needs 140 * 8 = 1120 words, an FCT of size 140 only 140.
    size_t words = size_t(table.size) * (lct ? LCT_COLUMNS : 1);
    // A table never created has no instructions at all; a created one at least one.
    uint32_t stored = reader.u32();
    if (stored != (words ? words : 1) && !(stored == 0 && words == 0))
        reader.fail("a display table has another size than it says");
    // Leaves before the allocation below, so a stored count that failed the test is not used as a
    // size.
    if (reader.failed)
        return;
    table.instr.assign(stored, DCI_NOP);
    reader.words(table.instr.data(), table.instr.size());
    table.link_lct = reader.i32();
    table.link_row = reader.i32();
    // Only a negative row is refused. One past the end of the linked LCT is legal, as
    // run_line_program tests it against the size before use.
    if (!valid_table_id(table.link_lct) || table.link_row < 0)
        reader.fail("a display table links outside the tables");
    uint32_t rows = reader.u32();
    // An FCT has no row links, so its count must be 0. The return keeps a wrong count from sizing
    // the arrays.
    if (rows != (lct ? uint32_t(table.size) : 0u)) {
        reader.fail("a display table has another size than it says");
        return;
    }
    table.row_link_lct.assign(rows, -1);
    table.row_link_row.assign(rows, -1);
    for (uint32_t row = 0; row < rows; ++row) {
        table.row_link_lct[row] = int16_t(reader.u16());
        table.row_link_row[row] = int16_t(reader.u16());
        // The target row matters only when there is a link. Rows of a new LCT hold -1 in both
        // arrays, so a negative row without a link must pass.
        if (!valid_table_id(table.row_link_lct[row]) ||
            (table.row_link_lct[row] >= 0 && table.row_link_row[row] < 0))
            reader.fail("a display table links outside the tables");
    }
}

// The order here is the layout that load_registers reads; a register added to one must be added at
// the same place in the other.
void save_registers(StateWriter& writer)
{
    const DisplayRegisters& regs = display_regs;
    writer.words(regs.clut, CLUT_ENTRIES);
    writer.u32(regs.icm);
    writer.u32(regs.tcr);
    writer.u32(regs.plane_order);
    writer.words(regs.clut_bank, 2);
    writer.words(regs.transparent_colour, 2);
    writer.words(regs.mask_colour, 2);
    writer.words(regs.dyuv_start, 2);
    writer.words(regs.region, REGION_ENTRIES);
    writer.u32(regs.backdrop);
    writer.words(regs.weight, 2);
    writer.words(regs.vsr, 2);
    writer.words(regs.display_parameters, 2);
    writer.words(regs.lct_vsr_ref, 2);
    writer.u8(regs.vsr_went_back[0]);
    writer.u8(regs.vsr_went_back[1]);
}

void load_registers(StateReader& reader)
{
    DisplayRegisters& regs = display_regs;
    reader.words(regs.clut, CLUT_ENTRIES);
    regs.icm = reader.u32();
    regs.tcr = reader.u32();
    regs.plane_order = reader.u32();
    reader.words(regs.clut_bank, 2);
    reader.words(regs.transparent_colour, 2);
    reader.words(regs.mask_colour, 2);
    reader.words(regs.dyuv_start, 2);
    reader.words(regs.region, REGION_ENTRIES);
    regs.backdrop = reader.u32();
    reader.words(regs.weight, 2);
    reader.words(regs.vsr, 2);
    reader.words(regs.display_parameters, 2);
    reader.words(regs.lct_vsr_ref, 2);
    regs.vsr_went_back[0] = uint8_t(reader.u8());
    regs.vsr_went_back[1] = uint8_t(reader.u8());
    // Banks and the backdrop index host tables.
    if (regs.clut_bank[0] > 3 || regs.clut_bank[1] > 1 || regs.backdrop > 15)
        reader.fail("a display register is out of range");
}

void save_cursor(StateWriter& writer)
{
    const CursorState& cursor = cursor_state;
    writer.u8(cursor.on);
    writer.i32(cursor.x);
    writer.i32(cursor.y);
    for (uint16_t row : cursor.pattern)
        writer.u16(row);
    writer.u32(cursor.colour);
}

void load_cursor(StateReader& reader)
{
    CursorState& cursor = cursor_state;
    cursor.on = uint8_t(reader.u8());
    cursor.x = reader.i32();
    cursor.y = reader.i32();
    for (uint16_t& row : cursor.pattern)
        row = uint16_t(reader.u16());
    // This is the finished 0xRRGGBB value, not an index into colour_table16, so it needs no range
    // check.
    cursor.colour = reader.u32();
}

void save_render_state(StateWriter& writer)
{
    for (const ChannelProgram& program : render_state.channel) {
        writer.i32(program.lct);
        writer.i32(program.row);
        writer.u8(program.ended ? 1 : 0);
    }
    writer.u8(render_state.in_lct ? 1 : 0);
    writer.i32(render_state.interrupt_count);
}

void load_render_state(StateReader& reader)
{
    for (ChannelProgram& program : render_state.channel) {
        program.lct = reader.i32();
        program.row = reader.i32();
        program.ended = reader.u8() != 0;
        // A row past the table's end is accepted, since stepping on from the last row leaves the
        // program there until the next line.
        if (!valid_table_id(program.lct) || program.row < 0)
            reader.fail("a display program stands outside the tables");
    }
    render_state.in_lct = reader.u8() != 0;
    render_state.interrupt_count = reader.i32();
}

} // namespace

void video_state_save(StateWriter& writer)
{
    writer.begin_section("VIDE");
    // All slots are written, used or not, so a table's position gives its id and no id needs
    // storing.
    for (const display_table& table : fct_table)
        save_table(writer, table);
    for (const display_table& table : lct_table)
        save_table(writer, table);
    writer.i32(exec_fct[0]);
    writer.i32(exec_fct[1]);
    save_registers(writer);
    save_cursor(writer);
    save_render_state(writer);
    writer.i32(rendered_fields);
    writer.words(field_picture, FIELD_LINES * FIELD_WIDTH);
    writer.end_section();
}

void video_state_load(StateReader& reader)
{
    // Without the section nothing below runs, and the display state stays as it was.
    if (!reader.open_section("VIDE"))
        return;
    // FCTs come before LCTs, as in the save. The flag tells load_table how many words and row
    // links to expect.
    for (display_table& table : fct_table)
        load_table(reader, table, false);
    for (display_table& table : lct_table)
        load_table(reader, table, true);
    for (int& id : exec_fct) {
        id = reader.i32();
        // An id whose slot is not in use passes: a default table has no instructions and no link,
        // so the channel then runs nothing.
        if (!valid_table_id(id))
            reader.fail("a display channel executes a table that cannot exist");
    }
    load_registers(reader);
    load_cursor(reader);
    load_render_state(reader);
    // Restoring the count lets field numbers, and the options compared with them, carry on from
    // the saved field.
    rendered_fields = reader.i32();
    reader.words(field_picture, FIELD_LINES * FIELD_WIDTH);
}
