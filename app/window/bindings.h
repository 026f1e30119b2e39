// Every action that a key or a gamepad button takes in the window, in one
// table: its name in settings.txt, its default keys by their place on the
// keyboard (SDL scancodes, so that the same places act on every layout) and
// its default gamepad buttons. The event code, the Controls page, the
// settings reader and the tests all read this table.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_scancode.h>

#include <cstdint>

enum Action {
    ACTION_POINTER_UP,
    ACTION_POINTER_DOWN,
    ACTION_POINTER_LEFT,
    ACTION_POINTER_RIGHT,
    ACTION_BUTTON_1,
    ACTION_BUTTON_2,
    ACTION_MENU,
    ACTION_CONTROLS,
    ACTION_FULLSCREEN,
    ACTION_SCALING,
    ACTION_BORDER,
    ACTION_PACE,
    ACTION_SAVE_STATE,
    ACTION_LOAD_STATE,
    ACTION_NEXT_SLOT,
    ACTION_REWIND,
    ACTION_FAST_FORWARD,
    ACTION_FAST_FORWARD_TOGGLE,
    ACTION_SCREENSHOT,
    ACTION_PAUSE,
    ACTION_FRAME_ADVANCE,
    ACTION_MUTE,
    ACTION_QUIT,
    ACTION_COUNT,
    ACTION_NONE = ACTION_COUNT,
};

enum ActionKind {
    ACTION_HELD,  // acts while its key or button is down: the pointer, its buttons, rewind, fast forward
    ACTION_PRESS, // acts once per press, never on key repeat
};

constexpr int KEYS_PER_ACTION = 3;
constexpr int PADS_PER_ACTION = 2;

// Gamepad inputs: SDL's buttons, and the two triggers pressed past half way.
constexpr int PAD_NONE = -1;
constexpr int PAD_LEFT_TRIGGER = SDL_GAMEPAD_BUTTON_COUNT;
constexpr int PAD_RIGHT_TRIGGER = SDL_GAMEPAD_BUTTON_COUNT + 1;
constexpr int PAD_INPUT_COUNT = SDL_GAMEPAD_BUTTON_COUNT + 2;
constexpr int GAMEPAD_TRIGGER_PRESSED = 16384; // of 32767

// One input, or a pair: `press` while `hold` is down (Back+RB). While an
// input that begins a pair is held, the other inputs act only in pairs.
struct PadBinding {
    int8_t hold = PAD_NONE;
    int8_t press = PAD_NONE;
    bool operator==(const PadBinding&) const = default;
};

struct ActionBinding {
    SDL_Scancode keys[KEYS_PER_ACTION] = {}; // SDL_SCANCODE_UNKNOWN: no key
    PadBinding pads[PADS_PER_ACTION] = {};
};

struct ActionInfo {
    const char* name;  // settings.txt: key_<name>= and pad_<name>=
    const char* label; // the Controls page
    ActionKind kind;
    ActionBinding defaults;
    const char* shortcuts; // fixed shortcuts by letter, shown beside the keys; "" for none
};
extern const ActionInfo action_table[ACTION_COUNT];

// The bindings in force: the defaults as settings.txt and the Controls page
// changed them. Front-end state, never the machine's.
struct Bindings {
    ActionBinding actions[ACTION_COUNT];
};
extern Bindings bindings;

// The action a key going down takes by its place, or ACTION_NONE. Keys act
// by place only without Ctrl, Alt or Cmd (GUI): those combinations are the
// shortcuts below.
Action key_action(SDL_Scancode key, SDL_Keymod modifiers);
// The shortcuts that keep their letter on every layout, as each platform's
// convention expects: Ctrl/Cmd+Q quits, Ctrl/Cmd+F and Alt/Ctrl/Cmd+Enter
// switch fullscreen. ACTION_NONE for any other key.
Action shortcut_action(SDL_Keycode key, SDL_Keymod modifiers);
// Whether a key of `action` is down in SDL's keyboard state (indexed by
// scancode), Ctrl, Alt and Cmd held counting as none.
bool action_key_held(Action action, const bool* keys, SDL_Keymod modifiers);
// The action one of whose keys is `key`, or ACTION_NONE.
Action action_of_key(SDL_Scancode key);

// Gamepad inputs down on one pad, by PAD_* input.
struct PadInputs {
    bool down[PAD_INPUT_COUNT] = {};
    bool pair_held = false; // an input that begins a pair is down (see note_pairs_held)
};
// Sets `pair_held` from `down`, once the inputs are read.
void note_pairs_held(PadInputs& inputs);
// Whether `action`'s gamepad binding is down on a pad with `inputs` down.
bool action_pad_held(Action action, const PadInputs& inputs);

// Settings values: "Space,Return,Z" (SDL's scancode names, "Comma" for the
// comma key) and "back+rightshoulder,start" (SDL's gamepad names, with
// "lefttrigger" and "righttrigger"). An empty value binds nothing. False
// when the text names something unknown or too many.
bool parse_keys(const char* text, SDL_Scancode keys[KEYS_PER_ACTION]);
bool parse_pads(const char* text, PadBinding pads[PADS_PER_ACTION]);
void format_keys(const SDL_Scancode keys[KEYS_PER_ACTION], char* text, int capacity);
void format_pads(const PadBinding pads[PADS_PER_ACTION], char* text, int capacity);

// The names shown to the player: the key's label on the keyboard's layout
// now, and a gamepad binding such as "Back+RB".
const char* key_label(SDL_Scancode key);
void pad_label(PadBinding pad, char* text, int capacity);

// Reads key_<action> and pad_<action> from settings.txt over the defaults.
// A value that cannot be read, or that takes a key or button another action
// has, keeps the default and says so in one line through `report`; a
// default key or button that a setting took is left out.
void bindings_load(void (*report)(const char* line));
// Binds `key` as the `slot`th key of `action` (SDL_SCANCODE_UNKNOWN clears
// it) and stores the action's keys in settings.txt; refused, with the other
// action, when the key is another action's.
Action bindings_set_key(Action action, int slot, SDL_Scancode key);
Action bindings_set_pad(Action action, int slot, PadBinding pad);
// The action's defaults again, also in settings.txt (its lines removed
// would keep a hand-made change elsewhere in the file; the default text is
// written instead).
void bindings_restore_defaults(Action action);
