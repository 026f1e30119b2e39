/*
 * Checks that a session recorded by the player can be replayed to give the same run again. Most
 * tests record a run with scripted input, replay the file, and compare terminal text, trace, shots
 * and sound between the two. Others write a recording by hand to fix the exact cycle of an entry,
 * the pace or a bad header, and use --replay and --record together so that the new recording shows
 * what the replay did. Runs keep their files apart by name, so a run that continues another has to
 * be given the other's NVRAM folder.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e_state/named_runs.h"

namespace {

class RecordReplay : public NamedRuns {
  protected:
    // The player on the state disc for 4 s with its trace in NAME.txt, shots
    // in NAME_shots, sound in NAME.wav and NVRAM in NVRAM_nvram (NAME_nvram
    // by default).
    ProgramRun player(const std::string& arguments, const std::string& name, const std::string& nvram = "")
    {
        // The caller's arguments come last so that they can override: a later --seconds 2 replaces
        // the 4 given here. The default NVRAM folder differs from run to run, so nothing saved by
        // one run reaches the next.
        return named_run(build("discs/state.cue"), name, 10, (nvram.empty() ? name : nvram) + "_nvram",
                         "--seconds 4 --wav " + name + ".wav " + arguments);
    }

    // The trace without the lines that tell where input came from: the
    // script's "input:" and the replay's "replay:" lines.
    std::string trace_without_input_lines(const std::string& name)
    {
        // The prefixes are matched at the start of the line, indentation included, so a line that
        // merely mentions input further along is kept.
        std::istringstream lines(text(name + ".txt"));
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("        input: ", 0) != 0 && line.rfind("        replay: ", 0) != 0)
                kept += line + "\n";
        return kept;
    }

    // Puts a hand-made recording into the scratch folder and gives back its name, ready for a
    // command line.
    std::string write(const char* name, const std::string& contents)
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a player starts to read it.
        std::ofstream(dir / name, std::ios::binary) << contents;
        return name;
    }
};

TEST_F(RecordReplay, AReplayedRecordingRepeatsTheRecordedRun)
{
    // The four inputs cover both buttons, a pointer move and the stick. The replay below gets no
    // --input, so whatever it does with the pointer has to come from the file.
    ProgramRun recorded = player("--record session.vtrec --input 1:b1 --input 1.5:m:30,40 "
                                 "--input 2:s:0.5,-0.5,1 --input 2.5:b2",
                                 "recorded");
    ProgramRun replayed = player("--replay session.vtrec", "replayed");
    ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    std::string session = text("session.vtrec");
    // The opening entry is at cycle 0 with the values 384 and 280, written as hexadecimal floats
    // because these keep a double exactly, where rounded decimals could make the replay drift.
    EXPECT_EQ(session.rfind("VTREC 1 speed 100\n0 0x1.8p+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n", 0), 0u)
        << session;
    // The header, the opening entry and one entry for each of the four inputs would make six
    // lines, so at least one input has to produce several.
    EXPECT_GT(std::count(session.begin(), session.end(), '\n'), 6);

    EXPECT_EQ(replayed.err, recorded.err); // the game's terminal, the pointer it read among it
    EXPECT_NE(recorded.err.find("field: pointer buttons 00008002"), std::string::npos);
    EXPECT_TRUE(text("replayed.wav") == text("recorded.wav"));
    EXPECT_TRUE(shots("replayed") == shots("recorded"));
    // Fields 0 to 200 in steps of 10 make 21 shots; without this count two empty folders would
    // also compare equal.
    EXPECT_EQ(shots("recorded").size(), 21u);
    EXPECT_EQ(trace_without_input_lines("replayed"), trace_without_input_lines("recorded"));
    // The filter above drops these lines, so this check is what shows the replay itself delivering
    // a button.
    EXPECT_NE(text("replayed.txt").find("        replay: buttons 2\n"), std::string::npos);
}

TEST_F(RecordReplay, TheDemoReplaysWithTheSameSoundAndPictures)
{
    const std::string demo = build("discs/demo.cue");
    auto demo_run = [&](const std::string& arguments, const std::string& name) {
        return named_run(demo, name, 25, name + "_nvram", "--seconds 6 --wav " + name + ".wav " + arguments);
    };
    ProgramRun recorded =
        demo_run("--record demo.vtrec --input 1:b1 --input 2:m:100,-50 --input 3:b2", "recorded");
    ProgramRun replayed = demo_run("--replay demo.vtrec", "replayed");
    ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, recorded.err);
    std::string wav = text("recorded.wav");
    // Guards the comparison below against passing on two silent files; 44 is the length of the WAV
    // header.
    EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos); // the demo's music
    EXPECT_TRUE(text("replayed.wav") == wav);
    EXPECT_TRUE(shots("replayed") == shots("recorded"));
}

TEST_F(RecordReplay, AReplayContinuedFromAStateGoesOnWithTheNextEntry)
{
    // The state is saved at 2 s, after the press at 1.9 s and before the move at 2.5 s and the
    // second button at 3 s. The continued run must therefore pick up in the middle of the
    // recording.
    ASSERT_EQ(player("--record session.vtrec --input 1.9:b1 --input 2.5:m:30,40 --input 3:b2", "recorded")
                  .exit_code,
              0);
    ProgramRun whole = player("--replay session.vtrec", "whole");
    ProgramRun first = player("--replay session.vtrec --save-state 2:half.vtstate", "first");
    // Two seconds from the state reach the same 4 s end as the whole run, and the NVRAM folder is
    // the one the first half left behind.
    ProgramRun second =
        player("--replay session.vtrec --load-state half.vtstate --seconds 2", "second", "first");
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE(second.err.find("field: pointer buttons 00008002"), std::string::npos) << second.err;
    // Has to stop the test on failure: the sizes are unsigned, so a longer second text would wrap
    // the subtraction below and make substr throw.
    ASSERT_LT(second.err.size(), whole.err.size());
    EXPECT_EQ(whole.err.substr(whole.err.size() - second.err.size()), second.err);
    std::string continued = without_first_line(text("second.txt"));
    std::string whole_trace = text("whole.txt");
    ASSERT_LT(continued.size(), whole_trace.size());
    EXPECT_TRUE(ends_with(whole_trace, continued));
}

TEST_F(RecordReplay, AnEntryInTheMiddleOfAFieldLandsInThatField)
{
    // 150 000 cycles into the field from 15 000 000 to 15 300 000: the field
    // run stops there (at the end of the time slice running then) instead of
    // at the field's end, and a recording made meanwhile shows the press there.
    write("mid.vtrec", "VTREC 1 speed 100\n"
                       "0 0x1.8p+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n"
                       "15150000 0x1.8p+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 1\n");
    ASSERT_EQ(player("--replay mid.vtrec --record again.vtrec", "mid").exit_code, 0);
    // Skips the header and the entry at cycle 0, then reads the cycle that begins the next one. If
    // there is no further entry, cycle stays 0 and the lower bound fails.
    std::istringstream lines(text("again.vtrec"));
    std::string header, first;
    unsigned long long cycle = 0;
    std::getline(lines, header);
    std::getline(lines, first);
    lines >> cycle;
    EXPECT_GE(cycle, 15150000u);
    // 15000000 / 400 is 37500 cycles, so the limit is 15187500. That is well short of the field's
    // end at 15300000, so input held back until then would fail.
    EXPECT_LT(cycle, 15150000u + 15000000u / 400); // within the time slice that ran then
}

TEST_F(RecordReplay, TheReplayGivesItsPaceUnlessSpeedIsGiven)
{
    // A pace of 70 differs from the 100 that the other recordings carry, so it can only have come
    // from this file.
    write("slow.vtrec", "VTREC 1 speed 70\n0 0x1.8p+8 0x1.18p+8 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0\n");
    // A recording starts with the pace in force, so it shows which one that is.
    ASSERT_EQ(player("--replay slow.vtrec --record paced.vtrec", "paced").exit_code, 0);
    EXPECT_EQ(text("paced.vtrec").rfind("VTREC 1 speed 70\n", 0), 0u);
    ASSERT_EQ(player("--replay slow.vtrec --speed 100 --record given.vtrec", "given").exit_code, 0);
    EXPECT_EQ(text("given.vtrec").rfind("VTREC 1 speed 100\n", 0), 0u);
}

TEST_F(RecordReplay, UnreadableReplaysEndTheRunAndUnwritableRecordingsDoNot)
{
    write("bad.vtrec", "VTREC 9 speed 100\n");
    for (const char* name : {"missing.vtrec", "bad.vtrec"}) {
        ProgramRun result = player(std::string("--replay ") + name, "x");
        EXPECT_EQ(result.exit_code, 1) << name;
        // The message is the entire output, without a "run ended" line, so the player gives up
        // before running the game.
        EXPECT_EQ(result.err, std::string("cannot read recording ") + name + "\n");
    }
    ProgramRun result = player("--record no/such/folder/a.vtrec", "y");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(
        result.err.rfind("cannot write recording no/such/folder/a.vtrec: the session is not recorded\n", 0),
        0u)
        << result.err;
    // All 4 s are played, 200 fields at 50 a second, although the recording could not be opened.
    EXPECT_NE(result.err.find("run ended (-1), 200 fields rendered\n"), std::string::npos);
}

} // namespace
