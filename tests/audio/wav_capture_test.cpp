/*
 * Checks the sound file writer by having the mixer and a voice produce sound, then reading the
 * file's bytes back from a temporary folder. A test opens the file, pumps the writer up to a frame
 * number and finishes it, which puts the real sizes into a header that was opened with zeros. The
 * writer and the mixer keep global state, so SetUp resets the sound and TearDown finishes a file
 * that a failed assertion left open.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_driver.h"
#include "app/wav_writer.h"
#include "audio/mixer.h"
#include "audio/voice.h"
#include "audio_test_support.h"
#include "tests/io/disc_test_helpers.h"
#include "tests/kernel/kernel_test_support.h"

using namespace kernel_test;

namespace {

constexpr uint32_t SOUND = 0x380000;

struct WavFile {
    std::vector<uint8_t> bytes;

    // Joins the bytes from the lowest up, so the result does not depend on the host's byte order.
    // The caller must know that four bytes exist at the offset.
    uint32_t u32(size_t at) const
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    uint32_t u16(size_t at) const { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; }
    std::string text(size_t at) const
    {
        return std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
    }
    // Samples start after the 44 header bytes and a stereo frame takes 4, so 4044 bytes give 1000
    // frames. The size is unsigned: with fewer than 44 bytes the subtraction would wrap to a huge
    // count.
    size_t frames() const { return (bytes.size() - 44) / 4; }
    // The left sample is the first half of its frame, so frame 500 is read at byte 2044; the cast
    // turns 0xFFFD back into -3.
    int16_t left(size_t frame) const { return int16_t(u16(44 + 4 * frame)); }
};

class WavCaptureTest : public KernelTest {
  protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        audio_reset();
        path = folder / "out.wav";
    }
    void TearDown() override { wav_finish(); }

    WavFile read() const { return {disc_test::read_bytes(path)}; }

    disc_test::TempFolder folder;
    std::string path;
};

TEST_F(WavCaptureTest, HeaderDescribesThirtySevenKiloHertzStereoAndItsSizes)
{
    ASSERT_TRUE(wav_open(path.c_str()));
    EXPECT_EQ(read().bytes.size(), 44u);
    EXPECT_EQ(read().u32(4), 0u);
    EXPECT_EQ(read().u32(40), 0u);
    // No catch-up has run, yet the file must still get 1000 frames of silence.
    wav_pump(1000);
    wav_finish();
    WavFile wav = read();
    ASSERT_EQ(wav.bytes.size(), 44u + 4000);
    EXPECT_EQ(wav.text(0), "RIFF");
    // RIFF counts what follows its first 8 bytes: 4044 - 8 = 4036.
    EXPECT_EQ(wav.u32(4), 36u + 4000);
    EXPECT_EQ(wav.text(8), "WAVE");
    EXPECT_EQ(wav.text(12), "fmt ");
    EXPECT_EQ(wav.u32(16), 16u);
    EXPECT_EQ(wav.u16(20), 1u);
    EXPECT_EQ(wav.u16(22), 2u);
    EXPECT_EQ(wav.u32(24), 37800u);
    EXPECT_EQ(wav.u32(28), 151200u);
    EXPECT_EQ(wav.u16(32), 4u);
    EXPECT_EQ(wav.u16(34), 16u);
    EXPECT_EQ(wav.text(36), "data");
    EXPECT_EQ(wav.u32(40), 4000u);
    for (size_t i = 44; i < wav.bytes.size(); ++i)
        ASSERT_EQ(wav.bytes[i], 0) << i;
}

TEST_F(WavCaptureTest, WithoutAFileNothingHappensAndAnUnwritablePathFails)
{
    wav_pump(5000);
    wav_finish();
    // The folder in this path does not exist. After the failed open, pumping and finishing must do
    // as little as they did before it.
    EXPECT_FALSE(wav_open((folder / "missing/out.wav").c_str()));
    wav_pump(5000);
    wav_finish();
    EXPECT_EQ(audio_pull(nullptr, 0), 0);
}

// The header's sizes are 32 bits: a file that reaches them ends there, its
// header still true, and says so once.
TEST_F(WavCaptureTest, AFullFileStopsAtTheLargestSizeItsHeaderHolds)
{
    ASSERT_TRUE(wav_open(path.c_str()));
    // Moving the count leaves room for 10 frames, so the file on disk stays small while its header
    // gives the full size. The second pump finds no room and must not repeat the message.
    wav_capture.frames = WAV_FRAMES_MAX - 10; // as if hours had been written
    testing::internal::CaptureStderr();
    wav_pump(WAV_FRAMES_MAX + 5000);
    wav_pump(WAV_FRAMES_MAX + 9000);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(wav_capture.frames, WAV_FRAMES_MAX);
    EXPECT_EQ(said, "wav: the sound file is full (7.9 hours); the rest of the sound is not written\n");
    wav_finish();
    WavFile wav = read();
    EXPECT_EQ(wav.frames(), 10u);
    EXPECT_EQ(wav.u32(40), 4 * WAV_FRAMES_MAX);
    EXPECT_EQ(wav.u32(4), 36 + 4 * WAV_FRAMES_MAX);
}

TEST_F(WavCaptureTest, SoundLandsAtItsFramesLittleEndian)
{
    ASSERT_TRUE(wav_open(path.c_str()));
    audio_test::put_constant_groups(SOUND, 1, ADPCM_CODING_8_BIT, -3); // 112 frames of -3
    // The voice starts where the output stands, so its 112 frames fill 500 to 611. A sample of -3
    // is 0xFFFD, stored as FD, FF.
    audio_catch_up(500);
    voice_start(SOUND, 1, 1, ADPCM_CODING_8_BIT, nullptr, 0);
    audio_catch_up(2000);
    wav_pump(2000);
    wav_finish();
    WavFile wav = read();
    ASSERT_EQ(wav.frames(), 2000u);
    EXPECT_EQ(wav.left(499), 0);
    EXPECT_EQ(wav.left(500), -3);
    EXPECT_EQ(wav.bytes[44 + 4 * 500], 0xFD);
    EXPECT_EQ(wav.bytes[44 + 4 * 500 + 1], 0xFF);
    EXPECT_EQ(wav.left(611), -3);
    EXPECT_EQ(wav.left(612), 0);
}

// The headless loop keeps the file as long as the emulated time and finishes
// it on both endings: the time limit, and the last process gone.
TEST_F(WavCaptureTest, HeadlessRunsFinishTheFileAtTheEmulatedLength)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> code;
        double seconds;
        uint64_t frames;
    } cases[] = {
        {"limit", {BRA_SELF}, 0.37, 14364}, // whole fields: 19 of them, 5 700 000 cycles
        {"no process left", {moveq(0, 1), TRAP0, F_EXIT}, 2.0, 0},
    };
    for (const Case& c : cases) {
        // Gives each case a fresh machine and sound; gtest itself calls SetUp once per test, not
        // per case.
        SetUp();
        fork(place_module({.name = "spin", .code = c.code}));
        RunOptions options;
        options.emulated_seconds = c.seconds;
        ASSERT_TRUE(wav_open(path.c_str()));
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_headless(options), 0);
        testing::internal::GetCapturedStderr();
        WavFile wav = read();
        // Zero marks a length that depends on the cycles run before the exit. For the time limit,
        // 19 fields of 756 frames give 14364.
        uint64_t expected = c.frames ? c.frames : audio_frame_at(cycle_count());
        EXPECT_EQ(wav.frames(), expected) << c.what;
        EXPECT_EQ(wav.u32(40), 4 * expected) << c.what;
        EXPECT_EQ(wav.u32(4), 36 + 4 * expected) << c.what;
        EXPECT_EQ(frames_written, expected) << c.what;
    }
}

} // namespace
