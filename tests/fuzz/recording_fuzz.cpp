// libFuzzer target: session recordings as --replay loads them. The first byte
// chooses whether VT_REPLAY_SHIFT and VT_REPLAY_SHIFT_FROM are set (from the
// next 16 bytes); the rest is the recording file. Whatever it holds, loading
// must give entries whose reals are finite, and entries that, written again
// in the recording format, load back bit for bit with the same pace. Every
// loaded entry is then replayed onto the pointer, cycle counts that go back
// included.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/pointer.h"
#include "input/replay.h"

namespace {

constexpr size_t SHIFT_BYTES = 16;

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "recording fuzzer: %s\n", what);
    std::abort();
}

std::string scratch_path(const char* name)
{
    return "/tmp/vantrel-recording-fuzz-" + std::to_string(getpid()) + "-" + name;
}

void write_file(const std::string& path, const uint8_t* bytes, size_t length)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        finding("cannot write the scratch file");
    std::fwrite(bytes, 1, length, file);
    std::fclose(file);
}

void set_shift(const uint8_t* bytes)
{
    int64_t shift;
    uint64_t from;
    std::memcpy(&shift, bytes, sizeof shift);
    std::memcpy(&from, bytes + 8, sizeof from);
    setenv("VT_REPLAY_SHIFT", std::to_string(shift).c_str(), 1);
    setenv("VT_REPLAY_SHIFT_FROM", std::to_string(from).c_str(), 1);
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_entry(const ReplayEntry& a, const ReplayEntry& b)
{
    return a.cycle == b.cycle && same_bits(a.x, b.x) && same_bits(a.y, b.y) &&
           same_bits(a.stick_x, b.stick_x) && same_bits(a.stick_y, b.stick_y) &&
           same_bits(a.lead_x, b.lead_x) && same_bits(a.lead_y, b.lead_y) && a.buttons == b.buttons;
}

void check_entries()
{
    for (const ReplayEntry& e : replay_state.entries)
        if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.stick_x) ||
            !std::isfinite(e.stick_y) || !std::isfinite(e.lead_x) || !std::isfinite(e.lead_y))
            finding("a loaded real is not finite");
}

// The entries written as a recording and loaded again.
void check_round_trip(int pace)
{
    std::vector<ReplayEntry> first = replay_state.entries;
    std::string text = "VTREC 1 speed " + std::to_string(pace) + "\n";
    for (const ReplayEntry& e : first) {
        char line[REPLAY_LINE_MAX + 1];
        std::snprintf(line, sizeof line, "%llu %a %a %a %a %a %a %d\n",
                      static_cast<unsigned long long>(e.cycle), e.x, e.y, e.stick_x, e.stick_y, e.lead_x,
                      e.lead_y, e.buttons);
        text += line;
    }
    std::string path = scratch_path("again.vtrec");
    write_file(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    unsetenv("VT_REPLAY_SHIFT");
    if (replay_load(path.c_str()) != pace)
        finding("a written recording loads with another pace");
    std::remove(path.c_str());
    if (replay_state.entries.size() != first.size())
        finding("a written recording loads another number of entries");
    for (size_t i = 0; i < first.size(); ++i)
        if (!same_entry(first[i], replay_state.entries[i]))
            finding("a written entry reads back different");
}

void replay_all()
{
    pointer_reset();
    while (replay_next_event() != UINT64_MAX)
        replay_step(replay_next_event());
    (void)pointer_reported_x();
    (void)pointer_reported_y();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    bool shifted = (data[0] & 1) && size > SHIFT_BYTES;
    size_t skip = 1;
    unsetenv("VT_REPLAY_SHIFT");
    unsetenv("VT_REPLAY_SHIFT_FROM");
    if (shifted) {
        set_shift(data + 1);
        skip += SHIFT_BYTES;
    }
    std::string path = scratch_path("case.vtrec");
    write_file(path, data + skip, size - skip);
    int pace = replay_load(path.c_str());
    std::remove(path.c_str());
    check_entries();
    if (pace >= 0 && !shifted)
        check_round_trip(pace);
    replay_all();
    replay_clear();
    return 0;
}
