#include <algorithm>
#include <set>
#include <string>

#include "app/window/layout.h"
#include "window_program.h"

namespace {

const std::string HELP_SEEN = "help_shown=1\n";

// The window's starting size, and its picture against the field the player
// had finished when the shot was taken (kept as a PNG snapshot by --shots:
// every other column of it). Points whose neighbourhood in the field is all
// one colour must show exactly that colour whatever the filter; outside the
// picture the window is black.
class WindowShot : public WindowProgram {
  protected:
    void take_shot(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all = {disc("demo.cue"), "--nvram", "nvram", "--shots", "fields:1"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // The demo's picture is up after a second of emulated time: a host
        // too busy to run that much in the shot's wall time takes it again,
        // later.
        for (int delay = 2; delay <= 16; delay *= 2) {
            std::filesystem::remove_all(dir / "fields");
            std::filesystem::create_directories(dir / "fields");
            start(all, {"VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(),
                        "VT_WINDOW_SHOT_AT=" + std::to_string(delay)});
            ASSERT_EQ(player->wait_for_exit(), 0) << err();
            ASSERT_TRUE(wait_for_err("window shot: ")) << err();
            if (last_field().filename().string() >= "f00060.png")
                return;
        }
    }

    // The snapshot of the last field the window drew.
    std::filesystem::path last_field()
    {
        std::vector<std::filesystem::path> fields;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "fields"))
            fields.push_back(entry.path());
        EXPECT_FALSE(fields.empty());
        return fields.empty() ? "" : *std::max_element(fields.begin(), fields.end());
    }

    static bool uniform_around(const Picture& field, int column, int row)
    {
        uint32_t colour = field.at(column, row);
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, field.height - 1); ++r)
            for (int c = std::max(column - 1, 0); c <= std::min(column + 1, field.width - 1); ++c)
                if (field.at(c, r) != colour)
                    return false;
        return true;
    }

    void expect_shot_shows(const Picture& shot, const Picture& field, bool crop)
    {
        FieldLayout layout = field_layout(crop, false, shot.width, shot.height);
        int checked = 0, wrong = 0;
        std::string first_wrong;
        std::set<uint32_t> distinct; // colours checked
        for (int py = 0; py < shot.height; py += 3)
            for (int px = 0; px < shot.width; px += 3) {
                float fx = px + 0.5f - layout.x, fy = py + 0.5f - layout.y;
                uint32_t expected = 0;
                if (fx < -1 || fy < -1 || fx > layout.width + 1 || fy > layout.height + 1) {
                    expected = 0; // the black around the picture
                } else if (fx >= 1 && fy >= 1 && fx < layout.width - 1 && fy < layout.height - 1) {
                    int column = int(fx / layout.scale) / 2;
                    int row = layout.first_row + int(fy * layout.rows / layout.height);
                    if (!uniform_around(field, column, row))
                        continue;
                    expected = field.at(column, row);
                } else {
                    continue; // the picture's edge
                }
                ++checked;
                distinct.insert(expected);
                if (shot.at(px, py) != expected && wrong++ == 0)
                    first_wrong = std::to_string(px) + "," + std::to_string(py);
            }
        EXPECT_EQ(wrong, 0) << "first at " << first_wrong;
        EXPECT_GT(checked, 5000) << "too few points to judge";
        EXPECT_GT(distinct.size(), 8u) << "the field has a picture";
    }
};

TEST_F(WindowShot, WindowStartsAtTheCropsHeightAndShowsTheField)
{
    struct Case {
        const char* settings;
        const char* argument;
        bool crop;
        int height;
    } cases[] = {{"", "", true, 739},
                 {"crop_top=0\n", "", false, 864},
                 {"crop_top=1\n", "--accurate", false, 864},
                 {"crop_top=1\nscale=nearest\n", "", true, 739},
                 {"scale=linear\n", "", true, 739}};
    for (const Case& c : cases) {
        write_settings(HELP_SEEN + c.settings);
        std::filesystem::remove_all(dir / "fields");
        take_shot(c.argument[0] ? std::vector<std::string>{c.argument} : std::vector<std::string>{});
        Picture shot = read_picture(dir / "shot.bmp");
        EXPECT_EQ(shot.width, 1152) << c.settings << c.argument;
        EXPECT_EQ(shot.height, c.height) << c.settings << c.argument;
        if (shot.height == c.height)
            expect_shot_shows(shot, read_picture(last_field()), c.crop);
        EXPECT_EQ(read_file_text(dir / "out.txt"), "");
    }
}

TEST_F(WindowShot, ShotLineNamesTheFieldsDrawn)
{
    write_settings(HELP_SEEN);
    take_shot({});
    int fields = -1;
    double wall = 0, emulated = 0;
    size_t at = err().find("window shot: ");
    ASSERT_EQ(std::sscanf(err().c_str() + at, "window shot: %lf s wall, %lf s emulated, %d fields", &wall,
                          &emulated, &fields),
              3);
    EXPECT_GE(wall, 2);
    EXPECT_GT(emulated, 0);
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.png", fields);
    EXPECT_EQ(last_field().filename(), name);
}

// SteamDeck, the setting and the option each start the window fullscreen;
// without them it starts at its own size.
TEST_F(WindowShot, FullscreenAtStart)
{
    struct Case {
        const char* environment;
        const char* settings;
        const char* argument;
    } cases[] = {{"SteamDeck=1", "fullscreen=0\n", ""},
                 {"SteamDeck=0", "fullscreen=1\n", ""},
                 {"SteamDeck=0", "", "--fullscreen"}};
    for (const Case& c : cases) {
        write_settings(HELP_SEEN + c.settings);
        std::vector<std::string> arguments = {disc("input.cue"), "--boot", "ptr_watch"};
        if (c.argument[0])
            arguments.push_back(c.argument);
        start(arguments, {c.environment});
        Window window = main_window();
        EXPECT_TRUE(x->wait_until([&] { return x->size(window) == std::make_pair(1920, 1080); }))
            << c.environment << " " << c.settings << c.argument;
        xdotool("key ctrl+q");
        ASSERT_EQ(player->wait_for_exit(), 0) << err();
    }
    write_settings(HELP_SEEN + "fullscreen=0\n");
    start({disc("input.cue"), "--boot", "ptr_watch"},
          {"SteamDeck=0", "VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(), "VT_WINDOW_SHOT_AT=1"});
    ASSERT_EQ(player->wait_for_exit(), 0) << err();
    Picture shot = read_picture(dir / "shot.bmp");
    EXPECT_EQ(shot.width, 1152);
    EXPECT_EQ(shot.height, 739);
}

class WindowKeys : public WindowProgram {
  protected:
    void start_playing()
    {
        write_settings(HELP_SEEN);
        start({disc("input.cue"), "--boot", "ptr_watch"});
        window = main_window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(wait_for_err("pointer: buttons 00000000\n")) << err();
    }
    void quit()
    {
        xdotool("key ctrl+q");
        EXPECT_EQ(player->wait_for_exit(), 0) << err();
    }
    bool wait_for_size(int width, int height)
    {
        return x->wait_until([&] { return x->size(window) == std::make_pair(width, height); });
    }

    Window window = 0;
};

// Each function key changes its setting and writes settings.txt at once.
TEST_F(WindowKeys, FunctionKeysCycleAndStoreTheirSettings)
{
    start_playing();
    struct Step {
        const char* key;
        const char* line;
        const char* title;
    } steps[] = {
        {"F2", "scale=nearest", nullptr},
        {"F2", "scale=linear", nullptr},
        {"F2", "scale=sharp", nullptr},
        {"F3", "crop_top=0", nullptr},
        {"F3", "crop_top=1", nullptr},
        {"F4", "planet_pace=70", "Vantrel  (planet speed 70%, F4 to change)"},
        {"F4", "planet_pace=50", "Vantrel  (planet speed 50%, F4 to change)"},
        {"F4", "planet_pace=100", "Vantrel  (F1: controls)"},
    };
    for (const Step& s : steps) {
        xdotool(std::string("key ") + s.key);
        EXPECT_TRUE(wait_for_settings_line(s.line)) << s.key << ": " << settings();
        if (s.title) {
            EXPECT_TRUE(x->wait_until([&] { return x->title(window) == s.title; })) << x->title(window);
        }
    }
    quit();
    EXPECT_NE(err().find("scale mode: nearest"), std::string::npos) << err();
}

TEST_F(WindowKeys, FullscreenTogglesAndIsRemembered)
{
    start_playing();
    struct Step {
        const char* keys;
        const char* line;
        int width, height;
    } steps[] = {{"F11", "fullscreen=1", 1920, 1080},        {"F11", "fullscreen=0", 1152, 739},
                 {"alt+Return", "fullscreen=1", 1920, 1080}, {"ctrl+Return", "fullscreen=0", 1152, 739},
                 {"ctrl+f", "fullscreen=1", 1920, 1080},     {"super+Return", "fullscreen=0", 1152, 739}};
    for (const Step& s : steps) {
        xdotool(std::string("key ") + s.keys);
        EXPECT_TRUE(wait_for_settings_line(s.line)) << s.keys << ": " << settings();
        EXPECT_TRUE(wait_for_size(s.width, s.height)) << s.keys;
    }
    // Alt+Enter was no press of button 1: the game saw none.
    xdotool("key x");
    ASSERT_TRUE(wait_for_err("pointer: buttons 00008002\n"));
    EXPECT_EQ(err().find("pointer: buttons 00008001"), std::string::npos) << err();
    quit();
}

// The position ptr_watch last read, from its "pointer: at XXXXYYYY" lines.
int last_pointer_x(const std::string& output)
{
    size_t at = output.rfind("pointer: at ");
    return at == std::string::npos ? -1 : std::stoi(output.substr(at + 12, 4), nullptr, 16);
}

TEST_F(WindowKeys, MouseCapturesAndItsButtonsReachTheGame)
{
    start_playing();
    std::string id = std::to_string(window);
    xdotool("mousemove --window " + id + " 576 370");
    xdotool("click 1"); // captures the mouse, and is a press
    size_t mark = 0;
    ASSERT_TRUE(wait_for_press("00008001", mark)) << err();
    // Captured, the mouse cannot leave the window (the key x after the click
    // shows that the window has taken the capture in).
    xdotool("key x");
    ASSERT_TRUE(wait_for_press("00008002", mark)) << err();
    xdotool("mousemove 1910 1070");
    ProgramRun location = run("DISPLAY=" + display->name() + " xdotool getmouselocation --shell");
    int mouse_x = -1, mouse_y = -1;
    std::sscanf(location.out.c_str(), "X=%d\nY=%d", &mouse_x, &mouse_y);
    EXPECT_LT(mouse_x, 1910) << location.out;
    EXPECT_LT(mouse_y, 1070) << location.out;
    // The menu lets it go; once the menu is closed again, the key x shows
    // that the window has taken both.
    xdotool("key Escape");
    ASSERT_TRUE(x->wait_until([&] { return x->title(window) == MAIN_TITLE + "  - menu"; }));
    xdotool("key Escape x");
    ASSERT_TRUE(wait_for_press("00008002", mark)) << err();
    xdotool("mousemove 1910 1070");
    location = run("DISPLAY=" + display->name() + " xdotool getmouselocation --shell");
    EXPECT_EQ(location.out.rfind("X=1910\nY=1070\n", 0), 0u) << location.out;
    EXPECT_TRUE(wait_for_folder(dir, [&] { return last_pointer_x(err()) == 767; }))
        << "moving to the far right reaches the right edge: " << err();
    // The right button is button 2.
    xdotool("mousemove --window " + id + " 576 370 click 3");
    ASSERT_TRUE(wait_for_press("00008002", mark)) << err();
    quit();
}

TEST_F(WindowKeys, KeysMoveThePointerAndPressItsButtons)
{
    start_playing();
    size_t mark = 0;
    xdotool("key space");
    ASSERT_TRUE(wait_for_press("00008001", mark)) << err();
    xdotool("key BackSpace");
    ASSERT_TRUE(wait_for_press("00008002", mark)) << err();
    // A held arrow key runs the pointer into the edge at a growing speed.
    xdotool("keydown Left");
    EXPECT_TRUE(wait_for_folder(dir, [&] { return last_pointer_x(err()) == 0; })) << err();
    xdotool("keyup Left");
    quit();
}

// Without a display the program cannot start; without a sound system it
// plays on, silently.
TEST_F(WindowProgram, SdlFailuresAreReported)
{
    write_settings(HELP_SEEN);
    struct Case {
        const char* variable;
        int exit_code;
        const char* message;
    } cases[] = {{"DISPLAY=", 1, "SDL_Init: "}, {"SDL_AUDIO_DRIVER=none-such", 0, "no audio: "}};
    for (const Case& c : cases) {
        start({disc("input.cue"), "--boot", "ptr_watch"},
              {c.variable, "VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(), "VT_WINDOW_SHOT_AT=0.2"});
        EXPECT_EQ(player->wait_for_exit(), c.exit_code) << c.variable << ": " << err();
        EXPECT_EQ(err().rfind(c.message, 0), 0u) << c.variable << ": " << err();
    }
    EXPECT_NE(err().find("window shot: "), std::string::npos) << err();
}

// When the game has ended the window stays open with the last picture.
TEST_F(WindowProgram, EmulationStoppedKeepsTheWindowOpen)
{
    write_settings(HELP_SEEN);
    start({disc("kernel.cue"), "--boot", "k_boot"});
    Window window = main_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for_err("emulation stopped (0)\n")) << err();
    EXPECT_TRUE(player->running());
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

// With no disc named, the remembered one opens.
TEST_F(WindowProgram, RememberedDiscOpensWithoutAnArgument)
{
    write_settings(HELP_SEEN);
    std::vector<std::string> shot = {"VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(),
                                     "VT_WINDOW_SHOT_AT=0.2"};
    start({"../../discs/input.cue", "--boot", "ptr_watch"}, shot);
    ASSERT_EQ(player->wait_for_exit(), 0) << err();
    std::string absolute = std::filesystem::canonical(disc("input.cue")).string();
    EXPECT_NE(settings().find("disc=" + absolute + "\n"), std::string::npos) << settings();
    start({"--boot", "ptr_watch"}, shot);
    ASSERT_EQ(player->wait_for_exit(), 0) << err();
    EXPECT_EQ(err().rfind("pointer: at 01800118\n", 0), 0u) << err();
}

TEST_F(WindowProgram, UnreadableDiscShowsAnErrorBoxAndExitsWithOne)
{
    write_settings(HELP_SEEN);
    start({"missing.cue"});
    Window box = x->wait_for_window("Vantrel");
    ASSERT_NE(box, 0u) << err();
    xdotool("windowactivate --sync " + std::to_string(box));
    xdotool("key Return");
    EXPECT_EQ(player->wait_for_exit(), 1);
    EXPECT_EQ(err(), "cannot read CD-i disc image missing.cue\n");
    EXPECT_EQ(settings().find("disc="), std::string::npos);
}

// A remembered disc that has gone leads, with no error, to the choose-your-
// disc box and the file dialog. The dialog is SDL's zenity one, answered by a
// stand-in zenity.
TEST_F(WindowProgram, DiscChosenInTheDialogOpensAndIsRemembered)
{
    std::string chosen = std::filesystem::canonical(disc("input.cue")).string();
    struct Case {
        const char* zenity; // the stand-in's answer to a file selection; none: no zenity at all
        int exit_code;
        const char* message;
        bool remembered;
    } cases[] = {
        {"echo \"$@\" > zenity-arguments; echo $CHOSEN", 0, "pointer: at 01800118\n", true},
        {"exit 1", 0, "", false}, // cancelled
        {nullptr, 1, "no file dialog: ", false},
    };
    std::filesystem::create_directories(dir / "bin");
    for (const Case& c : cases) {
        write_settings(HELP_SEEN + "disc=/gone/vantrel.cue\n");
        std::filesystem::remove(dir / "bin" / "zenity");
        if (c.zenity) {
            // SDL asks for the version first to learn that zenity is there.
            std::ofstream(dir / "bin" / "zenity")
                << "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 3.44; exit 0; fi\n"
                << c.zenity << "\n";
            std::filesystem::permissions(dir / "bin" / "zenity", std::filesystem::perms::owner_all);
        }
        start({"--boot", "ptr_watch"},
              {"PATH=" + (dir / "bin").string() + ":/usr/bin:/bin", "SDL_FILE_DIALOG_DRIVER=zenity",
               "CHOSEN=" + chosen, "VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(), "VT_WINDOW_SHOT_AT=0.2"});
        Window box = x->wait_for_window("Vantrel");
        ASSERT_NE(box, 0u) << err();
        xdotool("windowactivate --sync " + std::to_string(box));
        xdotool("key Return");
        EXPECT_EQ(player->wait_for_exit(), c.exit_code) << c.message << err();
        EXPECT_EQ(err().rfind(c.message, 0), 0u) << err();
        EXPECT_EQ(err().find("cannot read"), std::string::npos) << err();
        EXPECT_EQ(settings().find("disc=" + chosen + "\n") != std::string::npos, c.remembered) << settings();
    }
    std::string arguments = read_file_text(dir / "zenity-arguments");
    EXPECT_NE(arguments.find("--file-filter=CD-i disc image (CHD, CUE, BIN) | *.chd *.cue *.bin"),
              std::string::npos)
        << arguments;
    EXPECT_NE(arguments.find("--file-filter=All files"), std::string::npos) << arguments;
}

// The first run opens the menu on its Controls page, once: the next run
// starts with the game.
TEST_F(WindowProgram, FirstRunShowsTheControlsOnce)
{
    start({disc("input.cue"), "--boot", "ptr_watch"});
    Window window = x->wait_for_window(MAIN_TITLE + "  - menu");
    ASSERT_NE(window, 0u) << err();
    EXPECT_TRUE(wait_for_settings_line("help_shown=1")) << settings();
    xdotool("windowactivate --sync " + std::to_string(window));
    xdotool("key Escape Escape"); // the main page, then closed
    EXPECT_TRUE(x->wait_until([&] { return x->title(window) == MAIN_TITLE; })) << x->title(window);
    xdotool("key ctrl+q");
    ASSERT_EQ(player->wait_for_exit(), 0) << err();
    start({disc("input.cue"), "--boot", "ptr_watch"});
    window = main_window();
    ASSERT_TRUE(wait_for_err("pointer: buttons 00000000\n")) << err();
    EXPECT_EQ(x->title(window), MAIN_TITLE);
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

} // namespace
