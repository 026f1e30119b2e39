// The demo disc's sound, as `make demo` writes it to demo.wav: the music
// streamed by demo_music's CD play from its first 10 ms steps on and looped,
// and the chime of its soundmap at fields 100, 200, 300 and 400, when the
// picture flashes. Both are checked sample for sample against the player's
// decoder run over the disc's own sound data.

#include "audio/adpcm.h"
#include "audio/mixer.h"
#include "tests/e2e_audio/file_sound.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t FRAMES_PER_TICK = AUDIO_FRAMES_PER_SECOND / 100;
constexpr uint64_t FIELD_FRAMES = 2 * FRAMES_PER_TICK;

std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::string text = read_file_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The music as the player's decoder makes it from the audio sectors of
// music.rtf (file number 1); frames interleaved left, right.
std::vector<int32_t> decoded_music()
{
    FileSound music = decoded_file_sound(std::string(VANTREL_BINARY_DIR) + "/discs/demo.bin", 1);
    return std::vector<int32_t>(music.samples.begin(), music.samples.end());
}

// The chime: every group of chime.groups, 4-bit mono at 37 800 Hz, decoded
// from a fresh state as a soundmap play does.
std::vector<int32_t> decoded_chime()
{
    std::vector<uint8_t> groups = read_bytes(std::string(VANTREL_BINARY_DIR) + "/guest/demo/chime.groups");
    adpcm_state state;
    adpcm_reset(state);
    int16_t frames[2 * ADPCM_GROUP_FRAMES_MAX];
    std::vector<int32_t> chime;
    for (size_t at = 0; at + ADPCM_GROUP_BYTES <= groups.size(); at += ADPCM_GROUP_BYTES) {
        uint32_t count = adpcm_decode_group(state, &groups[at], 0x00, frames);
        chime.insert(chime.end(), frames, frames + 2 * count);
    }
    return chime;
}

// The first frame in [from, from + window) from which `mix` (frames
// interleaved left, right) holds `part`, compared over its first `length`
// frames (or as far as `mix` goes); 0 when there is none.
constexpr size_t NOT_FOUND = SIZE_MAX;

size_t find_part(const std::vector<int32_t>& mix, const std::vector<int32_t>& part, size_t from,
                 size_t window, size_t length)
{
    for (size_t start = from; start < from + window; ++start) {
        bool matches = true;
        for (size_t k = 0; k < length && 2 * (start + k) + 1 < mix.size() && matches; ++k) {
            matches = mix[2 * (start + k)] == part[2 * k] && mix[2 * (start + k) + 1] == part[2 * k + 1];
        }
        if (matches) {
            return start;
        }
    }
    return NOT_FOUND;
}

void subtract(std::vector<int32_t>* mix, const std::vector<int32_t>& part, size_t start)
{
    for (size_t i = 0; i < part.size() && 2 * start + i < mix->size(); ++i) {
        (*mix)[2 * start + i] -= part[i];
    }
}

class DemoSound : public ProgramTest {};

TEST_F(DemoSound, MusicPlaysFromTheStartAndTheChimeOnEveryBeat)
{
    ProgramRun result = run(build("vantrel") + " --headless " + build("discs/demo.cue") +
                            " --seconds 11 --nvram nvram --wav demo.wav");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<uint8_t> wav = read_bytes((dir / "demo.wav").string());
    ASSERT_GT(wav.size(), 44u);
    std::vector<int32_t> mix;
    for (size_t at = 44; at + 1 < wav.size(); at += 2) {
        mix.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
    }
    const size_t frames = mix.size() / 2;
    // The run ends just after field 500, ten seconds in; the file also holds
    // the music produced ahead of that moment, at most a sector of it.
    constexpr size_t SECTOR_FRAMES = 2016; // 4-bit stereo at 37 800 Hz
    EXPECT_GE(frames, 500 * FIELD_FRAMES);
    EXPECT_LT(frames, 501 * FIELD_FRAMES + SECTOR_FRAMES);

    // demo_music starts its play in the first 10 ms. The first sector comes
    // with the second 10 ms step, as field 1 begins, and is mixed in at the
    // end of the stream: frame 0. The next audio sector comes 4 sectors
    // (53 ms) later, in a field that began after the first sector's sound
    // ended: the stream ran dry, and the rest of the music sounds from that
    // field's start (up to a time slice later, when the field boundary fell
    // inside a slice). From there its eight seconds play without a break,
    // and the play started again when the first ends carries straight on:
    // the music loops without a gap. Compared up to field 450, where the
    // fade-out begins.
    const size_t fade_start = 450 * FIELD_FRAMES;
    std::vector<int32_t> music = decoded_music();
    ASSERT_EQ(music.size(), 2 * 8 * size_t(AUDIO_FRAMES_PER_SECOND));
    const std::vector<int32_t> head(music.begin(), music.begin() + 2 * SECTOR_FRAMES);
    const std::vector<int32_t> rest(music.begin() + 2 * SECTOR_FRAMES, music.end());
    const size_t slice = AUDIO_FRAMES_PER_SECOND / 400 + 1;
    ASSERT_EQ(find_part(mix, head, 0, 1, SECTOR_FRAMES), 0u);
    for (size_t i = 2 * SECTOR_FRAMES; i < 2 * (SECTOR_FRAMES + 40); ++i) {
        ASSERT_EQ(mix[i], 0) << "the stream did not run dry, frame " << i / 2;
    }
    size_t rest_start = find_part(mix, rest, SECTOR_FRAMES + 1, FIELD_FRAMES + slice, 2000);
    ASSERT_NE(rest_start, NOT_FOUND);
    EXPECT_LT(rest_start % FIELD_FRAMES, slice);
    mix.resize(2 * fade_start);
    subtract(&mix, head, 0);
    subtract(&mix, rest, rest_start);
    subtract(&mix, music, rest_start + rest.size() / 2);

    // demo_music plays the chime within the first 10 ms of the beat's field:
    // fields 100, 200, 300 and 400. The voice begins with the next frame the
    // mixer produces: after the music already produced ahead, at most a
    // sector and a field from the field's start. Nothing else is mixed in.
    std::vector<int32_t> chime = decoded_chime();
    for (int beat = 1; beat <= 4; ++beat) {
        size_t field_start = beat * 100 * FIELD_FRAMES;
        size_t chime_start =
            find_part(mix, chime, field_start, SECTOR_FRAMES + FIELD_FRAMES + slice, chime.size() / 2);
        ASSERT_NE(chime_start, NOT_FOUND) << "no chime at field " << beat * 100;
        subtract(&mix, chime, chime_start);
    }
    for (size_t i = 0; i < mix.size(); ++i) {
        ASSERT_EQ(mix[i], 0) << "unexplained sound at frame " << i / 2;
    }
}

} // namespace
