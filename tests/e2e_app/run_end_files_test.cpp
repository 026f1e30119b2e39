// However a run ends (its time used up, a fatal stop deep in the emulation, a
// start-up that fails after the files were opened, SIGTERM or SIGINT), the
// recording stands under its own name and reads back, the WAV header gives
// the file's true sizes and the trace is complete.
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>

#include "input/replay.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"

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

// A run far too long to wait for is stopped once its sound file grows: it
// ends at the next field as a normal end would, with 128 + the signal.
TEST_F(RunEndFiles, StopSignalsEndAHeadlessRunAtAFieldWithItsFilesWhole)
{
    struct Case {
        int signal_number;
        const char* name;
        int exit_code;
    };
    const Case cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}};
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "out.wav");
        BackgroundProgram player({std::string(VANTREL_BINARY_DIR) + "/vantrel", "--headless",
                                  std::string(VANTREL_BINARY_DIR) + "/discs/kernel.cue", "--boot", "k_spin",
                                  "--seconds", "86400", "--wav", "out.wav", "--record", "rec.vtrec",
                                  "--trace", "trace.txt", "--nvram", "nvram"},
                                 {"HOME=" + dir.string(), "XDG_DATA_HOME=" + (dir / "data").string()}, dir,
                                 dir / "out.txt", dir / "err.txt");
        ASSERT_TRUE(wait_for_folder(dir, [&] {
            std::error_code error;
            return std::filesystem::file_size(dir / "out.wav", error) > 44 && !error;
        })) << c.name;
        player.signal(c.signal_number);
        ASSERT_EQ(player.wait_for_exit(), c.exit_code) << c.name;

        std::string err = read_file_text(dir / "err.txt");
        EXPECT_EQ(err.find("run stopped by " + std::string(c.name) + ", "), 0u) << err;
        EXPECT_TRUE(ends_with(err, " fields rendered\n")) << err;
        EXPECT_GT(expect_whole_wav(c.name), 0u);
        EXPECT_EQ(expect_whole_recording(c.name), 1u);
        std::string trace_text = read_file_text(dir / "trace.txt");
        EXPECT_EQ(trace_text.rfind("disc: 12 files\n", 0), 0u) << c.name;
        EXPECT_TRUE(ends_with(trace_text, "*** run stopped by " + std::string(c.name) + "\n")) << trace_text;
    }
}

} // namespace
