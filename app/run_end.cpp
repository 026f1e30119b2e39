#include "app/run_end.h"

#include <csignal>

#include "app/wav_writer.h"
#include "input/recording.h"
#include "machine/log.h"

namespace {

volatile std::sig_atomic_t requested_stop = 0;

// Async-signal-safe: stores the signal and lets the next one of its kind end
// the program the default way, should the run not get to its next field.
void note_stop_signal(int signal)
{
    requested_stop = signal;
    std::signal(signal, SIG_DFL);
}

} // namespace

void finish_run_files()
{
    wav_finish();
    recording_close();
    log_flush();
}

void finish_run_files_on_fatal_stop()
{
    log_set_fatal_hook(finish_run_files);
}

void catch_stop_signals()
{
    std::signal(SIGINT, note_stop_signal);
    std::signal(SIGTERM, note_stop_signal);
}

int stop_signal()
{
    return requested_stop;
}

int stop_signal_exit_code(int signal)
{
    return 128 + signal;
}

const char* stop_signal_name(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}
