// What the audio tests compare the player's sound with: a real-time file of
// a disc image as the player's own decoder makes it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "tests/support/run_program.h"

struct FileSound {
    std::vector<int16_t> samples; // frames interleaved left, right
    std::set<int> rates;          // the frames per second its sectors ask for
};

// The audio sectors of file number `file_number` on the raw disc image at
// `image_path` (2352-byte sectors), decoded with one state through the whole
// file, as a CD play of the file feeds the mixer.
inline FileSound decoded_file_sound(const std::string& image_path, uint8_t file_number)
{
    constexpr size_t SECTOR_BYTES = 2352;
    constexpr size_t FILE_NUMBER = 16, SUBMODE = 18, CODING = 19; // sub-header bytes
    constexpr uint8_t SUBMODE_AUDIO = 0x04;
    constexpr size_t PAYLOAD = 24, FORM2_PAYLOAD_BYTES = 2324;
    std::string image = read_file_text(image_path);
    adpcm_state state;
    adpcm_reset(state);
    std::vector<int16_t> frames(2 * ADPCM_SECTOR_FRAMES_MAX);
    FileSound sound;
    for (size_t at = 0; at + SECTOR_BYTES <= image.size(); at += SECTOR_BYTES) {
        const uint8_t* sector = reinterpret_cast<const uint8_t*>(image.data()) + at;
        if (sector[FILE_NUMBER] != file_number || !(sector[SUBMODE] & SUBMODE_AUDIO))
            continue;
        AdpcmOutput output =
            adpcm_decode_sector(state, sector + PAYLOAD, FORM2_PAYLOAD_BYTES, sector[CODING], frames.data());
        sound.rates.insert(output.rate);
        sound.samples.insert(sound.samples.end(), frames.begin(), frames.begin() + 2 * output.frames);
    }
    return sound;
}
