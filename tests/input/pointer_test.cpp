/*
 * Tests the emulated pointer device from both ends: what the host does to it and what the game
 * reads from it. The Pointer tests open /ptr, run a real trap instruction on the emulated CPU and
 * compare registers, or call the pointer functions directly. The CutsceneSkip tests set up a CD
 * play, the clock and the time of the last read by hand, then press a button. All of them work on
 * globals (pointer_state, device_tuning, scheduler_clock, play_slots), which the fixtures put back
 * to a known state.
 */
#include <gtest/gtest.h>

#include "audio/cd_play.h"
#include "input/pointer.h"
#include "machine/tuning.h"
#include "tests/services/services_test_support.h"

using namespace services_test;

namespace {

constexpr uint16_t I_OPEN = 0x84;
constexpr uint32_t POINTER_CODE = 0x59;
constexpr uint32_t CODE_AREA = 0xA90000; // between the colour banks, never handed out

class Pointer : public ServicesTest {
  protected:
    // The path must be open before a status call can name it. If the open fails, the ASSERT keeps
    // the test body from running with an error code as its path number.
    void SetUp() override
    {
        ServicesTest::SetUp();
        start("game");
        pointer_reset();
        device_tuning = DeviceTuning{};
        m68k_set_reg(M68K_REG_A0, put_text("/ptr"));
        m68k_set_reg(M68K_REG_D0, 1);
        EXPECT_TRUE(system_call(I_OPEN));
        ASSERT_FALSE(carry());
        pointer_path = reg(M68K_REG_D0);
    }
    // The tuning is global, so a charge set here would otherwise reach the tests that run later.
    void TearDown() override { device_tuning = DeviceTuning{}; }

    // Executes I$GetStt or I$SetStt 0x59 on /ptr as the game does; returns
    // the cycles the instruction took, the call's charge included.
    int status_call(uint16_t code, uint32_t sub_code, uint32_t d3 = 0)
    {
        // The service code is the word right after the trap. Registers are loaded anew for each
        // call because a read returns its results in D0 and D1, over the path number and the code.
        mem_put_word(CODE_AREA, TRAP0);
        mem_put_word(CODE_AREA + 2, code);
        mem_put_word(CODE_AREA + 4, BRA_SELF);
        set_regs({{M68K_REG_D0, pointer_path},
                  {M68K_REG_D1, POINTER_CODE},
                  {M68K_REG_D2, sub_code},
                  {M68K_REG_D3, d3},
                  {M68K_REG_PC, CODE_AREA}});
        // A budget of one cycle still runs one whole instruction, and only one, so the result is
        // the cost of the trap alone.
        return m68k_execute(1);
    }

    // D0 low word (buttons) and D1 (x << 16 | y) of a pointer read.
    std::pair<uint32_t, uint32_t> read_pointer()
    {
        status_call(I_GETSTT, 0);
        EXPECT_FALSE(carry());
        // The high word of D0 is left over from the path number, so it is masked off.
        return {reg(M68K_REG_D0) & 0xFFFF, reg(M68K_REG_D1)};
    }

    uint32_t pointer_path = 0;
};

// Both values must fit in 16 bits, or y would spill into x. The centre (384, 280) becomes
// 0x01800118.
uint32_t position_word(uint32_t x, uint32_t y)
{
    return x << 16 | y;
}

TEST_F(Pointer, StartsCentredWithNoButtonsAndKeepsTheHighWordOfD0)
{
    m68k_set_reg(M68K_REG_D0, 0);
    status_call(I_GETSTT, 0);
    EXPECT_EQ(reg(M68K_REG_D1), position_word(384, 280));
    EXPECT_EQ(reg(M68K_REG_D0), 0u) << "high word: the path number 0 stays";
}

// Bit 15 is set whenever button 1 or 2 is down, and button 3 adds nothing: alone it reads as 0,
// with button 2 as 0x8002.
TEST_F(Pointer, ButtonWordReportsButtonsOneAndTwoOnly)
{
    struct Case {
        int buttons;
        uint32_t word;
    } cases[] = {{0, 0},
                 {POINTER_BUTTON_1, 0x8001},
                 {POINTER_BUTTON_2, 0x8002},
                 {POINTER_BUTTON_1 | POINTER_BUTTON_2, 0x8003},
                 {POINTER_BUTTON_3, 0},
                 {POINTER_BUTTON_3 | POINTER_BUTTON_2, 0x8002}};
    for (const Case& c : cases) {
        pointer_set_buttons(c.buttons);
        EXPECT_EQ(read_pointer().first, c.word) << c.buttons;
    }
}

// This time stamp is what the cutscene skip compares with the clock to tell whether the game is
// still reading the pointer.
TEST_F(Pointer, ReadRecordsTheCycleCount)
{
    scheduler_clock.cycle_count = 123456789;
    read_pointer();
    EXPECT_EQ(pointer_state.last_read, 123456789u);
}

TEST_F(Pointer, EveryCallChargesTheTuningValue)
{
    struct Case {
        int tuning;
        uint16_t code;
        uint32_t sub_code;
    } cases[] = {{50000, I_GETSTT, 0},
                 {50000, I_SETSTT, 3},
                 {1234, I_GETSTT, 0},
                 {1234, I_GETSTT, 7},
                 {1234, I_SETSTT, 9}};
    // The cost with no charge is measured first. Each row must then cost exactly its tuning value
    // more, for sub-codes that do nothing as well.
    int plain = 0;
    {
        device_tuning.ucm_base = 0;
        plain = status_call(I_GETSTT, 0);
    }
    for (const Case& c : cases) {
        device_tuning.ucm_base = c.tuning;
        EXPECT_EQ(status_call(c.code, c.sub_code), plain + c.tuning) << c.tuning << " " << c.sub_code;
    }
}

// x is the high word and y the low one. Read as unsigned, 0xFFFF would land on the far edge; as -1
// it is limited to 0, while 768 (0x0300) becomes 767 across or 559 down.
TEST_F(Pointer, SetPositionTakesSignedWordsAndLimitsThem)
{
    struct Case {
        uint32_t d3;
        uint32_t position;
    } cases[] = {{0x00640032, position_word(100, 50)},
                 {0xFFFF0300, position_word(0, 559)}, // -1 and 768
                 {0x03000000, position_word(767, 0)},
                 {0x8000FFFF, position_word(0, 0)}};
    for (const Case& c : cases) {
        status_call(I_SETSTT, 3, c.d3);
        EXPECT_FALSE(carry());
        EXPECT_EQ(read_pointer().second, c.position) << std::hex << c.d3;
    }
}

// Only the base position is replaced. The move of 5 left a lead of 4 * 5 = 20 and the half stick
// adds 32, so the read gives (120, 132).
TEST_F(Pointer, SetPositionKeepsLeadAndStick)
{
    pointer_move_with_lead(5, 0);
    pointer_set_stick(0, 0.5);
    status_call(I_SETSTT, 3, position_word(100, 100));
    EXPECT_EQ(read_pointer().second, position_word(100 + 20, 100 + 32));
}

TEST_F(Pointer, OtherSubCodesAreLoggedAndLeaveTheRegisters)
{
    struct Case {
        uint16_t code;
        uint32_t sub_code;
        const char* line;
    } cases[] = {{I_GETSTT, 1, "        pointer: GetStt sub 1 not implemented\n"},
                 {I_SETSTT, 0, "        pointer: SetStt sub 0 (d3=1234abcd) ignored\n"}};
    for (const Case& c : cases) {
        std::string trace = capture_trace([&] { status_call(c.code, c.sub_code, 0x1234ABCD); });
        EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
        EXPECT_FALSE(carry());
        EXPECT_EQ(reg(M68K_REG_D1), POINTER_CODE);
        EXPECT_EQ(reg(M68K_REG_D3), 0x1234ABCDu);
    }
    // Had the ignored SetStt been taken as a position, 0x1234ABCD would have moved the pointer to
    // the corner (767, 0).
    EXPECT_EQ(read_pointer().second, position_word(384, 280));
}

// The reported position adds the held stick and the motion lead, each up to
// 64 units, and is limited to the space.
TEST_F(Pointer, ReportedPositionAddsLeadAndStick)
{
    // The lead is four times the move: 10 gives 40, while 30 would give 120 and is cut to 64.
    // Position, lead and stick are summed first, then the sum is limited.
    struct Case {
        double move_x, move_y; // moved with lead
        double stick_x, stick_y;
        int x, y;
    } cases[] = {
        {10, 0, 0, 0, 384 + 10 + 40, 280}, {0, -30, 0, 0, 384, 280 - 30 - 64}, // the lead stops at 64
        {0, 0, 1, 0, 384 + 64, 280},       {0, 0, -0.5, 0.25, 384 - 32, 280 + 16},
        {400, 0, 1, 0, 767, 280}, // at the edge the report is limited too
        {-400, 300, -1, 1, 0, 559},
    };
    for (const Case& c : cases) {
        pointer_reset();
        pointer_move_with_lead(c.move_x, c.move_y);
        pointer_set_stick(c.stick_x, c.stick_y);
        EXPECT_EQ(pointer_reported_x(), c.x) << c.move_x << " " << c.stick_x;
        EXPECT_EQ(pointer_reported_y(), c.y) << c.move_y << " " << c.stick_y;
    }
}

TEST_F(Pointer, MovesStayInsideTheSpaceAndPlainMovesHaveNoLead)
{
    pointer_move(-1000, 1000);
    EXPECT_EQ(pointer_state.x, 0);
    EXPECT_EQ(pointer_state.y, 559);
    EXPECT_EQ(pointer_state.lead_x, 0);
    pointer_move(2000, -2000);
    EXPECT_EQ(pointer_state.x, 767);
    EXPECT_EQ(pointer_state.y, 0);
}

// A step takes step / 0.15 of the lead that is left, so the step size matters: one of 0.075 s
// leaves 20, two of 0.0375 s leave 22.5. From 0.15 s on the lead is 0 and does not change sign.
TEST_F(Pointer, LeadFadesWithinAFifteenthOfASecondAndAHalf)
{
    struct Case {
        double step;
        int steps;
        double lead; // of an initial 40
    } cases[] = {{0.075, 1, 20}, {0.0375, 2, 40 * 0.75 * 0.75}, {0.15, 1, 0}, {0.2, 1, 0}, {0, 5, 40}};
    for (const Case& c : cases) {
        pointer_reset();
        pointer_move_with_lead(10, -10);
        for (int i = 0; i < c.steps; ++i)
            pointer_time_step(c.step);
        EXPECT_DOUBLE_EQ(pointer_state.lead_x, c.lead) << c.step << " x" << c.steps;
        EXPECT_DOUBLE_EQ(pointer_state.lead_y, -c.lead) << c.step << " x" << c.steps;
    }
}

} // namespace

namespace {

constexpr uint64_t SECOND = 15000000; // cycles

// A button press ends a cutscene (a CD play of 3 s or more) in the space part
// of the game when the game has not read the pointer for over a second.
class CutsceneSkip : public ServicesTest {
  protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        pointer_reset();
        cd_play_stop_all();
    }
    void TearDown() override { cd_play_stop_all(); }

    // The module only loops on the spot; its name is what counts, and the pid can own a play.
    uint32_t run_module(const char* name)
    {
        ProcessDescriptor& process = fork(place_module({.name = name, .code = {BRA_SELF}}));
        return process.pid;
    }

    // A play of process `pid` begun at `start` s; the clock stands at `now` s.
    static void play_since(uint32_t pid, double start, double now)
    {
        play_slot& slot = play_slots[0];
        slot = play_slot{};
        slot.active = true;
        slot.pid = pid;
        slot.pcb = 0x300000;
        slot.start_cycle = uint64_t(start * SECOND);
        scheduler_clock.cycle_count = uint64_t(now * SECOND);
    }
};

// A play counts from an age of exactly 3 s, but the last read must be more than 1 s ago: started
// at 7 s it is skipped, last read at 9 s it is not. The press must add a button, so going from 3
// to 1, a release, does nothing.
TEST_F(CutsceneSkip, NewPressSkipsALongPlayOnlyWhereAndWhenTheGameIsNotLooking)
{
    struct Case {
        const char* name;
        bool space, tribes;
        double play_start, last_read; // seconds; the clock is at 10 s
        int held, pressed;            // buttons before and after
        bool skipped;
    } cases[] = {
        {"5 s play, no read for 2 s", true, false, 5, 8, 0, 1, true},
        {"button 2 counts too", true, false, 5, 8, 1, 3, true},
        {"in the tribes part", true, true, 5, 8, 0, 1, false},
        {"outside the space part", false, false, 5, 8, 0, 1, false},
        {"play of 2 s", true, false, 8, 5, 0, 1, false},
        {"play of exactly 3 s", true, false, 7, 5, 0, 1, true},
        {"read 0.5 s ago", true, false, 5, 9.5, 0, 1, false},
        {"read exactly 1 s ago", true, false, 5, 9, 0, 1, false},
        {"no new button", true, false, 5, 8, 3, 1, false},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh machine, or the cdi_tribes process of one row would block the
        // skip in the rows after it.
        SetUp();
        uint32_t pid = run_module("caller");
        if (c.space)
            run_module("cdi_space");
        if (c.tribes)
            run_module("cdi_tribes");
        play_since(pid, c.play_start, 10);
        pointer_state.last_read = uint64_t(c.last_read * SECOND);
        // Written directly, since pointer_set_buttons would take the buttons already held for a
        // new press and could end the play too early.
        pointer_state.buttons = c.held;
        std::string trace = capture_trace([&] { pointer_set_buttons(c.pressed); });
        EXPECT_EQ(!play_slots[0].active, c.skipped) << c.name;
        EXPECT_EQ(trace.find("skipped by the user") != std::string::npos, c.skipped) << c.name << trace;
        EXPECT_EQ(pointer_state.buttons, c.pressed) << c.name;
    }
}

} // namespace
