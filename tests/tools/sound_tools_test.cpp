// The sound tools as the build runs them: music_synth composes the demo's
// sound, adpcm_encode turns a WAV file into sector payloads or sound groups.

#include "tests/tools/tool_run.h"
#include "tools/adpcm_encoder.h"

#include <string>
#include <vector>

namespace {

// The top byte is widened to unsigned before its shift because 0x80 or more, promoted to int and
// shifted by 24, would reach the sign bit. Bytes A8 93 00 00 give 0x93A8, which is 37800.
uint32_t le32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Builds a WAV file in memory: a 44-byte header, then the samples in the order given, so stereo
// input must already be interleaved. `bits` changes only the header fields; the samples are
// written as 16-bit values whatever it says, which is enough for a case that must be refused
// because of its header.
std::vector<uint8_t> wav_file(uint32_t rate, uint16_t channels, uint16_t bits,
                              const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes(44, 0);
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    // Stores the low `count` bytes of `value`, lowest first. It overwrites the zeroed header and
    // never grows it, so `at + count` must stay within 44.
    auto put = [&](size_t at, uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: two samples make 4 data bytes, so 40 is
    // stored for a 48-byte file.
    put(4, 36 + data_bytes, 4);
    memcpy(&bytes[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, channels, 2);
    put(24, rate, 4);
    put(28, rate * channels * bits / 8, 4);
    put(32, channels * bits / 8, 2);
    put(34, bits, 2);
    memcpy(&bytes[36], "data", 4);
    put(40, data_bytes, 4);
    for (int16_t sample : samples) {
        bytes.push_back(static_cast<uint8_t>(sample));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    return bytes;
}

class SoundTools : public ToolTest {};

TEST_F(SoundTools, SynthesizerWritesTheSamePiecesEveryTime)
{
    const struct {
        const char* piece;
        uint16_t channels;
        // Frames at 37800 Hz: 8 seconds of music, 0.7 seconds of chime and 1 second of tone.
        uint32_t frames;
    } pieces[] = {{"music", 2, 8 * 37800}, {"chime", 1, 26460}, {"tone", 2, 37800}};
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.piece);
        ASSERT_EQ(run("music_synth", std::string(piece.piece) + " a.wav"), 0) << errors;
        ASSERT_EQ(run("music_synth", std::string(piece.piece) + " b.wav"), 0) << errors;
        std::vector<uint8_t> bytes = read_bytes(dir / "a.wav");
        EXPECT_EQ(bytes, read_bytes(dir / "b.wav"));
        // Stops the test on a wrong size, since the header reads and the two-byte peak loop below
        // index without checks. Music needs 44 + 2 * 2 * 302400 = 1209644 bytes.
        ASSERT_EQ(bytes.size(), 44 + 2u * piece.channels * piece.frames);
        EXPECT_EQ(bytes[22], piece.channels);
        EXPECT_EQ(le32(&bytes[24]), 37800u);
        // Loud enough to hear, with headroom for the two to sound together.
        int peak = 0;
        for (size_t at = 44; at < bytes.size(); at += 2) {
            peak = std::max(peak, std::abs(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8)));
        }
        EXPECT_GT(peak, 12000);
        // Two peaks below 16000 add up to less than 32000, which still fits a 16-bit sample.
        EXPECT_LT(peak, 16000);
    }
    EXPECT_EQ(run("music_synth", "song a.wav"), 2);
}

// The coding follows the WAV file: stereo from its channels, 18 900 Hz from
// its rate, 8 bits from --bits; the output is what the encoder library makes.
TEST_F(SoundTools, EncoderTakesTheCodingFromTheWavFile)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 5000; ++i) {
        // A sawtooth from -10000 to 9999 that first wraps at i = 541, where 20017 % 20000 - 10000
        // = -9983.
        samples.push_back(static_cast<int16_t>((i * 37) % 20000 - 10000));
    }
    const struct {
        uint32_t rate;
        uint16_t channels;
        const char* options;
        // In these cases bit 0 marks stereo, bit 2 marks 18900 Hz and bit 4 marks 8 bits, so 0x15
        // is all three together.
        uint8_t coding;
        bool groups;
    } cases[] = {{37800, 1, "", 0x00, false},
                 {37800, 2, "", 0x01, false},
                 {18900, 1, "--groups", 0x04, true},
                 {18900, 2, "--bits 8", 0x15, false},
                 {37800, 1, "--bits 8 --groups", 0x10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        write_bytes(dir / "in.wav", wav_file(c.rate, c.channels, 16, samples));
        ASSERT_EQ(run("adpcm_encode", std::string(c.options) + " in.wav out"), 0) << errors;
        size_t frames = samples.size() / c.channels;
        // The expected bytes come from the same library, so this checks the coding, frame count
        // and output form the tool picks, not the quality of the encoding.
        std::vector<uint8_t> expected = c.groups ? adpcm_encode_groups(c.coding, samples.data(), frames)
                                                 : adpcm_encode_sectors(c.coding, samples.data(), frames);
        EXPECT_EQ(read_bytes(dir / "out"), expected);
    }
}

TEST_F(SoundTools, EncoderRefusesWhatItCannotEncode)
{
    const struct {
        std::vector<uint8_t> wav;
        std::string message;
    } cases[] = {
        {wav_file(44100, 2, 16, {1, 2}), "rate is 44100 Hz (37800 or 18900 needed)"},
        {wav_file(37800, 2, 8, {1, 2}), "only 16-bit PCM"},
        {wav_file(37800, 3, 16, {1, 2, 3}), "must be mono or stereo"},
        {{'R', 'I', 'F', 'F'}, "is not a WAV file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        write_bytes(dir / "in.wav", c.wav);
        EXPECT_EQ(run("adpcm_encode", "in.wav out"), 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
    EXPECT_EQ(run("adpcm_encode", "missing.wav out"), 1);
    EXPECT_NE(errors.find("cannot read missing.wav"), std::string::npos) << errors;
    // in.wav still holds the four bytes of the last case, which gave exit code 1 above. Code 2
    // here therefore shows that a bad command line is reported ahead of a bad file.
    EXPECT_EQ(run("adpcm_encode", "--bits 6 in.wav out"), 2);
    EXPECT_EQ(run("adpcm_encode", "in.wav"), 2);
}

} // namespace
