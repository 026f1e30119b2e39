#include "app/run_driver.h"

#include <cstdio>

#include "app/options.h"
#include "app/png_writer.h"
#include "app/wav_writer.h"
#include "audio/mixer.h"
#include "input/script.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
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
    png_write_snapshot(path, field_picture);
}

namespace {

int end_run(int status)
{
    wav_finish();
    std::fprintf(stderr, "run ended (%d), %d fields rendered\n", status, rendered_fields);
    log_flush();
    return 0;
}

} // namespace

int run_headless(const RunOptions& options)
{
    const uint64_t limit = uint64_t(double(options.clock_hz) * options.emulated_seconds);
    const uint64_t cycles_per_field = options.clock_hz / options.field_hz;
    ShotState shots{options.shot_folder, options.shot_interval, -1};
    for (;;) {
        if (cycle_count() >= limit)
            return end_run(run_end_report(cycle_count()));
        input_script_step(double(cycle_count()) / double(options.clock_hz));
        // Recorded input changes will split the field here once replay exists.
        uint64_t target = cycle_count() + cycles_per_field;
        int status = run_until(target);
        shot_check(shots, rendered_fields);
        wav_pump(audio_frame_at(cycle_count()));
        if (status != 1)
            return end_run(status);
    }
}
