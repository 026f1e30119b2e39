// CD-i ADPCM: 128-byte sound groups decoded into 16-bit stereo frames (left
// then right). The coding byte (sub-header byte 3 of an audio sector, or the
// coding of a soundmap) selects the layout: bit 0 stereo, bit 2 18 900 Hz,
// bit 4 8 bits per sample; its other bits are ignored.
#pragma once

#include <cstdint>

constexpr uint32_t ADPCM_GROUP_BYTES = 128;
constexpr uint32_t ADPCM_SECTOR_GROUPS = 18;     // the sound groups of one audio sector
constexpr uint32_t ADPCM_GROUP_FRAMES_MAX = 224; // 4-bit mono
constexpr uint32_t ADPCM_SECTOR_FRAMES_MAX = ADPCM_SECTOR_GROUPS * ADPCM_GROUP_FRAMES_MAX; // 4032

constexpr uint8_t ADPCM_CODING_STEREO = 0x01;
constexpr uint8_t ADPCM_CODING_HALF_RATE = 0x04; // 18 900 Hz
constexpr uint8_t ADPCM_CODING_8_BIT = 0x10;

constexpr int ADPCM_RATE_FULL = 37800;
constexpr int ADPCM_RATE_HALF = 18900;

// The filter memory of each output channel (0 left or mono, 1 right): the
// last two decoded samples, s1 the most recent.
struct adpcm_state {
    int s1[2];
    int s2[2];
};

struct AdpcmOutput {
    uint32_t frames; // stereo frames written
    int rate;        // frames per second: 18900 or 37800
};

void adpcm_reset(adpcm_state& state);

// Frames one group yields in this coding: 224, 112 or 56.
uint32_t adpcm_group_frames(uint8_t coding);
int adpcm_rate(uint8_t coding);

// Decodes the sound groups of an audio sector's payload: as many whole groups
// as `data_bytes` holds, at most 18 (a Form 2 payload of 2324 bytes holds
// all 18; a Form 1 payload of 2048 bytes only 16). `frames` receives
// interleaved left/right samples and holds at least 4032 frames.
AdpcmOutput adpcm_decode_sector(adpcm_state& state, const uint8_t* data, uint32_t data_bytes, uint8_t coding,
                                int16_t* frames);

// Decodes `groups` consecutive groups from emulated memory at `address`
// (wrapping at the end of the 24-bit address space) into `frames`, which holds
// at least 224 x groups frames.
AdpcmOutput adpcm_decode_groups(adpcm_state& state, uint32_t address, uint32_t groups, uint8_t coding,
                                int16_t* frames);

// Decodes one group held in host memory; returns the frames written.
uint32_t adpcm_decode_group(adpcm_state& state, const uint8_t* group, uint8_t coding, int16_t* frames);
