/*
 * Checks that a window's size and place survive being written as text and read back, and that a
 * saved place is fitted to the displays at hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/window/geometry.h"

namespace {

// A place is all or nothing: +120 alone is refused. The plus sign separates, so -20 is written
// +-20. A zero width or trailing text fails too.
TEST(WindowGeometry, TextsReadAndWriteBack)
{
    struct Case {
        const char* text;
        bool ok;
        WindowGeometry geometry;
    } cases[] = {
        {"900x600+120+80", true, {120, 80, 900, 600, true}},
        {"900x600", true, {0, 0, 900, 600, false}},
        {"900x600+-20+-5", true, {-20, -5, 900, 600, true}},
        {"900x600+120", false, {}},
        {"0x600", false, {}},
        {"900x600+1+2junk", false, {}},
        {"wide", false, {}},
    };
    for (const Case& c : cases) {
        WindowGeometry parsed;
        ASSERT_EQ(parse_window_geometry(c.text, parsed), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.width, c.geometry.width) << c.text;
        EXPECT_EQ(parsed.height, c.geometry.height) << c.text;
        EXPECT_EQ(parsed.has_position, c.geometry.has_position) << c.text;
        if (parsed.has_position) {
            EXPECT_EQ(parsed.x, c.geometry.x) << c.text;
            EXPECT_EQ(parsed.y, c.geometry.y) << c.text;
        }
        // Accepted texts must come back character for character, so the cases use the form the
        // writer gives.
        char text[64];
        format_window_geometry(parsed, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text);
    }
}

// A kept place comes back on the display it lay on, wholly on it and no
// larger; on a display that is gone the window system places the window.
TEST(WindowGeometry, FitsADisplayThatExists)
{
    const SDL_Rect displays[] = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* why;
        WindowGeometry saved;
        int count;
        WindowGeometry fitted;
    } cases[] = {
        {"as it was", {100, 80, 900, 600, true}, 2, {100, 80, 900, 600, true}},
        {"on the second display", {2000, 100, 900, 600, true}, 2, {2000, 100, 900, 600, true}},
        {"partly off the right edge", {1500, 900, 900, 600, true}, 1, {1020, 450, 900, 600, true}},
        {"larger than its display", {1950, 10, 3000, 2000, true}, 2, {1920, 0, 1280, 1024, true}},
        {"its display gone", {2000, 100, 900, 600, true}, 1, {0, 0, 900, 600, false}},
        {"below the smallest window", {10, 10, 100, 50, true}, 2, {10, 10, 384, 288, true}},
        {"no place kept", {0, 0, 800, 500, false}, 2, {0, 0, 800, 500, false}},
    };
    // A count of 1 hides the second display. For the right edge, 1500 + 900 passes 1920, so x
    // becomes 1920 - 900 = 1020, and y becomes 1050 - 600 = 450. An oversized window takes its
    // display's 1280 x 1024 at 1920,0; the 100 x 50 one grows to 384 x 288.
    for (const Case& c : cases) {
        WindowGeometry fitted = fit_window_geometry(c.saved, displays, c.count);
        EXPECT_EQ(fitted.width, c.fitted.width) << c.why;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.why;
        EXPECT_EQ(fitted.has_position, c.fitted.has_position) << c.why;
        if (fitted.has_position) {
            EXPECT_EQ(fitted.x, c.fitted.x) << c.why;
            EXPECT_EQ(fitted.y, c.fitted.y) << c.why;
        }
    }
}

} // namespace
