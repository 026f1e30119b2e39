/*
 * Turns SDL events into changes of the shared window_state, requests to the play tools and calls
 * to the machine. window_loop hands over the waiting events before it reads the host input, so a
 * press counts in the same pass. Handlers mostly set flags, button bits or redraw marks that the
 * loop acts on later; the controls box is the exception and holds the loop up until it is closed.
 * Gamepads are opened and closed here, but their sticks and buttons are read once a pass by
 * window_read_host_input.
 */
#include <cstdio>

#include "app/settings.h"
#include "app/window/key_table.h"
#include "app/window/play_tools.h"
#include "app/window/window_state.h"

namespace {

// Nothing ties this text to key_down_action, which decides what a key does: a key changed there
// must be changed here too.
constexpr const char* CONTROLS_TEXT =
    "Move the pointer: mouse (click in the window to capture it, Esc releases it), arrow keys / WASD, or the "
    "left stick / D-pad.\n\n"
    "Select, talk, act (button 1): left click, Space, Enter or Z; gamepad A.\n"
    "Button 2: right click, X or Backspace; gamepad B.\n\n"
    "Point at the words at the bottom of the screen (Beamdown, Hyperspace, Computer) and press button 1 to "
    "choose them.\n\n"
    "Skip a cutscene: press button 1.\n\n"
    "F1: this help    F11 or Cmd+Enter: fullscreen    F2: scaling    F3: borders\n"
    "F4: slow the planets down (100% = original CD-i pace, 70%, 50%)\n"
    "F5: save state    F7: load state    F6: next state slot (1-9)\n"
    "R (held): rewind    Tab (held) or F9: fast forward    F12: screenshot\n"
    "Gamepad: Back+RB save, Back+LB load, left trigger rewind, right trigger fast forward\n"
    "Cmd+Q / Ctrl+Q: quit";

void toggle_fullscreen()
{
    // Asks the window itself instead of keeping a flag, so the toggle is right even after the
    // system has changed the mode. The setting stores the new mode: a fullscreen window gives "0".
    bool fullscreen = (SDL_GetWindowFlags(window_state.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_state.window, !fullscreen);
    settings_set("fullscreen", fullscreen ? "0" : "1");
}

void next_scale()
{
    const char* mode = next_scale_mode(window_state.scale_mode);
    std::snprintf(window_state.scale_mode, sizeof window_state.scale_mode, "%s", mode);
    settings_set("scale", mode);
    SDL_Log("scale mode: %s", mode);
}

void toggle_border_crop()
{
    // Written before the flip, so the test sees the old value: cropped now stores "0".
    settings_set("crop_top", window_state.border_crop ? "0" : "1");
    window_state.border_crop = !window_state.border_crop;
}

// The machine holds the pace; the title is rebuilt because it names any pace below 100.
void next_pace()
{
    int pace = next_planet_pace(machine_planet_pace());
    machine_set_planet_pace(pace);
    char text[16];
    std::snprintf(text, sizeof text, "%d", pace);
    settings_set("planet_pace", text);
    window_set_title();
}

// Records the press twice. keyboard_buttons lasts until the key-up, while pressed_since_pass lasts
// until the next input read, so a key pressed and let go between two passes still reaches the
// machine once.
void press_keyboard_button(int bit)
{
    window_state.keyboard_buttons |= bit;
    window_state.pressed_since_pass |= bit;
}

void key_down(const SDL_KeyboardEvent& key)
{
    switch (key_down_action(key.key, key.mod)) {
    case KEY_QUIT:
        // Only marks the end: the loop leaves at its own checks, so the recording is finished and
        // the window closed in order.
        window_state.running = false;
        break;
    case KEY_TOGGLE_FULLSCREEN:
        toggle_fullscreen();
        break;
    case KEY_SHOW_CONTROLS:
        window_show_controls();
        break;
    case KEY_NEXT_SCALE_MODE:
        next_scale();
        break;
    case KEY_TOGGLE_BORDER_CROP:
        toggle_border_crop();
        break;
    case KEY_NEXT_PLANET_PACE:
        next_pace();
        break;
    case KEY_PRESS_BUTTON_1:
        press_keyboard_button(HOST_BUTTON_1);
        break;
    case KEY_PRESS_BUTTON_2:
        press_keyboard_button(HOST_BUTTON_2);
        break;
    case KEY_RELEASE_MOUSE:
        window_release_mouse();
        break;
    case KEY_SAVE_STATE:
        play_tools_request_save();
        break;
    case KEY_NEXT_STATE_SLOT:
        play_tools_next_slot();
        break;
    case KEY_LOAD_STATE:
        play_tools_request_load();
        break;
    case KEY_REWIND:
        play_tools_set_rewind_key(true);
        break;
    case KEY_FAST_FORWARD:
        play_tools_set_fast_forward_key(true);
        break;
    case KEY_TOGGLE_FAST_FORWARD:
        // SDL repeats key-down while a key is held; without this test, holding the key would
        // switch fast-forward on and off.
        if (!key.repeat)
            play_tools_toggle_fast_forward();
        break;
    case KEY_SCREENSHOT:
        if (!key.repeat)
            play_tools_request_screenshot();
        break;
    case KEY_NONE:
        break;
    }
}

// Other buttons give 0, which changes no bit whether it is set or cleared.
int mouse_button_bit(Uint8 button)
{
    return button == SDL_BUTTON_LEFT ? HOST_BUTTON_1 : button == SDL_BUTTON_RIGHT ? HOST_BUTTON_2 : 0;
}

// The first click captures the mouse and is a press as well.
void mouse_button_down(const SDL_MouseButtonEvent& button)
{
    if (!SDL_GetWindowRelativeMouseMode(window_state.window))
        SDL_SetWindowRelativeMouseMode(window_state.window, true);
    int bit = mouse_button_bit(button.button);
    window_state.mouse_buttons |= bit;
    window_state.pressed_since_pass |= bit;
}

void mouse_motion(const SDL_MouseMotionEvent& motion)
{
    int width = 0, height = 0;
    // Window units, as the motion is, not output pixels, which differ on a high-density display.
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
    // A reference to the slot, so that clearing it empties the array entry and
    // window_read_host_input skips it.
    for (SDL_Gamepad*& pad : window_state.gamepads)
        if (pad && SDL_GetGamepadID(pad) == id) {
            SDL_CloseGamepad(pad);
            pad = nullptr;
        }
}

} // namespace

void window_release_mouse()
{
    SDL_SetWindowRelativeMouseMode(window_state.window, false);
}

void window_show_controls()
{
    // Comes first: a captured mouse could not reach the box's button. The box blocks this thread
    // until it is closed.
    window_release_mouse();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Vantrel controls", CONTROLS_TEXT,
                             window_state.window);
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
    switch (event.type) {
    case SDL_EVENT_QUIT:
        window_state.running = false;
        break;
    case SDL_EVENT_WINDOW_MINIMIZED:
        window_state.paused = true;
        break;
    case SDL_EVENT_WINDOW_RESTORED:
        window_state.paused = false;
        break;
    case SDL_EVENT_KEY_DOWN:
        key_down(event.key);
        break;
    case SDL_EVENT_KEY_UP:
        // Leaves pressed_since_pass alone, so a short press is not lost.
        window_state.keyboard_buttons &= ~key_up_buttons(event.key.key);
        if (key_up_action(event.key.key) == KEY_REWIND)
            play_tools_set_rewind_key(false);
        else if (key_up_action(event.key.key) == KEY_FAST_FORWARD)
            play_tools_set_fast_forward_key(false);
        break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        // A held key let go elsewhere sends no key-up here.
        play_tools_set_rewind_key(false);
        play_tools_set_fast_forward_key(false);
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
    case SDL_EVENT_WINDOW_EXPOSED:
        // The textures still hold the picture; it only has to be drawn again.
        window_redraw();
        break;
    case SDL_EVENT_RENDER_TARGETS_RESET:
    case SDL_EVENT_RENDER_DEVICE_RESET:
        // A redraw alone would reuse the sharp enlargement, whose content is lost with the render
        // targets. This also makes the field be sent and enlarged anew.
        window_forget_picture();
        break;
    default:
        break;
    }
}
