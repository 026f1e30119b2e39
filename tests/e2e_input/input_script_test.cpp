#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string INPUT_DISC = ProgramTest::build("discs/input.cue");

class InputScriptRun : public ProgramTest {};

// ptr_watch writes every change it reads from /ptr; the script presses,
// moves and holds the stick at given emulated seconds.
TEST_F(InputScriptRun, ScriptedInputReachesTheGameThroughThePointerDevice)
{
    ProgramRun result =
        run_player(INPUT_DISC, "--boot ptr_watch --seconds 3 --input 0.5:b1 --input 1:m:100,-50 "
                               "--input 1.5:s:1,0,0.5 --input 2.5:b3");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "pointer: at 01800118\n" // (384, 280)
                          "pointer: buttons 00000000\n"
                          "pointer: buttons 00008001\n" // 0.5 s: button 1
                          "pointer: buttons 00000000\n" // 0.7 s: released
                          "pointer: at 01e400e6\n"      // 1 s: (484, 230)
                          "pointer: at 022400e6\n"      // 1.5 s: the stick adds 64
                          "pointer: at 01e400e6\n"      // 2 s: the stick is let go
                          "pointer: buttons 00008003\n" // 2.5 s: buttons 1 and 2
                          "pointer: buttons 00000000\n"
                          "run ended (-1), 150 fields rendered\n");
    EXPECT_TRUE(traced("        input: buttons 1\n")) << trace;
    EXPECT_TRUE(traced("        input: buttons 3\n"));
}

TEST_F(InputScriptRun, BadEntriesAreUsageErrors)
{
    const char* const cases[] = {"2:x1", "1:m:100", "5:s:1,0", "2:b"};
    for (const char* entry : cases) {
        ProgramRun result = run_player(INPUT_DISC, std::string("--input ") + entry);
        EXPECT_EQ(result.exit_code, 2) << entry;
        EXPECT_EQ(result.err.rfind("usage: vantrel", 0), 0u) << entry;
    }
}

} // namespace
