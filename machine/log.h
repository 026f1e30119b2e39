// The diagnostic trace log (only with --trace), with collapsing of repeated
// lines, and the fatal stop that ends the program.
#pragma once

#include <cstdint>
#include <cstdio>

// Sets the trace stream (a created file or stderr); null switches tracing off.
void log_set_stream(FILE* stream);
FILE* log_stream();
inline bool log_enabled();

// printf-style; appends to the current line, each newline completes a line.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Completes a partial line, writes a pending repeat line and flushes.
void log_flush();
// Flushes the trace, writes the message and a newline to stderr, exits with 1.
// When fatal stops return (below), it keeps the message and returns instead:
// its caller then leaves the machine as it stands, without harm.
void fatal_stop(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called by the fatal stop before it ends the program (or returns), so that
// the program can finish the files it writes; null for none.
void log_set_fatal_hook(void (*hook)());

// In the window a fatal stop must not end the program: the player reads what
// happened and resets the machine or loads a state. While `returns` is set,
// a fatal stop marks the machine stopped, keeps its message and returns; the
// field run then ends at once (RUN_FATAL_STOP) and runs nothing more until
// fatal_stop_clear(). Headless runs keep the stop that ends the program.
void log_set_fatal_stop_returns(bool returns);
bool fatal_stopped();
const char* fatal_stop_message(); // "" before any fatal stop
void fatal_stop_clear();

// A problem the player should see (a file that cannot be written, a setting
// that cannot be read): written to stderr as one line, and handed to the
// hook, which a window shows in its picture; null for none.
void report_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hands a problem already written to stderr in a form of its own to the hook.
void pass_problem(const char* line);
void log_set_problem_hook(void (*hook)(const char* line));

// The line being collapsed: the partial line, the last completed line (null
// when none) and how often it has repeated since it was written. A run
// continued from a saved state takes it over, so its trace goes on exactly as
// the saving run's did.
struct LogPending {
    const char* current_line; // current_length bytes, not terminated
    int current_length;
    const char* previous_line;
    unsigned repeat_count;
};
LogPending log_pending();
void log_set_pending(const LogPending& pending);

// Queries that log lines and reports use; the kernel answers them.
uint64_t log_cycle_count();
const char* log_current_process_name(); // "?" when no process runs
uint32_t log_current_module_base();     // 0 when there is none

namespace detail {
extern FILE* log_trace_stream;
}
inline bool log_enabled()
{
    return detail::log_trace_stream != nullptr;
}
