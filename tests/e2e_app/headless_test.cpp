/*
 * Runs the built vantrel program from command lines and compares its exit code, its two output
 * streams and the files it leaves with exact expectations. The first tests cover runs that end
 * before any emulation: usage errors exit with 2, an unreadable disc or unwritable output with 1.
 * The others play the demo disc without a window and rely on emulated time, 50 fields a second, so
 * field counts and picture names are fixed. Relative paths in the options land in the fixture's
 * scratch folder, where the tests read the results back.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

class Headless : public ProgramTest {};

const std::string DEMO = ProgramTest::build("discs/demo.cue");

// The usage text as the README shows it, so the two never drift apart.
std::string readme_usage()
{
    std::string readme = read_file_text(std::string(VANTREL_SOURCE_DIR) + "/README.md");
    // The text runs from the first "usage: vantrel" up to the code fence that closes its block,
    // keeping the newline before the fence because the program's output ends with one. If the
    // README lost that phrase, substr would throw std::out_of_range; without a closing fence the
    // rest of the README would be returned.
    size_t start = readme.find("usage: vantrel");
    size_t end = readme.find("```", start);
    return readme.substr(start, end - start);
}

TEST_F(Headless, UsageErrorsPrintTheUsageTextAndExitWithTwo)
{
    // x.bin is not created here: the arguments must be refused before the disc is opened, or the
    // run would end with 1 and a disc message instead. The values nan and inf are there because
    // number parsers commonly accept them, and 1e30 because it is finite yet far too large.
    const char* const cases[] = {"--headless",
                                 "--seconds",
                                 "--shots nocolon x.bin",
                                 "--res-byte 26:7 x.bin",
                                 "--cpu-mhz 0 x.bin",
                                 "--nonsense",
                                 "--headless x.bin --seconds -1",
                                 "--headless x.bin --seconds nan",
                                 "--headless x.bin --seconds inf",
                                 "--headless x.bin --cpu-mhz 1e30",
                                 "--headless x.bin --input 1:b",
                                 "--headless x.bin --input nan:b1"};
    for (const char* arguments : cases) {
        ProgramRun result = run(build("vantrel") + " " + arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments;
        EXPECT_EQ(result.err, readme_usage()) << arguments;
        EXPECT_EQ(result.out, "") << arguments;
    }
}

TEST_F(Headless, HelpAndVersionAnswerOnStandardOutput)
{
    ProgramRun help = run(build("vantrel") + " --help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out, readme_usage());
    EXPECT_EQ(help.err, "");

    // The version must be answered although an option comes before it and an unknown one after it;
    // --bogus alone would be a usage error with exit code 2.
    ProgramRun version = run(build("vantrel") + " --nvram x --version --bogus");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.err, "");
    // The release number, then the commit when built from a git checkout.
    EXPECT_TRUE(std::regex_match(
        version.out, std::regex("vantrel " VANTREL_RELEASE "( \\(commit [0-9a-f]{12}(, modified)?\\))?\n")))
        << version.out;
}

TEST_F(Headless, AnswersThatCannotBeWrittenAreErrors)
{
    for (const char* option : {"--help", "--version"}) {
        // Writes to /dev/full fail with "no space left", which buffered output may only notice
        // when it is flushed. The parentheses tie the redirection to the program, so one added
        // after the group cannot override it.
        ProgramRun result = run("(" + build("vantrel") + " " + option + " >/dev/full)");
        EXPECT_EQ(result.exit_code, 1) << option;
        EXPECT_EQ(result.err, "vantrel: cannot write to the standard output\n") << option;
    }
}

TEST_F(Headless, UnreadableDiscExitsWithOne)
{
    ProgramRun result = run(build("vantrel") + " --headless missing.cue");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "cannot read CD-i disc image missing.cue\n");
}

std::string demo_output(int run_number)
{
    return "Vantrel demo disc: the launcher starts five processes\n"
           "reader: Hello from a text file on the demo disc.\n"
           "reader: Each line ends with a carriage return, as OS-9 writes it.\n"
           "saver: run " +
           std::to_string(run_number) +
           " with this NVRAM folder\n"
           "launcher: a child finished with status 0\n"
           "launcher: a child finished with status 0\n"
           "clock: tick 1\n"
           "clock: tick 2\n"
           "clock: tick 3\n"
           "clock: tick 4\n"
           "launcher: a child finished with status 4\n"
           "launcher: a child finished with status 0\n" // the picture, after field 500
           "launcher: a child finished with status 0\n" // the music, at field 500
           "launcher: all children finished, goodbye\n"
           "run ended (0), 500 fields rendered\n";
}

// In the folder --nvram names, and without it in the data folder's "nvram".
TEST_F(Headless, DemoDiscRunsToItsCleanEndAndCountsItsRunsInNvram)
{
    // Each case counts from run 1, so the two folders must be separate and start without a
    // demo_runs file; a shared one would make the second case begin at run 3.
    const struct {
        std::string option;
        std::filesystem::path folder;
    } cases[] = {{" --nvram nvram", dir / "nvram"}, {"", data_folder() / "nvram"}};
    for (const auto& c : cases) {
        for (int run_number = 1; run_number <= 2; ++run_number) {
            // Eleven seconds would allow 550 fields, so the 500 reported show that the demo ended
            // by itself and not at the time limit.
            ProgramRun result = run(build("vantrel") + " --headless " + DEMO + " --seconds 11" + c.option);
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, demo_output(run_number)) << c.option;
        }
        // The count is stored as four bytes, highest first. The explicit length is needed because
        // a string built from the literal alone would stop at its first zero byte and be empty.
        EXPECT_EQ(read_file_text(c.folder / "demo_runs"), std::string("\0\0\0\2", 4)) << c.option;
    }
}

TEST_F(Headless, OneSecondRendersFiftyFieldsAndEveryTwentyFifthIsSaved)
{
    std::filesystem::create_directories(dir / "shots");
    ProgramRun result = run_player(DEMO, "--seconds 1 --shots shots:25");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.err.find("run ended (0), 50 fields rendered\n"), std::string::npos) << result.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "shots")) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(entry.file_size(), 322928u);
    }
    // A directory iterator gives entries in no particular order. The first field is saved besides
    // the multiples of 25, hence 1, 25 and 50.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f00001.png", "f00025.png", "f00050.png"}));
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the trace begins with the line.
    EXPECT_EQ(trace.rfind("disc: 11 files\n", 0), 0u);
    EXPECT_NE(trace.find("*** instruction budget exhausted at tick 100; hottest PCs:\n"), std::string::npos);
}

// Every field gets its snapshot, however far the time slices overshoot the
// runs' targets.
TEST_F(Headless, ShotsEveryFieldMissNone)
{
    std::filesystem::create_directories(dir / "shots");
    ProgramRun result = run_player(DEMO, "--seconds 2 --shots shots:1");
    EXPECT_EQ(result.exit_code, 0);
    int count = 0;
    for (int field = 1; field <= 100; ++field) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.png", field);
        count += std::filesystem::exists(dir / "shots" / name);
    }
    EXPECT_EQ(count, 100);
}

TEST_F(Headless, RunsRepeatThemselves)
{
    // Each run gets its own NVRAM folder, since a shared one would carry the demo's run count into
    // the second run and change its "saver: run" line.
    std::string command = build("vantrel") + " --headless " + DEMO + " --seconds 3";
    ProgramRun first = run(command + " --nvram first --trace first.txt");
    ProgramRun second = run(command + " --nvram second --trace second.txt");
    EXPECT_EQ(first.err, second.err);
    EXPECT_EQ(read_file_text(dir / "first.txt"), read_file_text(dir / "second.txt"));
}

// Only the fields a shot saves are composed; the others still run their
// display programs, so every saved field is the same as when all are composed.
TEST_F(Headless, ShotsAreTheSameWhicheverFieldsAreSaved)
{
    std::filesystem::create_directories(dir / "every");
    std::filesystem::create_directories(dir / "some");
    ASSERT_EQ(run_player(DEMO, "--seconds 3 --shots every:1").exit_code, 0);
    ASSERT_EQ(run_player(DEMO, "--seconds 3 --shots some:7").exit_code, 0);
    std::set<std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "some")) {
        std::string name = entry.path().filename().string();
        std::string picture = read_file_text(entry.path());
        EXPECT_EQ(picture, read_file_text(dir / "every" / name)) << name;
        pictures.insert(picture);
    }
    // Fields 1, 7, 14 and so on to 147 are saved: 1 + 21 = 22 pictures. The set drops duplicates,
    // so this size also proves that no two are alike; with a still picture, the comparison above
    // could not tell a wrong field from the right one.
    EXPECT_EQ(pictures.size(), size_t(1 + 150 / 7)) << "the demo's picture changes with every field";
}

} // namespace

namespace {

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A capture the user asked for that cannot be written is said once on the
// standard error stream; the run itself goes on to its normal end.
TEST_F(Headless, UnwritableShotsAndTraceAreSaidOnce)
{
    ProgramRun result = run(build("vantrel") + " --headless " + DEMO +
                            " --seconds 1 --nvram nvram --shots no/such/dir:10 --trace no/such/t.txt");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(occurrences(result.err, "cannot create trace file no/such/t.txt: No such file or directory; "
                                      "tracing off\n"),
              1u)
        << result.err;
    EXPECT_EQ(occurrences(result.err,
                          "cannot write snapshot no/such/dir/f00001.png: No such file or directory; "
                          "snapshots off\n"),
              1u)
        << result.err;
    // Each of the two messages holds the word once. Fields 1, 10, 20, 30, 40 and 50 are all due
    // for a shot, so a failure reported again at field 10 would raise the count to 3.
    EXPECT_EQ(occurrences(result.err, "cannot"), 2u) << result.err;
    EXPECT_NE(result.err.find("run ended (0), 50 fields rendered\n"), std::string::npos);
}

} // namespace
