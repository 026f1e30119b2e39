// However a run ends (its time used up, a fatal stop deep in the emulation, a
// start-up that fails after the files were opened), the recording stands
// under its own name and reads back, the WAV header gives the file's true
// sizes and the trace is complete.
#include <cstdint>
#include <filesystem>
#include <string>

#include "input/replay.h"
#include "tests/support/run_program.h"

namespace {

const std::string KERNEL_DISC = ProgramTest::build("discs/kernel.cue");

uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class RunEndFiles : public ProgramTest {
  protected:
    // The player's per-user data folder goes to the scratch folder, not the
    // user's own.
    std::string sealed_environment() const
    {
        return "HOME='" + dir.string() + "' XDG_DATA_HOME='" + (dir / "data").string() + "' ";
    }

    // The WAV file's frames, once its header is checked against its length.
    uint64_t expect_whole_wav(const std::string& what)
    {
        std::string wav = read_file_text(dir / "out.wav");
        EXPECT_GE(wav.size(), 44u) << what;
        if (wav.size() < 44)
            return 0;
        uint64_t data_bytes = wav.size() - 44;
        EXPECT_EQ(data_bytes % 4, 0u) << what;
        EXPECT_EQ(le32(wav, 4), 36 + data_bytes) << what;
        EXPECT_EQ(le32(wav, 40), data_bytes) << what;
        return data_bytes / 4;
    }

    // The recording's entries, once it is found under its own name and read
    // back whole.
    size_t expect_whole_recording(const std::string& what)
    {
        EXPECT_FALSE(std::filesystem::exists(dir / "rec.vtrec.tmp")) << what;
        testing::internal::CaptureStderr();
        int pace = replay_load((dir / "rec.vtrec").string().c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what; // no damaged line
        EXPECT_EQ(pace, 100) << what;
        size_t entries = replay_state.entries.size();
        replay_clear();
        return entries;
    }
};

TEST_F(RunEndFiles, EveryEndingLeavesTheFilesWhole)
{
    struct Case {
        const char* arguments;
        int exit_code;
        const char* last_error_line;
        uint64_t frames_at_least; // sound of 37 800 frames a second
        size_t entries;           // recording lines after the header
    };
    const Case cases[] = {
        {"--boot k_spin --seconds 1", 0, "run ended (-1), 50 fields rendered\n", 37800, 1},
        {"--boot k_late_trap --seconds 5", 1, "unsupported TRAP #1 at 01004e in k_late_trap\n",
         37800 * 4 / 10, 1},
        {"--boot k_missing --seconds 5", 1, "", 0, 0},
        {"--load-state missing.vtstate --seconds 5", 1, "", 0, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "rec.vtrec");
        ProgramRun result =
            run_player(KERNEL_DISC, std::string(c.arguments) + " --record rec.vtrec --wav out.wav",
                       sealed_environment());
        EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments << ": " << result.err;
        EXPECT_TRUE(ends_with(result.err, c.last_error_line)) << c.arguments << ": " << result.err;
        EXPECT_GE(expect_whole_wav(c.arguments), c.frames_at_least) << c.arguments;
        EXPECT_EQ(expect_whole_recording(c.arguments), c.entries) << c.arguments;
        EXPECT_EQ(trace.rfind("disc: 12 files\n", 0), 0u) << c.arguments;
        EXPECT_TRUE(ends_with(trace, "\n")) << c.arguments << ": " << trace;
    }
}

} // namespace
