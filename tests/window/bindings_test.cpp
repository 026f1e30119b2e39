#include <gtest/gtest.h>

#include <SDL3/SDL_keyboard.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window/bindings.h"
#include "app/window/choices.h"
#include "tests/support/run_program.h"

namespace {

// Four keyboard layouts, as the characters their letter rows give by
// position (unshifted); '?' where a layout has a letter no shortcut uses.
struct Layout {
    const char* name;
    const char* rows[3];
};
const Layout LAYOUTS[] = {
    {"QWERTY", {"qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"}},
    {"AZERTY", {"azertyuiop^$", "qsdfghjklm?", "wxcvbn,;:!"}},
    {"QWERTZ", {"qwertzuiop?+", "asdfghjkl??", "yxcvbnm,.-"}},
    {"Dvorak", {"',.pyfgcrl/=", "aoeuidhtns-", ";qjkxbmwvz"}},
};
const SDL_Scancode ROWS[3][12] = {
    {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y,
     SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET,
     SDL_SCANCODE_RIGHTBRACKET},
    {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
     SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE},
    {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N,
     SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH},
};

// The key code `key` gives on `layout`: its letter, or the key's own code
// for the keys every layout has in the same place (Enter, F1...).
SDL_Keycode keycode_on(const Layout& layout, SDL_Scancode key)
{
    for (int row = 0; row < 3; ++row)
        for (int i = 0; layout.rows[row][i]; ++i)
            if (ROWS[row][i] == key)
                return SDL_Keycode(layout.rows[row][i] == '?' ? 0 : layout.rows[row][i]);
    return SDL_GetKeyFromScancode(key, SDL_KMOD_NONE, false);
}

// Every action a key pressed with `modifiers` takes: by its place, held by
// its place, and as a shortcut by the letter the layout gives it.
std::set<int> actions_of(const Layout& layout, SDL_Scancode key, SDL_Keymod modifiers)
{
    std::set<int> actions;
    if (Action action = key_action(key, modifiers); action != ACTION_NONE)
        actions.insert(action);
    bool keys[SDL_SCANCODE_COUNT] = {};
    keys[key] = true;
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (action_table[a].kind == ACTION_HELD && action_key_held(Action(a), keys, modifiers))
            actions.insert(a);
    if (Action action = shortcut_action(keycode_on(layout, key), modifiers); action != ACTION_NONE)
        actions.insert(action);
    return actions;
}

class Bindings : public ::testing::Test {
  protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("vantrel_bindings." + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        settings_reset();
        settings_set_folder((folder.string() + "/").c_str());
    }
    void TearDown() override
    {
        settings_reset();
        std::filesystem::remove_all(folder);
        bindings_load(ignore); // the defaults again for the other tests
    }
    void write_settings(const std::string& text)
    {
        std::ofstream(folder / "settings.txt") << text;
        settings_reset();
        settings_set_folder((folder.string() + "/").c_str());
    }
    void load()
    {
        reports.clear();
        bindings_load(collect);
    }
    static void ignore(const char*) {}
    static void collect(const char* line) { reports.push_back(line); }

    std::filesystem::path folder;
    static inline std::vector<std::string> reports;
};

// By position, every default key belongs to one action; and on each layout
// no key, with any modifiers, takes two actions: the shortcuts that keep
// their letter (Ctrl+Q on AZERTY is the A key's place) never also move the
// pointer or press a button.
TEST_F(Bindings, NoKeyTakesTwoActionsOnAnyLayout)
{
    load();
    EXPECT_TRUE(reports.empty());
    std::set<SDL_Scancode> seen;
    for (const ActionInfo& info : action_table)
        for (SDL_Scancode key : info.defaults.keys) {
            if (key != SDL_SCANCODE_UNKNOWN) {
                EXPECT_TRUE(seen.insert(key).second) << SDL_GetScancodeName(key) << " of " << info.name;
            }
        }
    const SDL_Keymod modifiers[] = {SDL_KMOD_NONE, SDL_KMOD_LSHIFT, SDL_KMOD_LCTRL,
                                    SDL_KMOD_RALT, SDL_KMOD_LGUI,   SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT};
    for (const Layout& layout : LAYOUTS)
        for (int key = SDL_SCANCODE_A; key < SDL_SCANCODE_COUNT; ++key)
            for (SDL_Keymod held : modifiers)
                EXPECT_LE(actions_of(layout, SDL_Scancode(key), held).size(), 1u)
                    << layout.name << ": " << SDL_GetScancodeName(SDL_Scancode(key)) << " with " << held;
}

// The AZERTY case: the place of QWERTY's W is the letter Z there; it
// moves the pointer up and presses no button.
TEST_F(Bindings, KeysActByPlaceAndShortcutsByLetter)
{
    load();
    const Layout& azerty = LAYOUTS[1];
    EXPECT_EQ(actions_of(azerty, SDL_SCANCODE_W, SDL_KMOD_NONE), std::set<int>{ACTION_POINTER_UP});
    EXPECT_EQ(actions_of(azerty, SDL_SCANCODE_Z, SDL_KMOD_NONE), std::set<int>{ACTION_BUTTON_1});
    EXPECT_EQ(actions_of(azerty, SDL_SCANCODE_A, SDL_KMOD_LCTRL), std::set<int>{ACTION_QUIT}); // Ctrl+Q
    EXPECT_EQ(actions_of(LAYOUTS[3], SDL_SCANCODE_Y, SDL_KMOD_LGUI),
              std::set<int>{ACTION_FULLSCREEN}); // Cmd+F
    EXPECT_EQ(actions_of(azerty, SDL_SCANCODE_RETURN, SDL_KMOD_LALT), std::set<int>{ACTION_FULLSCREEN});
    EXPECT_EQ(actions_of(azerty, SDL_SCANCODE_RETURN, SDL_KMOD_NONE), std::set<int>{ACTION_BUTTON_1});
    EXPECT_EQ(actions_of(azerty, SDL_SCANCODE_P, SDL_KMOD_LSHIFT), std::set<int>{ACTION_PAUSE});
}

// Every action is reachable from a gamepad alone: by its buttons or
// through the menu, which Start opens.
TEST_F(Bindings, AGamepadReachesTheMenuAndThePlay)
{
    load();
    for (Action action : {ACTION_MENU, ACTION_BUTTON_1, ACTION_BUTTON_2, ACTION_POINTER_UP, ACTION_SAVE_STATE,
                          ACTION_LOAD_STATE, ACTION_REWIND, ACTION_FAST_FORWARD, ACTION_PAUSE})
        EXPECT_TRUE(bindings.actions[action].pads[0].press != PAD_NONE) << action_table[action].name;
    PadInputs inputs;
    inputs.down[SDL_GAMEPAD_BUTTON_START] = true;
    note_pairs_held(inputs);
    EXPECT_TRUE(action_pad_held(ACTION_MENU, inputs));
    // Back held: Start is the pair's, and A is no press of button 1.
    inputs.down[SDL_GAMEPAD_BUTTON_BACK] = true;
    inputs.down[SDL_GAMEPAD_BUTTON_SOUTH] = true;
    note_pairs_held(inputs);
    EXPECT_FALSE(action_pad_held(ACTION_MENU, inputs));
    EXPECT_TRUE(action_pad_held(ACTION_FULLSCREEN, inputs));
    EXPECT_FALSE(action_pad_held(ACTION_BUTTON_1, inputs));
    EXPECT_TRUE(action_pad_held(ACTION_FRAME_ADVANCE, inputs));
}

TEST_F(Bindings, SettingsTextsReadAndWriteBack)
{
    struct Case {
        const char* keys;
        bool ok;
        const char* written; // null: the same text
    } key_cases[] = {{"Space,Return,Z", true, nullptr}, {" space , return ", true, "Space,Return"},
                     {"Comma", true, nullptr},          {"", true, nullptr},
                     {"Left Ctrl", true, nullptr},      {"Space,Return,Z,X", false, nullptr}, // four keys
                     {"Spacebar", false, nullptr},      {"Space,", false, nullptr}};
    for (const Case& c : key_cases) {
        SDL_Scancode keys[KEYS_PER_ACTION] = {};
        EXPECT_EQ(parse_keys(c.keys, keys), c.ok) << c.keys;
        if (!c.ok)
            continue;
        char text[128];
        format_keys(keys, text, sizeof text);
        EXPECT_STREQ(text, c.written ? c.written : c.keys);
    }
    Case pad_cases[] = {{"back+rightshoulder,start", true, nullptr},
                        {"lefttrigger", true, nullptr},
                        {"a", true, nullptr},
                        {"back+back", false, nullptr},
                        {"a,b,x", false, nullptr},
                        {"trigger", false, nullptr},
                        {"+a", false, nullptr}};
    for (const Case& c : pad_cases) {
        PadBinding pads[PADS_PER_ACTION] = {};
        EXPECT_EQ(parse_pads(c.keys, pads), c.ok) << c.keys;
        if (!c.ok)
            continue;
        char text[128];
        format_pads(pads, text, sizeof text);
        EXPECT_STREQ(text, c.written ? c.written : c.keys);
    }
}

// A setting takes effect; one that cannot be read, or that takes what
// another action ends up with, keeps the defaults, with one line each.
TEST_F(Bindings, SettingsRebindAndBadValuesKeepTheDefault)
{
    write_settings(
        "key_button1=K\nkey_pause=F5\npad_mute=y\nkey_mute=Nokey\npad_button2=dpup\nkey_rewind=P\n");
    load();
    EXPECT_EQ(bindings.actions[ACTION_BUTTON_1].keys[0], SDL_SCANCODE_K);
    EXPECT_EQ(bindings.actions[ACTION_BUTTON_1].keys[1], SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(bindings.actions[ACTION_PAUSE].keys[0], SDL_SCANCODE_P);
    EXPECT_EQ(bindings.actions[ACTION_REWIND].keys[0], SDL_SCANCODE_R) << "P stays the pause's";
    EXPECT_EQ(bindings.actions[ACTION_MUTE].keys[0], SDL_SCANCODE_M);
    EXPECT_EQ(bindings.actions[ACTION_MUTE].pads[0].press, SDL_GAMEPAD_BUTTON_NORTH);
    EXPECT_EQ(bindings.actions[ACTION_BUTTON_2].pads[0].press, SDL_GAMEPAD_BUTTON_EAST);
    std::vector<std::string> expected = {
        "settings.txt: key_mute=Nokey names no key SDL knows, or more than three; the default keys stay",
        "settings.txt: key_pause=F5 takes a key of another action; the default keys stay",
        "settings.txt: key_rewind=P takes a key of another action; the default keys stay",
        "settings.txt: pad_button2=dpup takes a button of another action; the default buttons stay"};
    EXPECT_EQ(reports, expected);
    // Moving P needs the pause to give it up.
    write_settings("key_pause=Pause\nkey_rewind=P\n");
    load();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(bindings.actions[ACTION_REWIND].keys[0], SDL_SCANCODE_P);
}

TEST_F(Bindings, ACollisionIsRefusedAndAChangeIsKept)
{
    load();
    EXPECT_EQ(bindings_set_key(ACTION_PAUSE, 0, SDL_SCANCODE_F5), ACTION_SAVE_STATE);
    EXPECT_EQ(bindings.actions[ACTION_PAUSE].keys[0], SDL_SCANCODE_P);
    EXPECT_NE(bindings_set_pad(ACTION_MUTE, 0, PadBinding{PAD_NONE, SDL_GAMEPAD_BUTTON_BACK}), ACTION_NONE)
        << "Back alone would end its pairs";
    EXPECT_EQ(bindings_set_key(ACTION_PAUSE, 1, SDL_SCANCODE_K), ACTION_NONE);
    EXPECT_EQ(bindings_set_pad(ACTION_MUTE, 0, PadBinding{PAD_NONE, SDL_GAMEPAD_BUTTON_NORTH}), ACTION_NONE);
    std::string text = read_file_text(folder / "settings.txt");
    EXPECT_NE(text.find("key_pause=P,K\n"), std::string::npos) << text;
    EXPECT_NE(text.find("pad_mute=y\n"), std::string::npos) << text;
    bindings_restore_defaults(ACTION_PAUSE);
    EXPECT_NE(read_file_text(folder / "settings.txt").find("key_pause=P,Pause\n"), std::string::npos);
}

TEST(Choices, ScaleModesCycleAndUnknownTextsGoToSharp)
{
    std::string mode = "sharp";
    const char* expected[] = {"nearest", "linear", "sharp", "nearest"};
    for (const char* next : expected) {
        mode = next_scale_mode(mode.c_str());
        EXPECT_EQ(mode, next);
    }
    EXPECT_STREQ(next_scale_mode("blurry"), "sharp");
    EXPECT_STREQ(next_scale_mode(""), "sharp");
}

TEST(Choices, PlanetPaceCycles)
{
    struct Case {
        int pace, next;
    } cases[] = {{100, 70}, {150, 70}, {99, 50}, {70, 50}, {69, 100}, {50, 100}, {25, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(next_planet_pace(c.pace), c.next) << c.pace;
}

} // namespace
