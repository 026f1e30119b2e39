#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e_state/named_runs.h"

namespace fs = std::filesystem;

namespace {

class HeadlessState : public NamedRuns {
  protected:
    // The player on the state disc with the trace in NAME.txt, shots in
    // NAME_shots and the NVRAM folder NVRAM_nvram (NAME_nvram by default).
    ProgramRun player(const std::string& arguments, const std::string& name, const std::string& nvram = "")
    {
        return named_run(build("discs/state.cue"), name, 25, (nvram.empty() ? name : nvram) + "_nvram",
                         arguments);
    }
};

TEST_F(HeadlessState, ARunContinuedFromAStateEqualsTheWholeRun)
{
    // A press and a held stick that last across the save, and a move after it.
    const std::string input = " --input 4.9:b1 --input 4.8:s:1,0,0.5 --input 6:m:50,-20";
    ProgramRun whole = player("--seconds 10 --wav whole.wav" + input, "whole");
    ProgramRun first = player("--seconds 5 --save-state 5:half.vtstate" + input, "part");
    ProgramRun second = player("--load-state half.vtstate --seconds 5 --wav part.wav" + input, "part");
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    ASSERT_EQ(first.exit_code, 0) << first.err;
    ASSERT_EQ(second.exit_code, 0) << second.err;

    EXPECT_NE(whole.err.find("run ended (-1), 500 fields rendered\n"), std::string::npos) << whole.err;
    EXPECT_NE(second.err.find("run ended (-1), 500 fields rendered\n"), std::string::npos) << second.err;
    // What the game wrote to the terminal after 5 s (the pointer it read
    // among it), the trace after the start-up's first line, every field shot,
    // the sound after 5 s and the NVRAM file.
    EXPECT_NE(second.err.find("field: pointer buttons 00000000\nfield: pointer at 01c00118\n"),
              std::string::npos);
    EXPECT_TRUE(ends_with(whole.err, second.err)) << whole.err << "\n----\n" << second.err;
    std::string continued = without_first_line(text("part.txt"));
    EXPECT_GT(continued.size(), 10000u);
    EXPECT_TRUE(ends_with(text("whole.txt"), continued)) << continued.substr(0, 300);
    std::map<std::string, std::string> whole_shots = shots("whole");
    std::map<std::string, std::string> part_shots = shots("part");
    EXPECT_EQ(part_shots.size(), whole_shots.size());
    EXPECT_TRUE(part_shots == whole_shots);
    const size_t five_seconds = 44 + 5 * 37800 * 4; // WAV header, then 4 bytes a frame
    std::string whole_wav = text("whole.wav");
    std::string part_wav = text("part.wav");
    ASSERT_EQ(part_wav.size(), whole_wav.size());
    EXPECT_TRUE(part_wav.compare(five_seconds, std::string::npos, whole_wav, five_seconds) == 0);
    EXPECT_EQ(text("part_nvram/st_count"), text("whole_nvram/st_count"));
    EXPECT_EQ(text("part_nvram/st_count"), std::string("\0\0\0\x0f", 4));
}

TEST_F(HeadlessState, TheDemoContinuedFromAStateSoundsAndLooksAsTheWholeRun)
{
    // The demo disc: a picture changing every field, music streamed by a CD
    // play, a chime from a soundmap, a clock, a reader and the NVRAM saver.
    const std::string demo = build("discs/demo.cue");
    auto demo_run = [&](const std::string& arguments, const std::string& name, const std::string& nvram) {
        return named_run(demo, name, 50, nvram, "--wav " + name + ".wav " + arguments);
    };
    ProgramRun whole = demo_run("--seconds 11", "whole", "whole_nvram");
    ProgramRun first = demo_run("--seconds 4.5 --save-state 4.5:demo.vtstate", "first", "part_nvram");
    ProgramRun second = demo_run("--load-state demo.vtstate --seconds 6.5", "second", "part_nvram");
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    ASSERT_EQ(first.exit_code, 0) << first.err;
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_TRUE(ends_with(whole.err, second.err)) << whole.err << "\n----\n" << second.err;
    std::string continued = without_first_line(text("second.txt"));
    EXPECT_TRUE(ends_with(text("whole.txt"), continued));
    std::map<std::string, std::string> whole_shots = shots("whole");
    std::map<std::string, std::string> second_shots = shots("second");
    ASSERT_EQ(second_shots.size(), 6u); // fields 250 to 500
    for (const auto& [name, picture] : second_shots)
        EXPECT_TRUE(whole_shots[name] == picture) << name;
    const size_t at_state = 44 + size_t(4.5 * 37800) * 4; // WAV header, then 4 bytes a frame
    std::string whole_wav = text("whole.wav");
    std::string second_wav = text("second.wav");
    ASSERT_EQ(second_wav.size(), whole_wav.size());
    EXPECT_TRUE(second_wav.compare(at_state, std::string::npos, whole_wav, at_state) == 0);
    EXPECT_NE(whole_wav.find_first_not_of('\0', at_state), std::string::npos); // there is sound after it
    EXPECT_EQ(text("part_nvram/demo_runs"), text("whole_nvram/demo_runs"));
}

TEST_F(HeadlessState, AStateLoadedAndSavedAgainIsTheSameFile)
{
    ASSERT_EQ(player("--seconds 3 --save-state 2.5:a.vtstate", "a").exit_code, 0);
    ASSERT_EQ(player("--load-state a.vtstate --seconds 0 --save-state 0:b.vtstate", "b", "a").exit_code, 0);
    ASSERT_EQ(player("--load-state b.vtstate --seconds 1 --save-state 0:c.vtstate", "c", "a").exit_code, 0);
    EXPECT_GT(text("a.vtstate").size(), 100u);
    EXPECT_TRUE(text("b.vtstate") == text("a.vtstate"));
    EXPECT_TRUE(text("c.vtstate") == text("a.vtstate"));
}

TEST_F(HeadlessState, StatesThatCannotBeLoadedOrSavedEndTheRunWithOne)
{
    ASSERT_EQ(run(build("vantrel") + " --headless " + build("discs/demo.cue") +
                  " --nvram n --seconds 1 --save-state 1:demo.vtstate")
                  .exit_code,
              0);
    struct Case {
        std::string arguments;
        std::string err_line;
    };
    const Case cases[] = {
        {"--load-state missing.vtstate", "cannot load state missing.vtstate: the file cannot be read\n"},
        {"--load-state demo.vtstate", "cannot load state demo.vtstate: it belongs to another disc\n"},
        {"--seconds 1 --save-state 2:late.vtstate", "state late.vtstate not saved: the run ended first\n"},
        {"--seconds 1 --save-state 0.5:no/such/folder.vtstate",
         "cannot write state no/such/folder.vtstate\n"},
    };
    for (const Case& c : cases) {
        ProgramRun result = player(c.arguments, "x");
        EXPECT_EQ(result.exit_code, 1) << c.arguments;
        EXPECT_NE(result.err.find(c.err_line), std::string::npos) << c.arguments << "\n" << result.err;
    }
    EXPECT_FALSE(fs::exists(dir / "late.vtstate"));
}

TEST_F(HeadlessState, SaveStateTakesATimeAndAFile)
{
    for (const char* value : {"5", "x:f", "-1:f", "5:", ":f"}) {
        ProgramRun result = player(std::string("--save-state ") + value, "x");
        EXPECT_EQ(result.exit_code, 2) << value;
        EXPECT_EQ(result.err.rfind("usage: vantrel", 0), 0u) << value;
    }
    // FILE keeps its colons: only the first one ends the time.
    ProgramRun result = player("--seconds 0.5 --save-state 0.1:a:b.vtstate", "x");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(fs::exists(dir / "a:b.vtstate"));
}

} // namespace
