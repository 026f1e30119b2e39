// --wav through the player itself: the file is created at start-up (or the
// run refused), filled as the headless run goes and finished on both endings,
// as long as the emulated time run.
#include <cstdint>
#include <string>

#include "tests/support/run_program.h"

namespace {

class WavCapture : public ProgramTest {
  protected:
    struct Wav {
        std::string bytes;
        uint32_t u32(size_t at) const
        {
            uint32_t value = 0;
            for (int i = 3; i >= 0; --i)
                value = value << 8 | uint8_t(bytes[at + size_t(i)]);
            return value;
        }
        uint64_t frames() const { return (bytes.size() - 44) / 4; }
    };
    Wav read(const std::string& name) const { return {read_file_text(dir / name)}; }
};

const std::string DEMO = ProgramTest::build("discs/demo.cue");

TEST_F(WavCapture, UnwritableFileRefusesTheRun)
{
    ProgramRun result = run_player(DEMO, "--seconds 1 --wav missing/out.wav");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "cannot write missing/out.wav\n");
}

// One frame per 1/37 800 s of the final cycle count (the last field run ends
// with the time slice that passes the limit, a little after it), and the
// demo's music produced ahead of that moment: at most a sector of 2016
// frames.
TEST_F(WavCapture, TimeLimitGivesTheEmulatedTimeRun)
{
    ProgramRun result = run_player(DEMO, "--seconds 1 --wav out.wav");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    Wav wav = read("out.wav");
    EXPECT_GE(wav.frames(), 37800u);
    EXPECT_LT(wav.frames(), 37800u + 756 + 2016);
    EXPECT_EQ(wav.bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.u32(4), 36 + 4 * wav.frames());
    EXPECT_EQ(wav.u32(24), 37800u);
    EXPECT_EQ(wav.u32(40), 4 * wav.frames());
    EXPECT_EQ(wav.bytes.size() % 4, 0u);
}

// The demo's processes all end in field 501: the run stops there and the file
// is finished with the length of the time actually run, and the music
// produced ahead of it.
TEST_F(WavCapture, RunThatEndsEarlyStillFinishesTheFile)
{
    ProgramRun result = run_player(DEMO, "--seconds 30 --wav out.wav");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.err.find("run ended (0), 500 fields rendered\n"), std::string::npos) << result.err;
    Wav wav = read("out.wav");
    EXPECT_EQ(wav.u32(40), 4 * wav.frames());
    EXPECT_EQ(wav.u32(4), 36 + 4 * wav.frames());
    EXPECT_GE(wav.frames(), 500u * 756);
    EXPECT_LT(wav.frames(), 501u * 756 + 2016);
}

} // namespace
