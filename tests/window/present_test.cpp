#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/process.h"
#include "tests/kernel/kernel_test_support.h"
#include "video/render.h"
#include "window_test_support.h"

namespace {

// The test field: its border rows in colours of their own, so that the rows
// shown can be told apart; stripes one column wide, which every filter but
// nearest blends; a solid area below them.
constexpr uint32_t TOP_BORDER = 0xFFFF0000;    // rows 0-19
constexpr uint32_t BOTTOM_BORDER = 0xFF0000FF; // rows 260-279
constexpr uint32_t STRIPE_EVEN = 0xFFFFFFFF;   // rows 20-139, even columns
constexpr uint32_t STRIPE_ODD = 0xFF00FF00;    //                odd columns
constexpr uint32_t SOLID = 0xFFFFFF00;         // rows 140-259
constexpr uint32_t BLACK = 0xFF000000;

void paint_test_field()
{
    for (int row = 0; row < FIELD_LINES; ++row)
        for (int column = 0; column < FIELD_WIDTH; ++column) {
            uint32_t colour = row < 20    ? TOP_BORDER
                              : row < 140 ? (column % 2 ? STRIPE_ODD : STRIPE_EVEN)
                              : row < 260 ? SOLID
                                          : BOTTOM_BORDER;
            field_picture[row * FIELD_WIDTH + column] = colour;
        }
}

// A live process of the game's bumper animation, or none.
void set_bumper_animation(bool live)
{
    mem_init();
    mem_alloc_init();
    cpu_binding_init();
    path_init();
    kernel_reset();
    if (live)
        fork_process(kernel_test::place_module({.name = "cdi_bumperanim", .code = {kernel_test::BRA_SELF}}),
                     0, 0, 0, 3, 0);
    ASSERT_EQ(is_module_running("cdi_bumperanim"), live);
}

class Presentation : public WindowTest {
  protected:
    void SetUp() override { paint_test_field(); }
    void TearDown() override
    {
        if (picture)
            SDL_DestroySurface(picture);
        close_window();
    }

    // Presents the test field in a window of `width` × `height` and reads
    // back what was drawn.
    void present(int width, int height, bool crop, const char* mode)
    {
        open_window(width, height, crop);
        std::snprintf(window_state.scale_mode, sizeof window_state.scale_mode, "%s", mode);
        window_present_field();
        picture = SDL_RenderReadPixels(window_state.renderer, nullptr);
        ASSERT_NE(picture, nullptr) << SDL_GetError();
    }

    uint32_t pixel(int x, int y) const
    {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(picture, x, y, &r, &g, &b, &a);
        return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }

    // The share of the row's pixels between x0 and x1 that are exactly one
    // of the two stripe colours.
    double pure_share(int y, int x0, int x1) const
    {
        int pure = 0;
        for (int x = x0; x < x1; ++x)
            pure += pixel(x, y) == STRIPE_EVEN || pixel(x, y) == STRIPE_ODD;
        return double(pure) / (x1 - x0);
    }

    SDL_Surface* picture = nullptr;
};

// Which field rows fill the picture: all 280 without the crop; with it the
// top and bottom 20 are hidden, except that the bumper animation keeps the
// top rows. Each field row is shown about 2.05 times as high as wide.
TEST_F(Presentation, CropTableDecidesTheRowsShown)
{
    struct Case {
        bool crop, bumper;
        int height;           // window height for a 768-wide window at scale 1
        uint32_t top, bottom; // colour at the picture's first and last output row
    } cases[] = {{false, false, 576, TOP_BORDER, BOTTOM_BORDER},
                 {true, true, 534, TOP_BORDER, SOLID},
                 {true, false, 493, STRIPE_EVEN, SOLID}};
    for (const Case& c : cases) {
        set_bumper_animation(c.bumper);
        present(768, c.height, c.crop, "nearest");
        EXPECT_EQ(pixel(0, 0), c.top) << c.crop << c.bumper;
        EXPECT_EQ(pixel(0, c.height - 1), c.bottom) << c.crop << c.bumper;
        if (picture)
            SDL_DestroySurface(picture);
        picture = nullptr;
        close_window();
    }
    set_bumper_animation(false);
}

// The picture is centred with black around it when the window's shape differs.
TEST_F(Presentation, PictureIsCentredAndKeepsItsProportions)
{
    present(1000, 600, true, "nearest"); // scale 600/493: 934.7 wide from x 32.7
    int middle = 300;
    EXPECT_EQ(pixel(0, middle), BLACK);
    EXPECT_EQ(pixel(30, middle), BLACK);
    EXPECT_EQ(pixel(36, 450), SOLID);
    EXPECT_EQ(pixel(964, 450), SOLID);
    EXPECT_EQ(pixel(969, middle), BLACK);
    EXPECT_EQ(pixel(999, middle), BLACK);
}

// At 1.5 times the size: nearest keeps every pixel a stripe colour; linear
// blends almost all of them; sharp doubles the pixels first and blends only
// the last step (0.75), which leaves two of every three pure.
TEST_F(Presentation, ScaleModesFilterAsNamed)
{
    struct Case {
        const char* mode;
        double least, most; // share of pure stripe pixels
        int sharp_factor;   // of the intermediate picture, 0: none made
    } cases[] = {{"nearest", 0.99, 1.0, 0},
                 {"linear", 0.0, 0.15, 0},
                 {"sharp", 0.55, 0.75, 2},
                 {"unknown", 0.99, 1.0, 0}}; // an unknown setting draws as nearest
    for (const Case& c : cases) {
        present(1152, 864, false, c.mode);
        int stripes_y = 864 * 80 / 280; // field row 80
        double share = pure_share(stripes_y, 8, 1144);
        EXPECT_GE(share, c.least) << c.mode;
        EXPECT_LE(share, c.most) << c.mode;
        EXPECT_EQ(pixel(576, 864 * 200 / 280), SOLID) << c.mode;
        EXPECT_EQ(window_state.sharp_factor, c.sharp_factor) << c.mode;
        SDL_DestroySurface(picture);
        picture = nullptr;
        close_window();
    }
}

// The intermediate picture of the sharp mode follows k and M.
TEST_F(Presentation, SharpModeMakesItsEnlargementAnewWhenTheFactorChanges)
{
    present(768, 576, false, "sharp");
    EXPECT_EQ(window_state.sharp_factor, 1);
    EXPECT_EQ(window_state.sharp_aspect_height, 576);
    EXPECT_EQ(pure_share(576 * 80 / 280, 0, 768), 1.0) << "at scale 1 sharp draws every pixel unchanged";
    SDL_SetWindowSize(window_state.window, 1536, 986);
    SDL_SyncWindow(window_state.window);
    window_state.border_crop = true;
    window_present_field();
    EXPECT_EQ(window_state.sharp_factor, 2);
    EXPECT_EQ(window_state.sharp_aspect_height, 493);
    float w = 0, h = 0;
    SDL_GetTextureSize(window_state.sharp_texture, &w, &h);
    EXPECT_EQ(w, 1536);
    EXPECT_EQ(h, 986);
}

// A field is sent and enlarged once: presenting it again draws what the
// textures hold. A new field is sent; so is the same field count after a jump
// in time, or after the renderer lost the textures' contents.
TEST_F(Presentation, AFieldIsSentOnceUntilANewOneOrAJump)
{
    auto fill = [](uint32_t colour) { std::fill_n(field_picture, FIELD_LINES * FIELD_WIDTH, colour); };
    auto shown = [this] {
        window_present_field();
        SDL_DestroySurface(picture);
        picture = SDL_RenderReadPixels(window_state.renderer, nullptr);
        return pixel(384, 288);
    };
    auto lost_targets = [] {
        SDL_Event event = {};
        event.type = SDL_EVENT_RENDER_TARGETS_RESET;
        window_handle_event(event);
    };
    auto lost_device = [] {
        SDL_Event event = {};
        event.type = SDL_EVENT_RENDER_DEVICE_RESET;
        window_handle_event(event);
    };
    for (const char* mode : {"sharp", "nearest"})
        for (void (*forget)() : {window_forget_picture, +lost_targets, +lost_device}) {
            fill(SOLID);
            present(1152, 864, false, mode);
            EXPECT_EQ(pixel(384, 288), SOLID) << mode;
            fill(BLACK); // redrawn without a new field
            EXPECT_EQ(shown(), SOLID) << mode;
            forget();
            EXPECT_EQ(shown(), BLACK) << mode;
            fill(STRIPE_ODD);
            ++rendered_fields;
            EXPECT_EQ(shown(), STRIPE_ODD) << mode;
            SDL_DestroySurface(picture);
            picture = nullptr;
            close_window();
        }
}

// A frame is drawn again only when something it shows changed: the same
// frame again would only wait for the display.
TEST_F(Presentation, AFrameIsNeededOnlyWhenWhatItShowsChanged)
{
    struct Case {
        const char* change;
        void (*apply)();
    } cases[] = {
        {"a new field", [] { ++rendered_fields; }},
        {"the scale mode",
         [] { std::snprintf(window_state.scale_mode, sizeof window_state.scale_mode, "linear"); }},
        {"the border crop", [] { window_state.border_crop = !window_state.border_crop; }},
        {"the window's size",
         [] {
             SDL_SetWindowSize(window_state.window, 1000, 700);
             SDL_SyncWindow(window_state.window);
         }},
        {"the window uncovered",
         [] {
             SDL_Event event = {};
             event.type = SDL_EVENT_WINDOW_EXPOSED;
             window_handle_event(event);
         }},
        {"a jump in time", window_forget_picture},
    };
    for (const Case& c : cases) {
        present(1152, 864, false, "sharp");
        EXPECT_FALSE(window_frame_needed()) << c.change;
        c.apply();
        EXPECT_TRUE(window_frame_needed()) << c.change;
        window_present_field();
        EXPECT_FALSE(window_frame_needed()) << c.change;
        SDL_DestroySurface(picture);
        picture = nullptr;
        close_window();
    }
}

} // namespace
