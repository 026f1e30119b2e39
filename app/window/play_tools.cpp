/*
 * Carries out saves, loads, screenshots, rewind and fast forward between the runs of the machine.
 * The bindings and the menu leave flags and slot numbers in play_tools; play_tools_target takes
 * them up before the machine runs and picks the cycle count to run to. Afterwards
 * play_tools_after_run keeps a state for rewinding, holds the pacing and brings the title up to
 * date. Rewind wins over fast forward when both are asked for, and both are worked out anew from
 * the flags at each question rather than stored as a mode.
 */
#include "app/window/play_tools.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/machine_interface.h"
#include "app/machine_tools.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/window/menu.h"
#include "app/window/messages.h"
#include "app/window/play_control.h"
#include "app/window/window_state.h"
#include "machine/host_file.h"

PlayTools play_tools;

namespace {

constexpr int PATH_MAX_BYTES = 1200;
constexpr int THUMBNAIL_STEP = 4; // the thumbnail takes every 4th column and every 2nd row: 192 × 140

// A confirmation in the title and over the picture.
__attribute__((format(printf, 1, 2))) void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(play_tools.note, sizeof play_tools.note, format, args);
    va_end(args);
    play_tools.note_until_ns = SDL_GetTicksNS() + NOTE_SHOWN_NS;
    // The finished text goes in as an argument, not as the format, since a percent sign in a file
    // name would otherwise be read as a conversion.
    message_note("%s", play_tools.note);
}

// A problem: the title says so, and the message over the picture says why.
void failed(const char* message, const char* title_format, int slot)
{
    std::fprintf(stderr, "%s\n", message);
    message_error("%s", message);
    // Callers without a slot pass 0 and a format without a conversion; printf functions ignore the
    // surplus argument.
    std::snprintf(play_tools.note, sizeof play_tools.note, title_format, slot);
    play_tools.note_until_ns = SDL_GetTicksNS() + NOTE_SHOWN_NS;
}

// Key and pad have separate flags so that letting go of one does not end a rewind the other still
// holds. With rewind switched off, held controls have no effect.
bool rewinding()
{
    return play_tools.rewind_enabled && (play_tools.rewind_key || play_tools.rewind_pad);
}

// The toggle is a third source beside the two held controls, and any one of them is enough.
// Rewinding masks all three without clearing them, so fast forward resumes when the rewind ends.
bool fast_forwarding()
{
    const PlayTools& tools = play_tools;
    return !rewinding() && (tools.fast_forward_key || tools.fast_forward_pad || tools.fast_forward_toggled);
}

// A folder of the data folder, created when missing; false without one.
bool data_subfolder(const char* name, char* path, size_t capacity)
{
    const char* data = program_data_folder();
    // snprintf returns the length the whole text needs, so a result of capacity or more means the
    // path was cut, and a cut path must not be used. Name and folder are joined without a
    // separator, so the folder's path has to end in one.
    if (!data[0] || std::snprintf(path, capacity, "%s%s", data, name) >= int(capacity))
        return false;
    std::error_code error;
    std::filesystem::create_directories(path_from_utf8(path), error);
    // create_directories also returns false for a folder that exists already, so success is judged
    // by whether the folder is there now. The error_code overloads report failure without
    // throwing.
    return std::filesystem::is_directory(path_from_utf8(path), error);
}

// states/<disc identity>-<slot>.<extension>: each disc has its own slots.
bool slot_path(int slot, const char* extension, char* path, size_t capacity)
{
    char folder[PATH_MAX_BYTES];
    if (!data_subfolder("states", folder, sizeof folder))
        return false;
    // The identity is padded to 16 hexadecimal digits: 0x1a2b in slot 3 gives
    // 0000000000001a2b-3.vtstate. Changing this pattern would make the states already saved
    // impossible to find.
    return std::snprintf(path, capacity, "%s/%016llx-%d.%s", folder,
                         static_cast<unsigned long long>(machine_disc_identity()), slot,
                         extension) < int(capacity);
}

// The field the state holds, small, for the menu's list of slots. Written
// beside the state under a temporary name and renamed, as the state is.
void save_thumbnail(int slot)
{
    char path[PATH_MAX_BYTES], temporary[PATH_MAX_BYTES + 8];
    // The state itself is saved by now, so a thumbnail that cannot be made is passed over in
    // silence, here and below.
    if (!slot_path(slot, "bmp", path, sizeof path))
        return;
    constexpr int WIDTH = MACHINE_FIELD_WIDTH / THUMBNAIL_STEP, HEIGHT = MACHINE_FIELD_LINES / 2;
    SDL_Surface* thumbnail = SDL_CreateSurface(WIDTH, HEIGHT, SDL_PIXELFORMAT_XRGB8888);
    if (!thumbnail)
        return;
    const uint32_t* picture = machine_field_picture();
    for (int row = 0; row < HEIGHT; ++row) {
        // Rows are found through the pitch, which counts bytes and may be larger than the visible
        // width times four.
        uint32_t* line =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(thumbnail->pixels) + row * thumbnail->pitch);
        // Thumbnail row 3, column 5 takes its pixel from row 6, column 20 of the field; pixels are
        // picked, not averaged.
        for (int column = 0; column < WIDTH; ++column)
            line[column] = picture[2 * row * MACHINE_FIELD_WIDTH + column * THUMBNAIL_STEP];
    }
    std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    // The rename is tried only after a complete write. If either step fails, the temporary file is
    // removed.
    if (!SDL_SaveBMP(thumbnail, temporary) || !host_rename(temporary, path))
        host_remove(temporary);
    SDL_DestroySurface(thumbnail);
}

void save_slot(int slot)
{
    char path[PATH_MAX_BYTES];
    char message[MACHINE_MESSAGE_MAX];
    // The slot becomes the current one even when the save fails, so a later request without a
    // number goes to the same slot.
    play_tools.slot = slot;
    if (!slot_path(slot, "vtstate", path, sizeof path)) {
        failed("no data folder to keep the states in", "state %d not saved: no data folder", slot);
        return;
    }
    if (!machine_state_save(path, message)) {
        failed(message, "state %d not saved", slot);
        return;
    }
    // Made only after the state was written, so a failed save does not change the slot's picture.
    save_thumbnail(slot);
    note("state %d saved", slot);
}

bool load_slot(int slot)
{
    char path[PATH_MAX_BYTES];
    char message[MACHINE_MESSAGE_MAX];
    HostFileStatus status;
    play_tools.slot = slot;
    // An empty slot is an ordinary answer and gets a note; the error path is kept for a state that
    // exists but cannot be loaded.
    if (!slot_path(slot, "vtstate", path, sizeof path) || !host_file_status(path, status)) {
        note("no state in slot %d", slot);
        return false;
    }
    if (!machine_state_load(path, message)) {
        failed(message, "state %d not loaded", slot);
        return false;
    }
    note("state %d loaded", slot);
    return true;
}

// screenshots/vantrel-YYYYMMDD-HHMMSS[-N].png, never over an earlier one.
void screenshot()
{
    char folder[PATH_MAX_BYTES];
    char path[PATH_MAX_BYTES + 64];
    if (!data_subfolder("screenshots", folder, sizeof folder)) {
        failed("no data folder to keep the screenshots in", "no screenshot: no data folder", 0);
        return;
    }
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::snprintf(path, sizeof path, "%s/vantrel-%s.png", folder, stamp);
    // Shots within the same second share a stamp: the second gets the suffix -2, the third -3,
    // until a free name is found.
    for (int n = 2; std::filesystem::exists(path_from_utf8(path)); ++n)
        std::snprintf(path, sizeof path, "%s/vantrel-%s-%d.png", folder, stamp, n);
    if (machine_screenshot(path)) {
        note("screenshot %s", path_to_utf8(path_from_utf8(path).filename()).c_str());
        return;
    }
    // The words before the path take 28 characters, so the 40 extra bytes leave room for the
    // longest path.
    char line[sizeof path + 40];
    std::snprintf(line, sizeof line, "cannot write the screenshot %s", path);
    failed(line, "no screenshot: the file cannot be written", 0);
}

void measure_speed(uint64_t now_ns)
{
    PlayTools& tools = play_tools;
    if (!fast_forwarding()) {
        // Zero marks that no measurement is running, so the next fast forward starts its own
        // instead of counting the time in between.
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
    // At a clock of 10 MHz, 50,000,000 cycles are 5 s of emulated time; run in 0.5 s of wall time
    // they give a speed of 10. Each measurement then starts where the last one ended.
    double emulated_ns =
        double(machine_cycle_count() - tools.measure_cycles) * 1e9 / double(machine_clock_hz());
    tools.speed = emulated_ns / double(wall);
    tools.measure_wall_ns = now_ns;
    tools.measure_cycles = machine_cycle_count();
}

// Rewind and fast forward say so over the picture when they begin and end;
// the title follows them while they last.
void note_changes()
{
    PlayTools& tools = play_tools;
    bool rewind = rewinding(), fast = fast_forwarding();
    if (rewind != tools.was_rewinding)
        message_note(rewind ? "Rewinding" : "Rewind ended");
    if (fast != tools.was_fast_forwarding) {
        if (fast)
            message_note("Fast forward, %d times the pace", tools.fast_forward_speed);
        else
            message_note("Fast forward ended");
    }
    // Remembering this pass's answers makes each message appear once per change instead of on
    // every pass.
    tools.was_rewinding = rewind;
    tools.was_fast_forwarding = fast;
}

void update_title(uint64_t now_ns)
{
    PlayTools& tools = play_tools;
    if (tools.note[0] && now_ns > tools.note_until_ns)
        tools.note[0] = '\0';
    // The window title is set only when its text differs from the one last set, since this runs on
    // every pass.
    if (std::strcmp(play_tools_title_note(), tools.shown) == 0)
        return;
    std::snprintf(tools.shown, sizeof tools.shown, "%s", play_tools_title_note());
    window_set_title();
}

bool valid_speed(int speed)
{
    for (int allowed : FAST_FORWARD_SPEEDS)
        if (speed == allowed)
            return true;
    return false;
}

// The cycles of `ns` wall time at `speed` times the pace, at most a handful
// of fields' worth per pass, so that a slow pass never stalls the window.
uint64_t fast_forward_cycles(uint64_t ns, int speed)
{
    // The limit grows with the speed, so a pass of normal length is not held back just because a
    // higher speed was chosen.
    uint64_t most = uint64_t(speed) * PACING_FIELDS_PER_PASS_MAX * machine_cycles_per_field();
    // A pass of 20 ms at speed 4 and a clock of 10 MHz asks for 800,000 cycles.
    double cycles = double(ns) * 1e-9 * double(machine_clock_hz()) * speed;
    // Compared as double before converting, because after a very long pass the product might not
    // fit the integer type.
    return cycles < double(most) ? uint64_t(cycles) : most;
}

} // namespace

void play_tools_load_settings()
{
    PlayTools& tools = play_tools;
    const char* mode = settings_get("fast_forward_mode", "hold");
    if (std::strcmp(mode, "hold") == 0 || std::strcmp(mode, "toggle") == 0)
        tools.fast_forward_toggles = mode[0] == 't';
    else
        report_setting_problem("fast_forward_mode", mode, "is neither hold nor toggle");
    const char* speed = settings_get("fast_forward_speed", "10");
    // atoi gives 0 for a text that does not begin with a number, and 0 is not among the allowed
    // speeds, so such a text is reported and the earlier speed stays.
    if (valid_speed(std::atoi(speed)))
        tools.fast_forward_speed = std::atoi(speed);
    else
        report_setting_problem("fast_forward_speed", speed, "is not 2, 4 or 10");
    const char* rewind = settings_get("rewind", "1");
    if (std::strcmp(rewind, "0") == 0 || std::strcmp(rewind, "1") == 0)
        tools.rewind_enabled = rewind[0] == '1';
    else
        report_setting_problem("rewind", rewind, "is neither 0 nor 1");
}

void play_tools_set_fast_forward_mode(bool toggles)
{
    play_tools.fast_forward_toggles = toggles;
    // A toggle left on would carry on after a change to hold mode, where letting go of the key
    // does not clear it.
    play_tools.fast_forward_toggled = false;
    settings_set("fast_forward_mode", toggles ? "toggle" : "hold");
    message_note(toggles ? "Fast forward: on and off with its key" : "Fast forward: while its key is held");
}

void play_tools_set_fast_forward_speed(int speed)
{
    if (!valid_speed(speed))
        return;
    play_tools.fast_forward_speed = speed;
    char text[8];
    std::snprintf(text, sizeof text, "%d", speed);
    settings_set("fast_forward_speed", text);
    message_note("Fast forward speed: %d times the pace", speed);
}

void play_tools_set_rewind(bool enabled)
{
    play_tools.rewind_enabled = enabled;
    settings_set("rewind", enabled ? "1" : "0");
    if (!enabled)
        machine_rewind_reset(); // the memory the kept states took is given back
    // A negative count makes the next play_tools_after_run capture at once if rewind is on,
    // instead of waiting for the interval to pass.
    play_tools.captured_field = -1;
    message_note(enabled ? "Rewind on" : "Rewind off");
}

void play_tools_request_save(int slot)
{
    // Only notes the wish; the state is written in play_tools_target, between two runs of the
    // machine. A second request before that pass replaces the first.
    play_tools.save_slot = slot ? slot : play_tools.slot;
}

void play_tools_request_load(int slot)
{
    play_tools.load_slot = slot ? slot : play_tools.slot;
}

void play_tools_next_slot()
{
    // Slots count from 1, so 3 % 9 + 1 gives 4, while 9 % 9 + 1 wraps round to 1.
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

void play_tools_set_rewind_pad(bool held)
{
    play_tools.rewind_pad = held;
}

void play_tools_set_fast_forward_key(bool held)
{
    play_tools.fast_forward_key = held;
}

void play_tools_set_fast_forward_pad(bool held)
{
    play_tools.fast_forward_pad = held;
}

void play_tools_toggle_fast_forward()
{
    play_tools.fast_forward_toggled = !play_tools.fast_forward_toggled;
}

// The order matters when several requests meet in one pass: the screenshot and the save come first
// and so catch the game as it was before a load replaces it.
uint64_t play_tools_target(uint64_t target, bool frozen, int& status, uint64_t now_ns)
{
    PlayTools& tools = play_tools;
    // The first pass has no predecessor and counts as zero time; otherwise the whole clock reading
    // would be taken as time to fast forward.
    uint64_t pass_ns = tools.last_pass_ns ? now_ns - tools.last_pass_ns : 0;
    // Updated before any return, so that time spent rewinding or frozen is not made up in one leap
    // when fast forward begins.
    tools.last_pass_ns = now_ns;
    if (tools.screenshot_requested) {
        tools.screenshot_requested = false;
        screenshot();
    }
    if (tools.save_slot) {
        save_slot(tools.save_slot);
        tools.save_slot = 0;
    }
    if (tools.load_slot) {
        int slot = tools.load_slot;
        // Cleared before the attempt, so a load that fails is not tried again on every pass.
        tools.load_slot = 0;
        if (load_slot(slot)) {
            // The kept past belongs to the timeline left behind.
            machine_rewind_reset();
            // The capture interval is counted from the loaded field, not from a count that belongs
            // to the timeline left behind.
            tools.captured_field = machine_rendered_fields();
            window_after_jump();
            status = 1;
        }
    }
    if (rewinding()) {
        if (machine_rewind_step_back()) {
            tools.captured_field = machine_rendered_fields();
            window_after_jump();
            status = 1;
        }
        // The present count makes the machine stand still between steps, and also when no step
        // back could be made. The frozen flag is not consulted, so rewinding works during a pause
        // too.
        return machine_cycle_count();
    }
    if (fast_forwarding() && !frozen)
        return machine_cycle_count() + fast_forward_cycles(pass_ns, tools.fast_forward_speed);
    return target;
}

void play_tools_after_run(PacingEpoch& epoch, uint64_t now_ns)
{
    PlayTools& tools = play_tools;
    int fields = machine_rendered_fields();
    // A capture taken at field 100 is followed by one at 105. None is made while rewinding, as it
    // would add new states to the past being walked back through.
    if (tools.rewind_enabled && !rewinding() &&
        (tools.captured_field < 0 || fields - tools.captured_field >= REWIND_CAPTURE_FIELDS)) {
        machine_rewind_capture();
        tools.captured_field = fields;
    }
    // Time that did not follow the wall clock is not made up afterwards.
    if (rewinding() || fast_forwarding())
        pacing_hold(epoch, now_ns, machine_cycle_count());
    note_changes();
    measure_speed(now_ns);
    // Comes after the measurement, so that the title shows the speed just worked out.
    update_title(now_ns);
}

void play_tools_forget_past()
{
    // This resets the count alone; the call does not itself discard any kept states.
    play_tools.captured_field = -1;
}

bool play_tools_quiet()
{
    return rewinding() || fast_forwarding();
}

const char* play_tools_title_note()
{
    // The first case that applies wins, so a confirmation is hidden while rewinding or fast
    // forwarding and the pause shows only when there is nothing else to say. The result points
    // into a shared buffer that the next call overwrites; copy it to keep it.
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
    else if (tools.note[0])
        std::memcpy(text, tools.note, size); // the same size; the note is always terminated
    else
        std::snprintf(text, size, "%s", menu_is_open() ? "menu" : play_control.paused ? "paused" : "");
    return text;
}

void play_tools_slot_info(int slot, SlotInfo& info)
{
    // Clears what the caller's struct held before, so an empty slot returns with no date, time or
    // thumbnail from another one.
    info = SlotInfo{};
    char path[PATH_MAX_BYTES];
    HostFileStatus status;
    uint64_t cycles = 0;
    if (!slot_path(slot, "vtstate", path, sizeof path) || !host_file_status(path, status))
        return;
    info.used = true;
    std::time_t saved = std::time_t(status.modified);
    std::strftime(info.saved, sizeof info.saved, "%Y-%m-%d %H:%M", std::localtime(&saved));
    // A file whose cycle count cannot be read still counts as a used slot, with its time left at
    // 0.
    if (machine_state_file_cycles(path, &cycles))
        info.seconds = double(cycles) / double(machine_clock_hz());
    // An empty thumbnail path tells the caller there is no picture. This check reuses status, so
    // the state's date has to be taken from it earlier.
    if (slot_path(slot, "bmp", info.thumbnail, sizeof info.thumbnail) &&
        !host_file_status(info.thumbnail, status))
        info.thumbnail[0] = '\0';
}
