#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/options.h"
#include "app/run_driver.h"
#include "app/window/pacing.h"
#include "app/window/play_tools.h"
#include "app/window/window_state.h"

namespace {

constexpr int AUDIO_BATCH_FRAMES = 4096;
constexpr int AUDIO_FRAME_BYTES = 4;    // left and right, 16 bits each
constexpr int AUDIO_QUEUED_MAX = 37799; // bytes: about a quarter of a second at 37 800 Hz
constexpr int PAUSED_WAIT_MS = 50;

// Sound batches for the host stream; not emulated state.
int16_t audio_batch[AUDIO_BATCH_FRAMES * 2];

// Held keys by their place on the keyboard, so WASD works on any layout.
void read_keyboard(HostInput& input)
{
    const bool* keys = SDL_GetKeyboardState(nullptr);
    input.key_x = int(keys[SDL_SCANCODE_RIGHT] || keys[SDL_SCANCODE_D]) -
                  int(keys[SDL_SCANCODE_LEFT] || keys[SDL_SCANCODE_A]);
    input.key_y = int(keys[SDL_SCANCODE_DOWN] || keys[SDL_SCANCODE_S]) -
                  int(keys[SDL_SCANCODE_UP] || keys[SDL_SCANCODE_W]);
}

void read_gamepad(SDL_Gamepad* pad, GamepadInput& input)
{
    input.present = true;
    input.left_x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
    input.left_y = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY);
    input.dpad_left = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT);
    input.dpad_right = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    input.dpad_up = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_UP);
    input.dpad_down = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    input.south = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_SOUTH);
    input.east = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_EAST);
}

} // namespace

HostInput window_read_host_input()
{
    HostInput input;
    read_keyboard(input);
    // The sources combine, so a press already let go joins the mouse's set.
    input.mouse_buttons = window_state.mouse_buttons | window_state.pressed_since_pass;
    input.keyboard_buttons = window_state.keyboard_buttons;
    window_state.pressed_since_pass = 0;
    for (int slot = 0; slot < GAMEPAD_SLOTS; ++slot)
        if (window_state.gamepads[slot])
            read_gamepad(window_state.gamepads[slot], input.gamepads[slot]);
    return input;
}

namespace {

uint64_t thread_cpu_ns()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000000000 + uint64_t(now.tv_nsec);
}

// The main thread's processor time from its making, added to a figure of window_stats.
struct CpuTimer {
    uint64_t start_ns = thread_cpu_ns();
    void add_to(uint64_t& total) const { total += thread_cpu_ns() - start_ns; }
};

// How much sound waits on the host stream when more arrives.
void measure_queue(int queued)
{
    WindowStats& stats = window_stats;
    if (queued == 0 && stats.audio_queued_most == 0)
        return; // the stream has not begun
    ++stats.audio_passes;
    stats.audio_queued_sum += uint64_t(queued);
    if (queued > stats.audio_queued_most)
        stats.audio_queued_most = queued;
    if (queued == 0)
        ++stats.audio_found_empty;
}

// Moves the sound produced so far to the host stream. Batches are dropped
// while the stream holds a quarter of a second, so sound never lags further.
void audio_hand_off()
{
    SDL_AudioStream* stream = window_state.audio;
    int trim_bytes = 0;
    for (bool first = true;; first = false) {
        int frames = machine_audio_pull(audio_batch, AUDIO_BATCH_FRAMES);
        if (frames <= 0)
            return;
        if (!stream)
            continue;
        int queued = SDL_GetAudioStreamQueued(stream);
        if (first) {
            measure_queue(queued);
            trim_bytes = audio_latency_trim(window_state.audio_latency, queued, SDL_GetTicksNS());
        }
        int bytes = frames * AUDIO_FRAME_BYTES;
        int left_out = trim_bytes < bytes ? trim_bytes : bytes;
        trim_bytes -= left_out;
        // Fast-forward and rewind drop their sound, so none is late afterwards.
        if (bytes > left_out && queued <= AUDIO_QUEUED_MAX && !play_tools_quiet())
            SDL_PutAudioStreamData(stream, reinterpret_cast<const char*>(audio_batch) + left_out,
                                   bytes - left_out);
    }
}

// Sleeps until the machine will have a new field, a field's time at most.
void wait_for_next_field(const PacingEpoch& epoch, int status)
{
    uint64_t field_ns = machine_cycles_per_field() * 1000000000 / machine_clock_hz();
    uint64_t wait_ns = field_ns; // a stopped machine makes no more fields
    if (status == 1) {
        uint64_t now_ns = SDL_GetTicksNS();
        uint64_t due = pacing_next_field_ns(epoch, machine_cycle_count(), machine_clock_hz(),
                                            machine_cycles_per_field());
        wait_ns = due > now_ns ? std::min(due - now_ns, field_ns) : 0;
    }
    if (wait_ns)
        SDL_DelayNS(wait_ns);
}

void report_shot(uint64_t elapsed_ns)
{
    std::fprintf(stderr, "window shot: %.2f s wall, %.2f s emulated, %d fields\n", double(elapsed_ns) / 1e9,
                 double(machine_cycle_count()) / double(machine_clock_hz()), machine_rendered_fields());
}

} // namespace

WindowStats window_stats;

int window_loop(const RunOptions& options)
{
    WindowState& w = window_state;
    ShotState shots{options.shot_folder, options.shot_interval, -1};
    uint64_t previous_ns = SDL_GetTicksNS();
    PacingEpoch epoch{previous_ns, machine_cycle_count()};
    int status = 1;
    w.running = true;
    w.paused = false;
    CpuTimer loop;
    for (;; ++window_stats.passes) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            window_handle_event(event);
        uint64_t now_ns = SDL_GetTicksNS();
        machine_pointer_host_pass(window_read_host_input(), double(now_ns - previous_ns) / 1e9);
        machine_recording_step();
        if (w.paused) {
            // Minimised: no emulation, no sound, no drawing.
            pacing_hold(epoch, now_ns, machine_cycle_count());
            SDL_Delay(PAUSED_WAIT_MS);
            if (!w.running)
                break;
            previous_ns = now_ns;
            continue;
        }
        uint64_t target = pacing_target(epoch, now_ns, machine_cycle_count(), machine_clock_hz(),
                                        machine_cycles_per_field());
        CpuTimer tools_before;
        target = play_tools_target(target, status);
        tools_before.add_to(window_stats.play_tools_cpu_ns);
        if (status == 1 && machine_cycle_count() < target) {
            CpuTimer run;
            status = machine_run_until(target);
            run.add_to(window_stats.emulation_cpu_ns);
            shot_check(shots, machine_rendered_fields());
            if (status != 1)
                std::fprintf(stderr, "emulation stopped (%d)\n", status);
        }
        CpuTimer tools_after;
        play_tools_after_run(epoch, now_ns);
        tools_after.add_to(window_stats.play_tools_cpu_ns);
        audio_hand_off();
        uint64_t elapsed_ns = now_ns - epoch.wall_ns;
        bool shot_due = w.shot_path && elapsed_ns > w.shot_delay_ns;
        if (!shot_due && !window_frame_needed()) {
            // The same frame again would only wait for the display: wait
            // for the next field instead (a display faster than 50 Hz, or a
            // stopped machine).
            wait_for_next_field(epoch, status);
            if (!w.running)
                break;
            previous_ns = now_ns;
            continue;
        }
        CpuTimer present;
        ++window_stats.frames;
        window_present_field();
        if (shot_due) {
            // Read back before the present: afterwards the back buffer's content is undefined.
            window_save_shot(w.shot_path);
            SDL_RenderPresent(w.renderer);
            report_shot(elapsed_ns);
            break;
        }
        SDL_RenderPresent(w.renderer);
        present.add_to(window_stats.present_cpu_ns);
        if (!w.running)
            break;
        previous_ns = now_ns;
    }
    loop.add_to(window_stats.loop_cpu_ns);
    // The recording and the trace are finished first: they stay whole even
    // if closing the window and SDL goes wrong.
    machine_end_run();
    window_close();
    return 0;
}
