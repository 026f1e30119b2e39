#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/options.h"
#include "app/run_driver.h"
#include "app/run_end.h"
#include "app/settings.h"
#include "app/version.h"
#include "app/wav_writer.h"
#include "audio/mixer.h"
#include "audio/soundmap.h"
#include "input/pointer.h"
#include "input/recording.h"
#include "input/replay.h"
#include "input/script.h"
#include "io/disc_fs.h"
#include "io/disc_image.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "kernel/allocator.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/cpu_binding.h"
#include "machine/host_file.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state_file.h"
#include "machine/tuning.h"
#include "video/display_tables.h"
#include "video/render.h"

namespace {

constexpr int DATA_FOLDER_MAX = 1023;

// Per-user data folder (ends with a separator), or empty when SDL gives none.
char data_folder[DATA_FOLDER_MAX + 1] = "";

void find_data_folder(const HostFrontEnd& host)
{
    host.find_data_folder(data_folder, sizeof data_folder);
    settings_set_folder(data_folder);
}

void apply_cosmetic_settings(RunOptions& options)
{
    if (options.accurate)
        return;
    if (std::strcmp(settings_get("fix_crossfade", "1"), "0") == 0)
        options.cosmetic_fixes = false;
    if (std::strcmp(settings_get("crop_top", "1"), "0") == 0)
        options.border_crop = false;
}

void choose_nvram_folder(RunOptions& options)
{
    if (options.nvram_given)
        return;
    if (data_folder[0]) {
        int length = std::snprintf(options.nvram_folder, sizeof options.nvram_folder, "%snvram", data_folder);
        if (length >= int(sizeof options.nvram_folder))
            options.nvram_folder[NVRAM_FOLDER_MAX] = '\0'; // an over-long folder is cut
    } else
        std::snprintf(options.nvram_folder, sizeof options.nvram_folder, "nvram");
}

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
}

// --help and --version answer on the standard output; a failed write (a
// closed or full output) is an error, so that scripts notice it.
int answer_help_or_version(const RunOptions& options)
{
    if (options.show_help)
        print_usage(stdout);
    else
        std::printf("%s\n", program_version());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vantrel: cannot write to the standard output\n");
        return 1;
    }
    return 0;
}

// record_session=1: the window records every session into session.vtrec in
// the data folder and keeps the one before as session-1.vtrec. A session the
// player could not finish (left under its temporary name) counts as the last
// one. A data folder too long for the names records nothing.
void start_session_recording(int pace)
{
    constexpr size_t LONGEST_NAME = sizeof "session.vtrec.tmp" - 1;
    size_t folder_length = std::strlen(data_folder);
    if (folder_length == 0 || folder_length + LONGEST_NAME > DATA_FOLDER_MAX)
        return;
    char current[DATA_FOLDER_MAX + LONGEST_NAME + 1];
    char previous[DATA_FOLDER_MAX + LONGEST_NAME + 1];
    char unfinished[DATA_FOLDER_MAX + LONGEST_NAME + 1];
    std::snprintf(unfinished, sizeof unfinished, "%ssession.vtrec.tmp", data_folder);
    std::snprintf(current, sizeof current, "%ssession.vtrec", data_folder);
    std::snprintf(previous, sizeof previous, "%ssession-1.vtrec", data_folder);
    FILE* finished = host_fopen(current, "rb");
    if (finished)
        std::fclose(finished);
    else
        host_rename(unfinished, current);
    host_remove(previous);
    host_rename(current, previous);
    recording_start(current, pace);
}

// The recording to replay (its pace unless --speed was given) and the one to
// write. False when the replay cannot be read.
bool start_input_files(RunOptions& options)
{
    if (options.replay_path) {
        int pace = replay_load(options.replay_path);
        if (pace < 0) {
            std::fprintf(stderr, "cannot read recording %s\n", options.replay_path);
            return false;
        }
        if (!options.speed_given)
            options.planet_pace = planet_pace = pace;
    }
    if (options.record_path)
        recording_start(options.record_path, options.planet_pace);
    else if (!options.headless && std::strcmp(settings_get("record_session", "0"), "1") == 0)
        start_session_recording(options.planet_pace);
    return true;
}

// Creates the WAV file. Only a headless run fills it: the window's file is
// finished at once, a header of no sound.
bool open_wav(const RunOptions& options)
{
    if (!options.wav_path)
        return true;
    if (!wav_open(options.wav_path)) {
        std::fprintf(stderr, "cannot write %s\n", options.wav_path);
        return false;
    }
    if (!options.headless)
        wav_finish();
    return true;
}

// Everything after the command line: the disc, the machine, its files, the
// boot and the run. Returns the exit code; the caller finishes the files.
int start_and_run(RunOptions& options, const HostFrontEnd& host)
{
    state_set_program_version(program_version());
    apply_cosmetic_settings(options);
    if (!options.headless && !options.speed_given)
        options.planet_pace = std::atoi(settings_get("planet_pace", "100"));

    if (!options.headless) {
        int exit_code = host.open_window(options);
        if (exit_code >= 0)
            return exit_code;
    } else if (!disc_open(options.disc_path)) {
        std::fprintf(stderr, "cannot read CD-i disc image %s\n", options.disc_path);
        return 1;
    }
    log_line("disc: %d files\n", disc_file_count());
    choose_nvram_folder(options);
    init_machine(options);
    tuning_read_environment();
    if (!open_wav(options) || !start_input_files(options))
        return 1;

    if (options.load_state_path) {
        char message[STATE_MESSAGE_MAX];
        if (!state_load_file(options.load_state_path, message)) {
            std::fprintf(stderr, "%s\n", message);
            return 1;
        }
    } else if (!boot_process(options.boot_module)) {
        return 1;
    }
    return options.headless ? run_headless(options) : host.run_window(options);
}

} // namespace

const char* program_data_folder()
{
    return data_folder;
}

int vantrel_main(int argc, char** argv, const HostFrontEnd& host)
{
    static RunOptions options;
    if (!parse_command_line(argc, argv, options, input_script_add)) {
        print_usage();
        return 2;
    }
    if (options.show_help || options.show_version)
        return answer_help_or_version(options);
    find_data_folder(host); // after the answers above: asking for them creates no folder
    log_set_stream(options.trace_stream);
    finish_run_files_on_fatal_stop();
    if (options.headless)
        catch_stop_signals();
    int exit_code = start_and_run(options, host);
    finish_run_files();
    return exit_code;
}
