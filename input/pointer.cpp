#include "input/pointer.h"

#include "audio/cd_play.h"
#include "cpu/m68k.h"
#include "kernel/dispatcher.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
#include "machine/tuning.h"

PointerState pointer_state;

namespace {

constexpr uint32_t SUB_READ_POINTER = 0; // GetStt
constexpr uint32_t SUB_SET_POSITION = 3; // SetStt
constexpr uint32_t BUTTON_WORD_DOWN = 0x8000;
constexpr double LEAD_PER_MOVE = 4;        // lead gained per unit of mouse motion
constexpr double LEAD_FADE_SECONDS = 0.15; // the lead is gone this long after the last move

double limit(double value, double low, double high)
{
    return value < low ? low : value > high ? high : value;
}

int reported(double position, double stick, double lead, int size)
{
    return int(limit(position + stick + lead, 0, size - 1));
}

// Buttons 1 and 2 as the game's button word; button 3 is not reported.
uint32_t button_word()
{
    int reported_bits = pointer_state.buttons & (POINTER_BUTTON_1 | POINTER_BUTTON_2);
    return reported_bits ? BUTTON_WORD_DOWN | uint32_t(reported_bits) : 0;
}

// A signed 16-bit coordinate of the game, limited to 0..size-1.
double coordinate_from_word(uint32_t word, int size)
{
    int value = int16_t(uint16_t(word));
    return limit(value, 0, size - 1);
}

// A new press during a long CD play (a cutscene) in the space part of the
// game, which does not look at the pointer while it plays, ends the play.
bool press_skips_cutscene(int buttons)
{
    bool new_press = (buttons & ~pointer_state.buttons) != 0;
    return new_press && cd_play_skippable() &&
           cycle_count() - pointer_state.last_read > scheduler_clock.cycles_per_second &&
           is_module_running("cdi_space") && !is_module_running("cdi_tribes");
}

// A game polling the pointer in a loop uses emulated time as on the player.
void charge_call()
{
    m68k_consume_cycles(device_tuning.ucm_base);
}

} // namespace

void pointer_reset()
{
    pointer_state = PointerState{};
}

void pointer_move(double dx, double dy)
{
    pointer_state.x = limit(pointer_state.x + dx, 0, POINTER_WIDTH - 1);
    pointer_state.y = limit(pointer_state.y + dy, 0, POINTER_HEIGHT - 1);
}

void pointer_move_with_lead(double dx, double dy)
{
    pointer_move(dx, dy);
    pointer_state.lead_x = limit(pointer_state.lead_x + LEAD_PER_MOVE * dx, -POINTER_REACH, POINTER_REACH);
    pointer_state.lead_y = limit(pointer_state.lead_y + LEAD_PER_MOVE * dy, -POINTER_REACH, POINTER_REACH);
}

void pointer_set_stick(double sx, double sy)
{
    pointer_state.stick_x = POINTER_REACH * sx;
    pointer_state.stick_y = POINTER_REACH * sy;
}

void pointer_time_step(double seconds)
{
    double factor = seconds > LEAD_FADE_SECONDS ? 0 : 1 - seconds / LEAD_FADE_SECONDS;
    pointer_state.lead_x *= factor;
    pointer_state.lead_y *= factor;
}

void pointer_set_buttons(int buttons)
{
    if (press_skips_cutscene(buttons))
        cd_play_skip();
    pointer_state.buttons = buttons;
}

int pointer_reported_x()
{
    const PointerState& p = pointer_state;
    return reported(p.x, p.stick_x, p.lead_x, POINTER_WIDTH);
}

int pointer_reported_y()
{
    const PointerState& p = pointer_state;
    return reported(p.y, p.stick_y, p.lead_y, POINTER_HEIGHT);
}

int pointer_get_status(uint32_t sub_code)
{
    charge_call();
    if (sub_code != SUB_READ_POINTER) {
        log_line("        pointer: GetStt sub %d not implemented\n", int(sub_code));
        return 0;
    }
    call_set_word(M68K_REG_D0, button_word());
    call_set_reg(M68K_REG_D1, uint32_t(pointer_reported_x()) << 16 | uint32_t(pointer_reported_y()));
    pointer_state.last_read = cycle_count();
    return 0;
}

int pointer_set_status(uint32_t sub_code)
{
    charge_call();
    uint32_t d3 = call_reg(M68K_REG_D3);
    if (sub_code != SUB_SET_POSITION) {
        log_line("        pointer: SetStt sub %d (d3=%x) ignored\n", int(sub_code), d3);
        return 0;
    }
    pointer_state.x = coordinate_from_word(d3 >> 16, POINTER_WIDTH);
    pointer_state.y = coordinate_from_word(d3, POINTER_HEIGHT);
    return 0;
}
