/*
 * Boots small guest modules from the kernel disc in the player and checks how the emulated kernel
 * starts, forks, chains, sleeps, allocates and fails. Each test boots one module through the
 * fixture, then compares the whole of stderr, where the guest's own lines come before the player's
 * closing line, so an extra or reordered line fails the test. The trace is searched for pieces
 * that show the kernel's side of the same calls. Guest values are printed in hexadecimal, while
 * process ids, exit statuses and tick counts in the trace are decimal.
 */
#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string KERNEL_DISC = ProgramTest::build("discs/kernel.cue");

class KernelDisc : public ProgramTest {
  protected:
    // Boots `module` from the kernel disc for `seconds` of emulated time,
    // with the trace in trace.txt.
    ProgramRun boot(const std::string& module, const std::string& seconds = "1")
    {
        // One emulated second is 50 fields or 100 ticks, as the k_spin run shows; a module that
        // ends or blocks for good stops the run sooner.
        return run_player(KERNEL_DISC, "--boot " + module + " --seconds " + seconds);
    }
};

TEST_F(KernelDisc, BootProcessRegistersAndParameterBlock)
{
    ProgramRun result = boot("k_boot");
    EXPECT_EQ(result.exit_code, 0);
    // The guest's text comes out on stderr, so stdout has to stay empty.
    EXPECT_EQ(result.out, "");
    // The memory starts at 200000: 0x100 of data and 0x400 of stack put the stack top, a7, at
    // 200500. The parameters begin there (a5) and their single byte, a carriage return, still
    // takes 0x10, so a1, the end, is 200510. a6 points 0x8000 past the start of the data, and a3
    // is the module's address.
    EXPECT_EQ(result.err, "d0 00000001\n" // process id
                          "d1 00000000\n"
                          "d2 00000080\n" // priority
                          "d3 00000003\n" // paths
                          "d5 00000001\n" // parameter bytes
                          "d6 00000510\n" // data 0x100 + stack 0x400 + parameters 0x10
                          "a1 00200510\n"
                          "a3 00010000\n"
                          "a5 00200500\n"
                          "a6 00208000\n"
                          "a7 00200500\n"
                          "parameter byte 0000000d\n"
                          "module start 00010000\n"
                          "run ended (0), 0 fields rendered\n");
    // The text stops before the size, so the module may grow without breaking the test.
    EXPECT_TRUE(traced("        module k_boot           at 010000 size ")) << trace;
    EXPECT_TRUE(traced("        k_boot: data 200000-200510 a6=208000 stack top 200500 params 1 bytes\n"));
}

TEST_F(KernelDisc, ForkPassesParametersAndWaitCollectsTheStatus)
{
    ProgramRun result = boot("k_fork");
    EXPECT_EQ(result.exit_code, 0);
    // 0x2a is the priority 42 of the fork, while the parent keeps 0x80. 0x16 is 22 parameter
    // bytes: the 21 characters of the greeting and one closing byte, which the trace shows as a
    // dot.
    EXPECT_EQ(result.err, "parent: forked 00000002\n"
                          "child: id 00000002\n"
                          "child: priority 0000002a\n"
                          "child: paths 00000003\n"
                          "child: parameter bytes 00000016\n"
                          "hello from the parent\n"
                          "parent: waited for 00000002\n"
                          "parent: child status 00000003\n"
                          "parent: second wait error 000000e2\n"
                          "parent: missing module error 000000d8\n"
                          "parent: id 00000001\n"
                          "parent: priority 00000080\n"
                          "run ended (0), 0 fields rendered\n");
    EXPECT_TRUE(
        traced("[1 k_fork] 000058 F$Fork    \"k_child\" params \"hello from the parent.\" (22) addmem 40 "
               "paths 3 prio 42\n"))
        << trace;
    EXPECT_TRUE(traced("        -> child process 2\n"));
    EXPECT_TRUE(traced("F$Wait    (blocking)\n"));
    // One string spans both trace lines, so the module must go directly after its process exits.
    EXPECT_TRUE(
        traced("        process 2 (k_child) exits, status 3\n        module k_child removed from memory\n"));
    EXPECT_TRUE(traced("F$Wait    -> no children\n"));
    // The additional memory of e2 is the same value as the error of the failed wait just before.
    EXPECT_TRUE(traced("\"k_nowhere\" params \"\" (0) addmem e2 paths 3 prio 42\n        -> error d8\n"));
}

TEST_F(KernelDisc, ChainKeepsTheIdAndStartsTheNewModule)
{
    ProgramRun result = boot("k_chain");
    EXPECT_EQ(result.exit_code, 0);
    // A chain to a missing module returns to the caller with d8, and the process lives on to chain
    // again.
    EXPECT_EQ(result.err, "chain: missing module error 000000d8\n"
                          "chained: id 00000001\n"
                          "chained\n"
                          "run ended (0), 0 fields rendered\n");
    // The old module goes first, then the new data area takes the same addresses. The 8 parameter
    // bytes fit in 0x10, so the end is again 200510.
    EXPECT_TRUE(traced("        module k_chain removed from memory\n"
                       "        k_chained: data 200000-200510 a6=208000 stack top 200500 params 8 bytes\n"))
        << trace;
    // The guest's exit status stays in the trace: the player still exits with 0.
    EXPECT_TRUE(traced("        process 1 (k_chained) exits, status 5\n"));
}

// 10 ticks from tick 0 end at tick 9; 128/256 s are 50 more ticks: the
// process ends at tick 59, in field 29, having used almost no cycles.
TEST_F(KernelDisc, SleepForms)
{
    ProgramRun result = boot("k_sleep");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "sleep: d0 00000000\n"
                          "sleep: d0 00000000\n"
                          "sleep: d0 00000000\n"
                          "sleep: d0 00000000\n"
                          "run ended (0), 29 fields rendered\n");
    EXPECT_TRUE(traced("F$Sleep   10 ticks\n"));
    // The trace prints the count as the guest gave it: this is the sleep of 128/256 s, which lasts
    // 50 ticks.
    EXPECT_TRUE(traced("F$Sleep   128 ticks\n"));
    EXPECT_TRUE(traced("F$Sleep   1 ticks\n"));
    EXPECT_TRUE(traced("F$Sleep   2 ticks\n"));
}

TEST_F(KernelDisc, MemGrowsInsideTheHeadRoom)
{
    ProgramRun result = boot("k_mem");
    EXPECT_EQ(result.exit_code, 0);
    // The end is the start 200000 plus the size, before and after growing. The refused request
    // gives error cf (207), and the trace shows the process still at 2010.
    EXPECT_EQ(result.err, "mem: size 00000510\n"
                          "mem: end 00200510\n"
                          "mem: size 00002010\n"
                          "mem: end 00202010\n"
                          "mem: error 000000cf\n"
                          "run ended (0), 0 fields rendered\n");
    EXPECT_TRUE(traced("F$Mem     40511 (have 2010) -> no room\n")) << trace;
}

TEST_F(KernelDisc, UnimplementedCallsFailAndStubsSucceed)
{
    ProgramRun result = boot("k_calls");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "calls: F$SchBit error 000000d0\n"
                          "calls: F$SigMask error 000000d0\n"
                          "calls: F$SSpd carry 00000000\n"
                          "run ended (0), 0 fields rendered\n");
    EXPECT_TRUE(traced("[1 k_calls] 000048 F$SchBit  d0=1 d1=0 d2=80 a0=000000 UNIMPLEMENTED\n")) << trace;
    // Here d1= names the register and d0 is its value, the error 0xd0 of the call before.
    EXPECT_TRUE(traced("F$SigMask d0=1 d1=d0 d2=80 a0="));
    EXPECT_TRUE(traced("F$SSpd    d0=1 d1=21 a0="));
    EXPECT_TRUE(traced(" (stub)\n"));
    // 208 is 0xd0, the error of the unimplemented calls.
    EXPECT_TRUE(traced("        process 1 (k_calls) exits, status 208\n"));
}

TEST_F(KernelDisc, SleepingForeverIsADeadlock)
{
    ProgramRun result = boot("k_deadlock");
    EXPECT_EQ(result.exit_code, 0);
    // -2 marks the deadlock: the run stops at once instead of idling through its second.
    EXPECT_EQ(result.err, "deadlock: sleeping until a signal\n"
                          "run ended (-2), 0 fields rendered\n");
    EXPECT_TRUE(traced("F$Sleep   0 ticks (until signal)\n"
                       "*** deadlock: all processes blocked with nothing pending (sleeping=1)\n"
                       "    process 1 k_deadlock     state 3 ev 0\n"))
        << trace;
}

TEST_F(KernelDisc, TrapOneStopsTheProgram)
{
    ProgramRun result = boot("k_trap1");
    // Unlike a deadlock or used-up time, this gives exit code 1 and no closing "run ended" line.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "trap1: before the trap\n"
                          "unsupported TRAP #1 at 010050 in k_trap1\n");
    EXPECT_TRUE(traced("[1] 010050 TRAP #1 code 0006: unsupported\n")) << trace;
}

TEST_F(KernelDisc, UsedUpTimeReportsTheHottestPcs)
{
    ProgramRun result = boot("k_spin");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "run ended (-1), 50 fields rendered\n");
    // The loop's two addresses share 400 samples evenly, four for each of the 100 ticks.
    EXPECT_TRUE(traced("*** instruction budget exhausted at tick 100; hottest PCs:\n"
                       "    pc 01004a (k_spin+0004a) x200\n"
                       "    pc 010048 (k_spin+00048) x200\n"))
        << trace;
}

} // namespace
