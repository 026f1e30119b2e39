// Replay of a session recording (input/recording.h) in a headless run: the
// recorded pointer states are put back at their exact cycle counts; the run
// driver ends its field runs at the next entry's cycle count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Entries beyond this many (a day of constant motion) are not loaded.
constexpr uint32_t REPLAY_ENTRIES_MAX = 1u << 23;
constexpr int REPLAY_LINE_MAX = 255; // characters of a record line; a longer one is damaged

struct ReplayEntry {
    uint64_t cycle = 0;
    double x = 0, y = 0, stick_x = 0, stick_y = 0, lead_x = 0, lead_y = 0;
    int buttons = 0;
    int pace = 0; // a pace line: the planet pace from `cycle` on, and no pointer state; 0: a pointer line
};

struct ReplayState {
    std::vector<ReplayEntry> entries; // in file order
    size_t next = 0;                  // the next entry to apply
};
extern ReplayState replay_state;

// Loads the recording at `path`: the pace in its header, or -1 when the file
// cannot be opened or its first line is not "VTREC 1 speed N" or "VTREC 2
// speed N" (version 2 has pace lines besides the pointer's). Loading stops
// at the first damaged line (too few or malformed fields, a number out of
// range, a real that is not finite) and keeps the entries before it, with a
// one-line note on stderr. Cycle counts need not rise: an entry at or below
// the count already reached is applied by the next replay step. The
// environment's VT_REPLAY_SHIFT (signed cycles) then moves every entry at or
// after VT_REPLAY_SHIFT_FROM (cycles, default 0), clamped to the cycle range.
int replay_load(const char* path);

// Parses one record line, a pointer line or a pace line; false when it is
// damaged.
bool replay_parse_line(const char* line, ReplayEntry& entry);

// The cycle count of the next entry not yet applied, or UINT64_MAX.
uint64_t replay_next_event();
// Applies the entries in file order for as long as the next one's cycle count
// is at most `cycle`; where several are due, the last one applied wins.
void replay_step(uint64_t cycle);
// Forgets the recording (tests).
void replay_clear();
