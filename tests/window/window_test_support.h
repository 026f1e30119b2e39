// A real SDL window on a private X server, for the tests of presentation and
// gamepads; one per test program run.
#pragma once

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdlib>
#include <memory>

#include "app/options.h"
#include "app/window/window_state.h"
#include "tests/support/virtual_display.h"

// Tests share the global window_state, so each open_window needs its close_window before the next;
// the display and SDL last for the whole suite.
class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        // Set before SDL_Init, which picks its drivers from these; the 1 overwrites values already
        // in the environment.
        setenv("DISPLAY", display->name().c_str(), 1);
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        setenv("SDL_VIDEO_DRIVER", "x11", 1);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        // Comes before the reset, so that the display object still exists during the window's
        // teardown.
        window_close();
        display.reset();
    }

    // A window whose renderer outputs `width` × `height` pixels.
    static void open_window(int width, int height, bool border_crop = true)
    {
        window_state = WindowState{};
        window_state.border_crop = border_crop;
        RunOptions options;
        options.border_crop = border_crop;
        ASSERT_TRUE(window_create(options)) << SDL_GetError();
        SDL_SetWindowSize(window_state.window, width, height);
        // X11 resizes asynchronously; without this wait the output size read below could still be
        // the old one.
        SDL_SyncWindow(window_state.window);
        int output_width = 0, output_height = 0;
        SDL_GetRenderOutputSize(window_state.renderer, &output_width, &output_height);
        ASSERT_EQ(output_width, width);
        ASSERT_EQ(output_height, height);
    }

    static void close_window()
    {
        WindowState& w = window_state;
        if (w.sharp_texture)
            SDL_DestroyTexture(w.sharp_texture);
        // Textures go before the renderer, because SDL_DestroyRenderer frees its remaining
        // textures and would leave these pointers dangling.
        SDL_DestroyTexture(w.field_texture);
        SDL_DestroyRenderer(w.renderer);
        SDL_DestroyWindow(w.window);
        window_state = WindowState{};
    }

    static std::unique_ptr<VirtualDisplay> display;
};

// Being inline, this definition can be included by several source files without a duplicate
// symbol.
inline std::unique_ptr<VirtualDisplay> WindowTest::display;
