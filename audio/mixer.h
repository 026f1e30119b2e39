// The audio mixer: all sound of the player meets here (CD audio from plays and
// the soundmap voice), is scaled by the attenuation matrix and becomes one
// stream of 37 800 Hz stereo 16-bit frames in `audio_ring`, from which the
// window feeds the host audio device and the WAV writer fills its file.
//
// The stream's clock is `frames_written`, the frames produced so far. The
// field run's catch-up brings it up to the end of each field with the voice
// and silence. A delivered CD sector is mixed in at once, at the stream's
// current end, so CD sound runs ahead of emulated time by up to a sector's
// length; a voice start or stop and an attenuation change act on the frames
// not yet produced. Everything happens at field boundaries and CD steps, so
// the stream never depends on how a run was divided.
//
// Frames produced ahead of the last catch-up stay open, unrounded, until the
// catch-up passes them: a second play sounding at the same time mixes its
// frames in at its own position, summing into the open frames instead of
// following them. Only settled frames reach the ring.
#pragma once

#include <cstdint>

constexpr uint32_t AUDIO_FRAMES_PER_SECOND = 37800;
constexpr uint32_t AUDIO_RING_SLOTS = 75600; // holds at most 75 599 frames, two seconds
// A catch-up that finds the output further behind than this skips the rest
// instead of filling it: at most one second is made up at once.
constexpr uint32_t AUDIO_CATCH_UP_MAX = AUDIO_FRAMES_PER_SECOND;

// Ring of settled stereo frames (left, right). Empty when head == tail; a
// write onto a full ring drops the oldest frame.
struct AudioRing {
    int16_t frames[AUDIO_RING_SLOTS][2];
    uint32_t head; // next slot written
    uint32_t tail; // oldest frame not yet pulled
};
extern AudioRing audio_ring;

// 37 800 Hz frames produced since start-up, including frames dropped from the
// ring and frames skipped by a catch-up: the stream's clock.
extern uint64_t frames_written;
// Frames before this one are final and have gone to the ring; from here to
// `frames_written` they are open.
extern uint64_t frames_settled;

constexpr int AUDIO_CD_STREAMS = 4; // one per play slot
// CD sound further than this ahead of the last catch-up is dropped.
constexpr uint32_t AUDIO_CD_AHEAD_MAX = AUDIO_FRAMES_PER_SECOND;
constexpr uint32_t AUDIO_OPEN_SLOTS = 65536; // power of two above AUDIO_CD_AHEAD_MAX: indexed by frame number

struct AudioOpenFrames {
    // Produced frames after the gains, before rounding, by frame number
    // modulo the size.
    float frames[AUDIO_OPEN_SLOTS][2];
    uint64_t cursor[AUDIO_CD_STREAMS]; // frame after each play's last sound
};
extern AudioOpenFrames audio_open;

// Start-up: empty ring, clock at 0, no voice (its callback is not called),
// no CD sound, default attenuation.
void audio_reset();

// The frame number of emulated cycle `cycle`: cycle x 37800 / clock.
uint64_t audio_frame_at(uint64_t cycle);
// The frame number of the current emulated moment.
uint64_t audio_now();

// The field run's catch-up to frame `end`: produces the voice and silence up
// to `end` (a gap of more than one second is skipped down to one second) and
// settles every frame before it. Nothing is produced when CD sound already
// ran past `end`.
void audio_catch_up(uint64_t end);

// The first sound of the play in `stream`. Alone, it follows the sound already
// produced, as one play's sectors follow each other (a play started as
// another ends carries on after the other's sound); `alongside_others` (another
// play sounds now) starts it at the last catch-up instead, to sound together
// with the others.
void audio_cd_stream_begin(int stream, bool alongside_others);

// Decoded CD audio of play `stream` (frames interleaved left, right) at `rate`
// (18 900 Hz frames are played twice), mixed in at the stream's position.
// Returns the frames dropped because they fell more than a second ahead.
uint32_t audio_cd_input(int stream, const int16_t* frames, uint32_t count, int rate);

// Settles every produced frame, open ones included: the end of a run, so
// that a capture holds all the sound produced.
void audio_settle_all();

// Settled frames the ring holds, not yet pulled.
uint32_t audio_ring_held();

// Copies up to `max_frames` of the oldest settled frames out of the ring
// (interleaved left, right); returns the number copied, 0 when it is empty.
int audio_pull(int16_t* frames, int max_frames);
