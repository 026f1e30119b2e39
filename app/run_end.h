// The ways a run ends, and the files it leaves whole on each: the WAV
// capture, the session recording and the trace are finished on a normal end,
// a fatal stop deep in the emulation, a start-up that fails after they were
// opened, and a headless run stopped with SIGINT or SIGTERM.
#pragma once

// Finishes the WAV file (its header with the true sizes), closes the session
// recording under its own name and completes the trace. Each step does
// nothing when its file is already finished, so any exit path may call it.
void finish_run_files();

// From now on a fatal stop finishes the run's files before it ends the
// program.
void finish_run_files_on_fatal_stop();

// Headless runs: SIGINT and SIGTERM only ask the run to stop, and the run
// driver ends it at the next field boundary as a normal end would. A second
// signal of the same kind ends the program at once.
void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();
// The exit code of a run stopped by `signal`: 128 + its number, as a shell
// reports a program that the signal ended.
int stop_signal_exit_code(int signal);
// "SIGINT" or "SIGTERM".
const char* stop_signal_name(int signal);
