#include "input/replay.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/pointer.h"
#include "kernel/scheduler.h"
#include "machine/host_file.h"
#include "machine/log.h"

ReplayState replay_state;

namespace {

constexpr size_t FIRST_ROOM = 1024; // entries; doubled whenever full

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

const char* skip_spaces(const char* text)
{
    while (is_space(*text))
        ++text;
    return text;
}

// A field ends at a space or at the end of the line.
bool field_ends(const char* end)
{
    return *end == '\0' || is_space(*end);
}

bool read_cycle(const char*& text, uint64_t& value)
{
    text = skip_spaces(text);
    if (*text < '0' || *text > '9')
        return false; // no sign: "-1" must not wrap to a huge count
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    // Text stuck to the digits, as in 12x, fails the field. On success text moves to the field's
    // end, so the read functions can be chained.
    if (errno == ERANGE || !field_ends(end))
        return false;
    value = parsed;
    text = end;
    return true;
}

// A real as %a writes it (decimal is read too); NaN and infinities are
// refused: positions are turned into integers when the game reads them.
bool read_real(const char*& text, double& value)
{
    text = skip_spaces(text);
    char* end = nullptr;
    double parsed = std::strtod(text, &end);
    if (end == text || !field_ends(end) || !std::isfinite(parsed))
        return false;
    value = parsed;
    text = end;
    return true;
}

bool read_int(const char*& text, int& value)
{
    text = skip_spaces(text);
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX || !field_ends(end))
        return false;
    value = int(parsed);
    text = end;
    return true;
}

// "VTREC 1 speed N" or "VTREC 2 speed N" (spaces as scanf matches them); N
// must fit an int. `version` is 1 or 2.
bool read_header(FILE* file, int& pace, int& version)
{
    char line[REPLAY_LINE_MAX + 2];
    if (!std::fgets(line, sizeof line, file))
        return false;
    int number_at = -1;
    std::sscanf(line, "VTREC 1 speed %n", &number_at);
    version = 1;
    if (number_at < 0) {
        std::sscanf(line, "VTREC 2 speed %n", &number_at);
        version = 2;
    }
    if (number_at < 0)
        return false;
    const char* text = line + number_at;
    return read_int(text, pace);
}

// "pace N" after the cycle count, N above 0.
bool read_pace(const char*& text, int& pace)
{
    text = skip_spaces(text);
    if (std::strncmp(text, "pace", 4) != 0 || !is_space(text[4]))
        return false;
    text += 4;
    return read_int(text, pace) && pace > 0;
}

// Reads the next line into `line`; false at the end of the file. A line too
// long for the buffer is returned cut, without its newline: damaged.
bool next_line(FILE* file, char* line, size_t size, bool& too_long)
{
    if (!std::fgets(line, int(size), file))
        return false;
    size_t length = std::strlen(line);
    // A short last line without a newline is not cut. The length test comes first, which also
    // keeps line[length - 1] in bounds when length is 0.
    too_long = length == size - 1 && line[length - 1] != '\n' && !std::feof(file);
    return true;
}

void note_stop(const char* path, unsigned line_number, const char* why)
{
    report_problem("recording %s: line %u %s; replaying the %llu entries before it", path, line_number, why,
                   (unsigned long long)replay_state.entries.size());
}

void read_records(FILE* file, const char* path, int version)
{
    char line[REPLAY_LINE_MAX + 2];
    bool too_long = false;
    unsigned line_number = 1;
    ReplayEntry entry;
    while (next_line(file, line, sizeof line, too_long)) {
        ++line_number;
        // Version 1 has no pace lines: a reader of its time stops there too.
        if (too_long || !replay_parse_line(line, entry) || (entry.pace && version < 2)) {
            note_stop(path, line_number, "is damaged");
            return;
        }
        if (replay_state.entries.size() == REPLAY_ENTRIES_MAX) {
            note_stop(path, line_number, "is past the most entries a replay holds");
            return;
        }
        if (replay_state.entries.size() == replay_state.entries.capacity())
            replay_state.entries.reserve(replay_state.entries.empty() ? FIRST_ROOM
                                                                      : 2 * replay_state.entries.size());
        replay_state.entries.push_back(entry);
    }
}

// Moves the entries at or after `from` by `shift` cycles, without wrapping
// past 0 or the largest count.
void shift_entries(int64_t shift, uint64_t from)
{
    for (ReplayEntry& entry : replay_state.entries) {
        if (entry.cycle < from)
            continue;
        if (shift < 0) {
            // Negating INT64_MIN would overflow, so 1 is added before the negation and again after
            // it: -5 gives -4, then 4, then 5.
            uint64_t back = uint64_t(-(shift + 1)) + 1; // |shift|, INT64_MIN included
            entry.cycle = back > entry.cycle ? 0 : entry.cycle - back;
        } else {
            entry.cycle =
                UINT64_MAX - entry.cycle < uint64_t(shift) ? UINT64_MAX : entry.cycle + uint64_t(shift);
        }
    }
}

void apply_shift_from_environment()
{
    const char* shift = std::getenv("VT_REPLAY_SHIFT");
    if (!shift)
        return;
    const char* from = std::getenv("VT_REPLAY_SHIFT_FROM");
    // Without a start cycle the shift moves every entry.
    shift_entries(std::strtoll(shift, nullptr, 10), from ? std::strtoull(from, nullptr, 10) : 0);
}

} // namespace

bool replay_parse_line(const char* line, ReplayEntry& entry)
{
    const char* text = line;
    entry = ReplayEntry{};
    if (!read_cycle(text, entry.cycle))
        return false;
    if (*skip_spaces(text) == 'p')
        return read_pace(text, entry.pace) && *skip_spaces(text) == '\0';
    return read_real(text, entry.x) && read_real(text, entry.y) && read_real(text, entry.stick_x) &&
           read_real(text, entry.stick_y) && read_real(text, entry.lead_x) && read_real(text, entry.lead_y) &&
           read_int(text, entry.buttons);
}

int replay_load(const char* path)
{
    replay_clear();
    FILE* file = host_fopen(path, "rb");
    if (!file)
        return -1;
    int pace = 0, version = 1;
    if (!read_header(file, pace, version)) {
        std::fclose(file);
        return -1;
    }
    read_records(file, path, version);
    std::fclose(file);
    apply_shift_from_environment();
    return pace;
}

uint64_t replay_next_event()
{
    const ReplayState& replay = replay_state;
    // UINT64_MAX means nothing is left to apply.
    return replay.next < replay.entries.size() ? replay.entries[replay.next].cycle : UINT64_MAX;
}

void replay_step(uint64_t cycle)
{
    ReplayState& replay = replay_state;
    while (replay.next < replay.entries.size() && replay.entries[replay.next].cycle <= cycle) {
        const ReplayEntry& entry = replay.entries[replay.next++];
        if (entry.pace) {
            log_line("        replay: pace %d\n", entry.pace);
            planet_pace = entry.pace;
            continue;
        }
        PointerState& pointer = pointer_state;
        pointer.x = entry.x;
        pointer.y = entry.y;
        pointer.stick_x = entry.stick_x;
        pointer.stick_y = entry.stick_y;
        pointer.lead_x = entry.lead_x;
        pointer.lead_y = entry.lead_y;
        if (entry.buttons != pointer.buttons)
            log_line("        replay: buttons %d\n", entry.buttons);
        pointer_set_buttons(entry.buttons);
    }
}

void replay_clear()
{
    replay_state = ReplayState{};
}
