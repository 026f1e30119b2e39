#include "video/driver_calls.h"

#include <algorithm>

#include "cpu/m68k.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/tuning.h"
#include "video/display_tables.h"

namespace {

// Display-control sub-codes.
enum : uint32_t {
    DC_CREATE_FCT = 0x00,
    DC_READ_FCT = 0x01,
    DC_WRITE_FCT = 0x02,
    DC_DELETE_FCT = 0x03,
    DC_SET_FCT_INSTRUCTION = 0x04,
    DC_CREATE_LCT = 0x06,
    DC_READ_LCT = 0x07,
    DC_WRITE_LCT = 0x08,
    DC_DELETE_LCT = 0x09,
    DC_SET_LCT_INSTRUCTION = 0x0A,
    DC_START_LINE_PROGRAM = 0x0C,
    DC_LINK_LCT_ROW = 0x0D,
    DC_EXECUTE = 0x0E,
    DC_FILL_LCT = 0x10,
    DC_READ_LCT_ROWS = 0x1B,
    DC_WRITE_LCT_ROWS = 0x1C,
};

// Cursor sub-codes.
enum : uint32_t {
    CURSOR_POSITION = 0,
    CURSOR_ON = 2,
    CURSOR_PATTERN = 3,
    CURSOR_COLOUR = 5,
    CURSOR_OFF = 6,
};

// What one call charges in all, base and instructions together: at most
// 2^30 cycles (about 72 s at 15 MHz). The largest real transfer, a whole LCT
// of 280 rows, costs 280 x 8 x 1100 = 2 464 000 cycles, far below it; a block
// of 65535 x 65535 instructions (4.7 x 10^12 cycles) is cut to it, so the
// core's cycle count cannot overflow whatever the game or the tuning asks.
constexpr uint64_t CALL_CHARGE_MAX_CYCLES = uint64_t(1) << 30;

uint32_t reg(M68kRegister r)
{
    return m68k_get_reg(r);
}

uint32_t word_of(M68kRegister r)
{
    return m68k_get_reg(r) & 0xFFFF;
}

// Line arguments count lines of the interlaced frame; tables count rows.
uint32_t row_of_line(uint32_t line)
{
    return (line >> 1) & 0x7FFF;
}

uint64_t base_charge()
{
    return std::min(uint64_t(std::max(device_tuning.ucm_base, 0)), CALL_CHARGE_MAX_CYCLES);
}

// Charged once per call, after its checks, on top of the base charge. The
// product fits 64 bits: at most 2^31 cycles x 2^32 instructions.
void charge_instructions(uint64_t count)
{
    uint64_t cycles = uint64_t(std::max(device_tuning.ucm_entry, 0)) * count;
    m68k_consume_cycles(int(std::min(cycles, CALL_CHARGE_MAX_CYCLES - base_charge())));
}

// Instructions sit big-endian in emulated memory. Each byte is reached at its
// own 24-bit address, so a transfer near the end of RAM wraps to its start
// like any emulated access. The driver writes RAM as a device does, past the
// write watch and the low-memory check, which report the game's own stores.
uint32_t read_instruction(uint32_t address)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i)
        value = value << 8 | mem_read_byte(address + i);
    return value;
}

void write_instruction(uint32_t address, uint32_t value)
{
    mem_put_long(address, value);
}

int create_table(bool lct, uint32_t& d0)
{
    display_table* table = lct ? lct_table : fct_table;
    int id = 0;
    while (id < DISPLAY_TABLE_COUNT && table[id].in_use)
        ++id;
    if (id == DISPLAY_TABLE_COUNT)
        return VIDEO_ERROR_TABLE_FULL;
    uint32_t count = word_of(M68K_REG_D4);
    display_table& entry = table[id];
    entry.in_use = 1;
    entry.size = int(lct ? row_of_line(count) : count);
    entry.link_lct = -1;
    entry.link_row = 0;
    size_t words = size_t(entry.size) * (lct ? LCT_COLUMNS : 1);
    entry.instr.assign(words ? words : 1, DCI_NOP);
    if (lct) {
        entry.row_link_lct.assign(size_t(entry.size), -1);
        entry.row_link_row.assign(size_t(entry.size), -1);
    }
    d0 = uint32_t(id);
    log_line("        video: create %s plane %d size %d -> id %d\n", lct ? "LCT" : "FCT",
             int(reg(M68K_REG_D3) & 1), int(count), id);
    return 0;
}

int transfer_fct(bool to_memory)
{
    display_table* fct = fct_find(word_of(M68K_REG_D3));
    if (!fct)
        return VIDEO_ERROR_BAD_ID;
    uint32_t first = word_of(M68K_REG_D4);
    uint32_t count = word_of(M68K_REG_D5);
    uint32_t address = reg(M68K_REG_A0);
    charge_instructions(count);
    for (uint32_t n = 0; n < count && first + n < uint32_t(fct->size); ++n) {
        uint32_t& word = fct->instr[first + n];
        if (to_memory)
            write_instruction(address + 4 * n, word);
        else
            word = read_instruction(address + 4 * n);
    }
    return 0;
}

int delete_table(bool lct)
{
    uint32_t id = word_of(M68K_REG_D3);
    log_line("        video: delete %s %d\n", lct ? "LCT" : "FCT", int(id));
    display_table* table = lct ? lct_find(id) : fct_find(id);
    if (!table)
        return 0; // deleting what does not exist is not an error
    *table = display_table{};
    if (!lct)
        for (int& slot : exec_fct)
            if (slot == int(id))
                slot = -1;
    return 0;
}

int set_fct_instruction()
{
    display_table* fct = fct_find(word_of(M68K_REG_D3));
    uint32_t index = word_of(M68K_REG_D4);
    if (!fct || index >= uint32_t(fct->size))
        return VIDEO_ERROR_BAD_ID;
    charge_instructions(1);
    fct->instr[index] = reg(M68K_REG_D5);
    return 0;
}

enum class BlockKind { READ, WRITE, FILL };

// The part of a block that lies inside the table: rows stop at the LCT's last
// row, columns at column 7.
struct LctBlock {
    uint32_t first_row, rows, first_column, columns;
};

LctBlock clip_block(const display_table& lct, uint32_t first_row)
{
    uint32_t first_column = word_of(M68K_REG_D5);
    uint32_t size = uint32_t(lct.size);
    LctBlock block{first_row, 0, first_column, 0};
    if (first_row < size)
        block.rows = std::min(word_of(M68K_REG_D6), size - first_row);
    if (first_column < LCT_COLUMNS)
        block.columns = std::min(word_of(M68K_REG_D7), LCT_COLUMNS - first_column);
    return block;
}

// Read, write and fill of a block of LCT rows and columns. The memory side is
// packed: the k-th word moved is the long at A0 + 4k. The charge is for the
// rows x columns asked for, also where the block runs past column 7 or the
// table's last row.
int lct_block(BlockKind kind, bool line_numbers)
{
    uint32_t id = word_of(M68K_REG_D3);
    display_table* lct = lct_find(id);
    if (!lct)
        return VIDEO_ERROR_BAD_ID;
    charge_instructions(uint64_t(word_of(M68K_REG_D6)) * word_of(M68K_REG_D7));
    uint32_t first = word_of(M68K_REG_D4);
    LctBlock block = clip_block(*lct, line_numbers ? row_of_line(first) : first);
    uint32_t address = reg(M68K_REG_A0);
    uint32_t moved = 0;
    for (uint32_t row = block.first_row; row < block.first_row + block.rows; ++row) {
        for (uint32_t column = block.first_column; column < block.first_column + block.columns; ++column) {
            uint32_t& word = lct->instr[row * LCT_COLUMNS + column];
            if (kind == BlockKind::READ) {
                write_instruction(address + 4 * moved, word);
            } else {
                word = kind == BlockKind::WRITE ? read_instruction(address + 4 * moved) : DCI_NOP;
                if (column == LCT_COLUMNS - 1)
                    lct->row_link_lct[row] = -1; // column 7 holds the row's link
                if (kind == BlockKind::WRITE && log_enabled())
                    log_line("        lct%d[%d][%d] = %08x\n", int(id), int(row), int(column), word);
            }
            ++moved;
        }
    }
    return 0;
}

// The LCT whose id is in D3 and, in `row`, its row of the line in D4; null
// when there is no such LCT or the line lies past its last row.
display_table* lct_and_row(uint32_t& row)
{
    display_table* lct = lct_find(word_of(M68K_REG_D3));
    row = row_of_line(word_of(M68K_REG_D4));
    return lct && row < uint32_t(lct->size) ? lct : nullptr;
}

int set_lct_instruction()
{
    uint32_t row;
    display_table* lct = lct_and_row(row);
    if (!lct)
        return VIDEO_ERROR_BAD_ID;
    charge_instructions(1);
    uint32_t column = reg(M68K_REG_D5) & 7;
    lct->instr[row * LCT_COLUMNS + column] = reg(M68K_REG_D6);
    if (column == LCT_COLUMNS - 1)
        lct->row_link_lct[row] = -1;
    return 0;
}

int start_line_program()
{
    uint32_t id = word_of(M68K_REG_D3);
    display_table* fct = fct_find(id);
    if (!fct)
        return VIDEO_ERROR_BAD_ID;
    uint32_t lct = word_of(M68K_REG_D4);
    uint32_t line = word_of(M68K_REG_D5);
    fct->link_lct = lct_find(lct) ? int(lct) : -1;
    fct->link_row = int(row_of_line(line));
    log_line("        video: FCT %d -> LCT %d line %d\n", int(id), int(lct), int(line));
    return 0;
}

int link_lct_row()
{
    uint32_t row;
    display_table* lct = lct_and_row(row);
    if (!lct)
        return VIDEO_ERROR_BAD_ID;
    uint32_t target = word_of(M68K_REG_D5);
    lct->instr[row * LCT_COLUMNS + LCT_COLUMNS - 1] = DCI_NOP;
    lct->row_link_lct[row] = int16_t(lct_find(target) ? int(target) : -1);
    lct->row_link_row[row] = int16_t(row_of_line(reg(M68K_REG_D6)));
    return 0;
}

int execute_programs()
{
    uint32_t a = word_of(M68K_REG_D3);
    uint32_t b = word_of(M68K_REG_D4);
    exec_fct[0] = fct_find(a) ? int(a) : -1;
    exec_fct[1] = fct_find(b) ? int(b) : -1;
    log_line("        video: exec FCT A=%d B=%d\n", int(a), int(b));
    return 0;
}

int not_implemented(uint32_t sub_code)
{
    log_line("        video: sub-code %02x not implemented (d3=%x d4=%x d5=%x)\n", sub_code, reg(M68K_REG_D3),
             reg(M68K_REG_D4), reg(M68K_REG_D5));
    return 0;
}

} // namespace

int video_display_call(uint32_t& d0)
{
    m68k_consume_cycles(int(base_charge()));
    uint32_t sub_code = word_of(M68K_REG_D2);
    log_line("        dc %02x: d3=%x d4=%x d5=%x d6=%x d7=%x a0=%06x\n", sub_code, word_of(M68K_REG_D3),
             word_of(M68K_REG_D4), reg(M68K_REG_D5), reg(M68K_REG_D6), word_of(M68K_REG_D7),
             reg(M68K_REG_A0) & MEM_ADDRESS_MASK);
    switch (sub_code) {
    case DC_CREATE_FCT:
        return create_table(false, d0);
    case DC_READ_FCT:
        return transfer_fct(true);
    case DC_WRITE_FCT:
        return transfer_fct(false);
    case DC_DELETE_FCT:
        return delete_table(false);
    case DC_SET_FCT_INSTRUCTION:
        return set_fct_instruction();
    case DC_CREATE_LCT:
        return create_table(true, d0);
    case DC_READ_LCT:
        return lct_block(BlockKind::READ, true);
    case DC_WRITE_LCT:
        return lct_block(BlockKind::WRITE, true);
    case DC_DELETE_LCT:
        return delete_table(true);
    case DC_SET_LCT_INSTRUCTION:
        return set_lct_instruction();
    case DC_START_LINE_PROGRAM:
        return start_line_program();
    case DC_LINK_LCT_ROW:
        return link_lct_row();
    case DC_EXECUTE:
        return execute_programs();
    case DC_FILL_LCT:
        return lct_block(BlockKind::FILL, true);
    case DC_READ_LCT_ROWS:
        return lct_block(BlockKind::READ, false);
    case DC_WRITE_LCT_ROWS:
        return lct_block(BlockKind::WRITE, false);
    default:
        return not_implemented(sub_code);
    }
}

int video_cursor_call(uint32_t&)
{
    m68k_consume_cycles(int(base_charge()));
    uint32_t d3 = reg(M68K_REG_D3);
    switch (word_of(M68K_REG_D2)) {
    case CURSOR_POSITION:
        cursor_state.y = int16_t(d3 & 0xFFFF);
        cursor_state.x = int32_t(d3) >> 16;
        break;
    case CURSOR_ON:
        cursor_state.on = 1;
        break;
    case CURSOR_PATTERN:
        for (uint32_t k = 0; k < CURSOR_ROWS; ++k) {
            uint32_t address = reg(M68K_REG_A0) + 2 * k;
            cursor_state.pattern[k] = uint16_t(mem_read_byte(address) << 8 | mem_read_byte(address + 1));
        }
        break;
    case CURSOR_COLOUR:
        cursor_state.colour = colour_table16[d3 & 15];
        break;
    case CURSOR_OFF:
        cursor_state.on = 0;
        break;
    default:
        break;
    }
    return 0;
}
