// Points the trace log at a temporary file for as long as it lives, and reads
// back what reached that file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "machine/log.h"
#include "tests/support/temp_file.h"

class TraceCapture {
  public:
    TraceCapture() { log_set_stream(scratch_.get()); }

    ~TraceCapture() { log_set_stream(nullptr); }

    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    bool is_open() const { return scratch_.get() != nullptr; }

    // What the log has written so far; a line still being assembled or a
    // pending repeat line is not in it until the log is flushed.
    std::string written() const
    {
        FILE* file = scratch_.get();
        std::fflush(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += char(c);
        return text;
    }

  private:
    TempFile scratch_;
};

// Runs `action` with the trace going to a temporary file and returns all it
// wrote, the flush included.
inline std::string capture_trace(const std::function<void()>& action)
{
    TraceCapture capture;
    action();
    log_flush();
    return capture.written();
}
