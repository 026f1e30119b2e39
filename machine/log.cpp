/*
 * Gathers trace text into whole lines, writes a line only when it differs from the one before, and
 * handles fatal stops and problem reports. Text goes from log_line through append_char to
 * complete_line, which compares, counts or writes. The buffers and counters are shared by all of
 * these without a lock. The fatal stop flushes this trace before it prints its own message.
 */
#include "machine/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace detail {
FILE* log_trace_stream = nullptr;
}

namespace {

constexpr int LINE_CAPACITY = 1024;
// At most this many characters of a line are kept, its newline among them.
constexpr int LINE_KEEP = 1022;

void (*fatal_hook)() = nullptr;
void (*problem_hook)(const char* line) = nullptr;

constexpr int FATAL_MESSAGE_CAPACITY = 512;
// Host-side run control, not emulated state: whether a fatal stop returns,
// and the one that stopped the machine.
struct FatalStop {
    bool returns = false;
    bool stopped = false;
    char message[FATAL_MESSAGE_CAPACITY] = "";
};
FatalStop fatal;

char current_line[LINE_CAPACITY];
int current_length = 0;
char previous_line[LINE_CAPACITY];
bool have_previous = false;
unsigned repeat_count = 0;

void write_repeat_line()
{
    if (repeat_count > 0)
        std::fprintf(detail::log_trace_stream, "        (previous line repeated %u more times)\n",
                     repeat_count);
    repeat_count = 0;
}

// Needs an open stream, which log_line and log_flush check. For lines A, A, A, B it writes A,
// counts 2 repeats, and writes the repeat line just before B.
void complete_line()
{
    current_line[current_length] = '\0';
    if (have_previous && std::strcmp(current_line, previous_line) == 0) {
        ++repeat_count;
    } else {
        write_repeat_line();
        std::fputs(current_line, detail::log_trace_stream);
        std::memcpy(previous_line, current_line, size_t(current_length) + 1);
        have_previous = true;
    }
    current_length = 0;
}

void append_char(char c)
{
    if (c == '\n') {
        current_line[current_length++] = '\n';
        complete_line();
        return;
    }
    // Characters past the limit are dropped; the newline always has room.
    if (current_length < LINE_KEEP - 1)
        current_line[current_length++] = c;
}

} // namespace

// Drops a partial line and an unwritten repeat count, so log_flush must come first to keep them.
// The old stream is not closed.
void log_set_stream(FILE* stream)
{
    detail::log_trace_stream = stream;
    current_length = 0;
    have_previous = false;
    repeat_count = 0;
}

FILE* log_stream()
{
    return detail::log_trace_stream;
}

void log_line(const char* format, ...)
{
    if (!detail::log_trace_stream)
        return;
    char text[LINE_CAPACITY];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    for (const char* p = text; *p; ++p)
        append_char(*p);
}

void log_flush()
{
    if (!detail::log_trace_stream)
        return;
    if (current_length > 0)
        append_char('\n');
    // The previous line stays remembered, so the same line arriving after a flush is counted again
    // from 1, not written anew.
    write_repeat_line();
    std::fflush(detail::log_trace_stream);
}

void log_set_fatal_hook(void (*hook)())
{
    fatal_hook = hook;
}

void fatal_stop(const char* format, ...)
{
    // Once only: a fatal stop inside the hook must not call it again.
    if (void (*hook)() = fatal_hook) {
        fatal_hook = nullptr;
        hook();
        if (fatal.returns)
            fatal_hook = hook; // the machine may run again after a reset
    }
    // The trace goes out first, so that it is complete before the message appears and before the
    // exit.
    log_flush();
    va_list args;
    va_start(args, format);
    std::vsnprintf(fatal.message, sizeof fatal.message, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", fatal.message);
    std::fflush(stderr);
    if (!fatal.returns)
        std::exit(1);
    fatal.stopped = true;
}

void log_set_fatal_stop_returns(bool returns)
{
    fatal.returns = returns;
}

bool fatal_stopped()
{
    return fatal.stopped;
}

const char* fatal_stop_message()
{
    return fatal.message;
}

void fatal_stop_clear()
{
    fatal.stopped = false;
    fatal.message[0] = '\0';
}

// The hook receives a pointer to this function's own buffer, so it must copy the text if it wants
// it after returning.
void report_problem(const char* format, ...)
{
    char line[LINE_CAPACITY];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
    pass_problem(line);
}

void pass_problem(const char* line)
{
    if (problem_hook)
        problem_hook(line);
}

void log_set_problem_hook(void (*hook)(const char* line))
{
    problem_hook = hook;
}

// The pointers lead into the live buffers, so the contents change with the next logged text.
LogPending log_pending()
{
    return {current_line, current_length, have_previous ? previous_line : nullptr, repeat_count};
}

void log_set_pending(const LogPending& pending)
{
    // Clamps to 1021 characters, the same limit append_char keeps, so the newline and terminator
    // still fit.
    current_length = pending.current_length < LINE_KEEP - 1 ? pending.current_length : LINE_KEEP - 1;
    std::memcpy(current_line, pending.current_line, size_t(current_length));
    have_previous = pending.previous_line != nullptr;
    if (have_previous)
        std::snprintf(previous_line, sizeof previous_line, "%s", pending.previous_line);
    repeat_count = pending.repeat_count;
}
