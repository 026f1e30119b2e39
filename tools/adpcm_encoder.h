// CD-i ADPCM encoder: turns 16-bit PCM into 128-byte sound groups that the
// player's decoder plays back. Used by the authoring tools (adpcm_encode) and
// by the tests that check the decoder against it and against a peer decoder.
//
// The coding byte is the one of an audio sector's sub-header or of a
// soundmap: bit 0 stereo, bit 2 18 900 Hz (else 37 800 Hz), bit 4 8 bits per
// sample (else 4). Samples are given and returned as frames: one int16 per
// frame in mono, left then right in stereo.
#pragma once

#include "audio/adpcm.h" // the coding bits, the group layout and adpcm_group_frames

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t ADPCM_SECTOR_PAYLOAD_BYTES = 2324; // a Form 2 payload: 18 groups and 20 zero bytes

// What the decoder will hold for each channel (left, right) after the groups
// encoded so far: its last two samples. Starts at zero, as the decoder does
// when a play starts.
struct AdpcmEncoderState {
    int s1[2] = {0, 0};
    int s2[2] = {0, 0};
};

// The parameters chosen for one unit (28 samples of one channel).
struct AdpcmUnitChoice {
    int filter = 0; // 0-3
    int range = 0;  // 0-12 (4-bit) or 0-8 (8-bit)
    int64_t squared_error = 0;
};

// Encodes one group from `group_frames` frames at `frames`. Each unit gets the
// filter and range that reproduce its samples with the least squared error,
// found by trying them all with the decoder's own arithmetic from `state`,
// which is then advanced as the decoder will advance it. `decoded` (optional,
// same layout as `frames`) receives what the decoder will produce; `choices`
// (optional, 8 entries) the parameters of each unit.
void adpcm_encode_group(AdpcmEncoderState* state, uint8_t coding, const int16_t* frames, uint8_t group[128],
                        int16_t* decoded = nullptr, AdpcmUnitChoice* choices = nullptr);

// Encodes a whole stream of `frame_count` frames from a fresh state into sound
// groups (soundmap data); the last group is completed with silence.
std::vector<uint8_t> adpcm_encode_groups(uint8_t coding, const int16_t* frames, size_t frame_count);

// Encodes a stream into Form 2 audio sector payloads of 2324 bytes: 18 groups
// each, the decoder's state running on from sector to sector as in a CD play;
// the last sector is completed with silence.
std::vector<uint8_t> adpcm_encode_sectors(uint8_t coding, const int16_t* frames, size_t frame_count);
