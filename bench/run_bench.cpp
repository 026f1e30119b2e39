// Runs the player headless on the two benchmark discs and prints how many
// emulated seconds pass per host second: idle time should cost almost
// nothing (the clock jumps), a busy process is bound by the core's speed.
//
//   build/run_bench [emulated seconds for the busy disc, default 20]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_arguments.h"

namespace {

double host_seconds_for(const std::string& disc, double emulated_seconds)
{
    std::string command = std::string(VANTREL_BINARY_DIR) + "/vantrel --headless " + VANTREL_BINARY_DIR +
                          "/discs/" + disc + ".cue --nvram /tmp/vantrel-bench-nvram --seconds " +
                          std::to_string(emulated_seconds) + " 2>/dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    auto end = std::chrono::steady_clock::now();
    if (status != 0) {
        std::fprintf(stderr, "run_bench: %s failed (%d)\n", disc.c_str(), status);
        std::exit(1);
    }
    return std::chrono::duration<double>(end - start).count();
}

void report(const char* label, const std::string& disc, double emulated_seconds)
{
    double host = host_seconds_for(disc, emulated_seconds);
    std::printf("%-34s %8.1f emulated s in %6.3f host s: %9.1f emulated s per host s\n", label,
                emulated_seconds, host, emulated_seconds / host);
}

} // namespace

int main(int argc, char** argv)
{
    double busy_seconds =
        bench_seconds(argc, argv, 20.0, "run_bench [emulated seconds for the busy disc, default 20]");
    report("sleeping process (idle jumps)", "bench_sleeper", 3600.0);
    report("busy process (core bound)", "bench_spinner", busy_seconds);
    return 0;
}
