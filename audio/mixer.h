// The audio mixer: all sound of the player meets here (CD audio from plays and
// the soundmap voice), is scaled by the attenuation matrix and becomes one
// stream of 37 800 Hz stereo 16-bit frames in `audio_ring`, from which the
// window feeds the host audio device and the WAV writer fills its file.
//
// The stream's clock is emulated time: frame f sounds at f / 37800 emulated
// seconds. The mixer only ever renders frames up to the current emulated
// moment, never beyond; sound that arrives early (a CD sector decodes a tenth
// of a second of sound at once) waits in the CD input until its time comes.
// Whatever changes the mix (CD input, a voice starting or stopping, the
// attenuation) first brings the output up to the moment of the change, so the
// stream depends only on when things happen in emulated time, never on how
// often the host asks for sound.
#pragma once

#include <cstdint>

constexpr uint32_t AUDIO_FRAMES_PER_SECOND = 37800;
constexpr uint32_t AUDIO_RING_SLOTS = 75600; // holds at most 75 599 frames, two seconds
// A catch-up that finds the output further behind than this skips the rest
// instead of filling it: at most one second is made up at once.
constexpr uint32_t AUDIO_CATCH_UP_MAX = AUDIO_FRAMES_PER_SECOND;

// Ring of stereo frames (left, right). Empty when head == tail; a write onto
// a full ring drops the oldest frame.
struct AudioRing {
    int16_t frames[AUDIO_RING_SLOTS][2];
    uint32_t head; // next slot written
    uint32_t tail; // oldest frame not yet pulled
};
extern AudioRing audio_ring;

// 37 800 Hz frames rendered since start-up, including frames dropped from the
// ring and frames skipped by a catch-up: the stream's clock.
extern uint64_t frames_written;

// CD audio waiting for its time. Each play slot feeds its own stream; the
// streams are summed here, at the output frame each sample is due, so
// concurrent plays sound together, each in step with emulated time.
constexpr int AUDIO_CD_STREAMS = 4;
constexpr uint32_t AUDIO_CD_PENDING_FRAMES = 65536; // power of two: indexed by frame number
// A stream that starts (or has run dry) begins this many frames after the
// moment its first sector arrives: sectors arrive on 10 ms steps, up to about
// 9 ms later than an even 75-per-second pace would deliver them, and the lead
// keeps a properly interleaved stream from running dry between its sectors.
constexpr uint32_t AUDIO_CD_START_LEAD = 756; // 20 ms
// Sound delivered further ahead of the output than this is dropped.
constexpr uint32_t AUDIO_CD_AHEAD_MAX = AUDIO_FRAMES_PER_SECOND;

struct AudioCdInput {
    int32_t pending[AUDIO_CD_PENDING_FRAMES][2]; // summed frames, by frame number modulo the size
    uint64_t cursor[AUDIO_CD_STREAMS];           // frame at which each stream's next frame sounds
};
extern AudioCdInput audio_cd_input_state;

// Start-up: empty ring, clock at 0, no voice (its callback is not called),
// no CD input, default attenuation.
void audio_reset();

// The frame number of emulated cycle `cycle`: cycle x 37800 / clock.
uint64_t audio_frame_at(uint64_t cycle);
// The frame number of the current emulated moment.
uint64_t audio_now();

// Renders the mix up to frame `end` (exclusive). A gap of more than one
// second is skipped down to one second. Nothing happens when the output is
// already there.
void audio_render(uint64_t end);

// The field run's catch-up: renders up to `end`, then reports a voice that
// has ended to its owner. Ends are reported here, at field boundaries, so the
// game sees them at the same emulated moment however the run was divided.
void audio_catch_up(uint64_t end);

// Decoded CD audio of play slot `stream` (frames interleaved left, right) at
// `rate` (18900 frames are played twice). Returns the frames dropped because
// the stream ran more than a second ahead of the output.
uint32_t audio_cd_input(int stream, const int16_t* frames, uint32_t count, int rate);

// Copies up to `max_frames` of the oldest frames out of the ring (interleaved
// left, right); returns the number copied, 0 when the ring is empty.
int audio_pull(int16_t* frames, int max_frames);
