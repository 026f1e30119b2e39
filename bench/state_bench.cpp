// Prints what saved states and rewind cost on the state disc: the time to
// capture, save and load a state, the size of a state file, and for a minute
// of play with rewind capturing every 5 fields (10 times per emulated second)
// the capture time, its share of one core at 50 fields per second, and the
// memory the minute takes (within the default budget of 128 MiB the oldest
// states are forgotten). A game redraws its planes; here each field rewrites
// DRAW bytes of RAM with a scrolling smooth picture or with noise. Times are
// processor time of the benchmark's thread. Last, the demo disc's real
// picture and sound for the ten seconds it runs.
//
//   build/bench/state_bench [DRAW bytes per field ...]   (default 0 65536 262144)

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench_arguments.h"
#include "io/disc_image.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "kernel/allocator.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/cpu_binding.h"
#include "machine/memory.h"
#include "machine/rewind.h"
#include "machine/state_file.h"

namespace {

// Processor time of this thread, so that other programs on the host do not count.
struct CpuTime {
    double start = now();
    static double now()
    {
        timespec time;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
    }
    double milliseconds() const { return now() - start; }
};

constexpr uint32_t DRAW_ADDRESS = 0x600000; // general RAM the state disc never uses
constexpr int FIELDS_PER_CAPTURE = 5;
constexpr int MINUTE_FIELDS = 3000;
const char* const USAGE = "state_bench [DRAW bytes per field, at most 10485760 ...]";

void boot(const char* name = "state")
{
    std::string disc = std::string(VANTREL_BINARY_DIR) + "/discs/" + name + ".cue";
    if (!disc_open(disc.c_str())) {
        std::fprintf(stderr, "state_bench: cannot open %s\n", disc.c_str());
        std::exit(1);
    }
    mem_init();
    mem_alloc_init();
    cpu_binding_init();
    path_init();
    nvr_set_folder("/tmp/vantrel-bench-nvram");
    nvr_prepare();
    scheduler_set_clock(15000000, 50);
    kernel_reset();
    if (!boot_process("cdi_launcher"))
        std::exit(1);
}

enum Pattern { SMOOTH, NOISE };
const char* const PATTERN_NAMES[] = {"smooth", "noise"};

// One field of a picture that scrolls: smooth rows (what planes of drawn
// graphics look like), or noise (the worst case: nothing compresses).
void draw(uint32_t bytes, int field, Pattern pattern)
{
    uint32_t seed = 12345 + uint32_t(field) * 7919;
    for (uint32_t i = 0; i < bytes; ++i) {
        uint32_t shifted = i + uint32_t(field) * 7;
        uint8_t value = uint8_t((shifted % 768) / 16 + shifted / 768);
        if (pattern == NOISE) {
            seed = seed * 1103515245u + 12345u;
            value = uint8_t(seed >> 16);
        }
        mem_ram[DRAW_ADDRESS + i] = value;
    }
}

void run_field(uint32_t draw_bytes, int field, Pattern pattern)
{
    draw(draw_bytes, field, pattern);
    run_until(cycle_count() + field_period_cycles());
}

void report_files()
{
    const char* path = "/tmp/vantrel-bench.vtstate";
    char message[STATE_MESSAGE_MAX];
    CpuTime timer;
    std::vector<uint8_t> state = state_capture();
    double capture_ms = timer.milliseconds();
    timer = CpuTime();
    bool saved = state_save_file(path, message);
    double save_ms = timer.milliseconds();
    std::FILE* file = std::fopen(path, "rb");
    std::fseek(file, 0, SEEK_END);
    long file_bytes = std::ftell(file);
    std::fclose(file);
    timer = CpuTime();
    bool loaded = state_load_file(path, message);
    double load_ms = timer.milliseconds();
    if (!saved || !loaded)
        std::fprintf(stderr, "state_bench: %s\n", message);
    std::printf(
        "state: %zu bytes, captured in %.1f ms; file %ld bytes, saved in %.1f ms, loaded in %.1f ms\n",
        state.size(), capture_ms, file_bytes, save_ms, load_ms);
}

void report_rewind(uint32_t draw_bytes, Pattern pattern)
{
    boot();
    rewind_reset();
    double capture_ms = 0;
    int captures = 0;
    for (int field = 0; field < MINUTE_FIELDS; ++field) {
        run_field(draw_bytes, field, pattern);
        if (field % FIELDS_PER_CAPTURE == 0) {
            CpuTime timer;
            rewind_capture();
            capture_ms += timer.milliseconds();
            ++captures;
        }
    }
    double per_capture = capture_ms / captures;
    // 50 fields per second, one capture every FIELDS_PER_CAPTURE fields.
    double core_share = per_capture * (50.0 / FIELDS_PER_CAPTURE) / 10.0;
    double kept_seconds = double(rewind_span_cycles()) / double(scheduler_clock.cycles_per_second);
    CpuTime timer;
    int steps = 0;
    while (steps < 50 && rewind_step_back())
        ++steps;
    double step_ms = timer.milliseconds() / (steps ? steps : 1);
    std::printf(
        "rewind, %7u %-6s bytes drawn per field: capture %.2f ms (%.1f %% of one core), %.1f s kept in "
        "%.1f MiB, step back %.2f ms\n",
        draw_bytes, PATTERN_NAMES[pattern], per_capture, core_share, kept_seconds,
        double(rewind_memory_bytes()) / (1 << 20), step_ms);
}

// The demo disc: a DYUV picture and title redrawn every field, music from a
// CD play and a soundmap chime, for the ten seconds until it ends.
void report_demo()
{
    boot("demo");
    rewind_reset();
    double capture_ms = 0;
    int captures = 0;
    size_t first_step_memory = 0; // the whole state and the buffers, with one small step
    for (int field = 0; field < MINUTE_FIELDS; ++field) {
        if (run_until(cycle_count() + field_period_cycles()) != 1)
            break;
        if (field % FIELDS_PER_CAPTURE == 0) {
            CpuTime timer;
            rewind_capture();
            capture_ms += timer.milliseconds();
            if (++captures == 2)
                first_step_memory = rewind_memory_bytes();
        }
    }
    double kept_seconds = double(rewind_span_cycles()) / double(scheduler_clock.cycles_per_second);
    double step_seconds = double(FIELDS_PER_CAPTURE) / 50.0;
    double per_second = double(rewind_memory_bytes() - first_step_memory) / (kept_seconds - step_seconds);
    double per_minute = double(first_step_memory) + per_second * (60.0 - step_seconds);
    std::printf("rewind, demo disc: capture %.2f ms (%.1f %% of one core), %.1f s kept in %.1f MiB: a minute "
                "would take %.1f MiB\n",
                capture_ms / captures, capture_ms / captures * (50.0 / FIELDS_PER_CAPTURE) / 10.0,
                kept_seconds, double(rewind_memory_bytes()) / (1 << 20), per_minute / (1 << 20));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<uint32_t> draws;
    for (int i = 1; i < argc; ++i)
        draws.push_back(uint32_t(bench_number(argv[i], 0, MEM_SIZE - DRAW_ADDRESS, USAGE)));
    if (draws.empty())
        draws = {0, 65536, 262144};
    boot();
    for (int field = 0; field < 250; ++field)
        run_field(0, field, SMOOTH);
    report_files();
    for (uint32_t bytes : draws)
        for (Pattern pattern : {SMOOTH, NOISE})
            if (bytes > 0 || pattern == SMOOTH)
                report_rewind(bytes, pattern);
    report_demo();
    return 0;
}
