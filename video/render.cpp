/*
 * Runs the display programs for one field and has its lines composed. render_field first runs each
 * channel's FCT through start_channel, which also sets where the line program begins. Then, for
 * each line, run_line_program executes one LCT row per channel before the line is drawn. The
 * instructions act on display_regs and render_state, so the order of these steps decides which
 * line first shows a change.
 */
#include "video/render.h"

#include <cstdint>

#include "machine/log.h"
#include "machine/tuning.h"
#include "video/compose.h"
#include "video/display_regs.h"

uint32_t field_picture[FIELD_LINES * FIELD_WIDTH];
int rendered_fields = 0;
RenderState render_state;
VideoOptions video_options;

namespace {

constexpr uint32_t OPAQUE_BLACK = 0xFF000000;
constexpr int DEBUG_FIELDS_BEFORE = 119; // the debug log numbers this many fields before the debug field
constexpr int DEBUG_FIELDS_AFTER = 19;

bool is_debug_field()
{
    return video_options.debug_field >= 0 && rendered_fields == video_options.debug_field;
}

void log_field_number()
{
    // Held in 64 bits so that adding or subtracting the margins cannot overflow. Debug field 200
    // numbers fields 81 to 219.
    int64_t debug = video_options.debug_field;
    if (debug >= 0 && rendered_fields >= debug - DEBUG_FIELDS_BEFORE &&
        rendered_fields <= debug + DEBUG_FIELDS_AFTER)
        log_line("        ---- field %d\n", rendered_fields);
}

void log_fct(int id, const display_table& fct)
{
    log_line("        fct%d (%d ins, link LCT %d line %d):", id, fct.size, fct.link_lct, fct.link_row);
    for (int i = 0; i < fct.size; ++i) {
        if (i % LCT_COLUMNS == 0)
            log_line("\n          %3d:", i);
        log_line(" %08x", fct.instr[size_t(i)]);
    }
    log_line("\n");
}

// The FCT runs once at the start of the field; its link starts the line program.
void start_channel(int channel, bool debug)
{
    // Cleared before the early return below, so a channel without a program also starts the field
    // with no crossfade reference.
    display_regs.lct_vsr_ref[channel] = 0;
    display_regs.vsr_went_back[channel] = 0;
    ChannelProgram& program = render_state.channel[channel];
    program = ChannelProgram{};
    int id = exec_fct[channel];
    if (id < 0)
        return;
    const display_table& fct = fct_table[id];
    // Display starts loaded by the FCT must not become the crossfade reference, which belongs to
    // the LCT loads.
    render_state.in_lct = false;
    for (int i = 0; i < fct.size; ++i)
        if (!execute_dci(channel, fct.instr[size_t(i)]))
            break;
    // The link is taken even when an instruction ended the list early, since the break leaves only
    // the loop.
    program.lct = fct.link_lct;
    program.row = fct.link_row;
    if (debug)
        log_fct(id, fct);
}

void log_row(int lct, int row, int y, const uint32_t* instructions)
{
    bool all_no_ops = true;
    for (int column = 0; column < LCT_COLUMNS; ++column)
        all_no_ops = all_no_ops && (instructions[column] >> 28) == 1;
    if (all_no_ops)
        return;
    log_line("        lct%d line %3d (y %3d):", lct, row, y);
    for (int column = 0; column < LCT_COLUMNS; ++column)
        log_line(" %08x", instructions[column]);
    log_line("\n");
}

// One LCT row per line and channel. Each line executes at most one row, so a
// loop of row links costs no more than any other program.
void run_line_program(int channel, int y, bool debug)
{
    ChannelProgram& program = render_state.channel[channel];
    if (program.lct < 0)
        return;
    const display_table& lct = lct_table[program.lct];
    // The table may have been deleted since it was linked, and a row number may lie past its end,
    // so both are tested before the row is indexed. Running off the table sets ended, which a row
    // linked to itself does not.
    if (!lct.in_use || program.row >= lct.size) {
        program.lct = -1;
        program.ended = true;
        return;
    }
    const uint32_t* instructions = &lct.instr[size_t(program.row) * LCT_COLUMNS];
    if (debug)
        log_row(program.lct, program.row, y, instructions);
    render_state.in_lct = true;
    for (int column = 0; column < LCT_COLUMNS; ++column)
        if (!execute_dci(channel, instructions[column]))
            break;
    render_state.in_lct = false;
    int link = lct.row_link_lct[size_t(program.row)];
    if (link < 0) {
        // This may step past the last row. A table of 140 rows leaves row at 140 here, and the
        // next line's size test ends the program.
        ++program.row;
    } else if (link == program.lct && lct.row_link_row[size_t(program.row)] == program.row) {
        program.lct = -1; // a row linked to itself halts the program; the plane stays
    } else {
        // The target row is not compared with the target table's size here; the test at the top
        // does that on the next line.
        program.row = lct.row_link_row[size_t(program.row)];
        program.lct = link;
    }
}

void log_plane_state(int y)
{
    const DisplayRegisters& regs = display_regs;
    const ChannelProgram* channel = render_state.channel;
    log_line("        vline %3d: A lct %d/%d vsr %06x icm %x ft %d w %d | B lct %d/%d vsr %06x icm %x ft %d "
             "w %d | "
             "tcr %06x\n",
             y, channel[0].lct, channel[0].row, regs.vsr[0], regs.icm & 15,
             int(regs.display_parameters[0] & 3), int(regs.weight[0]), channel[1].lct, channel[1].row,
             regs.vsr[1], (regs.icm >> 8) & 15, int(regs.display_parameters[1] & 3), int(regs.weight[1]),
             regs.tcr);
}

void fill_line(int y, uint32_t colour)
{
    uint32_t* line = &field_picture[y * FIELD_WIDTH];
    for (int x = 0; x < FIELD_WIDTH; ++x)
        line[x] = colour;
}

} // namespace

int render_field()
{
    log_field_number();
    // Cleared before the FCTs run, because their interrupt instructions count towards this field
    // too.
    render_state.interrupt_count = 0;
    if (device_tuning.trace_fields)
        log_line("        -- field %d\n", rendered_fields);
    bool debug = is_debug_field();
    for (int channel = 0; channel < DISPLAY_CHANNELS; ++channel)
        start_channel(channel, debug);
    bool pixels = rendered_fields >= video_options.compose_from_field;
    for (int y = 0; y < FIELD_LINES; ++y) {
        for (int channel = 0; channel < DISPLAY_CHANNELS; ++channel)
            run_line_program(channel, y, debug);
        bool shown = y < FIELD_COMPOSED_LINES && (exec_fct[0] >= 0 || exec_fct[1] >= 0);
        if (!shown) {
            if (pixels)
                fill_line(y, OPAQUE_BLACK);
            continue;
        }
        // Logs every tenth line up to 200, then each line from 201 to 259.
        if (debug && (y % 10 == 0 || y > 200))
            log_plane_state(y);
        compose_line(y, pixels);
    }
    // Counted up last, so that during the field rendered_fields is the number of the field in
    // progress.
    ++rendered_fields;
    return render_state.interrupt_count;
}
