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
[[noreturn]] void fatal_stop(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called once by the fatal stop before it ends the program, so that the
// program can finish the files it writes; null for none.
void log_set_fatal_hook(void (*hook)());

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
