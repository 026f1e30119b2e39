/*
 * Drives the trap dispatcher with hand-written programs and checks the trace text, the returned
 * registers and the carry flag. Most tests fork a process with start(), load its arguments into
 * the core's registers and serve one call through system_call(), so no program code has to run.
 * Two tests let run_until() execute real TRAP instructions instead: the header test and the TRAP
 * #1 test. A process must be current before a call is served directly, because the trace header
 * takes its number, module name and offset from it. Errors come back as carry set with the code in
 * the low word of D1.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel_test_support.h"

using namespace kernel_test;

namespace {

class Dispatcher : public KernelTest {
  protected:
    // The process spins on a branch to itself, but that code is never executed here. It only gives
    // the calls an owner with terminal paths 0 to 2 and a name for the trace.
    ProcessDescriptor& start(const ModuleRecipe& recipe)
    {
        ProcessDescriptor& process = fork(place_module(recipe));
        make_current(process);
        return process;
    }

    // The trace text after the header's call name.
    static std::string detail(const std::string& trace, const std::string& call)
    {
        // Call names are padded to nine columns, so the detail starts nine characters after the
        // name begins, however short the name is. A trace without the call is returned whole,
        // which makes a failed comparison show what was logged.
        size_t at = trace.find(call);
        return at == std::string::npos ? trace : trace.substr(at + 9);
    }
};

TEST_F(Dispatcher, TraceHeaderNamesProcessOffsetAndCall)
{
    fork(place_module({.name = "boot", .code = {TRAP0, F_ID, TRAP0, F_EXIT}}));
    std::string trace = capture_trace([] { run_until(300000); });
    // Offsets count from the module's start: the code follows the 0x48-byte header, and each call
    // takes two words, so the second TRAP is at 0x4C. F$ID leaves D1 at zero, which F$Exit then
    // reports as the status. The module goes away because the process held its only link.
    EXPECT_EQ(trace, "[1 boot] 000048 F$ID      -> 1\n"
                     "[1 boot] 00004c F$Exit    status 0\n"
                     "        process 1 (boot) exits, status 0\n"
                     "        module boot removed from memory\n");
}

// Code below the process's module (here at 0x8000, the module at 0x10000)
// shows its offset as the plain 32-bit difference.
TEST_F(Dispatcher, TraceHeaderOffsetBelowTheModule)
{
    start({.name = "low", .code = {BRA_SELF}});
    mem_put_word(0x8000, TRAP0);
    mem_put_word(0x8002, F_ID);
    // The dispatcher expects PC just past the TRAP word, on the call code. The trap itself is at
    // 0x8000, and 0x8000 - 0x10000 gives ffff8000.
    m68k_set_reg(M68K_REG_PC, 0x8002);
    std::string trace = capture_trace([] { dispatch_trap(0); });
    EXPECT_EQ(trace, "[1 low] ffff8000 F$ID      -> 1\n");
}

TEST_F(Dispatcher, StubsSucceedAndChangeNothing)
{
    start({.name = "stubby", .code = {BRA_SELF}});
    for (uint16_t code : {0x0B, 0x0D, 0x0F, 0x18, 0x1A, 0x1B, 0x1F, 0x26, 0x52}) {
        m68k_set_reg(M68K_REG_D0, 0x11);
        m68k_set_reg(M68K_REG_D1, 0x22);
        m68k_set_reg(M68K_REG_A0, 0x123456);
        // Carry is set beforehand so that finding it clear proves the stub cleared it.
        m68k_set_reg(M68K_REG_SR, 0x2001);
        std::string trace = capture_trace([&] { EXPECT_TRUE(system_call(code)); });
        EXPECT_NE(trace.find(" d0=11 d1=22 a0=123456 (stub)\n"), std::string::npos) << trace;
        EXPECT_FALSE(carry());
        EXPECT_EQ(reg(M68K_REG_D0), 0x11u);
        EXPECT_EQ(reg(M68K_REG_D1), 0x22u);
        // PC has passed both the TRAP word and the call code; stopping at +2 would execute the
        // code as an instruction.
        EXPECT_EQ(reg(M68K_REG_PC), TRAP_ADDRESS + 4);
    }
}

TEST_F(Dispatcher, UnimplementedCallsAnswerUnknownService)
{
    start({.name = "asker", .code = {BRA_SELF}});
    struct Case {
        uint16_t code;
        // Codes without a known name are shown in hexadecimal after F$, even in the I$ range, as
        // with 0x90.
        const char* name;
    } cases[] = {{0x0E, "F$STrap"},  {0x12, "F$SchBit"}, {0x2A, "F$2a"}, {0x57, "F$SigMask"},
                 {0x80, "I$Attach"}, {0x81, "I$Detach"}, {0x90, "F$90"}, {0xFFFF, "F$ffff"}};
    for (const Case& c : cases) {
        m68k_set_reg(M68K_REG_D0, 1);
        m68k_set_reg(M68K_REG_D1, 0xABCD0002);
        m68k_set_reg(M68K_REG_D2, 3);
        m68k_set_reg(M68K_REG_A0, 0x4);
        std::string trace = capture_trace([&] { system_call(c.code); });
        char expected[128];
        // The offset is TRAP_ADDRESS less the module's address: 0xA80000 - 0x10000 = 0xA70000.
        std::snprintf(expected, sizeof expected,
                      "[1 asker] a70000 %-9s d0=1 d1=abcd0002 d2=3 a0=000004 UNIMPLEMENTED\n", c.name);
        EXPECT_EQ(trace, expected);
        EXPECT_TRUE(carry());
        // Only the low word of D1 takes the error code d0; the caller's high word abcd survives.
        EXPECT_EQ(reg(M68K_REG_D1), 0xABCD00D0u);
        EXPECT_EQ(reg(M68K_REG_D0), 1u);
        EXPECT_EQ(reg(M68K_REG_D2), 3u);
    }
}

TEST_F(Dispatcher, OtherTrapsStopTheProgram)
{
    fork(place_module({.name = "boot", .code = {TRAP1, 0x0006}}));
    // The message gives the absolute address, 0x10000 + 0x48, not the module offset used in the
    // trace. EXPECT_EXIT runs the statement in a child process, so the exit does not end the test
    // run.
    EXPECT_EXIT(run_until(300000), ::testing::ExitedWithCode(1), "unsupported TRAP #1 at 010048 in boot");
}

TEST_F(Dispatcher, WriteLineGoesToTheTerminal)
{
    start({.name = "writer", .code = {BRA_SELF}});
    const char text[] = "hi\rafter";
    for (size_t i = 0; i < sizeof text; ++i)
        mem_put_byte(0x8100 + uint32_t(i), uint8_t(text[i]));
    m68k_set_reg(M68K_REG_D0, 1);
    m68k_set_reg(M68K_REG_A0, 0x8100);
    m68k_set_reg(M68K_REG_D1, 8);
    testing::internal::CaptureStderr();
    std::string trace = capture_trace([&] { system_call(0x8C); });
    std::string written = testing::internal::GetCapturedStderr();
    // The line ends at the carriage return, which reaches the terminal as a newline. Of the 8
    // bytes offered, 3 count as written, including the return.
    EXPECT_EQ(written.substr(0, 3), "hi\n");
    EXPECT_FALSE(carry());
    EXPECT_EQ(reg(M68K_REG_D1), 3u);
    EXPECT_NE(trace.find("I$WritLn  path 1 buf 008100 count 8 -> 3\n"), std::string::npos) << trace;
}

TEST_F(Dispatcher, BadPathNumbersFail)
{
    start({.name = "paths", .code = {BRA_SELF}});
    struct Case {
        uint16_t code;
        uint32_t path;
    } cases[] = {{0x8F, 7},  {0x8F, 40}, {0x89, 3},     {0x8A, 0x10000 | 32},
                 {0x82, 31}, {0x8D, 5},  {0x8E, 0xFFFF}};
    for (const Case& c : cases) {
        m68k_set_reg(M68K_REG_D0, c.path);
        system_call(c.code);
        EXPECT_TRUE(carry()) << c.code;
        EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, uint32_t(E_BAD_PATH)) << c.code;
    }
    m68k_set_reg(M68K_REG_D0, 40);
    m68k_set_reg(M68K_REG_D1, 0);
    m68k_set_reg(M68K_REG_A0, 0);
    std::string trace = capture_trace([&] { system_call(0x89); });
    EXPECT_EQ(detail(trace, "I$Read"), " path 40 buf 000000 count 0 -> error c9\n");
}

TEST_F(Dispatcher, DupAndCloseUseTheLowestFreeNumber)
{
    ProcessDescriptor& process = start({.name = "dupper", .code = {BRA_SELF}});
    m68k_set_reg(M68K_REG_D0, 0xBEEF0001);
    system_call(0x82);
    EXPECT_FALSE(carry());
    // Numbers 0 to 2 hold the terminal paths, so 3 is the lowest free one. Only the low word of D0
    // changes.
    EXPECT_EQ(reg(M68K_REG_D0), 0xBEEF0003u);
    EXPECT_EQ(process.paths[3], 1);
    EXPECT_EQ(path_table[1].uses, 1001);

    m68k_set_reg(M68K_REG_D0, 0);
    system_call(0x8F);
    EXPECT_FALSE(carry());
    EXPECT_EQ(process.paths[0], -1);
    m68k_set_reg(M68K_REG_D0, 2);
    system_call(0x82);
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 0u);
    EXPECT_EQ(process.paths[0], 2);

    // With every local number taken the duplicate is closed again.
    for (int n = 0; n < PROCESS_PATH_COUNT; ++n)
        if (process.paths[n] == -1)
            process.paths[n] = 2;
    int uses = path_table[2].uses;
    m68k_set_reg(M68K_REG_D0, 2);
    system_call(0x82);
    EXPECT_FALSE(carry());
    // Running out of local numbers is not reported through carry: the low word of D0 becomes
    // 0xFFFF, that is -1, and the use count shows that the duplicate was given back.
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(path_table[2].uses, uses);
}

TEST_F(Dispatcher, OpenOfAMissingFileLogsTheError)
{
    start({.name = "opener", .code = {BRA_SELF}});
    const char name[] = "nothing";
    for (size_t i = 0; i < sizeof name; ++i)
        mem_put_byte(0x8100 + uint32_t(i), uint8_t(name[i]));
    m68k_set_reg(M68K_REG_A0, 0x8100);
    // Only the low byte of D0 is the mode: 0x101 is logged as mode 1.
    m68k_set_reg(M68K_REG_D0, 0x101);
    std::string trace = capture_trace([&] { system_call(0x84); });
    EXPECT_EQ(detail(trace, "I$Open"), " \"nothing\" mode 1 -> error d8\n");
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, uint32_t(E_PATH_NOT_FOUND));

    m68k_set_reg(M68K_REG_A0, 0x8100);
    trace = capture_trace([&] { system_call(0x86); });
    EXPECT_EQ(detail(trace, "I$ChgDir"), " \"nothing\" (ignored)\n");
    // Changing directory succeeds even for a name that the open has just failed to find.
    EXPECT_FALSE(carry());
}

} // namespace
