#include "app/window/play_tools.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/machine_interface.h"
#include "app/machine_tools.h"
#include "app/startup.h"
#include "app/window/window_state.h"
#include "machine/host_file.h"

PlayTools play_tools;

namespace {

constexpr int PATH_MAX_BYTES = 1200;

__attribute__((format(printf, 1, 2))) void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(play_tools.note, sizeof play_tools.note, format, args);
    va_end(args);
    play_tools.note_until_ns = SDL_GetTicksNS() + NOTE_SHOWN_NS;
}

bool rewinding()
{
    return play_tools.rewind_key || play_tools.rewind_trigger;
}

bool fast_forwarding()
{
    return !rewinding() && (play_tools.fast_forward_key || play_tools.fast_forward_trigger ||
                            play_tools.fast_forward_toggled);
}

// A folder of the data folder, created when missing; false without one.
bool data_subfolder(const char* name, char* path, size_t capacity)
{
    const char* data = program_data_folder();
    if (!data[0] || std::snprintf(path, capacity, "%s%s", data, name) >= int(capacity))
        return false;
    std::error_code error;
    std::filesystem::create_directories(path_from_utf8(path), error);
    return std::filesystem::is_directory(path_from_utf8(path), error);
}

// states/<disc identity>-<slot>.vtstate: each disc has its own slots.
bool slot_path(char* path, size_t capacity)
{
    char folder[PATH_MAX_BYTES];
    if (!data_subfolder("states", folder, sizeof folder))
        return false;
    return std::snprintf(path, capacity, "%s/%016llx-%d.vtstate", folder,
                         static_cast<unsigned long long>(machine_disc_identity()),
                         play_tools.slot) < int(capacity);
}

void save_slot()
{
    char path[PATH_MAX_BYTES];
    char message[MACHINE_MESSAGE_MAX];
    if (!slot_path(path, sizeof path)) {
        note("state %d not saved: no data folder", play_tools.slot);
        return;
    }
    if (machine_state_save(path, message)) {
        note("state %d saved", play_tools.slot);
    } else {
        std::fprintf(stderr, "%s\n", message);
        note("state %d not saved: see the terminal", play_tools.slot);
    }
}

bool load_slot()
{
    char path[PATH_MAX_BYTES];
    char message[MACHINE_MESSAGE_MAX];
    HostFileStatus status;
    if (!slot_path(path, sizeof path) || !host_file_status(path, status)) {
        note("no state in slot %d", play_tools.slot);
        return false;
    }
    if (!machine_state_load(path, message)) {
        std::fprintf(stderr, "%s\n", message);
        note("state %d not loaded: see the terminal", play_tools.slot);
        return false;
    }
    note("state %d loaded", play_tools.slot);
    return true;
}

// screenshots/vantrel-YYYYMMDD-HHMMSS[-N].png, never over an earlier one.
void screenshot()
{
    char folder[PATH_MAX_BYTES];
    char path[PATH_MAX_BYTES + 64];
    if (!data_subfolder("screenshots", folder, sizeof folder)) {
        note("no screenshot: no data folder");
        return;
    }
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::snprintf(path, sizeof path, "%s/vantrel-%s.png", folder, stamp);
    for (int n = 2; std::filesystem::exists(path_from_utf8(path)); ++n)
        std::snprintf(path, sizeof path, "%s/vantrel-%s-%d.png", folder, stamp, n);
    if (machine_screenshot(path))
        note("screenshot %s", path_to_utf8(path_from_utf8(path).filename()).c_str());
    else
        note("no screenshot: the file cannot be written");
}

// Back+RB saves and Back+LB loads, once per press; the triggers are held.
void read_gamepads()
{
    bool save = false, load = false, rewind = false, fast = false;
    for (SDL_Gamepad* pad : window_state.gamepads) {
        if (!pad)
            continue;
        bool back = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_BACK);
        save = save || (back && SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER));
        load = load || (back && SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER));
        rewind = rewind || SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) > GAMEPAD_TRIGGER_PRESSED;
        fast = fast || SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) > GAMEPAD_TRIGGER_PRESSED;
    }
    PlayTools& tools = play_tools;
    tools.save_requested = tools.save_requested || (save && !tools.gamepad_save_held);
    tools.load_requested = tools.load_requested || (load && !tools.gamepad_load_held);
    tools.gamepad_save_held = save;
    tools.gamepad_load_held = load;
    tools.rewind_trigger = rewind;
    tools.fast_forward_trigger = fast;
}

// After the machine jumped in time: no sound from the other timeline, and
// a machine that had stopped may run again.
void after_jump(int& status)
{
    if (window_state.audio)
        SDL_ClearAudioStream(window_state.audio);
    // The picture may be another one under the same field count.
    window_forget_picture();
    status = 1;
}

void measure_speed(uint64_t now_ns)
{
    PlayTools& tools = play_tools;
    if (!fast_forwarding()) {
        tools.measure_wall_ns = 0;
        tools.speed = 0;
        return;
    }
    if (tools.measure_wall_ns == 0) {
        tools.measure_wall_ns = now_ns;
        tools.measure_cycles = machine_cycle_count();
        return;
    }
    uint64_t wall = now_ns - tools.measure_wall_ns;
    if (wall < SPEED_MEASURE_NS)
        return;
    double emulated_ns =
        double(machine_cycle_count() - tools.measure_cycles) * 1e9 / double(machine_clock_hz());
    tools.speed = emulated_ns / double(wall);
    tools.measure_wall_ns = now_ns;
    tools.measure_cycles = machine_cycle_count();
}

void update_title(uint64_t now_ns)
{
    PlayTools& tools = play_tools;
    if (tools.note[0] && now_ns > tools.note_until_ns)
        tools.note[0] = '\0';
    if (std::strcmp(play_tools_title_note(), tools.shown) == 0)
        return;
    std::snprintf(tools.shown, sizeof tools.shown, "%s", play_tools_title_note());
    window_set_title();
}

} // namespace

void play_tools_request_save()
{
    play_tools.save_requested = true;
}

void play_tools_request_load()
{
    play_tools.load_requested = true;
}

void play_tools_next_slot()
{
    play_tools.slot = play_tools.slot % STATE_SLOTS + 1;
    note("slot %d", play_tools.slot);
}

void play_tools_request_screenshot()
{
    play_tools.screenshot_requested = true;
}

void play_tools_set_rewind_key(bool held)
{
    play_tools.rewind_key = held;
}

void play_tools_set_fast_forward_key(bool held)
{
    play_tools.fast_forward_key = held;
}

void play_tools_toggle_fast_forward()
{
    play_tools.fast_forward_toggled = !play_tools.fast_forward_toggled;
}

uint64_t play_tools_target(uint64_t target, int& status)
{
    PlayTools& tools = play_tools;
    read_gamepads();
    if (tools.screenshot_requested) {
        tools.screenshot_requested = false;
        screenshot();
    }
    if (tools.save_requested) {
        tools.save_requested = false;
        save_slot();
    }
    if (tools.load_requested) {
        tools.load_requested = false;
        if (load_slot()) {
            // The kept past belongs to the timeline left behind.
            machine_rewind_reset();
            tools.captured_field = machine_rendered_fields();
            after_jump(status);
        }
    }
    if (rewinding()) {
        if (machine_rewind_step_back()) {
            tools.captured_field = machine_rendered_fields();
            after_jump(status);
        }
        return machine_cycle_count();
    }
    if (fast_forwarding())
        return machine_cycle_count() + FAST_FORWARD_FIELDS_PER_PASS * machine_cycles_per_field();
    return target;
}

void play_tools_after_run(PacingEpoch& epoch, uint64_t now_ns)
{
    PlayTools& tools = play_tools;
    int fields = machine_rendered_fields();
    if (!rewinding() &&
        (tools.captured_field < 0 || fields - tools.captured_field >= REWIND_CAPTURE_FIELDS)) {
        machine_rewind_capture();
        tools.captured_field = fields;
    }
    // Time that did not follow the wall clock is not made up afterwards.
    if (rewinding() || fast_forwarding())
        pacing_hold(epoch, now_ns, machine_cycle_count());
    measure_speed(now_ns);
    update_title(now_ns);
}

bool play_tools_quiet()
{
    return rewinding() || fast_forwarding();
}

const char* play_tools_title_note()
{
    PlayTools& tools = play_tools;
    char* text = tools.title_note;
    size_t size = sizeof tools.title_note;
    if (rewinding())
        std::snprintf(text, size, "rewinding, at %.1f s",
                      double(machine_cycle_count()) / double(machine_clock_hz()));
    else if (fast_forwarding() && tools.speed > 0)
        std::snprintf(text, size, "fast forward %.1fx", tools.speed);
    else if (fast_forwarding())
        std::snprintf(text, size, "fast forward");
    else
        std::memcpy(text, tools.note, size); // the same size; the note is always terminated
    return text;
}
