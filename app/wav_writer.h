// WAV capture of a headless run: the audio output written to a RIFF WAVE file
// (37 800 Hz, 2 channels, 16 bits), kept as long as the emulated time run.
#pragma once

#include <cstdint>
#include <cstdio>

struct WavCapture {
    FILE* file = nullptr;
    uint64_t frames = 0; // frames in the file
};
extern WavCapture wav_capture;

// Creates the file with a header whose sizes are 0; false when it cannot be
// created.
bool wav_open(const char* path);

// Brings the audio output up to frame `position` (emulated time in 37 800 Hz
// frames), moves every frame of the output ring into the file and, should the
// output have skipped time, fills the file with silence up to `position`.
// Nothing without an open file.
void wav_pump(uint64_t position);

// Starts the file at frame `position` of the output (a run continued from a
// saved state): silence up to there, so the file's time stays emulated time.
void wav_start_at(uint64_t position);

// Moves what the output ring still holds into the file, writes the sizes into
// the header and closes the file. Nothing without an open file.
void wav_finish();
