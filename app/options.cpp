/*
 * Turns the command line into a RunOptions and prints the usage text. parse_command_line walks the
 * arguments once, handling plain flags itself and passing each option that has a value to
 * apply_valued_option, which stores it or calls a parser for its form. The parsers rest on
 * read_whole and read_real, which accept a number only if it is in range and followed by the
 * expected character. A false result travels straight back up as a usage error. Several options
 * keep pointers into argv instead of copies, so argv must outlive the RunOptions.
 */
#include "app/options.h"

#include <cerrno>
#include <climits>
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
    "  --seconds N         emulated run time when headless (default 60, at most 86400)\n"
    "  --shots DIR:N       save every Nth field as DIR/fNNNNN.png\n"
    "  --trace FILE|-      log every system call\n"
    "  --input T:ACTION    headless input at T seconds: b1 / b2 / b3 (press), m:DX,DY (move),\n"
    "                      s:SX,SY,DUR (hold stick, -1..1, for DUR seconds)\n"
    "  --wav FILE          write the audio output to a WAV file\n"
    "  --replay FILE       headless: replay a recorded session\n"
    "  --record FILE       record this session's input (off by default; record_session=1 in\n"
    "                      settings.txt makes the window write session.vtrec in the data folder)\n"
    "  --debug-field N     debug: log the display program and per-line plane state for field N\n"
    "  --nvram DIR         host folder backing /nvr (default: per-user data folder)\n"
    "  --cpu-mhz N         emulated CPU clock (default 15, at most 1000)\n"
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

// Copies at most capacity - 1 bytes and sets the last byte itself, because strncpy writes no
// terminator when the source fills the space. A 40-character boot module name therefore keeps its
// first 31 characters. The capacity must be at least 1.
void copy_cut(char* destination, size_t capacity, const char* source)
{
    std::strncpy(destination, source, capacity - 1);
    destination[capacity - 1] = '\0';
}

// A whole number in [lowest, highest] at the start of `text`, in `base` (0:
// decimal, 0x hexadecimal or leading-0 octal), followed by `stop`. `end`
// points at the stop.
bool read_whole(const char* text, int base, long long lowest, long long highest, char stop, long long& value,
                const char** end = nullptr)
{
    char* after = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older ERANGE would make a good
    // number look bad.
    errno = 0;
    long long parsed = std::strtoll(text, &after, base);
    // No digits leave `after` at the start of the text. The stop character rules out trailing
    // text: "12x" fails when the stop is the terminator.
    if (after == text || *after != stop || errno == ERANGE || parsed < lowest || parsed > highest)
        return false;
    // Written only once every check has passed, so a refused text leaves the caller's value as it
    // was.
    value = parsed;
    if (end)
        *end = after;
    return true;
}

// A real in [lowest, highest] at the start of `text`, followed by `stop`; NaN
// and infinities are outside every range.
bool read_real(const char* text, double lowest, double highest, char stop, double& value,
               const char** end = nullptr)
{
    char* after = nullptr;
    double parsed = std::strtod(text, &after);
    // The range test is written as a negated "inside" because any comparison with NaN is false;
    // testing for "below or above" would let NaN through.
    if (after == text || *after != stop || !(parsed >= lowest && parsed <= highest))
        return false;
    value = parsed;
    if (end)
        *end = after;
    return true;
}

// "DIR:N", split at the last colon so that a drive letter stays in DIR.
bool parse_shots(const char* value, RunOptions& options)
{
    // "C:\shots:10" gives the folder "C:\shots" and the interval 10. The interval starts at 1, so
    // 0 is refused.
    const char* colon = std::strrchr(value, ':');
    long long interval = 0;
    if (!colon || !read_whole(colon + 1, 10, 1, INT_MAX, '\0', interval))
        return false;
    // The folder ends at a colon, not at a terminator, so it is copied by length, cut to 511
    // bytes, and terminated by hand.
    size_t folder_length = size_t(colon - value);
    if (folder_length > SHOT_FOLDER_MAX)
        folder_length = SHOT_FOLDER_MAX;
    std::memcpy(options.shot_folder, value, folder_length);
    options.shot_folder[folder_length] = '\0';
    options.shot_interval = int(interval);
    return true;
}

// "OFF=VAL", both read with base 0 (decimal, 0x hexadecimal, leading-0 octal):
// an offset into the emulated memory and a byte, signed or not.
bool parse_res_byte(const char* value, RunOptions& options)
{
    const char* equals = nullptr;
    long long offset = 0, byte_value = 0;
    // The second read relies on `equals`, which is set only when the first succeeds. "0x10=-1"
    // gives offset 16 and value -1; -1 and 255 stand for the same byte but are stored as written.
    if (!read_whole(value, 0, 0, MEMORY_OFFSET_MAX, '=', offset, &equals) ||
        !read_whole(equals + 1, 0, -128, 255, '\0', byte_value))
        return false;
    options.launcher_state_given = true;
    options.launcher_state_offset = int32_t(offset);
    options.launcher_state_value = int32_t(byte_value);
    return true;
}

// "T:FILE", split at the first colon: T is a number, FILE may hold colons.
bool parse_save_state(const char* value, RunOptions& options)
{
    const char* colon = nullptr;
    double seconds = 0;
    // "1.5:C:\a.state" stops the number at the first colon and leaves "C:\a.state" as the file. A
    // colon with nothing after it is refused.
    if (!read_real(value, 0, EMULATED_SECONDS_MAX, ':', seconds, &colon) || colon[1] == '\0')
        return false;
    options.save_state_seconds = seconds;
    options.save_state_path = colon + 1;
    return true;
}

// "START:END", hexadecimal addresses of the emulated memory.
bool parse_watch(const char* value, RunOptions& options)
{
    const char* colon = nullptr;
    long long start = 0, end = 0;
    if (!read_whole(value, 16, 0, UINT32_MAX, ':', start, &colon) ||
        !read_whole(colon + 1, 16, 0, UINT32_MAX, '\0', end))
        return false;
    // Addresses may be given with all 32 bits, but only the low 24 are kept: 80001000 becomes
    // 0x001000.
    options.watch_start = uint32_t(start) & MEMORY_OFFSET_MAX;
    options.watch_end = uint32_t(end) & MEMORY_OFFSET_MAX;
    return true;
}

// N megahertz, kept as whole cycles per second.
bool parse_cpu_mhz(const char* value, RunOptions& options)
{
    double megahertz = 0;
    // read_real's range includes its lower bound, so zero is refused separately. A tiny clock such
    // as 0.0000001 passes here and becomes 0 cycles per second; the last check in
    // parse_command_line then refuses it.
    if (!read_real(value, 0, CPU_MHZ_MAX, '\0', megahertz) || megahertz <= 0)
        return false;
    options.clock_hz = uint64_t(megahertz * 1000000.0);
    return true;
}

// The bounds must themselves fit an int, as those of the callers here do; the cast then loses
// nothing. On failure `option` keeps its earlier value.
bool parse_whole_option(const char* value, long long lowest, long long highest, int& option)
{
    long long parsed = 0;
    if (!read_whole(value, 10, lowest, highest, '\0', parsed))
        return false;
    option = int(parsed);
    return true;
}

// Returns nothing because a trace that can't be opened is no usage error: the stream stays null
// and parsing continues.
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
    // Each name tested here must also be in takes_value's list. A name present only in that list
    // would match no branch, and its value would be dropped while the call still reports success.
    if (std::strcmp(option, "--trace") == 0) {
        open_trace(value, options);
    } else if (std::strcmp(option, "--seconds") == 0) {
        return read_real(value, 0, EMULATED_SECONDS_MAX, '\0', options.emulated_seconds);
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
        // Names beyond the eighth are accepted but not stored, while an --input beyond its limit
        // is a usage error.
        if (options.skipped_count < SKIPPED_MODULES_MAX)
            copy_cut(options.skipped_modules[options.skipped_count++], MODULE_NAME_MAX + 1, value);
    } else if (std::strcmp(option, "--nvram") == 0) {
        copy_cut(options.nvram_folder, sizeof options.nvram_folder, value);
        options.nvram_given = true;
    } else if (std::strcmp(option, "--speed") == 0) {
        // Records that the pace was chosen on the command line; the number can't show it, since
        // 100 is also the default.
        options.speed_given = true;
        return parse_whole_option(value, PLANET_PACE_MIN, PLANET_PACE_MAX, options.planet_pace);
    } else if (std::strcmp(option, "--cpu-mhz") == 0) {
        return parse_cpu_mhz(value, options);
    } else if (std::strcmp(option, "--watch") == 0) {
        return parse_watch(value, options);
    } else if (std::strcmp(option, "--debug-field") == 0) {
        return parse_whole_option(value, 0, INT_MAX, options.debug_field);
    } else if (std::strcmp(option, "--field-hz") == 0) {
        // Read through an int because parse_whole_option stores one; the lower bound of 1 keeps
        // the conversion to unsigned exact and rules out a rate of zero.
        int rate = 0;
        if (!parse_whole_option(value, 1, INT_MAX, rate))
            return false;
        options.field_hz = unsigned(rate);
    } else if (std::strcmp(option, "--input") == 0) {
        if (options.input_count >= INPUT_ENTRIES_MAX)
            return false;
        // The check sees the entry as given, before copy_cut limits it to 63 characters.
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
    // An option handled in apply_valued_option but absent here would be taken for an unknown one
    // and refused.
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

// Expects `options` to hold its defaults and overwrites only what the arguments name. After a
// false result it may be partly filled, because the arguments before the bad one have already been
// applied.
bool parse_command_line(int argc, char** argv, RunOptions& options, InputEntryCheck input_entry_ok)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // The next argument is taken as the value whatever it looks like, which is how "--trace -"
        // works. A valued option at the very end has no value, falls through to the leading-dash
        // test below and is refused.
        if (takes_value(argument) && i + 1 < argc) {
            if (!apply_valued_option(argument, argv[++i], options, input_entry_ok))
                return false;
        } else if (std::strcmp(argument, "--help") == 0) {
            options.show_help = true;
            // Leaving here also skips the checks after the loop, so "--headless --help" succeeds
            // without a disc.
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
            // With several disc paths the last one wins.
            options.disc_path = argument;
        }
    }
    // These rules wait until the whole line is read, so the order of the arguments doesn't matter:
    // the disc may come before or after --headless.
    if (options.accurate)
        options.border_crop = false;
    if (options.headless && !options.disc_path)
        return false;
    // A field shorter than a cycle could never be run.
    return options.clock_hz >= options.field_hz;
}

void print_usage(FILE* stream)
{
    std::fputs(USAGE_TEXT, stream);
}
