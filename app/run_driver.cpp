#include "app/run_driver.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/options.h"
#include "app/png_writer.h"
#include "app/run_end.h"
#include "app/wav_writer.h"
#include "audio/mixer.h"
#include "input/recording.h"
#include "input/replay.h"
#include "input/script.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
#include "machine/state_file.h"
#include "video/render.h"

void shot_check(ShotState& shots, int field_count)
{
    if (shots.interval <= 0)
        return;
    int index = field_count / shots.interval;
    if (index == shots.last_index)
        return;
    shots.last_index = index;
    char path[600];
    std::snprintf(path, sizeof path, "%s/f%05d.png", shots.folder, field_count);
    if (!png_write_snapshot(path, field_picture)) {
        // The run goes on without snapshots, but the user asked for them: say so once.
        std::fprintf(stderr, "cannot write snapshot %s: %s; snapshots off\n", path, std::strerror(errno));
        shots.interval = 0;
    }
}

namespace {

// --save-state: written once, at the first field boundary at or past its time.
struct StateSave {
    const char* path = nullptr;
    uint64_t cycle = 0;
    bool failed = false;
};

void save_state_when_due(StateSave& save)
{
    if (!save.path || cycle_count() < save.cycle)
        return;
    char message[STATE_MESSAGE_MAX];
    if (!state_save_file(save.path, message)) {
        std::fprintf(stderr, "%s\n", message);
        save.failed = true;
    }
    save.path = nullptr;
}

// The first field whose picture the next shot may save: a shot is taken when a
// run of the loop has moved the field count into a new multiple of the
// interval, so every field from the last one before that multiple on is
// composed; earlier fields only run their display programs.
int first_field_to_compose(const ShotState& shots)
{
    if (shots.interval <= 0)
        return INT_MAX;
    return (shots.last_index + 1) * shots.interval - 1;
}

// The first field whose picture a pending state save may hold: the state is
// saved after the run that passes its time, when the last field rendered is
// the one that ended just before that time or the one after it. A state
// loaded in the window shows its picture until the next field.
int first_field_to_compose(const StateSave& save, uint64_t cycles_per_field)
{
    if (!save.path)
        return INT_MAX;
    uint64_t field = save.cycle / cycles_per_field;
    if (field > uint64_t(INT_MAX))
        return INT_MAX;
    return field == 0 ? 0 : int(field) - 1;
}

void report_unsaved_state(const StateSave& save)
{
    if (save.path)
        std::fprintf(stderr, "state %s not saved: the run ended first\n", save.path);
}

// The sound file ends with all the sound produced, and no shorter than the
// emulated time run.
void finish_sound_file()
{
    audio_settle_all();
    wav_pump(audio_now());
    wav_finish();
}

int end_run(int status, const StateSave& save)
{
    finish_sound_file();
    recording_close();
    std::fprintf(stderr, "run ended (%d), %d fields rendered\n", status, rendered_fields);
    report_unsaved_state(save);
    log_flush();
    return save.path || save.failed ? 1 : 0;
}

// SIGINT or SIGTERM: the run ends where it stands, at a field boundary, with
// its files finished as on a normal end.
int end_run_on_signal(int signal, const StateSave& save)
{
    log_line("*** run stopped by %s\n", stop_signal_name(signal));
    finish_sound_file();
    recording_close();
    std::fprintf(stderr, "run stopped by %s, %d fields rendered\n", stop_signal_name(signal),
                 rendered_fields);
    report_unsaved_state(save);
    log_flush();
    return stop_signal_exit_code(signal);
}

// Cycles in `seconds` of emulated time at `clock`, at most the largest count:
// a clock that a state file brings is not bounded as --cpu-mhz is.
uint64_t cycles_in(double seconds, uint64_t clock)
{
    constexpr double CYCLE_COUNT_END = 18446744073709551616.0; // 2^64
    double cycles = double(clock) * seconds;
    return cycles < CYCLE_COUNT_END ? uint64_t(cycles) : UINT64_MAX;
}

} // namespace

int run_headless(const RunOptions& options)
{
    // A loaded state brings its own clock; the run lasts --seconds from there.
    const uint64_t clock = scheduler_clock.cycles_per_second;
    const uint64_t span = cycles_in(options.emulated_seconds, clock);
    const uint64_t limit = UINT64_MAX - cycle_count() < span ? UINT64_MAX : cycle_count() + span;
    const uint64_t cycles_per_field = field_period_cycles();
    StateSave save{options.save_state_path, cycles_in(options.save_state_seconds, clock)};
    ShotState shots{options.shot_folder, options.shot_interval, -1};
    // Continuing a run, the next shot is the one the saving run took next.
    if (shots.interval > 0 && rendered_fields > 0)
        shots.last_index = rendered_fields / shots.interval;
    for (;;) {
        save_state_when_due(save);
        if (cycle_count() >= limit)
            return end_run(run_end_report(cycle_count()), save);
        if (int signal = stop_signal())
            return end_run_on_signal(signal, save);
        input_script_step(double(cycle_count()) / double(clock));
        replay_step(cycle_count());
        recording_step(cycle_count());
        // Aim at the next field boundary rather than one field from now: a
        // run overshoots its target by up to a time slice, and targets that
        // carried the overshoot along would sooner or later cover two fields
        // in one run and skip a snapshot. A recorded input change lands at its
        // exact cycle, splitting the field.
        uint64_t target = (cycle_count() / cycles_per_field + 1) * cycles_per_field;
        video_options.compose_from_field =
            std::min(first_field_to_compose(shots), first_field_to_compose(save, cycles_per_field));
        uint64_t next_input = replay_next_event();
        if (next_input > cycle_count() && next_input < target)
            target = next_input;
        int status = run_until(target);
        shot_check(shots, rendered_fields);
        // Sound produced ahead of emulated time goes to the file once the
        // field that holds it is caught up.
        wav_pump(frames_settled);
        if (status != 1)
            return end_run(status, save);
    }
}
