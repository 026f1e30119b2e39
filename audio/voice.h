// The soundmap voice: the one in-memory sound that plays at a time, mixed
// into the output by the mixer. It holds its own copy of the sound groups
// (at most 4096 of 128 bytes) and decodes them a group at a time as the
// output needs them, so a sound repeated 65 535 times costs no more memory
// than one played once.
#pragma once

#include <cstdint>

#include "audio/adpcm.h"

constexpr uint32_t VOICE_GROUPS_MAX = 4096;

// Called with its argument once the voice has ended, been stopped or been
// replaced.
using voice_done_callback = void (*)(int argument);

struct SoundVoice {
    bool active; // frames remain to be played
    bool ended;  // played out; its callback is still due
    uint8_t coding;
    uint32_t group_count; // groups per repetition
    uint32_t loops_left;  // repetitions not yet begun, after the current one
    uint32_t next_group;  // next group of the current repetition to decode
    uint32_t divisor;     // 2 for an 18 900 Hz sound (each frame played twice), else 1
    uint32_t repeat;      // times the current frame has been played
    uint32_t frame_count; // frames of the decoded group
    uint32_t frame_index; // next of them to play
    adpcm_state adpcm;
    int16_t frames[ADPCM_GROUP_FRAMES_MAX][2]; // the decoded group
    voice_done_callback callback;
    int argument;
    uint8_t groups[VOICE_GROUPS_MAX * ADPCM_GROUP_BYTES];
};
extern SoundVoice sound_voice;

// Drops the voice without calling its callback (start-up).
void voice_reset();

// Starts a sound of `group_count` (1 ... 4096) groups copied from emulated
// memory at `address`, played `loops` (at least 1) times in a row with the
// decoder state carried from one repetition to the next. A sound already
// playing (or one that has ended and not yet been reported) is reported to its
// callback first. The new sound begins with the next frame the mixer
// produces.
void voice_start(uint32_t address, uint32_t group_count, uint32_t loops, uint8_t coding,
                 voice_done_callback callback, int argument);

// Ends the voice now and calls its callback, if any.
void voice_stop();

// The next voice frames at the output rate, at most `count`; returns how many
// there were (fewer when the voice ends or none plays). Taking the last frame
// ends the voice; its callback is then due.
uint32_t voice_fill(int32_t (*frames)[2], uint32_t count);

// Calls the callback of a voice that has ended, once.
void voice_report_end();
