// Start-up: settings, command line, disc, machine, boot, then the run loop.
#pragma once

#include <cstddef>

struct RunOptions;

// What the program's entry provides of the host: the per-user data folder and
// the window. The start-up itself links no window code, so the headless path
// and the tests run without one.
struct HostFrontEnd {
    // Copies the per-user data folder (ending with a path separator) into
    // `folder`, or leaves it empty when the host gives none.
    void (*find_data_folder)(char* folder, size_t capacity);
    // Opens the window and chooses and opens the disc. Returns -1 when the
    // start-up goes on, else the exit code to end with.
    int (*open_window)(RunOptions& options);
    // After boot: the rest of the window start-up and the window loop; returns
    // the exit code.
    int (*run_window)(RunOptions& options);
    // The start-up failed after the window opened: shows the problems
    // reported so far and closes the window.
    void (*startup_failed)();
};

int vantrel_main(int argc, char** argv, const HostFrontEnd& host);

// The per-user data folder (ending with a path separator), or "" when the
// host gave none.
const char* program_data_folder();
