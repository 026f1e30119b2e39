#include "app/window/geometry.h"
#include "app/window/layout.h"
#include "app/window/menu.h"
#include "app/window/menu_controls.h"
#include "app/window/messages.h"
#include "app/window/overlay.h"
#include "app/window/session.h"
#include "app/window/window_state.h"

namespace {

void key_down(const SDL_KeyboardEvent& key)
{
    if (controls_capture_key(key))
        return;
    // Held keys repeat; every action but the held ones acts once per press.
    Action shortcut = shortcut_action(key.key, key.mod);
    if (shortcut != ACTION_NONE) {
        if (!key.repeat)
            window_act(shortcut);
        return;
    }
    Action action = key_action(key.scancode, key.mod);
    if (action == ACTION_NONE || key.repeat)
        return;
    if (menu_is_open()) {
        if (menu_action_allowed(action))
            window_act(action);
        return;
    }
    if (action_table[action].kind == ACTION_HELD)
        window_hold(action, true);
    window_act(action);
}

// A key let go ends what it held, whatever the modifiers are now.
void key_up(const SDL_KeyboardEvent& key)
{
    Action action = action_of_key(key.scancode);
    if (action != ACTION_NONE && action_table[action].kind == ACTION_HELD)
        window_hold(action, false);
}

// Other buttons give 0, which changes no bit whether it is set or cleared.
int mouse_button_bit(Uint8 button)
{
    return button == SDL_BUTTON_LEFT ? HOST_BUTTON_1 : button == SDL_BUTTON_RIGHT ? HOST_BUTTON_2 : 0;
}

// Outside the picture, in the black around it.
bool on_border(float x, float y)
{
    WindowState& w = window_state;
    int width = 0, height = 0;
    SDL_GetWindowSize(w.window, &width, &height);
    FieldLayout layout = field_layout(w.border_crop, machine_bumper_animation_live(), width, height);
    return x < layout.x || y < layout.y || x >= layout.x + layout.width || y >= layout.y + layout.height;
}

// The first click captures the mouse and is a press as well; with the mouse
// free, a click on the messages dismisses them and a right click on the
// border opens the menu.
void mouse_button_down(const SDL_MouseButtonEvent& button)
{
    if (menu_is_open())
        return;
    if (!SDL_GetWindowRelativeMouseMode(window_state.window)) {
        if (messages_hit(button.x, button.y)) {
            messages_dismiss_errors();
            return;
        }
        if (button.button == SDL_BUTTON_RIGHT && on_border(button.x, button.y)) {
            menu_open(MENU_MAIN);
            return;
        }
        SDL_SetWindowRelativeMouseMode(window_state.window, true);
    }
    int bit = mouse_button_bit(button.button);
    window_state.mouse_buttons |= bit;
    window_state.pressed_since_pass |= bit;
}

void mouse_motion(const SDL_MouseMotionEvent& motion)
{
    if (menu_is_open())
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_state.window, &width, &height);
    machine_pointer_mouse_motion(motion.xrel, motion.yrel, width, height);
}

bool gamepad_held(SDL_JoystickID id)
{
    for (SDL_Gamepad* pad : window_state.gamepads)
        if (pad && SDL_GetGamepadID(pad) == id)
            return true;
    return false;
}

// A gamepad that is unplugged gives its slot up, so that it works again when
// it comes back.
void gamepad_removed(SDL_JoystickID id)
{
    WindowState& w = window_state;
    for (int slot = 0; slot < GAMEPAD_SLOTS; ++slot)
        if (w.gamepads[slot] && SDL_GetGamepadID(w.gamepads[slot]) == id) {
            SDL_CloseGamepad(w.gamepads[slot]);
            w.gamepads[slot] = nullptr;
            w.pad_inputs[slot] = PadInputs{};
        }
}

// A held key let go elsewhere sends no key-up here.
void focus_lost()
{
    window_hold(ACTION_REWIND, false);
    window_hold(ACTION_FAST_FORWARD, false);
    window_state.keyboard_buttons = 0;
}

void window_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_EVENT_WINDOW_MINIMIZED:
        window_state.minimised = true;
        break;
    case SDL_EVENT_WINDOW_RESTORED:
        window_state.minimised = false;
        break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        focus_lost();
        break;
    case SDL_EVENT_WINDOW_EXPOSED:
        window_redraw();
        break;
    default:
        break;
    }
    geometry_window_event(event.type);
}

} // namespace

void window_release_mouse()
{
    SDL_SetWindowRelativeMouseMode(window_state.window, false);
}

// Opens each connected gamepad that no slot holds into the lowest empty slot.
void window_fill_gamepad_slots()
{
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    if (!ids)
        return;
    for (int i = 0; i < count; ++i) {
        // This runs at the start and again for each added gamepad, so one already open must not
        // take a second slot.
        if (gamepad_held(ids[i]))
            continue;
        // With every slot taken nothing is opened. If opening fails the slot stays null and
        // remains free for the next gamepad.
        for (SDL_Gamepad*& pad : window_state.gamepads)
            if (!pad) {
                pad = SDL_OpenGamepad(ids[i]);
                break;
            }
    }
    SDL_free(ids);
}

void window_handle_event(const SDL_Event& event)
{
    overlay_event(event, SDL_GetTicksNS());
    if (event.type >= SDL_EVENT_WINDOW_FIRST && event.type <= SDL_EVENT_WINDOW_LAST) {
        window_event(event);
        return;
    }
    switch (event.type) {
    case SDL_EVENT_QUIT:
        window_state.running = false;
        break;
    case SDL_EVENT_KEY_DOWN:
        key_down(event.key);
        break;
    case SDL_EVENT_KEY_UP:
        key_up(event.key);
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        mouse_button_down(event.button);
        break;
    case SDL_EVENT_MOUSE_BUTTON_UP:
        window_state.mouse_buttons &= ~mouse_button_bit(event.button.button);
        break;
    case SDL_EVENT_MOUSE_MOTION:
        mouse_motion(event.motion);
        break;
    case SDL_EVENT_GAMEPAD_ADDED:
        window_fill_gamepad_slots();
        break;
    case SDL_EVENT_GAMEPAD_REMOVED:
        gamepad_removed(event.gdevice.which);
        break;
    case SDL_EVENT_DROP_FILE:
        session_open_disc(event.drop.data);
        break;
    case SDL_EVENT_RENDER_TARGETS_RESET:
    case SDL_EVENT_RENDER_DEVICE_RESET:
        window_forget_picture();
        break;
    default:
        break;
    }
}
