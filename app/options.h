// The run options: the command line, read once at start-up.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int SHOT_FOLDER_MAX = 511;
constexpr int NVRAM_FOLDER_MAX = 511;
constexpr int SKIPPED_MODULES_MAX = 8;
constexpr int MODULE_NAME_MAX = 31;
constexpr int INPUT_ENTRIES_MAX = 128;
constexpr int INPUT_TEXT_MAX = 63;
constexpr int PLANET_PACE_MIN = 25; // percent
constexpr int PLANET_PACE_MAX = 100;
constexpr long long MEMORY_OFFSET_MAX = 0xFFFFFF; // the emulated memory's last byte
// Emulated time is counted in cycles, and the sound's position is the cycle
// count times 37 800 frames a second: a day at 1000 MHz (8.64e13 cycles,
// times 37 800 about 3.3e18) keeps that product, and every other one, within
// 64 bits. A time slice (1/400 s) of 2.5 million cycles also fits the
// processor core's int.
constexpr double EMULATED_SECONDS_MAX = 86400;
constexpr double CPU_MHZ_MAX = 1000;

struct RunOptions {
    const char* disc_path = nullptr;
    bool headless = false;
    bool start_fullscreen = false;
    bool accurate = false;
    double emulated_seconds = 60;
    FILE* trace_stream = nullptr;
    const char* wav_path = nullptr;
    const char* replay_path = nullptr;
    const char* record_path = nullptr;
    char shot_folder[SHOT_FOLDER_MAX + 1] = "";
    int shot_interval = 0;
    char boot_module[MODULE_NAME_MAX + 1] = "cdi_launcher";
    bool speed_given = false;
    bool nvram_given = false;
    // --help or --version: answer and end before anything else starts.
    bool show_help = false;
    bool show_version = false;

    // Settings that go straight to other subsystems after parsing.
    int planet_pace = 100;
    uint64_t clock_hz = 15000000;
    unsigned field_hz = 50;
    uint32_t watch_start = 0;
    uint32_t watch_end = 0;
    int debug_field = -1;
    bool cosmetic_fixes = true;
    bool border_crop = true;
    char skipped_modules[SKIPPED_MODULES_MAX][MODULE_NAME_MAX + 1] = {};
    int skipped_count = 0;
    bool launcher_state_given = false;
    int32_t launcher_state_offset = -1;
    int32_t launcher_state_value = 0;
    char nvram_folder[NVRAM_FOLDER_MAX + 1] = "";
    // The input script entries as given ("T:ACTION"); parsed by the input script.
    char input_entries[INPUT_ENTRIES_MAX][INPUT_TEXT_MAX + 1] = {};
    int input_count = 0;

    // Machine states: saved once emulated time reaches the given seconds
    // (headless), loaded instead of booting.
    double save_state_seconds = 0;
    const char* save_state_path = nullptr;
    const char* load_state_path = nullptr;
};

// Parses argv into options. Returns false on a usage error (nothing printed):
// an option that makes no sense, such as a number that is not a number, not
// finite, or out of its range, or a clock of less than one cycle per field.
// `input_entry_ok`, when given, checks one --input value; a value it refuses
// is a usage error.
using InputEntryCheck = bool (*)(const char* entry);
bool parse_command_line(int argc, char** argv, RunOptions& options, InputEntryCheck input_entry_ok = nullptr);

// Writes the usage text: to stderr after a usage error, to stdout for --help.
void print_usage(FILE* stream = stderr);
