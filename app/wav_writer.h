// WAV capture of a headless run: the audio output written to a RIFF WAVE file
// (37 800 Hz, 2 channels, 16 bits), kept as long as the emulated time run.
#pragma once

#include <cstdint>
#include <cstdio>

// The most frames the header's 32-bit sizes can count: about 7.9 hours.
constexpr uint64_t WAV_FRAMES_MAX = (0xFFFFFFFFull - 36) / 4;

struct WavCapture {
    FILE* file = nullptr;
    uint64_t frames = 0; // frames in the file
    bool full = false;   // WAV_FRAMES_MAX reached: nothing more is written
};
extern WavCapture wav_capture;

// Creates the file with a header whose sizes are 0; false when it cannot be
// created.
bool wav_open(const char* path);

// Moves the settled frames of the audio output into the file, each at its own
// frame of the stream (silence where the stream skipped time or where the file
// begins in the middle of a run continued from a saved state), then pads with
// silence up to frame `position` (37 800 Hz frames of emulated time). The
// headless loop pumps up to the settled stream after every run, and to the
// run's last moment at its end. Nothing without an open file.
void wav_pump(uint64_t position);

// The window's capture: `count` frames the window took from the output ring,
// the first of them frame `first_frame` of the stream (silence before it
// where the stream skipped time). Nothing without an open file.
void wav_add(const int16_t* frames, int count, uint64_t first_frame);

// Moves what the output ring still holds into the file, writes the sizes into
// the header and closes the file. Nothing without an open file.
void wav_finish();
