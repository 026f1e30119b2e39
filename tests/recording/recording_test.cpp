/*
 * Steps the recorder through pointer and pace changes and compares the text it leaves, then loads
 * good and damaged texts for replay and steps through the result. A recording is started, stepped
 * with rising cycle counts and closed, and the finished file appears under its own name at the
 * close. A replay is loaded whole into replay_state, and its steps then write pointer_state and
 * planet_pace. These are globals, as are the environment variables that shift a replay, so the
 * fixture resets the pointer, the replay and the variables on both sides of a test. Files live in
 * the test's own folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "input/pointer.h"
#include "input/recording.h"
#include "input/replay.h"
#include "kernel/scheduler.h"
#include "tests/support/run_program.h"
#include "tests/support/trace_capture.h"

namespace fs = std::filesystem;

namespace {

// Recorder and replay keep their state outside this class, so a test that adds another global or
// environment variable has to put it back itself or extend both SetUp and TearDown.
class Recording : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        pointer_reset();
        replay_clear();
        // The loader reads these two variables, and a value inherited from the shell would move
        // the cycle counts the tests compare.
        unsetenv("VT_REPLAY_SHIFT");
        unsetenv("VT_REPLAY_SHIFT_FROM");
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a recording that the test left open does not reach
        // the next one.
        recording_close();
        replay_clear();
        pointer_reset();
        unsetenv("VT_REPLAY_SHIFT");
        unsetenv("VT_REPLAY_SHIFT_FROM");
        ProgramTest::TearDown();
    }

    std::string path(const char* name) const { return (dir / name).string(); }

    // Returns the full path, so a test can write a file and load it in one go. Binary mode and the
    // explicit length put the text on disk byte for byte, which matters for the cases without a
    // final newline.
    std::string write(const char* name, const std::string& text) const
    {
        std::FILE* file = std::fopen(path(name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return path(name);
    }
};

// The numbers are hexadecimal floats: the reset pointer is at 0x1.8p+8 = 384 and 0x1.18p+8 = 280,
// and the move by 10 gives 0x1.8ap+8 = 394. Six steps leave four lines, since those at 300 and
// 1500 find the pointer as it was last written.
TEST_F(Recording, ALineIsWrittenWheneverThePointerChangesAndOnlyThen)
{
    ASSERT_TRUE(recording_start(path("session.vtrec").c_str(), 70));
    EXPECT_FALSE(fs::exists(path("session.vtrec"))); // named when finished
    recording_step(0);                               // the first step always writes
    recording_step(300);                             // nothing changed
    pointer_move(10, 0);
    recording_step(600);
    pointer_set_buttons(POINTER_BUTTON_2);
    recording_step(900);
    // The change test must look at the bits: -0.0 == 0.0 holds, so an ordinary comparison would
    // miss this step and the line at 1200 would be absent.
    pointer_state.stick_x = -0.0; // another bit pattern than 0, the same value
    recording_step(1200);
    recording_step(1500);
    recording_close();
    EXPECT_FALSE(recording_active());
    EXPECT_EQ(read_file_text(path("session.vtrec")),
              "VTREC 1 speed 70\n"
              "0 0x1.8p+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
              "600 0x1.8ap+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
              "900 0x1.8ap+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 2\n"
              "1200 0x1.8ap+8 0x1.18p+8 -0x0p+0 0x0p+0 0x0p+0 0x0p+0 2\n");
    // The working file has to be gone once its content stands under the final name.
    EXPECT_FALSE(fs::exists(path("session.vtrec.tmp")));
}

TEST_F(Recording, AStartedRecordingReplacesTheOldFileWhenItIsFinished)
{
    const std::string old = "VTREC 1 speed 100\n5 0x1p+0 0x1p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n";
    write("session.vtrec", old);
    ASSERT_TRUE(recording_start(path("session.vtrec").c_str(), 100));
    recording_step(0);
    EXPECT_EQ(read_file_text(path("session.vtrec")), old); // whole until the new one is finished
    recording_close();
    // Nothing of the old line at cycle 5 survives: the new text replaces the file and is not
    // appended to it.
    EXPECT_EQ(read_file_text(path("session.vtrec")),
              "VTREC 1 speed 100\n0 0x1.8p+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n");
}

TEST_F(Recording, ARecordingThatCannotBeCreatedIsReportedAndTheRunGoesOn)
{
    testing::internal::CaptureStderr();
    // The parent folders do not exist, so the start fails at once. The caller gets false plus one
    // message on stderr, and later steps and the close must tolerate that no recording is active.
    EXPECT_FALSE(recording_start(path("no/such/folder/session.vtrec").c_str(), 100));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write recording " +
                                                          path("no/such/folder/session.vtrec") +
                                                          ": the session is not recorded\n");
    EXPECT_FALSE(recording_active());
    recording_step(0); // nothing to write to: nothing happens
    recording_close();
}

TEST_F(Recording, RealsReadBackToTheIdenticalBits)
{
    // These are values where a decimal or rounded format would slip: fractions without an exact
    // binary form, the smallest subnormal (5e-324), the smallest normal double, and a zero whose
    // sign bit is set.
    const double values[] = {0.1, 1.0 / 3.0, -64.0, 767.0, 5e-324, 2.2250738585072014e-308, -0.0};
    for (double value : values) {
        char line[256];
        std::snprintf(line, sizeof line, "12 %a %a %a %a %a %a 3\n", value, value, value, value, value,
                      value);
        ReplayEntry entry;
        ASSERT_TRUE(replay_parse_line(line, entry)) << line;
        // memcmp instead of ==, because == would accept 0.0 for -0.0. x is the first real of the
        // line and lead_y the last, so a field shifted by one would show up here or in the cycle
        // and buttons below.
        EXPECT_EQ(std::memcmp(&entry.x, &value, sizeof value), 0) << line;
        EXPECT_EQ(std::memcmp(&entry.lead_y, &value, sizeof value), 0) << line;
        EXPECT_EQ(entry.cycle, 12u);
        EXPECT_EQ(entry.buttons, 3);
    }
}

// Building blocks for the damaged files: a header with pace 80, an entry at cycle 100 with button
// value 1, and one at 200 with the buttons released.
const char* const HEADER = "VTREC 1 speed 80\n";
const char* const GOOD = "100 0x1p+8 0x1p+7 0x0p+0 0x0p+0 0x0p+0 0x0p+0 1\n";
const char* const LATER = "200 0x1p+8 0x1p+7 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n";

TEST_F(Recording, DamagedRecordingsKeepTheEntriesBeforeTheDamage)
{
    // One file text and what loading it must give. An empty note means that stderr stays empty,
    // which also holds for files refused outright with -1.
    struct Case {
        const char* what;
        std::string text;
        int pace;      // -1: cannot be read at all
        size_t loaded; // entries kept
        const char* note;
    };
    // A std::string copy, so that header + GOOD concatenates; two plain character pointers cannot
    // be added.
    const std::string header = HEADER;
    const Case cases[] = {
        {"empty", "", -1, 0, ""},
        {"another header", "VTREC 3 speed 80\n" + std::string(GOOD), -1, 0, ""},
        {"version 2 with a pace line", "VTREC 2 speed 80\n" + std::string(GOOD) + "150 pace 70\n" + LATER, 80,
         3, ""},
        {"a pace line in version 1", header + GOOD + "150 pace 70\n" + LATER, 80, 1, "line 3 is damaged"},
        {"a pace of 0", "VTREC 2 speed 80\n" + std::string(GOOD) + "150 pace 0\n", 80, 1,
         "line 3 is damaged"},
        {"a pace line with more", "VTREC 2 speed 80\n150 pace 70 1\n", 80, 0, "line 2 is damaged"},
        {"no pace", "VTREC 1 speed\n", -1, 0, ""},
        {"a pace beyond an int", "VTREC 1 speed 99999999999\n", -1, 0, ""},
        {"a negative pace", "VTREC 1 speed -5\n" + std::string(GOOD), -5, 1, ""},
        {"header only", header, 80, 0, ""},
        {"good", header + GOOD + LATER, 80, 2, ""},
        {"a last line without its newline", header + GOOD + "200 0x1p+8 0x1p+7 0 0 0 0 0", 80, 2, ""},
        {"a truncated last line", header + GOOD + "200 0x1p+8 0x1p+7 0x0p+0", 80, 1, "line 3 is damaged"},
        {"a damaged line", header + GOOD + "hello\n" + LATER, 80, 1, "line 3 is damaged"},
        {"a negative cycle count", header + GOOD + "-200 0 0 0 0 0 0 0\n", 80, 1, "line 3 is damaged"},
        {"a cycle count past 64 bits", header + "18446744073709551616 0 0 0 0 0 0 0\n", 80, 0,
         "line 2 is damaged"},
        {"buttons past an int", header + GOOD + "300 0 0 0 0 0 0 4294967296\n", 80, 1, "line 3 is damaged"},
        {"a NaN", header + GOOD + "300 nan 0 0 0 0 0 0\n", 80, 1, "line 3 is damaged"},
        {"an infinity", header + GOOD + "300 0 -inf 0 0 0 0 0\n", 80, 1, "line 3 is damaged"},
        {"a real too large for a double", header + GOOD + "300 0 0 1e999 0 0 0 0\n", 80, 1,
         "line 3 is damaged"},
        {"glued fields", header + "300 0x1p+80x1p+7 0 0 0 0 0\n", 80, 0, "line 2 is damaged"},
        {"time going backwards", header + LATER + GOOD + LATER, 80, 3, ""},
        {"a line longer than a record", header + GOOD + std::string(400, '7') + "\n" + LATER, 80, 1,
         "line 3 is damaged"},
    };
    for (const Case& c : cases) {
        std::string file = write("case.vtrec", c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(replay_load(file.c_str()), c.pace) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        // The cases share one replay_state. "header only" follows a case that loaded an entry, so
        // its 0 also shows that a load discards the entries of the file before.
        EXPECT_EQ(replay_state.entries.size(), c.loaded) << c.what;
        if (c.note[0])
            EXPECT_EQ(err, "recording " + file + ": " + c.note + "; replaying the " +
                               std::to_string(c.loaded) + " entries before it\n")
                << c.what;
        else
            EXPECT_EQ(err, "") << c.what;
    }
    EXPECT_EQ(replay_load(path("missing.vtrec").c_str()), -1);
}

// The long line has no newline at all, so a reader that collects a whole line before checking it
// would take in 100 MiB. The entry ahead of it must still be kept.
TEST_F(Recording, AHundredMegabyteLineIsDamagedNotLoaded)
{
    std::string file = path("huge.vtrec");
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fputs(HEADER, out);
    std::fputs(GOOD, out);
    std::string chunk(1 << 20, '1');
    for (int i = 0; i < 100; ++i)
        std::fwrite(chunk.data(), 1, chunk.size(), out);
    std::fclose(out);
    testing::internal::CaptureStderr();
    EXPECT_EQ(replay_load(file.c_str()), 80);
    // Ends the capture begun above; the text itself is not compared here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(replay_state.entries.size(), 1u);
}

TEST_F(Recording, TheShiftMovesEntriesFromItsStartWithoutWrapping)
{
    std::string file =
        write("shift.vtrec", std::string(HEADER) + GOOD + LATER + "18446744073709551000 0 0 0 0 0 0 0\n");
    struct Case {
        const char* shift;
        const char* from; // null: unset
        uint64_t first, second, last;
    };
    // Shifted counts stop at the ends of the 64-bit range: 100 - 150 gives 0, and
    // 18446744073709551000 + 1000 gives UINT64_MAX. The start is compared with the count in the
    // file: with 150, the entry at 100 stays although 1100 would lie past it, and 200 becomes
    // 1200. The last shift is the lowest signed 64-bit value, whose negation does not fit in that
    // type.
    const Case cases[] = {
        {"1000", nullptr, 1100, 1200, UINT64_MAX},
        {"1000", "150", 100, 1200, UINT64_MAX},
        {"-150", nullptr, 0, 50, 18446744073709550850u},
        {"-9223372036854775808", nullptr, 0, 0, 18446744073709551000u - 9223372036854775808u},
    };
    for (const Case& c : cases) {
        setenv("VT_REPLAY_SHIFT", c.shift, 1);
        // Without the unset, a start from an earlier case would stay in the environment and hold
        // back entries of this one.
        if (c.from)
            setenv("VT_REPLAY_SHIFT_FROM", c.from, 1);
        else
            unsetenv("VT_REPLAY_SHIFT_FROM");
        // The shift is applied while loading, so the file is loaded again for each case and the
        // entries already carry their moved counts.
        ASSERT_EQ(replay_load(file.c_str()), 80);
        ASSERT_EQ(replay_state.entries.size(), 3u);
        EXPECT_EQ(replay_state.entries[0].cycle, c.first) << c.shift;
        EXPECT_EQ(replay_state.entries[1].cycle, c.second) << c.shift;
        EXPECT_EQ(replay_state.entries[2].cycle, c.last) << c.shift;
    }
}

TEST_F(Recording, AReplayStepAppliesEveryEntryDueTheLastOneWinning)
{
    std::string file =
        write("steps.vtrec", std::string(HEADER) + "10 0x1p+4 0x1p+5 0x1p+6 -0x1p+6 0x1p+1 0x1p+2 1\n"
                                                   "20 0x1p+5 0x1p+5 0x0p+0 0x0p+0 0x0p+0 0x0p+0 3\n"
                                                   "20 0x1p+6 0x1p+5 0x0p+0 0x0p+0 0x0p+0 0x0p+0 3\n"
                                                   "35 0x1.2p+9 0x1p+5 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n");
    ASSERT_EQ(replay_load(file.c_str()), 80);
    EXPECT_EQ(replay_next_event(), 10u);
    // One cycle before the first entry: no log line, and x is still the 384 of the reset.
    std::string logged = capture_trace([] { replay_step(9); });
    EXPECT_EQ(logged, "");
    EXPECT_EQ(pointer_state.x, 384.0);

    // An entry is due when its count equals the step's, not just when it lies below.
    logged = capture_trace([] { replay_step(10); });
    EXPECT_EQ(logged, "        replay: buttons 1\n");
    EXPECT_EQ(pointer_state.x, 16.0);
    EXPECT_EQ(pointer_state.stick_y, -64.0);
    EXPECT_EQ(pointer_state.lead_y, 4.0);
    EXPECT_EQ(replay_next_event(), 20u);

    // Both entries at 20 are due. The first sets x to 32 and the second to 64, which is what
    // remains, while the one at 35 waits.
    logged = capture_trace([] { replay_step(34); });
    EXPECT_EQ(logged, "        replay: buttons 3\n"); // once: the second entry keeps the buttons
    EXPECT_EQ(pointer_state.x, 64.0);
    EXPECT_EQ(pointer_state.stick_x, 0.0);
    EXPECT_EQ(replay_next_event(), 35u);

    replay_step(1000);
    EXPECT_EQ(pointer_state.x, 576.0); // set exactly: the position is not limited
    EXPECT_EQ(pointer_state.buttons, 0);
    // UINT64_MAX stands for no further entry.
    EXPECT_EQ(replay_next_event(), UINT64_MAX);
}

// Cycle counts that go back are not damage: an entry at or below the count
// already reached is applied at the next step, and of the entries due in one
// step the last one wins; the next entry above the count holds back those
// after it.
TEST_F(Recording, EntriesBehindTheCycleCountAreAppliedAtTheNextStep)
{
    std::string file =
        write("back.vtrec", std::string(HEADER) + "100 0x1p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
                                                  "300 0x1p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
                                                  "200 0x1p+2 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 1\n"
                                                  "400 0x1p+3 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 1\n"
                                                  "50 0x1p+4 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 2\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(replay_load(file.c_str()), 80);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // All five are kept in file order; sorting them by cycle count would change the outcome of the
    // steps below.
    ASSERT_EQ(replay_state.entries.size(), 5u);
    struct Step {
        uint64_t cycle;
        double x;
        int buttons;
        uint64_t next_event;
    } steps[] = {
        {250, 1, 0, 300},        // 300 holds back the 200 after it
        {300, 4, 1, 400},        // 300, then 200: the last one wins
        {400, 16, 2, UINT64_MAX} // 400, then 50
    };
    // At 250 the entry at 200 is already overdue, but the one at 300 stands before it in the file,
    // so x remains 1. The next event is read after the step and names that blocking entry.
    for (const Step& s : steps) {
        replay_step(s.cycle);
        EXPECT_EQ(pointer_state.x, s.x) << s.cycle;
        EXPECT_EQ(pointer_state.buttons, s.buttons) << s.cycle;
        EXPECT_EQ(replay_next_event(), s.next_event) << s.cycle;
    }
}

// A pace change is a line of its own at its cycle count, and makes the file
// version 2, so that a reader of version 1 refuses it; a session without one
// stays version 1 (the first test). A replay applies it at that count.
TEST_F(Recording, APaceChangeIsRecordedAndReplayedAtItsCycle)
{
    ASSERT_TRUE(recording_start(path("pace.vtrec").c_str(), 100));
    recording_step(0);
    // Called before the step of the same cycle, so the pace line comes ahead of the pointer line
    // at 450.
    recording_pace(450, 70);
    pointer_move(10, 0);
    recording_step(450);
    // No pointer step follows, so this line must reach the file without one.
    recording_pace(900, 50);
    recording_close();
    EXPECT_EQ(read_file_text(path("pace.vtrec")), "VTREC 2 speed 100\n"
                                                  "0 0x1.8p+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
                                                  "450 pace 70\n"
                                                  "450 0x1.8ap+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
                                                  "900 pace 50\n");

    // Puts x back to 384, so the 394 expected below can come only from the replay.
    pointer_reset();
    planet_pace = 100;
    ASSERT_EQ(replay_load(path("pace.vtrec").c_str()), 100);
    ASSERT_EQ(replay_state.entries.size(), 4u);
    replay_step(449);
    EXPECT_EQ(planet_pace, 100);
    std::string logged = capture_trace([] { replay_step(450); });
    EXPECT_EQ(logged, "        replay: pace 70\n");
    EXPECT_EQ(planet_pace, 70);
    EXPECT_EQ(pointer_state.x, 394.0);
    EXPECT_EQ(replay_next_event(), 900u);
    replay_step(900);
    EXPECT_EQ(planet_pace, 50);
    // The pace is a global that this fixture's TearDown does not touch, so it is set back here.
    planet_pace = 100;
}

} // namespace
