// The exception vectors and their ILLEGAL stubs, and the report that an
// unserved exception or an illegal opcode ends the program with. The fatal
// cases run code at CODE_ADDRESS in supervisor mode and die in a child.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "cpu/m68k.h"
#include "machine/cpu_binding.h"
#include "machine/log.h"
#include "machine/memory.h"

namespace {

constexpr uint32_t CODE_ADDRESS = 0x200000;
constexpr uint32_t STACK_TOP = 0x100000;
constexpr uint32_t SUPERVISOR_SR = 0x2700;

// Distinct register contents, so a swapped or misnumbered register line shows.
uint32_t data_register_value(int n)
{
    return 0xD0D00000u + uint32_t(n);
}
uint32_t address_register_value(int n)
{
    return 0xA0A00000u + uint32_t(n);
}

// Sets up the machine and runs code until the binding stops the program.
// With stacked_pc, the stack already holds an exception frame (status
// register, then that PC), as if an exception had just been taken.
void run_code(std::initializer_list<uint16_t> code, uint32_t stacked_pc = 0)
{
    mem_init();
    cpu_binding_init();
    uint32_t address = CODE_ADDRESS;
    for (uint16_t word : code) {
        mem_put_word(address, word);
        address += 2;
    }
    if (stacked_pc) {
        mem_put_word(STACK_TOP, SUPERVISOR_SR);
        mem_put_long(STACK_TOP + 2, stacked_pc);
    }
    m68k_set_reg(M68K_REG_SR, SUPERVISOR_SR);
    for (int n = 0; n < 8; ++n)
        m68k_set_reg(M68kRegister(M68K_REG_D0 + n), data_register_value(n));
    for (int n = 0; n < 7; ++n)
        m68k_set_reg(M68kRegister(M68K_REG_A0 + n), address_register_value(n));
    m68k_set_reg(M68K_REG_A7, STACK_TOP);
    m68k_set_reg(M68K_REG_PC, CODE_ADDRESS);
    m68k_execute(1000);
}

struct ExpectedReport {
    std::string cause;
    uint32_t pc;
    std::string instruction;
    uint32_t d1 = data_register_value(1);
    uint32_t a7 = STACK_TOP;
};

std::string hex(const char* format, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The report's lines from the headline to the SR line; no process runs, so
// the process name is "?" and the module offset is the address itself.
std::string report_text(const ExpectedReport& r)
{
    std::string text = "\n*** " + r.cause + " in ? at " + hex("%06x", r.pc) + " (module offset " +
                       hex("%05x", r.pc) + "): " + r.instruction + "\n";
    for (int n = 0; n < 8; ++n) {
        uint32_t d = n == 1 ? r.d1 : data_register_value(n);
        uint32_t a = n == 7 ? r.a7 : address_register_value(n);
        text += "  D" + std::to_string(n) + "=" + hex("%08x", d) + "  A" + std::to_string(n) + "=" +
                hex("%08x", a) + "\n";
    }
    return text;
}

std::string escape_regex(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The whole of stderr: the report, its SR line and the fatal stop's text.
std::string whole_stderr(const ExpectedReport& r, const std::string& sr_pattern)
{
    return "^" + escape_regex(report_text(r)) + "  SR=" + sr_pattern + "\nstopped\n$";
}

constexpr uint16_t MOVEQ_0_D1 = 0x7200;
constexpr uint16_t DIVU_D1_D0 = 0x80C1;
constexpr uint16_t JMP_ABSOLUTE_WORD = 0x4EF8;
constexpr uint16_t NOP = 0x4E71;
constexpr uint16_t LINE_F = 0xFFFF;
constexpr uint16_t ILLEGAL = 0x4AFC;
// An exception frame of the 68000's group 1 and 2 exceptions is six bytes.
constexpr uint32_t STACK_AFTER_EXCEPTION = STACK_TOP - 6;

TEST(CpuBinding, VectorsPointAtIllegalStubsAndResetUsesThem)
{
    mem_init();
    cpu_binding_init();
    EXPECT_EQ(mem_get_long(0 * 4), 0x000400u);
    EXPECT_EQ(mem_get_long(5 * 4), 0x00040Au);
    EXPECT_EQ(mem_get_long(32 * 4), 0x000440u);
    EXPECT_EQ(mem_get_long(255 * 4), 0x0005FEu);
    EXPECT_EQ(mem_get_word(0x000400), 0x4AFCu);
    EXPECT_EQ(mem_get_word(0x0005FE), 0x4AFCu);
    EXPECT_EQ(mem_get_word(0x000600), 0u);
    // Reset ran after the vectors were written.
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), 0x000402u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_A7), 0x000400u);
}

TEST(CpuBindingDeathTest, ZeroDivideReportsTheStackedPc)
{
    ExpectedReport report{"unhandled zero divide (vector 5)", CODE_ADDRESS + 4, "nop"};
    report.d1 = 0;
    report.a7 = STACK_AFTER_EXCEPTION;
    // N, Z and V are undefined after a division by zero; X stays 0, C is cleared.
    EXPECT_EXIT(run_code({MOVEQ_0_D1, DIVU_D1_D0, NOP}), ::testing::ExitedWithCode(1),
                whole_stderr(report, "270[02468ace]"));
}

TEST(CpuBindingDeathTest, LineFReachesVector11ThroughItsStub)
{
    ExpectedReport report{"unhandled line F (vector 11)", CODE_ADDRESS, "dc.w    $ffff"};
    report.a7 = STACK_AFTER_EXCEPTION;
    EXPECT_EXIT(run_code({LINE_F}), ::testing::ExitedWithCode(1), whole_stderr(report, "2700"));
}

TEST(CpuBindingDeathTest, IllegalInProcessMemoryNamesItsOwnAddress)
{
    ExpectedReport report{"ILLEGAL opcode 4afc", CODE_ADDRESS + 2, "illegal"};
    EXPECT_EXIT(run_code({NOP, ILLEGAL}), ::testing::ExitedWithCode(1), whole_stderr(report, "2700"));
}

TEST(CpuBindingDeathTest, VectorNameFollowsTheStubAddress)
{
    struct StubCase {
        uint16_t stub;
        const char* cause;
    };
    const StubCase cases[] = {
        {0x400, "unhandled exception (vector 0)"},     {0x404, "unhandled bus error (vector 2)"},
        {0x406, "unhandled address error (vector 3)"}, {0x408, "unhandled illegal instruction (vector 4)"},
        {0x40C, "unhandled CHK (vector 6)"},           {0x40E, "unhandled TRAPV (vector 7)"},
        {0x410, "unhandled privilege (vector 8)"},     {0x412, "unhandled trace (vector 9)"},
        {0x414, "unhandled line A (vector 10)"},       {0x418, "unhandled exception (vector 12)"},
        {0x43E, "unhandled exception (vector 31)"},    {0x440, "unhandled TRAP (vector 32)"},
        {0x45E, "unhandled TRAP (vector 47)"},         {0x460, "unhandled exception (vector 48)"},
        {0x5FE, "unhandled exception (vector 255)"},
    };
    constexpr uint32_t STACKED_PC = 0x201234;
    for (const StubCase& c : cases) {
        SCOPED_TRACE(c.cause);
        // jmp (stub).w into the stub, with a frame that names STACKED_PC.
        EXPECT_EXIT(run_code({JMP_ABSOLUTE_WORD, c.stub}, STACKED_PC), ::testing::ExitedWithCode(1),
                    "^\n\\*\\*\\* " + escape_regex(c.cause) + " in \\? at 201234 \\(module offset 201234\\)");
    }
}

TEST(CpuBindingDeathTest, TraceFileGetsTheShortLine)
{
    const std::string path = std::string(VANTREL_BINARY_DIR) + "/cpu_binding_trace.txt";
    std::remove(path.c_str());
    ExpectedReport report{"ILLEGAL opcode 4afc", CODE_ADDRESS, "illegal"};
    EXPECT_EXIT(
        {
            log_set_stream(std::fopen(path.c_str(), "w"));
            run_code({ILLEGAL});
        },
        ::testing::ExitedWithCode(1), whole_stderr(report, "2700"));
    FILE* trace = std::fopen(path.c_str(), "r");
    ASSERT_NE(trace, nullptr);
    char text[256] = {};
    std::fread(text, 1, sizeof text - 1, trace);
    std::fclose(trace);
    std::remove(path.c_str());
    EXPECT_STREQ(text, "*** ILLEGAL opcode 4afc in ? at 200000 (offset 200000): illegal\n");
}

TEST(CpuBindingDeathTest, TraceOnStderrIsNotWrittenTwice)
{
    ExpectedReport report{"ILLEGAL opcode 4afc", CODE_ADDRESS, "illegal"};
    EXPECT_EXIT(
        {
            log_set_stream(stderr);
            run_code({ILLEGAL});
        },
        ::testing::ExitedWithCode(1), whole_stderr(report, "2700"));
}

} // namespace
