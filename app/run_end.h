// The ways a run ends, and the files it leaves whole on each: the WAV
// capture, the session recording and the trace are finished on a normal end,
// a fatal stop deep in the emulation and a start-up that fails after they
// were opened.
#pragma once

// Finishes the WAV file (its header with the true sizes), closes the session
// recording under its own name and completes the trace. Each step does
// nothing when its file is already finished, so any exit path may call it.
void finish_run_files();

// From now on a fatal stop finishes the run's files before it ends the
// program.
void finish_run_files_on_fatal_stop();
