// Booting the open disc: the machine made anew as at a fresh start, then the
// boot module started or a saved state loaded instead. The start-up, the
// window's Reset and its Open disc all boot through here, so that they
// cannot drift apart.
#pragma once

struct RunOptions;

// Logs the disc's file count, initialises memory, processor, paths, the
// NVRAM folder of `options`, kernel, video, sound, soundmaps and pointer in
// the start-up's order, then loads the state in `state_path` or, when that
// is null, starts `options`' boot module as process 1. False, with the
// reason reported as a problem, when neither works.
bool boot_disc(const RunOptions& options, const char* state_path);
