/*
 * Feeds host input to the pointer pass by pass and checks the position, stick offset, buttons and
 * keyboard speed that result. A test builds a HostInput and hands it to pointer_apply_host_input
 * with the pass length in seconds; mouse motion goes in through pointer_apply_mouse_motion.
 * pointer_state and host_mapping_state are globals that carry over between passes, so tables whose
 * rows need a fresh start reset them again. Moves count from the centre (384, 280) of a space 768
 * by 560.
 */
#include <gtest/gtest.h>

#include "input/host_mapping.h"
#include "input/pointer.h"

namespace {

class HostMapping : public ::testing::Test {
  protected:
    void SetUp() override
    {
        pointer_reset();
        host_mapping_state = HostMappingState{};
    }

    // Holds `input` for `seconds` in passes of `pass` seconds.
    static void hold(const HostInput& input, double seconds, double pass = 1.0 / 60)
    {
        // The 1e-9 keeps rounding in the summed t from adding a pass at the end. A length that is
        // no multiple of `pass` is rounded up to whole passes.
        for (double t = 0; t < seconds - 1e-9; t += pass)
            pointer_apply_host_input(input, pass);
    }
};

HostInput keys(int x, int y)
{
    HostInput input;
    input.key_x = x;
    input.key_y = y;
    return input;
}

HostInput one_gamepad(int axis_x, int axis_y, bool right = false, bool up = false)
{
    HostInput input;
    input.gamepads[0].present = true;
    input.gamepads[0].left_x = axis_x;
    input.gamepads[0].left_y = axis_y;
    input.gamepads[0].dpad_right = right;
    input.gamepads[0].dpad_up = up;
    return input;
}

TEST_F(HostMapping, HeldKeyAcceleratesFromTheStartSpeedToTheTopSpeed)
{
    struct Case {
        double seconds;
        double moved; // pointer units from the left edge; -1: runs into the right edge
        double speed; // units per second at the end
    } cases[] = {
        {1.0 / 600, 0.2, 120}, // the first pass goes at the start speed
        {1, 420, 720},         // 120 + 600 t, integrated over a second
        {2, -1, 900},          // reaches 900 after 1.3 s and stays there
    };
    for (const Case& c : cases) {
        SetUp();
        // The left edge leaves room for the 420 units of the second row; from the centre the
        // pointer would stop after 383.
        pointer_state.x = 0;
        hold(keys(1, 0), c.seconds, 1.0 / 600); // fine passes: close to the integral
        if (c.moved >= 0) {
            EXPECT_NEAR(pointer_state.x, c.moved, 1) << c.seconds;
        }
        // With passes of 1/600 s the speed grows by 1 per pass, so the tolerance of 1 allows for
        // one pass more or less.
        EXPECT_NEAR(host_mapping_state.keyboard_speed, c.speed, 1) << c.seconds;
    }
}

TEST_F(HostMapping, LongHoldNeverPassesTheTopSpeedAndReleaseStops)
{
    pointer_state.x = 0;
    hold(keys(1, 0), 0.5);
    hold(keys(1, 0), 10);
    EXPECT_EQ(host_mapping_state.keyboard_speed, 900);
    pointer_apply_host_input(keys(0, 0), 0.1);
    EXPECT_EQ(host_mapping_state.keyboard_speed, 0);
    pointer_state.x = 100;
    // A pass moves at the speed it begins with, so even half a second covers just 120 * 0.5 = 60
    // units.
    pointer_apply_host_input(keys(-1, 0), 0.5); // starts over at 120
    EXPECT_DOUBLE_EQ(pointer_state.x, 100 - 60);
}

TEST_F(HostMapping, DiagonalsAreNotNormalised)
{
    pointer_apply_host_input(keys(1, -1), 0.25);
    EXPECT_DOUBLE_EQ(pointer_state.x, 384 + 30);
    EXPECT_DOUBLE_EQ(pointer_state.y, 280 - 30);
}

TEST_F(HostMapping, HeldDirectionOffsetsTheReportedPosition)
{
    pointer_apply_host_input(keys(1, 0), 0.01);
    EXPECT_EQ(pointer_reported_x(), int(pointer_state.x) + 64);
    hold(keys(1, 0), 3);
    EXPECT_EQ(pointer_state.x, 767);
    EXPECT_EQ(pointer_reported_x(), 767);
    pointer_apply_host_input(keys(0, 0), 0.01);
    EXPECT_EQ(pointer_state.stick_x, 0);
}

// Gamepad sticks move at 700 units per second times the squared deflection;
// a deflection within 0.2 of the centre counts as none.
TEST_F(HostMapping, StickSpeedDeadZoneAndDpad)
{
    // Half deflection squared is 0.25, which moves 17.5 units in 0.1 s, but the stick offset is
    // linear: 64 * 0.5 = 32. 7000 is 0.214, just past the dead zone, and is used as it is, not
    // rescaled from 0.2. Stick and D-pad add up before squaring, while the offset stays limited to
    // 64.
    struct Case {
        int axis_x, axis_y;
        bool dpad_right, dpad_up;
        double dx, dy; // moved in 0.1 s
        double stick_x, stick_y;
    } cases[] = {
        {32767, 0, false, false, 70, 0, 64, 0},
        {16384, 0, false, false, 700 * 0.25 * 0.1, 0, 32, 0}, // half: a quarter of the speed
        {5000, -3000, false, false, 0, 0, 0, 0},              // inside the dead zone
        {0, -7000, false, false, 0, -700 * (7000 / 32767.0) * (7000 / 32767.0) * 0.1, 0,
         -64 * 7000 / 32767.0},
        {0, 0, true, false, 70, 0, 64, 0},      // the D-pad alone is full deflection
        {32767, 0, true, false, 280, 0, 64, 0}, // stick and D-pad: jx = 2, 2800 units/s
        {3000, 0, false, true, 0, -70, 0, -64}, // dead stick, D-pad up
    };
    for (const Case& c : cases) {
        SetUp();
        pointer_apply_host_input(one_gamepad(c.axis_x, c.axis_y, c.dpad_right, c.dpad_up), 0.1);
        EXPECT_NEAR(pointer_state.x - 384, c.dx, 0.01) << c.axis_x << "," << c.axis_y;
        EXPECT_NEAR(pointer_state.y - 280, c.dy, 0.01) << c.axis_x << "," << c.axis_y;
        EXPECT_NEAR(pointer_state.stick_x, c.stick_x, 0.01) << c.axis_x;
        EXPECT_NEAR(pointer_state.stick_y, c.stick_y, 0.01) << c.axis_y;
    }
}

// The deflection farthest from the centre wins on each axis, whatever its sign. A sum would give
// 32 on both: -0.5 + 1 across and 1 - 0.5 down.
TEST_F(HostMapping, LargestDeflectionOfAnySourceSetsTheStickOffset)
{
    HostInput input = keys(0, 1);
    input.gamepads[1].present = true;
    input.gamepads[1].left_x = -16384;
    input.gamepads[3].present = true;
    input.gamepads[3].left_x = 32767;
    input.gamepads[3].left_y = -16384;
    input.gamepads[2].left_x = 32767; // an empty slot is not read
    pointer_apply_host_input(input, 0.01);
    EXPECT_NEAR(pointer_state.stick_x, 64, 0.01);
    EXPECT_EQ(pointer_state.stick_y, 64) << "the key's 1 beats the pad's -0.5";
}

// Each pad is squared on its own and the moves add up, 70 + 70; summing the deflections first
// would give 280.
TEST_F(HostMapping, EveryGamepadMovesThePointer)
{
    HostInput input = one_gamepad(32767, 0);
    input.gamepads[2] = input.gamepads[0];
    pointer_apply_host_input(input, 0.1);
    EXPECT_NEAR(pointer_state.x, 384 + 140, 0.01);
}

// Rows run without a reset, so a pass must replace the buttons of the one before. In the last row
// each button comes from two sources and still counts once.
TEST_F(HostMapping, ButtonsOfAllSourcesCombine)
{
    struct Case {
        int mouse, keyboard;
        bool south, east;
        int buttons;
    } cases[] = {{0, 0, false, false, 0},
                 {POINTER_BUTTON_1, 0, false, false, POINTER_BUTTON_1},
                 {0, POINTER_BUTTON_2, false, false, POINTER_BUTTON_2},
                 {0, 0, true, false, POINTER_BUTTON_1},
                 {0, 0, false, true, POINTER_BUTTON_2},
                 {POINTER_BUTTON_2, POINTER_BUTTON_1, true, true, POINTER_BUTTON_1 | POINTER_BUTTON_2}};
    for (const Case& c : cases) {
        HostInput input = one_gamepad(0, 0);
        input.mouse_buttons = c.mouse;
        input.keyboard_buttons = c.keyboard;
        input.gamepads[0].south = c.south;
        input.gamepads[0].east = c.east;
        pointer_apply_host_input(input, 0.01);
        EXPECT_EQ(pointer_state.buttons, c.buttons) << c.mouse << c.keyboard << c.south << c.east;
    }
}

TEST_F(HostMapping, PassFadesTheLead)
{
    pointer_apply_mouse_motion(10, 0, 768, 560);
    EXPECT_EQ(pointer_state.lead_x, 40);
    pointer_apply_host_input(HostInput{}, 0.075);
    EXPECT_DOUBLE_EQ(pointer_state.lead_x, 20);
}

// Each axis scales by space over window: 10 * 768 / 1536 = 5 across, 10 * 560 / 280 = 20 down. If
// either side is zero the motion is dropped on both axes.
TEST_F(HostMapping, MouseMotionIsScaledToTheWindow)
{
    struct Case {
        double rel_x, rel_y;
        int width, height;
        double x, y;
    } cases[] = {{10, 10, 768, 560, 394, 290},
                 {10, 10, 1536, 280, 389, 300},
                 {10, 10, 0, 560, 384, 280}, // a window without area: ignored
                 {10, 10, 768, 0, 384, 280}};
    for (const Case& c : cases) {
        pointer_reset();
        pointer_apply_mouse_motion(c.rel_x, c.rel_y, c.width, c.height);
        EXPECT_DOUBLE_EQ(pointer_state.x, c.x) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(pointer_state.y, c.y) << c.width << "x" << c.height;
    }
}

} // namespace
