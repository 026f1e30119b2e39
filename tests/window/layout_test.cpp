/*
 * Checks how the picture is fitted into a window: the crop settings choose the rows and the height
 * that gives them their proportions, then the window size decides scale, position and sharp
 * factor. The layout is computed from its arguments alone here, without opening a window.
 */
#include <gtest/gtest.h>

#include "app/window/layout.h"

namespace {

TEST(Layout, CropTableChoosesRowsAndAspect)
{
    // The bumper flag matters only while cropping. The aspect height is the share of 576 that the
    // shown rows take of 280, rounded down: 240 rows give 493.7, so 493, and 260 give 534.
    struct Case {
        bool crop, bumper;
        int first_row, rows, aspect_height;
    } cases[] = {{false, false, 0, 280, 576},
                 {false, true, 0, 280, 576},
                 {true, true, 0, 260, 534},
                 {true, false, 20, 240, 493}};
    for (const Case& c : cases) {
        FieldLayout layout = field_layout(c.crop, c.bumper, 1152, 864);
        EXPECT_EQ(layout.first_row, c.first_row) << c.crop << c.bumper;
        EXPECT_EQ(layout.rows, c.rows) << c.crop << c.bumper;
        EXPECT_EQ(layout.aspect_height, c.aspect_height) << c.crop << c.bumper;
    }
}

// The picture keeps its proportions, as large as fits, centred.
TEST(Layout, ScaleAndCentredDestination)
{
    // The scale is the smaller of width / 768 and height / aspect height, and the spare room is
    // halved. For 1920 by 864 that is min(2.5, 1.5) = 1.5, so the picture is 1152 wide and x is
    // (1920 - 1152) / 2 = 384.
    struct Case {
        bool crop;
        int width, height;
        float scale, x, y, dest_width, dest_height;
        int sharp_factor;
    } cases[] = {
        {false, 1152, 864, 1.5f, 0, 0, 1152, 864, 2},   // 1.5 + 0.999 = 2.499
        {false, 768, 576, 1, 0, 0, 768, 576, 1},        // 1.999 stays 1
        {false, 1920, 864, 1.5f, 384, 0, 1152, 864, 2}, // pillarbox
        {false, 768, 1000, 1, 0, 212, 768, 576, 1},     // letterbox
        {true, 1152, 739, 739 / 493.0f, (1152 - 768 * (739 / 493.0f)) / 2, 0, 768 * (739 / 493.0f), 739, 2},
        {false, 384, 288, 0.5f, 0, 0, 384, 288, 1},   // below 1 still 1
        {false, 7680, 5760, 10, 0, 0, 7680, 5760, 4}, // very large: at most 4
        {false, 1536, 1152, 2, 0, 0, 1536, 1152, 2},  // exactly 2: 2.999 gives 2
    };
    for (const Case& c : cases) {
        FieldLayout layout = field_layout(c.crop, false, c.width, c.height);
        EXPECT_FLOAT_EQ(layout.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_NEAR(layout.x, c.x, 0.01) << c.width << "x" << c.height;
        EXPECT_NEAR(layout.y, c.y, 0.01) << c.width << "x" << c.height;
        EXPECT_NEAR(layout.width, c.dest_width, 0.01) << c.width << "x" << c.height;
        EXPECT_NEAR(layout.height, c.dest_height, 0.01) << c.width << "x" << c.height;
        EXPECT_EQ(layout.sharp_factor, c.sharp_factor) << c.width << "x" << c.height;
    }
}

TEST(Layout, WindowStartsTallerWithoutTheCrop)
{
    // Both heights are 1.5 times the aspect height, rounded down: 493 gives 739.5, so 739, and 576
    // gives 864.
    EXPECT_EQ(window_start_height(true), 739);
    EXPECT_EQ(window_start_height(false), 864);
}

} // namespace
