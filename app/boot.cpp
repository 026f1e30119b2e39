/*
 * Builds a fresh emulated machine and gives it something to run, either a boot module or a saved
 * state. init_machine resets the subsystems in a fixed order and hands them their part of the run
 * options on the way; boot_disc then reads the tuning environment and takes one of the two paths.
 * The disc has to be open beforehand, since nothing here opens one.
 */
#include "app/boot.h"

#include "app/options.h"
#include "audio/mixer.h"
#include "audio/soundmap.h"
#include "input/pointer.h"
#include "io/disc_fs.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "kernel/allocator.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/cpu_binding.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state_file.h"
#include "machine/tuning.h"
#include "video/display_tables.h"
#include "video/render.h"

namespace {

void init_machine(const RunOptions& options)
{
    mem_init();
    mem_write_watch.start = options.watch_start;
    mem_write_watch.end = options.watch_end;
    mem_alloc_init();
    cpu_binding_init();
    path_init();
    nvr_set_folder(options.nvram_folder);
    nvr_prepare();
    scheduler_set_clock(options.clock_hz, options.field_hz);
    planet_pace = options.planet_pace;
    // Booting can happen more than once in a run, so the debug options are cleared before this
    // boot's skipped modules are added.
    process_clear_debug_options();
    for (int i = 0; i < options.skipped_count; ++i)
        process_skip_module(options.skipped_modules[i]);
    if (options.launcher_state_given)
        process_set_launcher_state(options.launcher_state_offset, options.launcher_state_value);
    kernel_reset();
    video_reset();
    video_options.fix_crossfade = options.cosmetic_fixes;
    video_options.debug_field = options.debug_field;
    pointer_reset();
    audio_reset();
    soundmap_reset();
    // A machine that stopped fatally runs again from here.
    fatal_stop_clear();
}

} // namespace

bool boot_disc(const RunOptions& options, const char* state_path)
{
    log_line("disc: %d files\n", disc_file_count());
    init_machine(options);
    tuning_read_environment();
    // Without a state file the result is that of starting the boot module; with one, the boot
    // module is not started, even when the load fails.
    if (!state_path)
        return boot_process(options.boot_module);
    char message[STATE_MESSAGE_MAX];
    if (state_load_file(state_path, message))
        return true;
    report_problem("%s", message);
    return false;
}
