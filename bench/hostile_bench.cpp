// Runs the player headless on guests that ask, call after call, for as much
// host work as one call can take (a CRC over all of memory, a name as long as
// memory, a terminal write of all of memory, an NVRAM write, a disc file read,
// the longest soundmap) and prints, for each, the host time one emulated
// second costs and the host time of one call. A guest must never hold the
// player for more than a second of host time per emulated second.
//
//   build/hostile_bench [emulated seconds measured per guest, default 2]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_arguments.h"

namespace {

const std::filesystem::path WORK = std::filesystem::temp_directory_path() / "vantrel-hostile-bench";

struct Guest {
    const char* kind;
    const char* call; // the call's name in the trace
};

const Guest GUESTS[] = {
    {"crc", "F$CRC"},     {"names", "F$PrsNam"}, {"write", "I$Write"},
    {"nvram", "I$Write"}, {"read", "I$Read"},    {"soundmap", "I$SetStt"},
};

// Host seconds of a run of `seconds` emulated seconds; with `trace`, the
// number of `call` lines its trace holds goes to `calls`.
double run(const Guest& guest, double seconds, bool trace, long* calls)
{
    std::filesystem::remove_all(WORK / "nvram");
    std::filesystem::path trace_path = WORK / "trace.txt";
    std::string command = std::string(VANTREL_BINARY_DIR) + "/vantrel --headless " + VANTREL_BINARY_DIR +
                          "/discs/bench_hostile.cue --boot hostile_" + guest.kind + " --nvram " +
                          (WORK / "nvram").string() + " --seconds " + std::to_string(seconds) +
                          (trace ? " --trace " + trace_path.string() : std::string()) + " 2>/dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    auto end = std::chrono::steady_clock::now();
    if (status != 0) {
        std::fprintf(stderr, "hostile_bench: %s failed (%d)\n", command.c_str(), status);
        std::exit(1);
    }
    if (trace) {
        // The call lines, wherever they are (a terminal write puts the bytes
        // written into the trace too, where the log's own lines fall among
        // them), and the calls that runs of identical lines collapsed into
        // "(previous line repeated N more times)": in these guests only the
        // call repeats.
        std::ifstream file(trace_path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string call = std::string(" ") + guest.call + " ";
        const std::string repeated = "(previous line repeated ";
        *calls = 0;
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
            ++*calls;
        for (size_t at = text.find(repeated); at != std::string::npos; at = text.find(repeated, at + 1))
            *calls += std::atol(text.c_str() + at + repeated.size());
    }
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    double seconds =
        bench_seconds(argc, argv, 2.0, "hostile_bench [emulated seconds measured per guest, default 2]");
    std::filesystem::create_directories(WORK);
    // Each guest runs for a while first (the names guest fills memory for
    // seven emulated seconds), and the figures are the differences to a run
    // `seconds` longer.
    const double warm_up = 8.0;
    std::printf("%-9s %-9s %12s %14s %16s\n", "guest", "call", "calls per s", "host s per s",
                "host ms per call");
    for (const Guest& guest : GUESTS) {
        long calls_short = 0, calls_long = 0;
        run(guest, warm_up, true, &calls_short);
        run(guest, warm_up + seconds, true, &calls_long);
        double host_short = run(guest, warm_up, false, nullptr);
        double host_long = run(guest, warm_up + seconds, false, nullptr);
        double calls = double(calls_long - calls_short) / seconds;
        double host = (host_long - host_short) / seconds;
        std::printf("%-9s %-9s %12.0f %14.3f %16.3f\n", guest.kind, guest.call, calls, host,
                    calls > 0 ? 1000 * host / calls : 0.0);
    }
    std::filesystem::remove_all(WORK);
    return 0;
}
