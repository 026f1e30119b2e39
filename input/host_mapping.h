// How the window's live input moves the pointer: held keys at an
// accelerating speed, gamepad sticks and D-pads at a speed that grows with the
// square of the deflection, and the buttons of every source together.
#pragma once

constexpr int GAMEPAD_SLOTS = 4;

// The pointer's button bits as the host sources give them.
constexpr int HOST_BUTTON_1 = 1;
constexpr int HOST_BUTTON_2 = 2;

// One gamepad as the window read it this pass.
struct GamepadInput {
    bool present = false;
    int left_x = 0; // signed 16-bit axis values; y grows downwards
    int left_y = 0;
    bool dpad_left = false, dpad_right = false, dpad_up = false, dpad_down = false;
    bool south = false; // A: button 1
    bool east = false;  // B: button 2
};

// Everything the window read from the host this pass.
struct HostInput {
    int key_x = 0; // keyboard direction: -1, 0 or 1 (right and down positive)
    int key_y = 0;
    int mouse_buttons = 0;    // HOST_BUTTON_* bits
    int keyboard_buttons = 0; // HOST_BUTTON_* bits
    GamepadInput gamepads[GAMEPAD_SLOTS];
};

// What the mapping keeps between passes.
struct HostMappingState {
    double keyboard_speed = 0; // pointer units per second while a direction key is held
};
extern HostMappingState host_mapping_state;

// Applies one pass of `seconds` of host input to the pointer: keyboard and
// gamepad movement, the stick offset, the lead's fade and the buttons.
void pointer_apply_host_input(const HostInput& input, double seconds);

// Mouse motion in window coordinates, scaled to the pointer space, with lead.
// Ignored while the window has no area.
void pointer_apply_mouse_motion(double rel_x, double rel_y, int window_width, int window_height);
