// The player started in a window on a private X server with a window manager,
// a scratch data folder, and the waits and the pictures its tests need.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/virtual_display.h"
#include "x_windows.h"

const std::string MAIN_TITLE = "Vantrel  (F1: controls)";

// In the sanitizer build, SDL and the GL driver below it keep memory until the
// process ends, some of it in libraries already unloaded, which no
// suppression can name: leak checking is off in the player's window
// processes; the address and undefined-behaviour checks stay on.
constexpr const char* WINDOW_SANITIZER_OPTIONS = "ASAN_OPTIONS=detect_leaks=0";

// A picture read through ImageMagick, 0xRRGGBB per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

class WindowProgram : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        chmod(dir.c_str(), 0700); // SDL wants a private runtime folder
        std::filesystem::path ready = dir / "wm-ready";
        window_manager = std::make_unique<BackgroundProgram>(
            std::vector<std::string>{"/usr/bin/openbox", "--sm-disable", "--startup",
                                     "touch " + ready.string()},
            std::vector<std::string>{"DISPLAY=" + display->name(), "HOME=" + dir.string()}, dir,
            dir / "wm.out", dir / "wm.err");
        ASSERT_TRUE(wait_for_folder(dir, [&] { return std::filesystem::exists(ready); }))
            << "openbox did not start";
        x = std::make_unique<XWindows>(display->name());
        ASSERT_TRUE(x->connected());
        data = dir / "data" / "Vantrel" / "Vantrel";
        std::filesystem::create_directories(data);
    }
    void TearDown() override
    {
        player.reset();
        x.reset();
        window_manager.reset();
        display.reset();
        ProgramTest::TearDown();
    }

    void write_settings(const std::string& text) { std::ofstream(data / "settings.txt") << text; }
    std::string settings() const { return read_file_text(data / "settings.txt"); }
    std::string err() const { return read_file_text(dir / "err.txt"); }

    // Starts build/vantrel with `arguments` and `environment` added to the
    // test's (display, data folder, dummy audio), which it may override.
    void start(const std::vector<std::string>& arguments, std::vector<std::string> environment = {})
    {
        // The windows of an earlier run are gone first, so none is taken for this run's.
        EXPECT_TRUE(x->wait_until([&] { return x->window_count() == 0; })) << "windows left over";
        std::vector<std::string> argv = {std::string(VANTREL_BINARY_DIR) + "/vantrel"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The test's own variables come last, so that they can change these.
        environment.insert(environment.begin(),
                           {"DISPLAY=" + display->name(), "XDG_DATA_HOME=" + (dir / "data").string(),
                            "XDG_RUNTIME_DIR=" + dir.string(), "HOME=" + dir.string(),
                            "SDL_AUDIO_DRIVER=dummy", "SDL_VIDEO_DRIVER=x11", WINDOW_SANITIZER_OPTIONS});
        player =
            std::make_unique<BackgroundProgram>(argv, environment, dir, dir / "out.txt", dir / "err.txt");
    }

    static std::string disc(const std::string& name)
    {
        return std::string(VANTREL_BINARY_DIR) + "/discs/" + name;
    }

    // Sends xdotool a command line on the test's display.
    void xdotool(const std::string& arguments)
    {
        ProgramRun result = run("DISPLAY=" + display->name() + " xdotool " + arguments);
        EXPECT_EQ(result.exit_code, 0) << arguments << ": " << result.err;
    }

    // The main window once it is up (its title may already say more), with
    // the keyboard focus.
    Window main_window()
    {
        Window window = x->wait_for_window(MAIN_TITLE, WAIT_TIMEOUT_MS, true);
        EXPECT_NE(window, 0u) << "no window; the player said: " << err();
        if (window)
            xdotool("windowactivate --sync " + std::to_string(window));
        return window;
    }

    bool wait_for_settings_line(const std::string& line)
    {
        return wait_for_folder(data, [&] { return settings().find(line + "\n") != std::string::npos; });
    }
    bool wait_for_err(const std::string& text, size_t from = 0)
    {
        return wait_for_folder(dir, [&] { return err().find(text, from) != std::string::npos; });
    }
    // Waits for the game to report the button word `word` (ptr_watch's
    // "pointer: buttons" line) after offset `mark` of its output and then the
    // release; moves `mark` past both.
    bool wait_for_press(const std::string& word, size_t& mark)
    {
        std::string pressed = "pointer: buttons " + word + "\n", released = "pointer: buttons 00000000\n";
        if (!wait_for_err(pressed, mark))
            return false;
        mark = err().find(pressed, mark) + pressed.size();
        if (!wait_for_err(released, mark))
            return false;
        mark = err().find(released, mark) + released.size();
        return true;
    }

    // The state disc's st_field process writes "field: semaphore N" once a
    // second of emulated time, so the game's own output tells where in time
    // the machine is.
    static std::string second(int n)
    {
        char line[40];
        std::snprintf(line, sizeof line, "field: semaphore %08x\n", n);
        return line;
    }
    // Waits for the state disc to report second `n` after offset `mark` of
    // its output; moves `mark` past it.
    bool wait_for_second(int n, size_t& mark)
    {
        if (!wait_for_err(second(n), mark))
            return false;
        mark = err().find(second(n), mark) + second(n).size();
        return true;
    }

    Picture read_picture(const std::filesystem::path& path)
    {
        std::filesystem::path ppm = dir / "picture.ppm";
        EXPECT_EQ(run("convert '" + path.string() + "' -depth 8 'ppm:" + ppm.string() + "'").exit_code, 0)
            << path;
        std::string bytes = read_file_text(ppm);
        Picture picture;
        int max_value = 0, offset = 0;
        if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &max_value,
                        &offset) != 3)
            return picture;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset + 1;
        picture.pixels.resize(size_t(picture.width) * picture.height);
        for (uint32_t& pixel : picture.pixels) {
            pixel = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            p += 3;
        }
        return picture;
    }

    // The window as the X server shows it now, read with ImageMagick's import.
    Picture window_picture(Window window)
    {
        std::filesystem::path shot = dir / "window.png";
        ProgramRun result = run("DISPLAY=" + display->name() + " import -window " + std::to_string(window) +
                                " '" + shot.string() + "'");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return read_picture(shot);
    }

    // Takes window pictures until one meets `condition`; false at the timeout.
    bool wait_for_picture(Window window, const std::function<bool(const Picture&)>& condition,
                          Picture* last = nullptr)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_TIMEOUT_MS);
        Picture picture;
        do {
            picture = window_picture(window);
            if (picture.width > 0 && condition(picture)) {
                if (last)
                    *last = picture;
                return true;
            }
        } while (remaining_ms(deadline) > 0);
        if (last)
            *last = picture;
        return false;
    }

    // Pixels that differ by more than a little in any channel.
    static int different_pixels(const Picture& a, const Picture& b, int from_row = 0)
    {
        if (a.width != b.width || a.height != b.height)
            return a.width * a.height + 1;
        int different = 0;
        for (int y = from_row; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                uint32_t p = a.at(x, y), q = b.at(x, y);
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > 8) {
                        ++different;
                        break;
                    }
            }
        return different;
    }

    // Waits for the window to show the golden picture tests/golden/window/NAME
    // (a few pixels may differ, for the rasteriser's rounding). With
    // VANTREL_UPDATE_GOLDEN=1 the window, once it holds still, becomes the
    // golden picture instead: look at it before it is committed.
    void expect_golden(Window window, const std::string& name)
    {
        std::filesystem::path golden =
            std::filesystem::path(VANTREL_SOURCE_DIR) / "tests/golden/window" / name;
        const char* update = std::getenv("VANTREL_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            Picture before = window_picture(window);
            ASSERT_TRUE(wait_for_picture(window, [&](const Picture& now) {
                bool still = different_pixels(now, before) == 0;
                before = now;
                return still;
            }));
            std::filesystem::create_directories(golden.parent_path());
            std::filesystem::copy_file(dir / "window.png", golden,
                                       std::filesystem::copy_options::overwrite_existing);
            return;
        }
        ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
        Picture expected = read_picture(golden);
        Picture shown;
        bool matched = wait_for_picture(
            window,
            [&](const Picture& now) {
                return different_pixels(now, expected) <= now.width * now.height / 1000;
            },
            &shown);
        std::filesystem::copy_file(dir / "window.png", dir / ("shown-" + name),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(matched) << name << ": " << different_pixels(shown, expected)
                             << " pixels differ; the window is kept in " << (dir / ("shown-" + name));
    }

    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<BackgroundProgram> window_manager;
    std::unique_ptr<XWindows> x;
    std::unique_ptr<BackgroundProgram> player;
    std::filesystem::path data; // the per-user data folder
};
