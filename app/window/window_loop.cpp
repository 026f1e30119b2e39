#include <algorithm>
#include <atomic>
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
#include "app/window/sound_keeper.h"
#include "app/window/window_state.h"

namespace {

constexpr int AUDIO_BATCH_FRAMES = 4096;
constexpr int AUDIO_FRAME_BYTES = 4;    // left and right, 16 bits each
constexpr int AUDIO_QUEUED_MAX = 37799; // bytes: about a quarter of a second at 37 800 Hz
constexpr int PAUSED_WAIT_MS = 50;
// The sound keeper runs a field when the stream holds less than the
// device's next request and this margin, and the request is due within the
// lead (the time to run a field on a busy host); until the device has asked
// once, its request is taken to be 1024 frames.
constexpr int KEEPER_MARGIN_BYTES = 1 * AUDIO_PACE_RATE_HZ / 1000 * AUDIO_FRAME_BYTES; // 1 ms
constexpr uint64_t KEEPER_LEAD_NS = 6000000;
constexpr uint64_t KEEPER_AFTER_REQUEST_NS = 1000000;
constexpr int KEEPER_REQUEST_GUESS_BYTES = 1024 * AUDIO_FRAME_BYTES;
// A stream with no room for a field's sound waits for the device's next
// request, at least this long (a device whose requests came late).
constexpr uint64_t SOUND_ROOM_WAIT_MIN_NS = 1000000;
// The most sound the stream may hold once a field's sound is in: 45 ms, or
// for a device that takes more at once, its request, a field and a margin.
constexpr int AUDIO_QUEUED_CEILING_BYTES = 45 * AUDIO_PACE_RATE_HZ / 1000 * AUDIO_FRAME_BYTES;
constexpr int AUDIO_CEILING_ABOVE_REQUEST_BYTES = 30 * AUDIO_PACE_RATE_HZ / 1000 * AUDIO_FRAME_BYTES;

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

// The device's requests that found the stream short, since the last
// hand-off looked, and the size of its last request (bytes): written on
// SDL's audio thread.
std::atomic<int> audio_shortfalls{0};
std::atomic<int> audio_request_bytes{0};
std::atomic<uint64_t> audio_request_ns{0};     // when it came
std::atomic<uint64_t> audio_request_gap_ns{0}; // since the one before

int sound_ceiling_bytes()
{
    int request = audio_request_bytes.load(std::memory_order_relaxed);
    return std::max(AUDIO_QUEUED_CEILING_BYTES, request + AUDIO_CEILING_ABOVE_REQUEST_BYTES);
}

// How much sound waits on the host stream when more arrives, and whether
// the device ran short since the last time.
void measure_queue(int queued)
{
    WindowStats& stats = window_stats;
    ++stats.audio_passes;
    stats.audio_queued_sum += uint64_t(queued);
    stats.audio_queued_most = std::max(stats.audio_queued_most, queued);
    if (queued == 0)
        ++stats.audio_found_empty;
    stats.audio_underruns += uint64_t(audio_shortfalls.exchange(0));
}

void count_drop(int bytes)
{
    if (bytes <= 0)
        return;
    ++window_stats.audio_drops;
    window_stats.audio_dropped_bytes += uint64_t(bytes);
}

void put_silence(SDL_AudioStream* stream, int frames)
{
    std::fill_n(audio_batch, 2 * AUDIO_BATCH_FRAMES, int16_t(0));
    for (int left = frames; left > 0; left -= AUDIO_BATCH_FRAMES)
        SDL_PutAudioStreamData(stream, audio_batch, std::min(left, AUDIO_BATCH_FRAMES) * AUDIO_FRAME_BYTES);
}

// Before a hand-off's sound (its first `incoming_bytes`) goes in: the level
// of the stream paces the machine; a stream that begins again is primed to
// its level first, as far as the ceiling leaves room beside the new sound.
// Returns the bytes of the new sound to leave out.
int before_sound(SDL_AudioStream* stream, int incoming_bytes, uint64_t now_ns)
{
    AudioPace& pace = window_state.audio_pace;
    pace.device_period = audio_request_bytes.load(std::memory_order_relaxed) / AUDIO_FRAME_BYTES;
    int queued = SDL_GetAudioStreamQueued(stream);
    if (!pace.live) {
        audio_shortfalls.exchange(0); // the device ran short while nothing was meant to play
        int silence = audio_pace_begin(pace, queued / AUDIO_FRAME_BYTES, now_ns);
        int room = (sound_ceiling_bytes() - queued - incoming_bytes) / AUDIO_FRAME_BYTES;
        put_silence(stream, std::max(0, std::min(silence, room)));
        return 0;
    }
    measure_queue(queued);
    audio_pace_measure(pace, queued / AUDIO_FRAME_BYTES, now_ns);
    return audio_latency_trim(window_state.audio_latency, queued, now_ns);
}

// Moves the sound produced so far to the host stream. While the game plays
// on (`steady`), its level paces the machine; batches are dropped while the
// stream holds a quarter of a second, so sound never lags further.
void audio_hand_off(bool steady, uint64_t now_ns)
{
    SDL_AudioStream* stream = window_state.audio;
    // Fast-forward and rewind drop their sound, so none is late afterwards.
    bool sounding = stream && !play_tools_quiet();
    if (!sounding || !steady)
        audio_pace_stop(window_state.audio_pace);
    int trim_bytes = 0;
    int handed = 0; // frames
    for (bool first = true;; first = false) {
        int frames = machine_audio_pull(audio_batch, AUDIO_BATCH_FRAMES);
        if (frames <= 0)
            break;
        if (!sounding)
            continue;
        if (first && steady)
            trim_bytes = before_sound(stream, frames * AUDIO_FRAME_BYTES, now_ns);
        int bytes = frames * AUDIO_FRAME_BYTES;
        int left_out = std::min(trim_bytes, bytes);
        trim_bytes -= left_out;
        count_drop(left_out);
        if (SDL_GetAudioStreamQueued(stream) > AUDIO_QUEUED_MAX) {
            count_drop(bytes - left_out);
            continue;
        }
        SDL_PutAudioStreamData(stream, reinterpret_cast<const char*>(audio_batch) + left_out,
                               bytes - left_out);
        handed += frames;
    }
    if (!handed || !steady)
        return;
    audio_pace_handed(window_state.audio_pace, handed);
    window_stats.audio_queued_after_most =
        std::max(window_stats.audio_queued_after_most, SDL_GetAudioStreamQueued(stream));
}

// Whether the game's sound is playing on the host stream: the machine runs,
// and its sound reaches the stream.
bool sound_playing()
{
    const WindowState& w = window_state;
    return play_control.status == 1 && !play_control_frozen() && !play_tools_quiet() && w.audio &&
           w.audio_pace.live;
}

// Whether the machine is lent to the sound keeper now.
bool machine_lent = false;

// While the main thread waits (a present, the time to the next field) and
// the game's sound plays, the sound keeper may run the machine.
void lend_machine()
{
    machine_lent = sound_playing();
    if (machine_lent)
        sound_keeper_lend();
}

// The machine back on the main thread; one that stopped in the keeper's
// hands says so here.
void take_machine_back()
{
    if (!machine_lent)
        return;
    machine_lent = false;
    sound_keeper_take_back();
    if (play_control.status != 1)
        play_control_stopped(play_control.status);
}

// The device's request size (bytes of the stream) and when its next
// request is due: a period after its last one, the period being what the
// request plays for, or the time since the request before when that was
// shorter (a device whose clock runs fast).
int device_request_bytes()
{
    int request = audio_request_bytes.load(std::memory_order_relaxed);
    return request > 0 ? request : KEEPER_REQUEST_GUESS_BYTES;
}

uint64_t next_request_ns()
{
    uint64_t period_ns =
        uint64_t(device_request_bytes()) / AUDIO_FRAME_BYTES * 1000000000 / AUDIO_PACE_RATE_HZ;
    uint64_t gap_ns = audio_request_gap_ns.load(std::memory_order_relaxed);
    if (gap_ns && gap_ns < period_ns)
        period_ns = gap_ns;
    return audio_request_ns.load(std::memory_order_relaxed) + period_ns;
}

// Whether the device's next request will find the stream short unless a
// field comes first: the stream holds less than the request and a margin,
// and the request is near. Refilled only then, the stream keeps little more
// than the device takes at once.
bool request_near_and_short(SDL_AudioStream* stream, uint64_t now_ns)
{
    if (SDL_GetAudioStreamQueued(stream) >= device_request_bytes() + KEEPER_MARGIN_BYTES)
        return false;
    return next_request_ns() < now_ns + KEEPER_LEAD_NS;
}

// While the game's sound goes to the stream (from its first field on), the
// fields whose sound the stream has room for below its ceiling; a field left
// out runs once the device has taken more (the machine ahead of the device
// would only make the sound lag).
uint64_t sound_room_target()
{
    WindowState& w = window_state;
    uint64_t field = machine_cycles_per_field();
    if (!w.audio || play_tools_quiet())
        return UINT64_MAX;
    int field_bytes = int(field * AUDIO_PACE_RATE_HZ / machine_clock_hz()) * AUDIO_FRAME_BYTES;
    int room = sound_ceiling_bytes() - SDL_GetAudioStreamQueued(w.audio);
    int fields = room > 0 ? room / field_bytes : 0;
    return (machine_cycle_count() / field + uint64_t(fields)) * field;
}

// Sleeps until the machine will have a new field, a field's time at most:
// the next field is due, and the stream has room for its sound (the device
// takes more at its next request).
void wait_for_next_field(const PacingEpoch& epoch, int status)
{
    uint64_t field_ns = machine_cycles_per_field() * 1000000000 / machine_clock_hz();
    uint64_t wait_ns = field_ns; // a stopped machine makes no more fields
    if (status == 1) {
        uint64_t now_ns = SDL_GetTicksNS();
        uint64_t due = pacing_next_field_ns(epoch, machine_cycle_count(), machine_clock_hz(),
                                            machine_cycles_per_field());
        if (!play_control_frozen() && sound_room_target() <= machine_cycle_count())
            due = std::max({due, next_request_ns(), now_ns + SOUND_ROOM_WAIT_MIN_NS});
        wait_ns = due > now_ns ? std::min(due - now_ns, field_ns) : 0;
    }
    if (wait_ns) {
        lend_machine();
        SDL_DelayNS(wait_ns);
        take_machine_back();
    }
}

void report_shot(uint64_t elapsed_ns)
{
    std::fprintf(stderr, "window shot: %.2f s wall, %.2f s emulated, %d fields, %llu of them for the sound\n",
                 double(elapsed_ns) / 1e9, double(machine_cycle_count()) / double(machine_clock_hz()),
                 machine_rendered_fields(), static_cast<unsigned long long>(window_stats.keeper_fields));
}

} // namespace

WindowStats window_stats;

void window_clear_audio()
{
    if (window_state.audio)
        SDL_ClearAudioStream(window_state.audio);
    audio_pace_stop(window_state.audio_pace);
}

void SDLCALL window_audio_requested(void*, SDL_AudioStream*, int missing_bytes, int total_bytes)
{
    uint64_t now_ns = SDL_GetTicksNS();
    audio_request_bytes.store(total_bytes, std::memory_order_relaxed);
    audio_request_gap_ns.store(now_ns - audio_request_ns.exchange(now_ns, std::memory_order_relaxed),
                               std::memory_order_relaxed);
    if (missing_bytes > 0)
        audio_shortfalls.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Input of the pass: the gamepads' actions, then the pointer, which stands
// still with the machine (a pause changes nothing the machine sees).
void take_input(uint64_t now_ns, uint64_t previous_ns)
{
    window_read_pads();
    session_poll();
    if (play_control_frozen()) {
        window_taps_seen();
        return;
    }
    machine_pointer_host_pass(window_read_host_input(), double(now_ns - previous_ns) / 1e9);
    machine_recording_step();
}

// Runs the machine as far as the pass allows; a machine that stops says so.
void run_machine(uint64_t now_ns, uint64_t previous_ns, ShotState& shots)
{
    WindowState& w = window_state;
    int& status = play_control.status;
    pacing_slow_down(w.epoch, w.audio_pace.rate, now_ns - previous_ns);
    uint64_t field = machine_cycles_per_field();
    // Whole fields only: a field is run at the pass that presents it, with
    // the input polled just before. Run piecemeal, its first part (where a
    // game reads the pointer, woken by the field's start) would run at the
    // pass after the last present, and input that came later would wait a
    // field more.
    uint64_t target =
        pacing_target(w.epoch, now_ns, machine_cycle_count(), machine_clock_hz(), field) / field * field;
    bool frozen = play_control_frozen();
    if (frozen)
        pacing_hold(w.epoch, now_ns, machine_cycle_count());
    target = play_control_target(target);
    CpuTimer tools_before;
    target = play_tools_target(target, frozen, status, now_ns);
    tools_before.add_to(window_stats.play_tools_cpu_ns);
    if (!frozen)
        target = std::min(target, sound_room_target());
    if (status == 1 && machine_cycle_count() < target) {
        CpuTimer run;
        status = machine_run_until(target);
        run.add_to(window_stats.emulation_cpu_ns);
        // A tap let go before this pass has now been seen by a field; until
        // a field runs it stays pressed, however short it was.
        window_taps_seen();
        shot_check(shots, machine_rendered_fields());
        if (status != 1)
            play_control_stopped(status);
    }
    CpuTimer tools_after;
    play_tools_after_run(w.epoch, now_ns);
    tools_after.add_to(window_stats.play_tools_cpu_ns);
}

// The field snapshots of the run, for the keeper's fields too.
ShotState* loop_shots = nullptr;

// The sound keeper's work while the main thread waits (on its own thread,
// the machine lent to it): one field when the device's next request would
// find the stream short, if that field is due within a field's time. Its
// input is the last pass's, so it acts only when the sound needs it; the
// passes run the other fields, each with the input read just before.
// Returns how long to wait before looking again: 0 after a field,
// SOUND_KEEPER_IDLE when no sound plays.
uint64_t keep_sound_field()
{
    WindowState& w = window_state;
    int& status = play_control.status;
    if (!sound_playing())
        return SOUND_KEEPER_IDLE;
    uint64_t now_ns = SDL_GetTicksNS();
    uint64_t field = machine_cycles_per_field();
    uint64_t field_ns = field * 1000000000 / machine_clock_hz();
    uint64_t due_ns = pacing_next_field_ns(w.epoch, machine_cycle_count(), machine_clock_hz(), field);
    if (request_near_and_short(w.audio, now_ns) && due_ns <= now_ns + field_ns) {
        CpuTimer run;
        status = machine_run_until((machine_cycle_count() / field + 1) * field);
        run.add_to(window_stats.keeper_cpu_ns);
        ++window_stats.keeper_fields;
        window_taps_seen();
        shot_check(*loop_shots, machine_rendered_fields());
        audio_hand_off(status == 1, now_ns);
        return status == 1 ? 0 : SOUND_KEEPER_IDLE;
    }
    // Again just before the next request, or just after it if it is near
    // (the stream, enough for it, is lower then).
    uint64_t request_ns = next_request_ns();
    uint64_t look_ns = request_ns > now_ns + KEEPER_LEAD_NS ? request_ns - KEEPER_LEAD_NS
                                                            : request_ns + KEEPER_AFTER_REQUEST_NS;
    return look_ns > now_ns ? std::min(look_ns - now_ns, field_ns) : KEEPER_AFTER_REQUEST_NS;
}

// SDL_RenderPresent with the machine lent to the sound keeper.
void render_present()
{
    lend_machine();
    SDL_RenderPresent(window_state.renderer);
    take_machine_back();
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
    loop_shots = &shots;
    sound_keeper_start(keep_sound_field);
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
            audio_pace_stop(w.audio_pace);
            SDL_Delay(PAUSED_WAIT_MS);
            if (!w.running)
                break;
            previous_ns = now_ns;
            continue;
        }
        run_machine(now_ns, previous_ns, shots);
        audio_hand_off(play_control.status == 1 && !play_control_frozen(), now_ns);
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
        render_present();
        drawing.add_to(window_stats.present_cpu_ns);
        if (w.presented_probe)
            w.presented_probe(w.presented.field);
        if (!w.running)
            break;
        previous_ns = now_ns;
    }
    loop.add_to(window_stats.loop_cpu_ns);
    sound_keeper_stop();
    // The recording and the trace are finished first: they stay whole even
    // if closing the window and SDL goes wrong.
    machine_end_run();
    geometry_flush();
    window_close();
    return 0;
}
