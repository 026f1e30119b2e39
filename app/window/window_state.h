// The window's host state: SDL objects, the presentation choices and the
// input read from the host. Not part of the emulated machine.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

#include "app/machine_interface.h"
#include "app/window/audio_latency.h"
#include "app/window/audio_pace.h"
#include "app/window/bindings.h"
#include "app/window/pacing.h"

struct RunOptions;

constexpr int SCALE_MODE_MAX = 15;

// What a presented frame is drawn from: when none of it changed, the frame
// would be the same again.
struct FrameInputs {
    int field = -1; // the field count; -1: no frame yet, or it must be drawn again
    int output_width = 0, output_height = 0;
    bool border_crop = false, bumper_animation = false;
    char scale_mode[SCALE_MODE_MAX + 1] = "";
    bool operator==(const FrameInputs&) const = default;
};

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* field_texture = nullptr; // the field, 768 × 280, in OpenGL's byte order (ABGR)
    SDL_Texture* sharp_texture = nullptr; // the sharp mode's enlargement, 768k × Mk
    int sharp_factor = 0;                 // k and M of the sharp texture
    int sharp_aspect_height = 0;
    // What the textures hold, so that a picture already there is not sent or
    // enlarged again: the field count of the field texture's picture (-1:
    // none), and whether the sharp texture holds that picture enlarged.
    int texture_field = -1;
    bool sharp_current = false;
    FrameInputs presented;            // of the last presented frame
    SDL_AudioStream* audio = nullptr; // null: no sound
    AudioLatency audio_latency;
    AudioPace audio_pace;
    SDL_Gamepad* gamepads[GAMEPAD_SLOTS] = {};
    // Each gamepad's inputs this pass and the last, its actions down last
    // pass (a press acts once), and the inputs that still act on nothing:
    // held when the menu closed, until they are let go.
    PadInputs pad_inputs[GAMEPAD_SLOTS];
    PadInputs pad_inputs_before[GAMEPAD_SLOTS];
    bool pad_actions_down[GAMEPAD_SLOTS][ACTION_COUNT] = {};
    bool pad_ignored[GAMEPAD_SLOTS][PAD_INPUT_COUNT] = {};

    char scale_mode[SCALE_MODE_MAX + 1] = "sharp"; // "sharp", "nearest" or "linear"
    bool border_crop = true;
    int keyboard_buttons = 0; // HOST_BUTTON_* bits held
    int mouse_buttons = 0;
    // Buttons pressed since the machine last ran: a click or key tap whose
    // release arrives before the next field (a touchpad tap) still reaches
    // the game, held for that one field.
    int pressed_since_pass = 0;

    bool running = true;    // cleared by a quit request
    bool minimised = false; // the game pauses while the window is minimised
    PacingEpoch epoch;      // where emulated time follows the wall clock from

    const char* shot_path = nullptr;     // VT_WINDOW_SHOT: save the window as a BMP and leave
    uint64_t shot_delay_ns = 6000000000; // after the loop began

    RunOptions* options = nullptr; // the start's; Reset and Open disc boot with them
    // A benchmark's probe: called on the main thread each time a frame's
    // SDL_RenderPresent has returned, with the field it showed.
    void (*presented_probe)(int field) = nullptr;
};
extern WindowState window_state;

// What the window loop measures of itself; bench/window_bench prints it.
struct WindowStats {
    uint64_t passes = 0;
    uint64_t frames = 0;            // passes that presented a frame
    uint64_t loop_cpu_ns = 0;       // main thread processor time in the loop
    uint64_t emulation_cpu_ns = 0;  // of it, in the field runs
    uint64_t play_tools_cpu_ns = 0; // in the play tools: mostly the rewind captures
    uint64_t present_cpu_ns = 0;    // in drawing and presenting the picture
    uint64_t keeper_fields = 0;     // fields the sound keeper ran during presents
    uint64_t keeper_cpu_ns = 0;     // its thread's processor time in them
    // Of the passes that handed the playing game's sound over: how many, the
    // bytes they found queued on the host stream, before and after.
    uint64_t audio_passes = 0;
    uint64_t audio_queued_sum = 0;
    int audio_queued_most = 0;
    int audio_queued_after_most = 0;
    uint64_t audio_found_empty = 0; // of those passes, the ones that found the stream run dry
    uint64_t audio_underruns = 0;   // the device asked for more than the stream held
    uint64_t audio_drops = 0;       // times sound was left out to cut the lag
    uint64_t audio_dropped_bytes = 0;
};
extern WindowStats window_stats;

// Start-up (window_start.cpp).
int window_open(RunOptions& options);
// The window, its renderer and the field texture; false when SDL cannot make them.
bool window_create(const RunOptions& options);
int window_run(RunOptions& options);
void window_set_title();

// Events and keys (window_events.cpp).
void window_handle_event(const SDL_Event& event);
void window_fill_gamepad_slots();
void window_release_mouse();

// What the actions of the bindings do (actions.cpp): a press action once,
// a held one while down.
void window_act(Action action);
void window_hold(Action action, bool down);
void window_hold_pad(Action action, bool down);
void window_toggle_fullscreen();
void window_next_scale();
void window_set_scale_mode(const char* mode);
void window_toggle_border_crop();
void window_set_planet_pace(int pace);
// The machine jumped in time (a load, a rewind step, a reset): no sound of
// the timeline left, the picture sent again, emulated time following the
// wall clock from here.
void window_after_jump();

// The sound of the timeline goes (a pause, the menu, a jump): the stream is
// emptied and begins again at its level when the sound comes back.
void window_clear_audio();
// Counts the device's requests that the stream could not meet (on SDL's
// audio thread).
void SDLCALL window_audio_requested(void* unused, SDL_AudioStream* stream, int missing_bytes,
                                    int total_bytes);

// Presentation (present.cpp): draws the current field, and saves what was
// drawn as a BMP file (false when that fails).
void window_present_field();
// The textures no longer hold the picture: the machine jumped in time, or
// the renderer lost their contents.
void window_forget_picture();
// The window needs a frame: something it shows changed since the last one,
// or the window was uncovered.
bool window_frame_needed();
// The next pass draws a frame, whatever changed (the window was uncovered).
void window_redraw();
bool window_save_shot(const char* path);

// The gamepads' inputs of this pass (pad_input.cpp): the press actions
// they begin act, the held ones follow them. With the menu open only the
// menu's own buttons act.
void window_read_pads();
// The inputs held now act on nothing until they are let go (the menu closed).
void window_ignore_held_pads();
// The keys, buttons and gamepads as they are now, with the presses already
// let go that no field has seen yet (pad_input.cpp).
HostInput window_read_host_input();
// A field has run with the input read: the presses let go are done with.
void window_taps_seen();
// The window loop; returns the exit code.
int window_loop(RunOptions& options);
// Destroys the SDL objects and shuts SDL down.
void window_close();
// Under X11, SDL takes no notice of the window's moves while it closes
// (x11_closing.cpp).
void window_x11_closing(bool closing);
