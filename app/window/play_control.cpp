/*
 * Turns pause, volume and mute into two things the window can use: a gain for the audio stream and
 * a cycle count for the machine to run to. Volume and mute changes are written to the settings and
 * applied to the stream at once. A pause acts through play_control_target, which answers with the
 * present cycle count while frozen, so that the machine has nothing to run. When the machine
 * stops, the reason is kept in the shared struct and the menu is opened.
 */
#include "app/window/play_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "app/window/menu.h"
#include "app/window/messages.h"
#include "app/window/session.h"
#include "app/window/window_state.h"

PlayControl play_control;

void play_control_load_settings()
{
    PlayControl& control = play_control;
    char* end = nullptr;
    const char* volume = settings_get("volume", "100");
    long value = std::strtol(volume, &end, 10);
    // An empty text leaves end at its start, and trailing characters as in "50x" leave it before
    // the terminator. Both are reported, and the volume keeps its earlier value.
    if (*end || end == volume || value < 0 || value > 100)
        report_setting_problem("volume", volume, "is no whole number from 0 to 100");
    else
        control.volume = int(value);
    control.muted = std::strcmp(settings_get("mute", "0"), "1") == 0;
}

void play_control_apply_volume()
{
    if (window_state.audio)
        SDL_SetAudioStreamGain(window_state.audio,
                               play_control.muted ? 0.0f : float(play_control.volume) / 100);
}

void play_control_toggle_pause()
{
    PlayControl& control = play_control;
    control.paused = !control.paused;
    // A request left over from this pause would otherwise run a field unasked in the next one.
    control.advance_requested = false;
    // The sound already queued would go on after the picture stood still.
    if (control.paused)
        window_clear_audio();
    message_note(control.paused ? "Paused" : "Resumed");
}

void play_control_advance()
{
    if (!play_control.paused) {
        play_control_toggle_pause();
        return;
    }
    play_control.advance_requested = true;
}

void play_control_toggle_mute()
{
    play_control.muted = !play_control.muted;
    settings_set("mute", play_control.muted ? "1" : "0");
    play_control_apply_volume();
    message_note(play_control.muted ? "Sound muted" : "Sound on");
}

void play_control_set_volume(int percent)
{
    // The clamp keeps the stored text within the range that loading accepts, and within the eight
    // bytes of the buffer below.
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    play_control.volume = percent;
    char text[8];
    std::snprintf(text, sizeof text, "%d", percent);
    settings_set("volume", text);
    play_control_apply_volume();
    message_note("Volume %d %%", percent);
}

bool play_control_frozen()
{
    return window_state.minimised || play_control.paused || menu_is_open() || session_dialog_open();
}

uint64_t play_control_target(uint64_t target)
{
    uint64_t now = machine_cycle_count();
    if (!play_control_frozen())
        return target;
    // A request made under an open menu is kept and served once the menu is closed, if the machine
    // is still frozen then.
    if (!play_control.advance_requested || menu_is_open())
        return now;
    play_control.advance_requested = false;
    uint64_t field = machine_cycles_per_field();
    // With 1000 cycles to a field, 2500 gives 3000, and 3000 exactly gives 4000, so a request
    // moves the machine forward even from a field boundary.
    return (now / field + 1) * field;
}

namespace {

const char* stop_reason(int status)
{
    switch (status) {
    case 0:
        return "The game has ended: no process of it is left.";
    case -2:
        return "The game is stuck: every process of it waits for something that never comes.";
    default:
        return "The game stopped:";
    }
}

} // namespace

void play_control_stopped(int status)
{
    std::fprintf(stderr, "emulation stopped (%d)\n", status);
    PlayControl& control = play_control;
    if (machine_fatal_stopped())
        std::snprintf(control.stop_text, sizeof control.stop_text, "%s %s", stop_reason(status),
                      machine_fatal_message());
    else
        std::snprintf(control.stop_text, sizeof control.stop_text, "%s", stop_reason(status));
    message_error("%s", control.stop_text);
    menu_open(MENU_STOPPED);
}
