// Measures, in the player's window, how long a host input event takes to be
// seen: from the moment the event is pushed to the return of SDL_RenderPresent
// for the first frame whose field shows it, in milliseconds and in fields.
// The disc's picture is its backdrop, whose colour follows the pointer (red in
// the right half, green while button 1 is down), read by the game once a
// field. Every 150 to 170 ms, at phases that fall anywhere in a field, an SDL
// timer pushes the next change: the mouse far to the left (the pointer starts
// in the middle), Space down, the mouse far to the right, Space up. A probe after each present compares the
// middle of the field with the last frame's: the first frame that differs
// shows the change. It needs a display:
//
//   SDL_AUDIO_DRIVER=dummy xvfb-run -a build/bench/input_latency_bench [wall seconds, default 30]
//
// Under Xvfb the drawing is done by the processor (Mesa's llvmpipe), so the
// present takes longer than with a graphics card: the figures are an upper
// bound there.

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/machine_interface.h"
#include "app/window/window.h"
#include "app/window/window_state.h"
#include "bench_arguments.h"

namespace {

constexpr int SAMPLE_PIXEL = 140 * MACHINE_FIELD_WIDTH + 384; // the middle of the field
constexpr int FIRST_FIELD = 100;                              // the game's picture shows by then
constexpr uint64_t GAP_NS = 150000000;                        // between two changes, at least
constexpr uint64_t SPREAD_NS = 20000000;                      // and up to this much more
constexpr int EVENTS_MAX = 4096;
constexpr float FAR = 4000; // window pixels: across the whole picture

// Shared by the timer thread, which pushes the changes, and the main
// thread's probe, which sees them on the screen.
std::atomic<uint64_t> pending_ns{0}; // when the change still unseen was pushed; 0: none
std::atomic<int> pending_field{0};   // the field shown last when it was pushed
std::atomic<int> shown_field{-1};

// The main thread's: the colour shown last and what was measured.
uint32_t shown_colour = 0;
double latencies_ms[EVENTS_MAX];
int latency_fields[EVENTS_MAX];
int measured = 0;

void push_motion(float x_rel)
{
    SDL_Event motion = {};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.xrel = x_rel;
    SDL_PushEvent(&motion);
}

void push_space(bool down)
{
    SDL_Event key = {};
    key.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    key.key.scancode = SDL_SCANCODE_SPACE;
    key.key.key = SDLK_SPACE;
    key.key.down = down;
    SDL_PushEvent(&key);
}

// The timer: the next change, once the last one was seen.
Uint64 SDLCALL next_change(void*, SDL_TimerID, Uint64)
{
    static int step = 0;
    static uint32_t noise = 12345;
    noise = noise * 1103515245 + 12345;
    uint64_t next = GAP_NS + (noise >> 8) % SPREAD_NS;
    if (shown_field.load() < FIRST_FIELD || pending_ns.load() != 0)
        return next;
    pending_field.store(shown_field.load());
    // The time goes first: the probe must never see a change without it.
    pending_ns.store(SDL_GetTicksNS());
    switch (step++ % 4) {
    case 0:
        push_motion(-FAR);
        break;
    case 1:
        push_space(true);
        break;
    case 2:
        push_motion(FAR);
        break;
    default:
        push_space(false);
        break;
    }
    return next;
}

void probe(int field)
{
    uint64_t now = SDL_GetTicksNS();
    uint32_t colour = machine_field_picture()[SAMPLE_PIXEL];
    uint64_t pushed = pending_ns.load();
    if (pushed != 0 && colour != shown_colour && measured < EVENTS_MAX) {
        latencies_ms[measured] = double(now - pushed) / 1e6;
        latency_fields[measured] = field - pending_field.load();
        ++measured;
        pending_ns.store(0);
    }
    shown_colour = colour;
    shown_field.store(field);
}

int run_window_with_changes(RunOptions& options)
{
    window_state.presented_probe = probe;
    SDL_AddTimerNS(GAP_NS, next_change, nullptr);
    return sdl_front_end.run_window(options);
}

// A data folder of its own, so that the user's settings stay as they are.
std::filesystem::path prepare_folder()
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantrel-input-latency-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Vantrel" / "Vantrel");
    std::ofstream(folder / "Vantrel" / "Vantrel" / "settings.txt") << "help_shown=1\n";
    return folder;
}

void report()
{
    if (measured == 0) {
        std::printf("no change was seen on the screen\n");
        return;
    }
    double sum = 0, fields = 0;
    int most_fields = 0;
    for (int i = 0; i < measured; ++i) {
        sum += latencies_ms[i];
        fields += latency_fields[i];
        most_fields = std::max(most_fields, latency_fields[i]);
    }
    std::sort(latencies_ms, latencies_ms + measured);
    std::printf("changes seen              %10d%s\n", measured,
                pending_ns.load() ? " (one more was pushed as the run ended)" : "");
    std::printf("event to present          %10.1f ms on average, %.1f ms at most, %.1f ms at least\n",
                sum / measured, latencies_ms[measured - 1], latencies_ms[0]);
    std::printf("  half of them within     %10.1f ms, nine in ten within %.1f ms\n",
                latencies_ms[measured / 2], latencies_ms[measured * 9 / 10]);
    std::printf("fields presented since    %10.2f on average, %d at most (1: the next frame shows it)\n",
                fields / measured, most_fields);
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage = "input_latency_bench [wall seconds, default 30]";
    double wall_seconds = bench_seconds(argc, argv, 30.0, usage);
    std::filesystem::path folder = prepare_folder();
    std::string shot = (folder / "last.bmp").string();
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    setenv("VT_WINDOW_SHOT", shot.c_str(), 1);
    setenv("VT_WINDOW_SHOT_AT", std::to_string(wall_seconds).c_str(), 1);
    std::string disc = std::string(VANTREL_BINARY_DIR) + "/discs/bench_follow.cue";
    std::string nvram = (folder / "nvram").string();
    const char* arguments[] = {"vantrel", disc.c_str(), "--nvram", nvram.c_str()};
    HostFrontEnd front_end = sdl_front_end;
    front_end.run_window = run_window_with_changes;
    int exit_code = vantrel_main(4, const_cast<char**>(arguments), front_end);
    if (exit_code != 0) {
        std::fprintf(stderr, "input_latency_bench: the player ended with %d\n", exit_code);
        return 1;
    }
    report();
    std::filesystem::remove_all(folder);
    return 0;
}
