#include "app/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/host_file.h"

namespace {

const char USAGE_TEXT[] =
    "usage: vantrel [options] [disc.chd | disc.cue | disc.bin]\n"
    "  (no disc: the last one used, or a file dialog)\n"
    "  --fullscreen        start fullscreen (F11 / Alt+Enter / Cmd+F toggle, F2 cycles scaling,\n"
    "                      F3 toggles the border crop, F1 shows the controls)\n"
    "  --accurate          no cosmetic fixes (show the warp-crossfade panel noise and the\n"
    "                      borders as the game draws them)\n"
    "  --headless          no window; run for --seconds of emulated time\n"
    "  --seconds N         emulated run time when headless (default 60)\n"
    "  --shots DIR:N       save every Nth field as DIR/fNNNNN.png\n"
    "  --trace FILE|-      log every system call\n"
    "  --input T:ACTION    headless input at T seconds: b1 / b2 / b3 (press), m:DX,DY (move),\n"
    "                      s:SX,SY,DUR (hold stick, -1..1, for DUR seconds)\n"
    "  --wav FILE          headless: write the audio output to a WAV file\n"
    "  --replay FILE       headless: replay a recorded session\n"
    "  --record FILE       record this session's input (off by default; record_session=1 in\n"
    "                      settings.txt makes the window write session.vtrec in the data folder)\n"
    "  --debug-field N     debug: log the display program and per-line plane state for field N\n"
    "  --nvram DIR         host folder backing /nvr (default: per-user data folder)\n"
    "  --cpu-mhz N         emulated CPU clock (default 15)\n"
    "  --speed N           planet pace in percent, 25-100 (default 100 = original CD-i pace;\n"
    "                      F4 in the window cycles 100/70/50)\n"
    "  --boot MODULE       boot module (default cdi_launcher)\n"
    "  --skip MODULE       debug: a fork of MODULE exits at once (repeatable)\n"
    "  --res-byte OFF=VAL  debug: launcher state byte written when a skipped module exits\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and the commit it was built from, and exit\n"
    "  --save-state T:FILE headless: save the machine's state to FILE at T seconds of\n"
    "                      emulated time\n"
    "  --load-state FILE   start from the state in FILE instead of booting the disc\n";

void copy_cut(char* destination, size_t capacity, const char* source)
{
    std::strncpy(destination, source, capacity - 1);
    destination[capacity - 1] = '\0';
}

// "DIR:N", split at the last colon so that a drive letter stays in DIR.
bool parse_shots(const char* value, RunOptions& options)
{
    const char* colon = std::strrchr(value, ':');
    if (!colon)
        return false;
    size_t folder_length = size_t(colon - value);
    if (folder_length > SHOT_FOLDER_MAX)
        folder_length = SHOT_FOLDER_MAX;
    std::memcpy(options.shot_folder, value, folder_length);
    options.shot_folder[folder_length] = '\0';
    options.shot_interval = std::atoi(colon + 1);
    return true;
}

// "OFF=VAL", both read with base 0 (decimal, 0x hexadecimal, leading-0 octal).
bool parse_res_byte(const char* value, RunOptions& options)
{
    char* end = nullptr;
    long offset = std::strtol(value, &end, 0);
    if (*end != '=')
        return false;
    long byte_value = std::strtol(end + 1, nullptr, 0);
    options.launcher_state_given = true;
    options.launcher_state_offset = int32_t(offset);
    options.launcher_state_value = int32_t(byte_value);
    return true;
}

// "T:FILE", split at the first colon: T is a number, FILE may hold colons.
bool parse_save_state(const char* value, RunOptions& options)
{
    char* end = nullptr;
    double seconds = std::strtod(value, &end);
    if (end == value || *end != ':' || end[1] == '\0' || !(seconds >= 0))
        return false;
    options.save_state_seconds = seconds;
    options.save_state_path = end + 1;
    return true;
}

bool parse_watch(const char* value, RunOptions& options)
{
    unsigned start = 0, end = 0;
    if (std::sscanf(value, "%x:%x", &start, &end) != 2)
        return false;
    options.watch_start = start & 0xFFFFFF;
    options.watch_end = end & 0xFFFFFF;
    return true;
}

void open_trace(const char* value, RunOptions& options)
{
    if (std::strcmp(value, "-") == 0) {
        options.trace_stream = stderr;
        return;
    }
    // The run goes on without a trace, but the user asked for one: say so.
    // Binary: the trace holds the same bytes on every host.
    options.trace_stream = host_fopen(value, "wb");
    if (!options.trace_stream)
        std::fprintf(stderr, "cannot create trace file %s: %s; tracing off\n", value, std::strerror(errno));
}

// Handles an option that takes a value. Returns false on a usage error.
bool apply_valued_option(const char* option, const char* value, RunOptions& options,
                         InputEntryCheck input_entry_ok)
{
    if (std::strcmp(option, "--trace") == 0) {
        open_trace(value, options);
    } else if (std::strcmp(option, "--seconds") == 0) {
        options.emulated_seconds = std::atof(value);
    } else if (std::strcmp(option, "--wav") == 0) {
        options.wav_path = value;
    } else if (std::strcmp(option, "--replay") == 0) {
        options.replay_path = value;
    } else if (std::strcmp(option, "--record") == 0) {
        options.record_path = value;
    } else if (std::strcmp(option, "--shots") == 0) {
        return parse_shots(value, options);
    } else if (std::strcmp(option, "--boot") == 0) {
        copy_cut(options.boot_module, sizeof options.boot_module, value);
    } else if (std::strcmp(option, "--skip") == 0) {
        if (options.skipped_count < SKIPPED_MODULES_MAX)
            copy_cut(options.skipped_modules[options.skipped_count++], MODULE_NAME_MAX + 1, value);
    } else if (std::strcmp(option, "--nvram") == 0) {
        copy_cut(options.nvram_folder, sizeof options.nvram_folder, value);
        options.nvram_given = true;
    } else if (std::strcmp(option, "--speed") == 0) {
        options.planet_pace = std::atoi(value);
        options.speed_given = true;
    } else if (std::strcmp(option, "--cpu-mhz") == 0) {
        double hz = std::atof(value) * 1000000.0;
        if (!(hz >= 1.0))
            return false; // a clock of zero or below would divide by zero later
        options.clock_hz = uint64_t(hz);
    } else if (std::strcmp(option, "--watch") == 0) {
        return parse_watch(value, options);
    } else if (std::strcmp(option, "--debug-field") == 0) {
        options.debug_field = std::atoi(value);
    } else if (std::strcmp(option, "--field-hz") == 0) {
        int rate = std::atoi(value);
        if (rate <= 0)
            return false;
        options.field_hz = unsigned(rate);
    } else if (std::strcmp(option, "--input") == 0) {
        if (options.input_count >= INPUT_ENTRIES_MAX)
            return false;
        if (input_entry_ok && !input_entry_ok(value))
            return false;
        copy_cut(options.input_entries[options.input_count++], INPUT_TEXT_MAX + 1, value);
    } else if (std::strcmp(option, "--res-byte") == 0) {
        return parse_res_byte(value, options);
    } else if (std::strcmp(option, "--save-state") == 0) {
        return parse_save_state(value, options);
    } else if (std::strcmp(option, "--load-state") == 0) {
        options.load_state_path = value;
    }
    return true;
}

bool takes_value(const char* argument)
{
    static const char* const VALUED[] = {
        "--trace",       "--seconds",  "--wav",   "--replay",   "--record",     "--shots",
        "--boot",        "--skip",     "--nvram", "--speed",    "--cpu-mhz",    "--watch",
        "--debug-field", "--field-hz", "--input", "--res-byte", "--save-state", "--load-state",
    };
    for (const char* name : VALUED)
        if (std::strcmp(argument, name) == 0)
            return true;
    return false;
}

} // namespace

bool parse_command_line(int argc, char** argv, RunOptions& options, InputEntryCheck input_entry_ok)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (takes_value(argument) && i + 1 < argc) {
            if (!apply_valued_option(argument, argv[++i], options, input_entry_ok))
                return false;
        } else if (std::strcmp(argument, "--help") == 0) {
            options.show_help = true;
            return true; // what follows does not matter, as with --version
        } else if (std::strcmp(argument, "--version") == 0) {
            options.show_version = true;
            return true;
        } else if (std::strcmp(argument, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argument, "--fullscreen") == 0) {
            options.start_fullscreen = true;
        } else if (std::strcmp(argument, "--accurate") == 0) {
            options.accurate = true;
            options.cosmetic_fixes = false;
        } else if (std::strncmp(argument, "-psn_", 5) == 0) {
            // macOS Finder's process serial number: ignored.
        } else if (argument[0] == '-') {
            return false;
        } else {
            options.disc_path = argument;
        }
    }
    if (options.accurate)
        options.border_crop = false;
    if (options.headless && !options.disc_path)
        return false;
    return true;
}

void print_usage(FILE* stream)
{
    std::fputs(USAGE_TEXT, stream);
}
