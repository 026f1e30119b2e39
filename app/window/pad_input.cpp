/*
 * Turns the state of the gamepads into actions and gathers the input handed to the game.
 * window_read_pads() takes a snapshot of each pad, offers new presses to the Controls page while
 * it waits for one, and otherwise fires actions as their inputs go down. window_read_host_input()
 * builds on that snapshot, so it should run after it; only the sticks, keys and modifiers are read
 * afresh. Inputs marked by window_ignore_held_pads() read as up in both until they are let go.
 */
#include "app/window/menu.h"
#include "app/window/menu_controls.h"
#include "app/window/window_state.h"

namespace {

void read_inputs(SDL_Gamepad* pad, PadInputs& inputs, bool* ignored)
{
    for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT; ++button)
        inputs.down[button] = SDL_GetGamepadButton(pad, SDL_GamepadButton(button));
    // The analogue triggers become plain inputs, down once past a threshold, so they can be bound
    // like buttons.
    inputs.down[PAD_LEFT_TRIGGER] =
        SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) > GAMEPAD_TRIGGER_PRESSED;
    inputs.down[PAD_RIGHT_TRIGGER] =
        SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) > GAMEPAD_TRIGGER_PRESSED;
    // An ignored input reads as up while it is still held. Letting go clears the mark, so the next
    // press counts.
    for (int input = 0; input < PAD_INPUT_COUNT; ++input) {
        if (!inputs.down[input])
            ignored[input] = false;
        else if (ignored[input])
            inputs.down[input] = false;
    }
    // Comes after the filter, so that it works on the inputs without the ignored ones.
    note_pairs_held(inputs);
}

// The Controls page takes the next input pressed: with another one held,
// the pair of them.
bool capture(const PadInputs& now, const PadInputs& before)
{
    for (int input = 0; input < PAD_INPUT_COUNT; ++input) {
        // Only an input that has just gone down counts; one held since before the choice cannot
        // answer it.
        if (!now.down[input] || before.down[input])
            continue;
        PadBinding pad{PAD_NONE, int8_t(input)};
        // The partner must have been down in the previous reading too. Holding the left trigger
        // and then pressing A gives that pair; pressing both within one reading gives only the
        // lower-numbered input, alone. With several held, the highest-numbered becomes the
        // partner.
        for (int held = 0; held < PAD_INPUT_COUNT; ++held)
            if (held != input && now.down[held] && before.down[held])
                pad.hold = int8_t(held);
        controls_capture_pad(pad);
        return true;
    }
    return false;
}

// With the menu open, only the actions that work there act from a gamepad.
bool acts_now(Action action)
{
    return !menu_is_open() || menu_action_allowed(action);
}

} // namespace

void window_read_pads()
{
    WindowState& w = window_state;
    // Gathered over all pads, so an action counts as held while any one of them holds it.
    bool held[ACTION_COUNT] = {};
    for (int slot = 0; slot < GAMEPAD_SLOTS; ++slot) {
        // Saved before the new reading overwrites it, since capture() finds new presses by
        // comparing the two.
        w.pad_inputs_before[slot] = w.pad_inputs[slot];
        w.pad_inputs[slot] = PadInputs{};
        if (!w.gamepads[slot])
            continue;
        read_inputs(w.gamepads[slot], w.pad_inputs[slot], w.pad_ignored[slot]);
        // The choice is over once capture() returns true, so without the skip the same press would
        // go on to fire its action in this reading.
        if (controls_capturing_pad() && capture(w.pad_inputs[slot], w.pad_inputs_before[slot]))
            continue;
        for (int a = 0; a < ACTION_COUNT; ++a) {
            Action action = Action(a);
            // While a choice waits, no action counts as down, so presses meant for the page do
            // nothing else.
            bool down = action_pad_held(action, w.pad_inputs[slot]) && !controls_capturing_pad();
            held[a] = held[a] || down;
            bool pressed = down && !w.pad_actions_down[slot][a];
            // Recorded even when acts_now() refuses the action: a button pressed in the menu and
            // still held when it closes does not fire then. A button held over three readings acts
            // once.
            w.pad_actions_down[slot][a] = down;
            if (pressed && acts_now(action))
                window_act(action);
        }
    }
    // Sent on every call, false included, so that letting go or opening the menu ends the hold.
    window_hold_pad(ACTION_REWIND, held[ACTION_REWIND] && !menu_is_open());
    window_hold_pad(ACTION_FAST_FORWARD, held[ACTION_FAST_FORWARD] && !menu_is_open());
}

// Marks what the last reading found down. A button that closes the menu, for example, is then not
// also a press in the game.
void window_ignore_held_pads()
{
    WindowState& w = window_state;
    for (int slot = 0; slot < GAMEPAD_SLOTS; ++slot)
        for (int input = 0; input < PAD_INPUT_COUNT; ++input)
            w.pad_ignored[slot][input] = w.pad_inputs[slot].down[input];
}

// Call it once the taps have been handed on; until then window_read_host_input() keeps reporting
// them.
void window_taps_seen()
{
    window_state.pressed_since_pass = 0;
}

HostInput window_read_host_input()
{
    WindowState& w = window_state;
    HostInput input;
    // Held keys by their place on the keyboard, so WASD works on any layout.
    const bool* keys = SDL_GetKeyboardState(nullptr);
    SDL_Keymod modifiers = SDL_GetModState();
    // As integers, opposite keys cancel out: right and left together give 1 - 1 = 0.
    auto key = [&](Action action) { return int(action_key_held(action, keys, modifiers)); };
    input.key_x = key(ACTION_POINTER_RIGHT) - key(ACTION_POINTER_LEFT);
    input.key_y = key(ACTION_POINTER_DOWN) - key(ACTION_POINTER_UP);
    // The sources combine, so a press already let go joins the mouse's set.
    input.mouse_buttons = w.mouse_buttons | w.pressed_since_pass;
    input.keyboard_buttons = w.keyboard_buttons;
    for (int slot = 0; slot < GAMEPAD_SLOTS; ++slot) {
        SDL_Gamepad* pad = w.gamepads[slot];
        // A slot without a pad keeps the defaults of its GamepadInput.
        if (!pad)
            continue;
        const PadInputs& inputs = w.pad_inputs[slot];
        GamepadInput& gamepad = input.gamepads[slot];
        gamepad.present = true;
        gamepad.left_x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
        gamepad.left_y = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY);
        // These carry whatever is bound to the pointer and button actions, not the physical D-pad,
        // A and B.
        gamepad.dpad_left = action_pad_held(ACTION_POINTER_LEFT, inputs);
        gamepad.dpad_right = action_pad_held(ACTION_POINTER_RIGHT, inputs);
        gamepad.dpad_up = action_pad_held(ACTION_POINTER_UP, inputs);
        gamepad.dpad_down = action_pad_held(ACTION_POINTER_DOWN, inputs);
        gamepad.south = action_pad_held(ACTION_BUTTON_1, inputs);
        gamepad.east = action_pad_held(ACTION_BUTTON_2, inputs);
    }
    return input;
}
