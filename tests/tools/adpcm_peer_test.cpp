// The player's ADPCM decoder against a peer: Debian's ffmpeg decodes CD-XA
// 4-bit ADPCM from raw 2352-byte sectors (its PlayStation STR demuxer reads
// the same Mode 2 Form 2 audio sectors). Discs authored with our tools must
// decode to the same samples in both.

#include "tests/tools/tool_run.h"
#include "tools/adpcm_encoder.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr size_t SECTOR = 2352;
constexpr uint8_t SOUND_FILE_NUMBER = 1;

struct Pcm {
    int channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

uint32_t le32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The format and data chunks of a 16-bit PCM WAV file.
Pcm read_wav(const std::vector<uint8_t>& bytes)
{
    Pcm pcm;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = le32(&bytes[at + 4]);
        if (memcmp(&bytes[at], "fmt ", 4) == 0) {
            pcm.channels = bytes[at + 10];
            pcm.rate = le32(&bytes[at + 12]);
        } else if (memcmp(&bytes[at], "data", 4) == 0) {
            size = static_cast<uint32_t>(std::min<size_t>(size, bytes.size() - at - 8));
            for (size_t i = 0; i + 1 < size; i += 2) {
                pcm.samples.push_back(static_cast<int16_t>(bytes[at + 8 + i] | bytes[at + 9 + i] << 8));
            }
        }
        at += 8 + size + (size & 1);
    }
    return pcm;
}

// Sound that works every filter and range: a sweep from 60 Hz to 9 kHz
// growing from a whisper to full scale, a square wave that drives the
// decoder into clamping, and silence between; in stereo the right side runs
// backwards so that the sides differ.
std::vector<int16_t> peer_signal(uint8_t coding, size_t frames)
{
    int channels = (coding & ADPCM_CODING_STEREO) ? 2 : 1;
    double rate = adpcm_rate(coding);
    std::vector<double> mono(frames);
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        double position = static_cast<double>(i) / static_cast<double>(frames);
        if (position < 0.6) {
            double hz = 60 * std::pow(150.0, position / 0.6);
            phase += 2 * 3.14159265 * hz / rate;
            mono[i] = std::pow(10.0, -3 + 3 * position / 0.6) * std::sin(phase);
        } else if (position > 0.7 && position < 0.9) {
            mono[i] = (i / 40) % 2 ? 1.0 : -1.0;
        }
    }
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i) {
        for (int side = 0; side < channels; ++side) {
            double value = side == 0 ? mono[i] : mono[frames - 1 - i] * 0.8;
            samples.push_back(
                static_cast<int16_t>(std::lround(std::clamp(value * 32767, -32768.0, 32767.0))));
        }
    }
    return samples;
}

class AdpcmPeer : public ToolTest {
  protected:
    // Authors the sector payloads as an interleaved real-time file (one
    // audio sector in four) and returns its raw sectors, as a drive reads
    // them.
    std::vector<uint8_t> author_sound(uint8_t coding, const std::vector<uint8_t>& payloads)
    {
        write_bytes(dir / "sound.xa", payloads);
        write_text(dir / "disc.manifest", "rtfile sound\n  interleave 4 " +
                                              std::to_string(SOUND_FILE_NUMBER) + " 1 " +
                                              std::to_string(coding) + " sound.xa last eor+eof\nend\n");
        EXPECT_EQ(run("cdi_author", "disc.manifest disc.bin"), 0) << errors;
        std::vector<uint8_t> image = read_bytes(dir / "disc.bin");
        std::vector<uint8_t> sectors;
        for (size_t at = 0; at + SECTOR <= image.size(); at += SECTOR) {
            if (image[at + 16] == SOUND_FILE_NUMBER) { // the label and directory have file number 0
                sectors.insert(sectors.end(), image.begin() + at, image.begin() + at + SECTOR);
            }
        }
        return sectors;
    }

    // The player's decoder over the audio sectors, one state from the first
    // to the last as in a CD play; the samples of one side in mono.
    static Pcm decode_ours(const std::vector<uint8_t>& sectors, uint8_t coding)
    {
        Pcm pcm;
        pcm.channels = (coding & ADPCM_CODING_STEREO) ? 2 : 1;
        pcm.rate = static_cast<uint32_t>(adpcm_rate(coding));
        adpcm_state state;
        adpcm_reset(state);
        std::vector<int16_t> frames(2 * ADPCM_SECTOR_FRAMES_MAX);
        for (size_t at = 0; at < sectors.size(); at += SECTOR) {
            const uint8_t* sector = &sectors[at];
            if (!(sector[18] & 0x04)) {
                continue;
            }
            AdpcmOutput output = adpcm_decode_sector(state, sector + 24, 2324, sector[19], frames.data());
            for (uint32_t i = 0; i < output.frames; ++i) {
                for (int side = 0; side < pcm.channels; ++side) {
                    pcm.samples.push_back(frames[2 * i + side]);
                }
            }
        }
        return pcm;
    }
};

TEST_F(AdpcmPeer, FfmpegDecodesOurFourBitSectorsToTheSameSamples)
{
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0)
        << "ffmpeg is needed as the peer decoder (scripts/setup.sh installs it)";
    const uint8_t codings[] = {0x00, 0x01, 0x04, 0x05}; // mono and stereo at 37 800 and 18 900 Hz
    for (uint8_t coding : codings) {
        SCOPED_TRACE(testing::Message() << "coding " << int(coding));
        size_t frames = adpcm_group_frames(coding) * 18 * 40; // 40 audio sectors
        std::vector<int16_t> input = peer_signal(coding, frames);
        std::vector<uint8_t> payloads = adpcm_encode_sectors(coding, input.data(), frames);
        // The comparison covers every filter, most ranges, and clamped samples.
        std::set<int> filters, ranges;
        for (size_t at = 0; at < payloads.size(); at += 2324) {
            for (size_t group = 0; group < 18; ++group) {
                for (int unit = 0; unit < 8; ++unit) {
                    uint8_t parameters = payloads[at + 128 * group + 4 + unit];
                    filters.insert(parameters >> 4);
                    ranges.insert(parameters & 0x0F);
                }
            }
        }
        EXPECT_EQ(filters.size(), 4u);
        EXPECT_GE(ranges.size(), 10u);

        write_bytes(dir / "sound.bin", author_sound(coding, payloads));
        ProgramRun peer =
            ProgramTest::run("ffmpeg -nostdin -hide_banner -loglevel error -f psxstr -i sound.bin "
                             "-acodec pcm_s16le -f wav -y peer.wav");
        ASSERT_EQ(peer.exit_code, 0) << peer.err;
        Pcm theirs = read_wav(read_bytes(dir / "peer.wav"));
        Pcm ours = decode_ours(read_bytes(dir / "sound.bin"), coding);
        EXPECT_EQ(theirs.channels, ours.channels);
        EXPECT_EQ(theirs.rate, ours.rate);
        ASSERT_EQ(ours.samples.size(), frames * static_cast<size_t>(ours.channels));
        ASSERT_EQ(theirs.samples.size(), ours.samples.size());
        size_t differences = 0, first_difference = 0, clamped = 0;
        for (size_t i = 0; i < ours.samples.size(); ++i) {
            if (ours.samples[i] != theirs.samples[i] && differences++ == 0) {
                first_difference = i;
            }
            clamped += ours.samples[i] == 32767 || ours.samples[i] == -32768;
        }
        EXPECT_EQ(differences, 0u) << "first at sample " << first_difference << ": ours "
                                   << ours.samples[first_difference] << ", ffmpeg's "
                                   << theirs.samples[first_difference];
        EXPECT_GT(clamped, 0u);
    }
}

// Where the two decoders part: only sound parameters outside what CD-i
// discs use, which our encoder never writes. Ranges 13-15 shift the 4-bit
// code further down here, while ffmpeg treats them as range 12; parameter
// bit 6 is ignored here, while ffmpeg reads it as a fifth filter (122, -60)
// of other XA formats.
TEST_F(AdpcmPeer, FfmpegDiffersOnlyOnParametersOutsideTheCdiRange)
{
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0);
    const struct {
        uint8_t parameters;
        int16_t ours[3];
        int16_t theirs[3];
    } cases[] = {
        {0x0C, {7, 7, 7}, {7, 7, 7}},   // filter 0, range 12: both the same
        {0x0D, {3, 3, 3}, {7, 7, 7}},   // range 13: 7 << 12 >> 13 = 3
        {0x0F, {0, 0, 0}, {7, 7, 7}},   // range 15
        {0x4C, {7, 7, 7}, {7, 20, 39}}, // bit 6
        {0xCC, {7, 7, 7}, {7, 7, 7}},   // bits 6 and 7: ffmpeg falls back to filter 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameters " << int(c.parameters));
        std::vector<uint8_t> payload(2324, 0);
        for (size_t group = 0; group < 18; ++group) {
            uint8_t* at = &payload[128 * group];
            memset(at, c.parameters, 16);
            memset(at + 16, 0x77, 112); // every code 7
        }
        write_bytes(dir / "sound.bin", author_sound(0x00, payload));
        ProgramRun peer =
            ProgramTest::run("ffmpeg -nostdin -hide_banner -loglevel error -f psxstr -i sound.bin "
                             "-acodec pcm_s16le -f wav -y peer.wav");
        ASSERT_EQ(peer.exit_code, 0) << peer.err;
        Pcm theirs = read_wav(read_bytes(dir / "peer.wav"));
        Pcm ours = decode_ours(read_bytes(dir / "sound.bin"), 0x00);
        ASSERT_GE(theirs.samples.size(), 3u);
        ASSERT_GE(ours.samples.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ours.samples[i], c.ours[i]) << i;
            EXPECT_EQ(theirs.samples[i], c.theirs[i]) << i;
        }
    }
}

} // namespace
