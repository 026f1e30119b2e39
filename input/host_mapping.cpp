#include "input/host_mapping.h"

#include <cmath>

#include "input/pointer.h"

static_assert(HOST_BUTTON_1 == POINTER_BUTTON_1 && HOST_BUTTON_2 == POINTER_BUTTON_2);

HostMappingState host_mapping_state;

namespace {

constexpr double KEY_START_SPEED = 120;    // pointer units per second when a key goes down
constexpr double KEY_ACCELERATION = 600;   // pointer units per second, per second
constexpr double KEY_TOP_SPEED = 900;      // pointer units per second
constexpr double STICK_TOP_SPEED = 700;    // pointer units per second at full deflection
constexpr double AXIS_FULL = 32767;        // axis value of full deflection
constexpr double DEAD_ZONE_SQUARED = 0.04; // a radius of 0.2 of full deflection

double limit_unit(double value)
{
    return value < -1 ? -1 : value > 1 ? 1 : value;
}

void move_by_keyboard(const HostInput& input, double seconds)
{
    double& speed = host_mapping_state.keyboard_speed;
    if (input.key_x == 0 && input.key_y == 0) {
        speed = 0;
        return;
    }
    if (speed < KEY_START_SPEED)
        speed = KEY_START_SPEED;
    else
        speed = std::fmin(speed + KEY_ACCELERATION * seconds, KEY_TOP_SPEED);
    // Diagonals are not normalised: they move faster, as on the player.
    pointer_move(speed * input.key_x * seconds, speed * input.key_y * seconds);
}

// The stick's deflection plus the D-pad, each axis up to 2 in magnitude.
void gamepad_direction(const GamepadInput& pad, double& jx, double& jy)
{
    jx = pad.left_x / AXIS_FULL;
    jy = pad.left_y / AXIS_FULL;
    if (jx * jx + jy * jy < DEAD_ZONE_SQUARED)
        jx = jy = 0;
    jx += int(pad.dpad_right) - int(pad.dpad_left);
    jy += int(pad.dpad_down) - int(pad.dpad_up);
}

// Moves the pointer for each gamepad; the stick offset takes the largest
// deflection of any source on each axis. Returns the gamepads' buttons.
int apply_gamepads(const HostInput& input, double seconds, double& sx, double& sy)
{
    int buttons = 0;
    for (const GamepadInput& pad : input.gamepads) {
        if (!pad.present)
            continue;
        double jx = 0, jy = 0;
        gamepad_direction(pad, jx, jy);
        if (std::fabs(sx) < std::fabs(jx))
            sx = jx;
        if (std::fabs(sy) < std::fabs(jy))
            sy = jy;
        double magnitude = std::sqrt(jx * jx + jy * jy);
        if (magnitude > 0) {
            double speed = STICK_TOP_SPEED * magnitude * magnitude;
            pointer_move(speed * jx / magnitude * seconds, speed * jy / magnitude * seconds);
        }
        if (pad.south)
            buttons |= HOST_BUTTON_1;
        if (pad.east)
            buttons |= HOST_BUTTON_2;
    }
    return buttons;
}

} // namespace

void pointer_apply_host_input(const HostInput& input, double seconds)
{
    move_by_keyboard(input, seconds);
    double sx = input.key_x, sy = input.key_y;
    int gamepad_buttons = apply_gamepads(input, seconds, sx, sy);
    pointer_set_stick(limit_unit(sx), limit_unit(sy));
    pointer_time_step(seconds);
    pointer_set_buttons(input.mouse_buttons | input.keyboard_buttons | gamepad_buttons);
}

void pointer_apply_mouse_motion(double rel_x, double rel_y, int window_width, int window_height)
{
    if (window_width <= 0 || window_height <= 0)
        return;
    pointer_move_with_lead(rel_x * POINTER_WIDTH / window_width, rel_y * POINTER_HEIGHT / window_height);
}
