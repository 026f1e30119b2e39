#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/options.h"
#include "app/run_driver.h"
#include "app/window/geometry.h"
#include "app/window/menu.h"
#include "app/window/overlay.h"
#include "app/window/pacing.h"
#include "app/window/play_control.h"
#include "app/window/play_tools.h"
#include "app/window/session.h"
#include "app/window/window_state.h"

namespace {

constexpr int AUDIO_BATCH_FRAMES = 4096;
constexpr int AUDIO_FRAME_BYTES = 4;    // left and right, 16 bits each
constexpr int AUDIO_QUEUED_MAX = 37799; // bytes: about a quarter of a second at 37 800 Hz
constexpr int PAUSED_WAIT_MS = 50;

// Sound batches for the host stream; not emulated state.
int16_t audio_batch[AUDIO_BATCH_FRAMES * 2];

} // namespace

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

namespace {

// Input of the pass: the gamepads' actions, then the pointer, which stands
// still with the machine (a pause changes nothing the machine sees).
void take_input(uint64_t now_ns, uint64_t previous_ns)
{
    window_read_pads();
    session_poll();
    if (play_control_frozen()) {
        window_state.pressed_since_pass = 0;
        return;
    }
    machine_pointer_host_pass(window_read_host_input(), double(now_ns - previous_ns) / 1e9);
    machine_recording_step();
}

// Runs the machine as far as the pass allows; a machine that stops says so.
void run_machine(uint64_t now_ns, ShotState& shots)
{
    WindowState& w = window_state;
    int& status = play_control.status;
    uint64_t target =
        pacing_target(w.epoch, now_ns, machine_cycle_count(), machine_clock_hz(), machine_cycles_per_field());
    bool frozen = play_control_frozen();
    if (frozen)
        pacing_hold(w.epoch, now_ns, machine_cycle_count());
    target = play_control_target(target);
    CpuTimer tools_before;
    target = play_tools_target(target, frozen, status, now_ns);
    tools_before.add_to(window_stats.play_tools_cpu_ns);
    if (status == 1 && machine_cycle_count() < target) {
        CpuTimer run;
        status = machine_run_until(target);
        run.add_to(window_stats.emulation_cpu_ns);
        shot_check(shots, machine_rendered_fields());
        if (status != 1)
            play_control_stopped(status);
    }
    CpuTimer tools_after;
    play_tools_after_run(w.epoch, now_ns);
    tools_after.add_to(window_stats.play_tools_cpu_ns);
}

bool frame_needed(uint64_t now_ns)
{
    return window_frame_needed() || overlay_frame_needed(now_ns);
}

void present(uint64_t now_ns)
{
    window_present_field();
    overlay_draw(now_ns);
}

} // namespace

int window_loop(RunOptions& options)
{
    WindowState& w = window_state;
    ShotState shots{options.shot_folder, options.shot_interval, -1};
    uint64_t start_ns = SDL_GetTicksNS();
    uint64_t previous_ns = start_ns;
    w.epoch = PacingEpoch{start_ns, machine_cycle_count()};
    w.running = true;
    w.minimised = false;
    CpuTimer loop;
    for (;; ++window_stats.passes) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            window_handle_event(event);
        uint64_t now_ns = SDL_GetTicksNS();
        take_input(now_ns, previous_ns);
        geometry_step(now_ns);
        if (w.minimised) {
            // Minimised: no emulation, no sound, no drawing.
            pacing_hold(w.epoch, now_ns, machine_cycle_count());
            SDL_Delay(PAUSED_WAIT_MS);
            if (!w.running)
                break;
            previous_ns = now_ns;
            continue;
        }
        run_machine(now_ns, shots);
        audio_hand_off();
        // The shot's time runs from the loop's start: a menu or a pause
        // holds the emulated time, not the wall clock.
        uint64_t elapsed_ns = now_ns - start_ns;
        bool shot_due = w.shot_path && elapsed_ns > w.shot_delay_ns;
        if (!shot_due && !frame_needed(now_ns)) {
            // The same frame again would only wait for the display: wait
            // for the next field instead (a display faster than 50 Hz, or a
            // machine that stands still).
            wait_for_next_field(w.epoch, play_control.status);
            if (!w.running)
                break;
            previous_ns = now_ns;
            continue;
        }
        CpuTimer drawing;
        ++window_stats.frames;
        present(now_ns);
        if (shot_due) {
            // Read back before the present: afterwards the back buffer's content is undefined.
            window_save_shot(w.shot_path);
            SDL_RenderPresent(w.renderer);
            report_shot(elapsed_ns);
            break;
        }
        SDL_RenderPresent(w.renderer);
        drawing.add_to(window_stats.present_cpu_ns);
        if (!w.running)
            break;
        previous_ns = now_ns;
    }
    loop.add_to(window_stats.loop_cpu_ns);
    // The recording and the trace are finished first: they stay whole even
    // if closing the window and SDL goes wrong.
    machine_end_run();
    geometry_flush();
    window_close();
    return 0;
}
