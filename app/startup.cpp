#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/boot.h"
#include "app/options.h"
#include "app/run_driver.h"
#include "app/run_end.h"
#include "app/settings.h"
#include "app/version.h"
#include "app/wav_writer.h"
#include "input/recording.h"
#include "input/replay.h"
#include "input/script.h"
#include "io/disc_image.h"
#include "machine/host_file.h"
#include "machine/log.h"
#include "machine/state_file.h"

namespace {

constexpr int DATA_FOLDER_MAX = 1023;

// Per-user data folder (ends with a separator), or empty when SDL gives none.
char data_folder[DATA_FOLDER_MAX + 1] = "";

// The settings get the folder at once, because settings_get must not be called before it is known.
// An empty folder is passed on as it is.
void find_data_folder(const HostFrontEnd& host)
{
    host.find_data_folder(data_folder, sizeof data_folder);
    settings_set_folder(data_folder);
}

// These settings can only switch something off: a missing entry reads as "1", and only the exact
// text "0" counts, so crop_top=no changes nothing. What the command line already switched off
// therefore stays off. With options.accurate set, the settings are not consulted.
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
    // The data folder ends with its separator, so "/home/u/" becomes "/home/u/nvram". Without one
    // the name is relative and lands in the current directory.
    if (data_folder[0]) {
        int length = std::snprintf(options.nvram_folder, sizeof options.nvram_folder, "%snvram", data_folder);
        // snprintf returns the length it wanted to write, so a result equal to the buffer size is
        // already a cut.
        if (length >= int(sizeof options.nvram_folder))
            options.nvram_folder[NVRAM_FOLDER_MAX] = '\0'; // an over-long folder is cut
    } else
        std::snprintf(options.nvram_folder, sizeof options.nvram_folder, "nvram");
}

// --help and --version answer on the standard output; a failed write (a
// closed or full output) is an error, so that scripts notice it.
int answer_help_or_version(const RunOptions& options)
{
    // Help wins when both were asked for.
    if (options.show_help)
        print_usage(stdout);
    else
        std::printf("%s\n", program_version());
    // Standard output is usually buffered, so a full disk may show only at the flush; ferror also
    // catches a write that failed earlier.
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
            report_problem("cannot read recording %s", options.replay_path);
            return false;
        }
        if (!options.speed_given)
            options.planet_pace = pace;
    }
    if (options.record_path)
        recording_start(options.record_path, options.planet_pace);
    else if (!options.headless && std::strcmp(settings_get("record_session", "0"), "1") == 0)
        start_session_recording(options.planet_pace);
    return true;
}

// Creates the WAV file. The window fills it with the sound it takes from the
// machine, until the machine jumps in time (a load, a rewind, a reset).
bool open_wav(const RunOptions& options)
{
    if (!options.wav_path)
        return true;
    if (!wav_open(options.wav_path)) {
        report_problem("cannot write %s", options.wav_path);
        return false;
    }
    return true;
}

// A start-up that fails once the window is open says why in the window too,
// before it closes: started from a menu, the player has no terminal.
int startup_failed(const RunOptions& options, const HostFrontEnd& host)
{
    if (!options.headless)
        host.startup_failed();
    return 1;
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
    choose_nvram_folder(options);
    if (!open_wav(options) || !start_input_files(options) || !boot_disc(options, options.load_state_path))
        return startup_failed(options, host);
    return options.headless ? run_headless(options) : host.run_window(options);
}

} // namespace

// Points at the static buffer, which is empty until vantrel_main has called find_data_folder.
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
