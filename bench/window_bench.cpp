// Runs the player in its window on the music benchmark disc (the demo's
// music, looped) for a given wall time and prints what the window costs
// beside the emulation, and how much sound waits on the host audio stream.
// With --menu the menu is open the whole time (the game stands still) and the
// mouse moves over it every 20 ms, so that every frame draws it anew: the
// cost of the menu while a player uses it. With --busy two other processes
// spin at normal priority for the whole run, keeping two cores busy: the
// sound must still reach the device in time. It needs a display and a sound
// device; on a machine without them:
//
//   SDL_AUDIO_DRIVER=dummy xvfb-run -a build/bench/window_bench [--menu] [--busy] [wall seconds, default 60]
//
// Under Xvfb the drawing is done by the processor (Mesa's llvmpipe), which a
// real graphics card takes off it: the figures are an upper bound there.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/machine_interface.h"
#include "app/window/window.h"
#include "app/window/window_state.h"
#include "bench_arguments.h"

namespace {

constexpr double BYTES_PER_MS = 37800 * 4 / 1000.0; // stereo 16-bit frames

double process_cpu_seconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A data folder of its own, so that the user's settings stay as they are.
std::filesystem::path prepare_folder()
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantrel-window-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Vantrel" / "Vantrel");
    std::ofstream(folder / "Vantrel" / "Vantrel" / "settings.txt") << "help_shown=1\n";
    return folder;
}

// A share of one core over the run, and per pass.
void print_share(const char* what, uint64_t cpu_ns, double wall_seconds, uint64_t passes)
{
    std::printf("%-26s%10.1f %% of a core, %.3f ms a pass\n", what, double(cpu_ns) / 1e7 / wall_seconds,
                double(cpu_ns) / 1e6 / double(passes));
}

// The sound waiting on the host stream, looked at every 2 ms of wall time,
// between hand-offs as well as at them: the lag a player hears. From the
// third second (the sound has begun) to half a second before the end (the
// stream still exists).
struct QueueSamples {
    uint64_t from_ns = 0, until_ns = 0;
    std::atomic<uint64_t> count{0}, sum{0};
    std::atomic<int> most{0};
    bool warm = false;            // the sampling began (main thread)
    uint64_t underruns_first = 0; // the device's underruns before it
};
QueueSamples queue_samples;

// After each present, on the main thread: the underruns of the start (the
// window's first frames, the first rewind captures) are told apart.
void note_warm_up(int)
{
    QueueSamples& q = queue_samples;
    if (!q.warm && SDL_GetTicksNS() >= q.from_ns) {
        q.warm = true;
        q.underruns_first = window_stats.audio_underruns;
    }
}

Uint32 SDLCALL sample_queue(void*, SDL_TimerID, Uint32 interval)
{
    QueueSamples& q = queue_samples;
    uint64_t now_ns = SDL_GetTicksNS();
    if (now_ns >= q.until_ns)
        return 0;
    if (now_ns < q.from_ns || !window_state.audio)
        return interval;
    int queued = SDL_GetAudioStreamQueued(window_state.audio);
    q.count.fetch_add(1);
    q.sum.fetch_add(uint64_t(queued));
    if (queued > q.most.load())
        q.most.store(queued);
    return interval;
}

void start_sampling(double wall_seconds)
{
    uint64_t now_ns = SDL_GetTicksNS();
    queue_samples.from_ns = now_ns + 3000000000ull;
    queue_samples.until_ns = now_ns + uint64_t((wall_seconds - 0.5) * 1e9);
    SDL_AddTimer(2, sample_queue, nullptr);
    window_state.presented_probe = note_warm_up;
}

void report(double wall_seconds, double process_cpu)
{
    const WindowStats& s = window_stats;
    uint64_t window_ns = s.loop_cpu_ns - s.emulation_cpu_ns;
    uint64_t passes = s.passes ? s.passes : 1;
    std::printf("passes                    %10.1f per second, %.1f of them presenting a frame\n",
                double(s.passes) / wall_seconds, double(s.frames) / wall_seconds);
    print_share("main thread", s.loop_cpu_ns, wall_seconds, passes);
    print_share("  emulation", s.emulation_cpu_ns, wall_seconds, passes);
    print_share("  window (the rest)", window_ns, wall_seconds, passes);
    print_share("    play tools (rewind)", s.play_tools_cpu_ns, wall_seconds, passes);
    print_share("    drawing, presenting", s.present_cpu_ns, wall_seconds, passes);
    print_share("    events, input, sound", window_ns - s.play_tools_cpu_ns - s.present_cpu_ns, wall_seconds,
                passes);
    // A loaded host presents fewer frames than the 50 fields a second, each
    // over several fields. The rewind captures follow emulated time (10 a
    // second) and the rest of the window follows the frames (with the passes
    // between them that had nothing new to show), so this is the share at
    // the full rate of 50 frames over 50 fields a second.
    double emulated_seconds = double(machine_cycle_count()) / double(machine_clock_hz());
    uint64_t frames = s.frames ? s.frames : 1;
    double captures = emulated_seconds > 0 ? double(s.play_tools_cpu_ns) / 1e7 / emulated_seconds : 0;
    double full_rate = captures + double(window_ns - s.play_tools_cpu_ns) / 1e7 * 50 / double(frames);
    std::printf("window at the full rate   %10.1f %% of a core (%.1f s emulated)\n", full_rate,
                emulated_seconds);
    std::printf("whole process             %10.1f %% of a core (with the drawing and sound threads)\n",
                100 * process_cpu / wall_seconds);
    if (s.audio_passes == 0) {
        std::printf("sound                     none reached the host stream\n");
        return;
    }
    std::printf("sound queued on the host  %10.1f ms on average, %.1f ms at most before a hand-off,"
                " %.1f ms at most after\n",
                double(s.audio_queued_sum) / double(s.audio_passes) / BYTES_PER_MS,
                s.audio_queued_most / BYTES_PER_MS, s.audio_queued_after_most / BYTES_PER_MS);
    if (uint64_t count = queue_samples.count.load())
        std::printf("  sampled every 2 ms      %10.1f ms on average, %.1f ms at most\n",
                    double(queue_samples.sum.load()) / double(count) / BYTES_PER_MS,
                    queue_samples.most.load() / BYTES_PER_MS);
    std::printf("sound keeper              %10llu fields run while the main thread waited, %.1f %% of a core\n",
                static_cast<unsigned long long>(s.keeper_fields), double(s.keeper_cpu_ns) / 1e7 / wall_seconds);
    std::printf("stream found run dry      %10llu of %llu passes with sound\n",
                static_cast<unsigned long long>(s.audio_found_empty),
                static_cast<unsigned long long>(s.audio_passes));
    std::printf("device underruns          %10llu (requests the stream could not meet)",
                static_cast<unsigned long long>(s.audio_underruns));
    if (queue_samples.warm)
        std::printf(", %llu of them in the first three seconds",
                    static_cast<unsigned long long>(queue_samples.underruns_first));
    std::printf("\n");
    std::printf("sound dropped             %10llu times, %.1f ms in all\n",
                static_cast<unsigned long long>(s.audio_drops), double(s.audio_dropped_bytes) / BYTES_PER_MS);
}

Uint32 SDLCALL move_the_mouse(void*, SDL_TimerID, Uint32 interval)
{
    static float x = 0;
    SDL_Event motion = {};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = x = x > 1000 ? 100 : x + 3;
    motion.motion.y = 300;
    motion.motion.xrel = 3;
    SDL_PushEvent(&motion);
    return interval;
}

// The window as the program opens it, with Esc pressed at once: the menu
// stays open for the run, under a mouse that keeps moving.
int run_window_with_menu(RunOptions& options)
{
    SDL_Event escape = {};
    escape.type = SDL_EVENT_KEY_DOWN;
    escape.key.scancode = SDL_SCANCODE_ESCAPE;
    escape.key.key = SDLK_ESCAPE;
    escape.key.down = true;
    SDL_PushEvent(&escape);
    SDL_AddTimer(20, move_the_mouse, nullptr);
    return sdl_front_end.run_window(options);
}

double run_seconds = 60;

int run_window_sampled(RunOptions& options)
{
    start_sampling(run_seconds);
    return sdl_front_end.run_window(options);
}

constexpr int BUSY_NEIGHBOURS = 2;

// Processes that spin until they are killed, at the priority they are born with.
void start_neighbours(pid_t* neighbours)
{
    for (int i = 0; i < BUSY_NEIGHBOURS; ++i) {
        neighbours[i] = fork();
        if (neighbours[i] == 0) {
            volatile unsigned spin = 0;
            for (;;)
                spin = spin + 1;
        }
    }
}

void stop_neighbours(const pid_t* neighbours)
{
    for (int i = 0; i < BUSY_NEIGHBOURS; ++i)
        if (neighbours[i] > 0) {
            kill(neighbours[i], SIGKILL);
            waitpid(neighbours[i], nullptr, 0);
        }
}

// Takes the option `name` out of the arguments; true when it was there.
bool take_option(int& argc, char**& argv, const char* name)
{
    if (argc < 2 || std::strcmp(argv[1], name) != 0)
        return false;
    argv[1] = argv[0];
    --argc;
    ++argv;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage = "window_bench [--menu] [--busy] [wall seconds, default 60]";
    bool menu = take_option(argc, argv, "--menu");
    bool busy = take_option(argc, argv, "--busy");
    double wall_seconds = bench_seconds(argc, argv, 60.0, usage);
    std::filesystem::path folder = prepare_folder();
    std::string shot = (folder / "last.bmp").string();
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    setenv("VT_WINDOW_SHOT", shot.c_str(), 1);
    setenv("VT_WINDOW_SHOT_AT", std::to_string(wall_seconds).c_str(), 1);
    std::string disc = std::string(VANTREL_BINARY_DIR) + "/discs/bench_music.cue";
    std::string nvram = (folder / "nvram").string();
    const char* arguments[] = {"vantrel", disc.c_str(), "--nvram", nvram.c_str()};
    pid_t neighbours[BUSY_NEIGHBOURS] = {};
    if (busy)
        start_neighbours(neighbours);
    double cpu_before = process_cpu_seconds();
    HostFrontEnd front_end = sdl_front_end;
    run_seconds = wall_seconds;
    front_end.run_window = menu ? run_window_with_menu : run_window_sampled;
    int exit_code = vantrel_main(4, const_cast<char**>(arguments), front_end);
    double process_cpu = process_cpu_seconds() - cpu_before;
    stop_neighbours(neighbours);
    if (exit_code != 0) {
        std::fprintf(stderr, "window_bench: the player ended with %d\n", exit_code);
        return 1;
    }
    if (menu)
        std::printf("the menu open all the time, the mouse moving over it; the game stands still\n");
    if (busy)
        std::printf("two other processes kept two cores busy all the time\n");
    report(wall_seconds, process_cpu);
    std::filesystem::remove_all(folder);
    return 0;
}
