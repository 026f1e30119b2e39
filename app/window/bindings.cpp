/*
 * Decides which action a key or gamepad input stands for, and lets the player change that. The
 * table below gives the actions their settings names, labels and defaults; `bindings` starts as a
 * copy of those defaults and is what the lookups read. bindings_load replaces it with what the
 * settings say, refusing values that cannot be read or that collide, and the setters change it and
 * write the result back as text. The parse and format functions are the two directions of that
 * text form. Gamepad lookups also need note_pairs_held to have run on the same inputs.
 */
#include "app/window/bindings.h"

#include <SDL3/SDL_keyboard.h>

#include <cstdio>
#include <cstring>

#include "app/settings.h"

namespace {

// SDL_SCANCODE_UNKNOWN is 0, so a key array initialised with {} consists of empty slots;
// parse_keys relies on it.
constexpr SDL_Scancode NO_KEY = SDL_SCANCODE_UNKNOWN;
constexpr int8_t BACK = SDL_GAMEPAD_BUTTON_BACK;
constexpr int8_t NO_PAD = PAD_NONE;

constexpr PadBinding pad(int input)
{
    return PadBinding{NO_PAD, int8_t(input)};
}
// `hold` is kept down while `press` triggers the action. The order matters: Back+Start is not
// Start+Back.
constexpr PadBinding pair(int hold, int press)
{
    return PadBinding{int8_t(hold), int8_t(press)};
}

constexpr ActionBinding keys(SDL_Scancode a, SDL_Scancode b = NO_KEY, SDL_Scancode c = NO_KEY,
                             PadBinding p = {}, PadBinding q = {})
{
    return ActionBinding{{a, b, c}, {p, q}};
}

// Shift is not among them, so a bound key still acts with Shift down. With one of these down it
// does not: Alt+Enter is fullscreen and not also button 1, which Enter is bound to by default.
constexpr SDL_Keymod SHORTCUT_MODIFIERS = SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI;

} // namespace

// Both the settings names and the labels are what players read: keep them.
const ActionInfo action_table[ACTION_COUNT] = {
    {"pointer_up", "Pointer up", ACTION_HELD,
     keys(SDL_SCANCODE_W, SDL_SCANCODE_UP, NO_KEY, pad(SDL_GAMEPAD_BUTTON_DPAD_UP)), ""},
    {"pointer_down", "Pointer down", ACTION_HELD,
     keys(SDL_SCANCODE_S, SDL_SCANCODE_DOWN, NO_KEY, pad(SDL_GAMEPAD_BUTTON_DPAD_DOWN)), ""},
    {"pointer_left", "Pointer left", ACTION_HELD,
     keys(SDL_SCANCODE_A, SDL_SCANCODE_LEFT, NO_KEY, pad(SDL_GAMEPAD_BUTTON_DPAD_LEFT)), ""},
    {"pointer_right", "Pointer right", ACTION_HELD,
     keys(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT, NO_KEY, pad(SDL_GAMEPAD_BUTTON_DPAD_RIGHT)), ""},
    {"button1", "Button 1 (select, talk, act)", ACTION_HELD,
     keys(SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_Z, pad(SDL_GAMEPAD_BUTTON_SOUTH)),
     "left click"},
    {"button2", "Button 2", ACTION_HELD,
     keys(SDL_SCANCODE_X, SDL_SCANCODE_BACKSPACE, NO_KEY, pad(SDL_GAMEPAD_BUTTON_EAST)), "right click"},
    {"menu", "Menu", ACTION_PRESS,
     keys(SDL_SCANCODE_ESCAPE, NO_KEY, NO_KEY, pad(SDL_GAMEPAD_BUTTON_START), pad(SDL_GAMEPAD_BUTTON_GUIDE)),
     "right click on the border"},
    {"controls", "Controls", ACTION_PRESS, keys(SDL_SCANCODE_F1), ""},
    {"fullscreen", "Fullscreen", ACTION_PRESS,
     keys(SDL_SCANCODE_F11, NO_KEY, NO_KEY, pair(BACK, SDL_GAMEPAD_BUTTON_START)),
     "Alt/Ctrl/Cmd+Enter, Ctrl/Cmd+F"},
    {"scaling", "Scaling", ACTION_PRESS, keys(SDL_SCANCODE_F2), ""},
    {"border", "Border", ACTION_PRESS, keys(SDL_SCANCODE_F3), ""},
    {"pace", "Planet pace", ACTION_PRESS, keys(SDL_SCANCODE_F4), ""},
    {"save_state", "Save state", ACTION_PRESS,
     keys(SDL_SCANCODE_F5, NO_KEY, NO_KEY, pair(BACK, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER)), ""},
    {"load_state", "Load state", ACTION_PRESS,
     keys(SDL_SCANCODE_F7, NO_KEY, NO_KEY, pair(BACK, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER)), ""},
    {"next_slot", "Next state slot", ACTION_PRESS,
     keys(SDL_SCANCODE_F6, NO_KEY, NO_KEY, pair(BACK, SDL_GAMEPAD_BUTTON_NORTH)), ""},
    {"rewind", "Rewind (held)", ACTION_HELD, keys(SDL_SCANCODE_R, NO_KEY, NO_KEY, pad(PAD_LEFT_TRIGGER)), ""},
    {"fast_forward", "Fast forward (held)", ACTION_HELD,
     keys(SDL_SCANCODE_TAB, NO_KEY, NO_KEY, pad(PAD_RIGHT_TRIGGER)), ""},
    {"fast_forward_toggle", "Fast forward on/off", ACTION_PRESS, keys(SDL_SCANCODE_F9), ""},
    {"screenshot", "Screenshot", ACTION_PRESS,
     keys(SDL_SCANCODE_F12, NO_KEY, NO_KEY, pair(BACK, SDL_GAMEPAD_BUTTON_EAST)), ""},
    {"pause", "Pause", ACTION_PRESS,
     keys(SDL_SCANCODE_P, SDL_SCANCODE_PAUSE, NO_KEY, pair(BACK, SDL_GAMEPAD_BUTTON_WEST)), ""},
    {"frame_advance", "Next field (paused)", ACTION_PRESS,
     keys(SDL_SCANCODE_PERIOD, NO_KEY, NO_KEY, pair(BACK, SDL_GAMEPAD_BUTTON_SOUTH)), ""},
    {"mute", "Mute", ACTION_PRESS, keys(SDL_SCANCODE_M), ""},
    {"quit", "Quit", ACTION_PRESS, keys(NO_KEY), "Ctrl+Q, Cmd+Q"},
};

// Filled before main runs, so the defaults hold even if bindings_load is never called.
// action_table stands above it in the same file and is therefore initialised first.
Bindings bindings = [] {
    Bindings defaults;
    for (int a = 0; a < ACTION_COUNT; ++a)
        defaults.actions[a] = action_table[a].defaults;
    return defaults;
}();

namespace {

// What a pad input is called on the Controls page.
const char* pad_input_label(int input)
{
    // Indexed by the input's number: SDL's gamepad buttons in their order, then the two triggers.
    // The order must not change.
    static const char* const labels[PAD_INPUT_COUNT] = {
        "A",           "B",      "X",        "Y",        "Back",     "Guide",      "Start",
        "L3",          "R3",     "LB",       "RB",       "D-pad up", "D-pad down", "D-pad left",
        "D-pad right", "Misc",   "Paddle 1", "Paddle 2", "Paddle 3", "Paddle 4",   "Touchpad",
        "Misc 2",      "Misc 3", "Misc 4",   "Misc 5",   "Misc 6",   "LT",         "RT"};
    return input >= 0 && input < PAD_INPUT_COUNT ? labels[input] : "";
}

// The name used in the settings; pad_input_from_name must read back whatever this returns. SDL
// treats the triggers as axes, not buttons, so its button names do not cover them.
const char* pad_input_name(int input)
{
    if (input == PAD_LEFT_TRIGGER)
        return "lefttrigger";
    if (input == PAD_RIGHT_TRIGGER)
        return "righttrigger";
    const char* name = SDL_GetGamepadStringForButton(SDL_GamepadButton(input));
    return name ? name : "";
}

int pad_input_from_name(const char* name)
{
    if (SDL_strcasecmp(name, "lefttrigger") == 0)
        return PAD_LEFT_TRIGGER;
    if (SDL_strcasecmp(name, "righttrigger") == 0)
        return PAD_RIGHT_TRIGGER;
    SDL_GamepadButton button = SDL_GetGamepadButtonFromString(name);
    return button == SDL_GAMEPAD_BUTTON_INVALID ? PAD_NONE : int(button);
}

SDL_Scancode key_from_name(const char* name)
{
    // SDL's own name for this key is ",", which split_items would take for a separator. It is
    // therefore written as a word, here and in key_name.
    if (SDL_strcasecmp(name, "Comma") == 0)
        return SDL_SCANCODE_COMMA;
    return SDL_GetScancodeFromName(name);
}

const char* key_name(SDL_Scancode key)
{
    return key == SDL_SCANCODE_COMMA ? "Comma" : SDL_GetScancodeName(key);
}

// Splits `text` at commas into trimmed items of at most `capacity` - 1
// characters each; calls `take` for each item (an empty text has none).
// False when an item is too long or `take` refuses it.
template <typename Take> bool split_items(const char* text, Take take)
{
    while (*text) {
        const char* end = std::strchr(text, ',');
        size_t length = end ? size_t(end - text) : std::strlen(text);
        while (length > 0 && *text == ' ')
            ++text, --length;
        while (length > 0 && text[length - 1] == ' ')
            --length;
        char item[64];
        // Refuses an item that is empty after trimming, as in "W,,Up", and one of 64 characters or
        // more, which would leave no room for the final zero.
        if (length == 0 || length >= sizeof item)
            return false;
        // `take` gets a copy it may change: parse_pads cuts its item in two at the plus sign.
        std::memcpy(item, text, length);
        item[length] = '\0';
        if (!take(item))
            return false;
        if (!end)
            break;
        text = end + 1;
        // Without this test the loop would simply end after "W," and accept it.
        if (!*text)
            return false; // a trailing comma
    }
    return true;
}

// `text` must already be a terminated string shorter than `capacity`. The comma goes in only when
// something stands before it, and what does not fit is cut off.
void append(char* text, int capacity, const char* item)
{
    size_t used = std::strlen(text);
    std::snprintf(text + used, size_t(capacity) - used, "%s%s", used ? "," : "", item);
}

// `press` alone decides: a binding without it is an empty slot, whatever `hold` says.
bool pad_used(PadBinding pad)
{
    return pad.press != PAD_NONE;
}

// Element by element: GCC 12 cannot make a temporary ActionBinding here.
void clear(ActionBinding& binding)
{
    for (SDL_Scancode& key : binding.keys)
        key = NO_KEY;
    for (PadBinding& pad : binding.pads)
        pad = PadBinding{};
}

bool pad_binding_down(PadBinding pad, const PadInputs& inputs)
{
    if (!pad_used(pad) || !inputs.down[pad.press])
        return false;
    // A single input is silent while the first half of any pair is down. With the defaults, South
    // is button 1, but with Back held it is only the next field.
    return pad.hold != PAD_NONE ? inputs.down[pad.hold] : !inputs.pair_held;
}

// Another action's key or gamepad binding that `key` or `pad` would share.
Action key_taken(Action action, SDL_Scancode key)
{
    // A key the action already has does not count as taken, so it can be moved to another slot.
    // NO_KEY is nobody's, so a slot can be emptied.
    Action owner = action_of_key(key);
    return owner == action ? ACTION_NONE : owner;
}

// Two pad bindings clash when they are the same, or when one's single
// input begins the other's pair (that input then no longer acts alone).
bool pads_clash(PadBinding a, PadBinding b)
{
    if (!pad_used(a) || !pad_used(b))
        return false;
    if (a == b)
        return true;
    bool a_single = a.hold == PAD_NONE, b_single = b.hold == PAD_NONE;
    // Back alone clashes with Back+Start, as it is the pair's `hold`. Start alone does not,
    // because pair_held silences it while Back is down; so menu and fullscreen can share Start by
    // default. Two pairs with the same `hold` do not clash either.
    return (a_single && a.press == b.hold) || (b_single && b.press == a.hold);
}

// Returns the first other action in table order whose binding clashes. An unused `pad` clashes
// with nothing, so it is never taken.
Action pad_taken(Action action, PadBinding pad)
{
    for (int other = 0; other < ACTION_COUNT; ++other)
        if (other != action)
            for (const PadBinding& bound : bindings.actions[other].pads)
                if (pads_clash(bound, pad))
                    return Action(other);
    return ACTION_NONE;
}

// Writes, for example, key_pointer_up with the value "W,Up". An action without keys is stored as
// an empty text, which parse_keys reads back as no keys, not as the defaults.
void store_keys(Action action)
{
    char key[48], text[256] = "";
    std::snprintf(key, sizeof key, "key_%s", action_table[action].name);
    format_keys(bindings.actions[action].keys, text, sizeof text);
    settings_set(key, text);
}

void store_pads(Action action)
{
    char key[48], text[256] = "";
    std::snprintf(key, sizeof key, "pad_%s", action_table[action].name);
    format_pads(bindings.actions[action].pads, text, sizeof text);
    settings_set(key, text);
}

bool setting_of(const char* prefix, Action action, const char** value)
{
    char key[48];
    std::snprintf(key, sizeof key, "%s_%s", prefix, action_table[action].name);
    *value = settings_get(key, nullptr);
    // Only null counts as not set; an empty text is a setting and leaves the action unbound.
    return *value != nullptr;
}

bool keys_collide(const ActionBinding& a, const ActionBinding& b)
{
    for (SDL_Scancode key : a.keys)
        for (SDL_Scancode other : b.keys)
            if (key != NO_KEY && key == other)
                return true;
    return false;
}

bool pads_collide(const ActionBinding& a, const ActionBinding& b)
{
    for (PadBinding pad : a.pads)
        for (PadBinding other : b.pads)
            if (pads_clash(pad, other))
                return true;
    return false;
}

void say(void (*report)(const char* line), const char* prefix, const char* name, const char* value,
         const char* why)
{
    char line[400];
    std::snprintf(line, sizeof line, "settings.txt: %s_%s=%s %s", prefix, name, value, why);
    report(line);
}

// How one kind of binding, keys or gamepad buttons, is read and checked.
struct BindingKind {
    const char* prefix;     // of the settings key: "key" or "pad"
    const char* unreadable; // the report's words for a value that cannot be read
    const char* taken;      // ... and for one that collides
    // May have changed `binding` even when it returns false, so the caller has to put the defaults
    // back.
    bool (*parse)(const char* text, ActionBinding& binding);
    bool (*collide)(const ActionBinding& a, const ActionBinding& b);
    // Copies this kind's half only, so that loading the keys leaves the gamepad buttons alone, and
    // the other way round.
    void (*copy)(ActionBinding& to, const ActionBinding& from);
};

const BindingKind KEY_KIND = {
    "key",
    "names no key SDL knows, or more than three; the default keys stay",
    "takes a key of another action; the default keys stay",
    [](const char* text, ActionBinding& binding) { return parse_keys(text, binding.keys); },
    keys_collide,
    [](ActionBinding& to, const ActionBinding& from) { std::memcpy(to.keys, from.keys, sizeof to.keys); }};

const BindingKind PAD_KIND = {
    "pad",
    "names no gamepad button SDL knows, or more than two; the default buttons stay",
    "takes a button of another action; the default buttons stay",
    [](const char* text, ActionBinding& binding) {
        // parse_pads has already stored both bindings when the clash between them is found.
        return parse_pads(text, binding.pads) && !pads_clash(binding.pads[0], binding.pads[1]);
    },
    pads_collide,
    [](ActionBinding& to, const ActionBinding& from) { std::memcpy(to.pads, from.pads, sizeof to.pads); }};

// Reads one kind of binding from settings.txt. A setting that cannot be
// read keeps the defaults; so does one that collides with what another
// action ends up with (its own setting, or its defaults where that setting
// was refused), until no refusal changes anything more.
void load_kind(const BindingKind& kind, void (*report)(const char* line))
{
    // Only the half that belongs to `kind` is ever filled in; the other must not be read.
    ActionBinding wanted[ACTION_COUNT];
    const char* values[ACTION_COUNT] = {};
    // True while the action still uses its own setting. Only such an action can be refused; one on
    // its defaults keeps them.
    bool set[ACTION_COUNT] = {};
    for (int a = 0; a < ACTION_COUNT; ++a) {
        kind.copy(wanted[a], action_table[a].defaults);
        if (!setting_of(kind.prefix, Action(a), &values[a]))
            continue;
        set[a] = kind.parse(values[a], wanted[a]);
        if (!set[a]) {
            kind.copy(wanted[a], action_table[a].defaults);
            say(report, kind.prefix, action_table[a].name, values[a], kind.unreadable);
        }
    }
    // A refusal brings defaults back, and these may collide with a setting that passed before.
    // With menu on F1 and controls on F2, the first pass refuses controls, since F2 is scaling's
    // default; controls returns to F1, so the second pass refuses menu. It ends because `set` only
    // ever goes from true to false.
    for (bool changed = true; changed;) {
        changed = false;
        for (int a = 0; a < ACTION_COUNT; ++a)
            for (int b = 0; set[a] && b < ACTION_COUNT; ++b)
                if (b != a && kind.collide(wanted[a], wanted[b])) {
                    say(report, kind.prefix, action_table[a].name, values[a], kind.taken);
                    // Also ends the inner loop, so that an action is reported once. When two
                    // settings name the same key, the action earlier in the table is refused first
                    // and the later one can keep it.
                    set[a] = false;
                    kind.copy(wanted[a], action_table[a].defaults);
                    changed = true;
                }
    }
    // The live bindings change only now, when everything has been settled. An action without a
    // setting gets its defaults, not what it had before.
    for (int a = 0; a < ACTION_COUNT; ++a)
        kind.copy(bindings.actions[a], wanted[a]);
}

} // namespace

Action key_action(SDL_Scancode key, SDL_Keymod modifiers)
{
    if (modifiers & SHORTCUT_MODIFIERS)
        return ACTION_NONE;
    return action_of_key(key);
}

// Takes the keycode, the letter on the player's layout, where the bindings use scancodes, the
// key's position. These shortcuts are fixed: no setting moves them.
Action shortcut_action(SDL_Keycode key, SDL_Keymod modifiers)
{
    bool ctrl_or_cmd = (modifiers & (SDL_KMOD_CTRL | SDL_KMOD_GUI)) != 0;
    if (key == SDLK_Q && ctrl_or_cmd)
        return ACTION_QUIT;
    if (key == SDLK_F && ctrl_or_cmd)
        return ACTION_FULLSCREEN;
    // Alt counts for Enter only, not for Q or F.
    if (key == SDLK_RETURN && (ctrl_or_cmd || (modifiers & SDL_KMOD_ALT)))
        return ACTION_FULLSCREEN;
    return ACTION_NONE;
}

// `keys` is indexed by scancode, as SDL's keyboard state is. Empty slots are skipped, since they
// would read element 0.
bool action_key_held(Action action, const bool* keys, SDL_Keymod modifiers)
{
    if (modifiers & SHORTCUT_MODIFIERS)
        return false;
    for (SDL_Scancode key : bindings.actions[action].keys)
        if (key != NO_KEY && keys[key])
            return true;
    return false;
}

Action action_of_key(SDL_Scancode key)
{
    // Without this test NO_KEY would match the first empty slot in the bindings, such as pointer
    // up's third, and return that action.
    if (key == NO_KEY)
        return ACTION_NONE;
    for (int a = 0; a < ACTION_COUNT; ++a)
        for (SDL_Scancode bound : bindings.actions[a].keys)
            if (bound == key)
                return Action(a);
    return ACTION_NONE;
}

bool action_pad_held(Action action, const PadInputs& inputs)
{
    for (const PadBinding& pad : bindings.actions[action].pads)
        if (pad_binding_down(pad, inputs))
            return true;
    return false;
}

// Call it after `down` is filled in and before action_pad_held. It is enough that a bound pair's
// first input is down: the second need not be, so single inputs fall silent as soon as Back is
// held.
void note_pairs_held(PadInputs& inputs)
{
    inputs.pair_held = false;
    for (const ActionBinding& action : bindings.actions)
        for (const PadBinding& pad : action.pads)
            if (pad_used(pad) && pad.hold != PAD_NONE && inputs.down[pad.hold])
                inputs.pair_held = true;
}

bool parse_keys(const char* text, SDL_Scancode keys[KEYS_PER_ACTION])
{
    SDL_Scancode parsed[KEYS_PER_ACTION] = {};
    int count = 0;
    bool ok = split_items(text, [&](const char* item) {
        SDL_Scancode key = key_from_name(item);
        // Refuses an unknown name and a fourth key alike, and with it the whole text.
        if (key == NO_KEY || count == KEYS_PER_ACTION)
            return false;
        parsed[count++] = key;
        return true;
    });
    // `keys` is written only when every item was good, so a refused text leaves it as it was.
    // Slots the text does not fill become empty.
    if (ok)
        std::memcpy(keys, parsed, sizeof parsed);
    return ok;
}

bool parse_pads(const char* text, PadBinding pads[PADS_PER_ACTION])
{
    PadBinding parsed[PADS_PER_ACTION] = {};
    int count = 0;
    bool ok = split_items(text, [&](char* item) {
        if (count == PADS_PER_ACTION)
            return false;
        char* plus = std::strchr(item, '+');
        PadBinding pad;
        if (plus) {
            *plus = '\0';
            // "back+start" becomes hold = back and press = start. A name that is missing or
            // unknown on either side of the plus sign gives PAD_NONE and is refused.
            pad.hold = int8_t(pad_input_from_name(item));
            pad.press = int8_t(pad_input_from_name(plus + 1));
            // An input paired with itself is refused too.
            if (pad.hold == PAD_NONE || pad.hold == pad.press)
                return false;
        } else {
            pad.press = int8_t(pad_input_from_name(item));
        }
        if (pad.press == PAD_NONE)
            return false;
        parsed[count++] = pad;
        return true;
    });
    if (ok)
        std::memcpy(pads, parsed, sizeof parsed);
    return ok;
}

// Empty slots leave no mark in the text, so a key that stands alone in the third slot comes back
// in the first when the text is parsed.
void format_keys(const SDL_Scancode keys[KEYS_PER_ACTION], char* text, int capacity)
{
    text[0] = '\0';
    for (int slot = 0; slot < KEYS_PER_ACTION; ++slot)
        if (keys[slot] != NO_KEY)
            append(text, capacity, key_name(keys[slot]));
}

void format_pads(const PadBinding pads[PADS_PER_ACTION], char* text, int capacity)
{
    text[0] = '\0';
    for (int slot = 0; slot < PADS_PER_ACTION; ++slot) {
        const PadBinding& pad = pads[slot];
        if (!pad_used(pad))
            continue;
        char item[64];
        if (pad.hold != PAD_NONE)
            std::snprintf(item, sizeof item, "%s+%s", pad_input_name(pad.hold), pad_input_name(pad.press));
        else
            std::snprintf(item, sizeof item, "%s", pad_input_name(pad.press));
        append(text, capacity, item);
    }
}

// For showing to the player, not for the settings: it names the key by the current layout, so the
// position SDL calls W reads "Z" on a French keyboard. If the layout has no name for it, the
// scancode's name is used.
const char* key_label(SDL_Scancode key)
{
    if (key == NO_KEY)
        return "";
    SDL_Keycode code = SDL_GetKeyFromScancode(key, SDL_KMOD_NONE, false);
    const char* name = code != SDLK_UNKNOWN ? SDL_GetKeyName(code) : "";
    return name[0] ? name : SDL_GetScancodeName(key);
}

// Gives words such as "Back+Start", which are not the names parse_pads reads; format_pads writes
// those.
void pad_label(PadBinding pad, char* text, int capacity)
{
    if (!pad_used(pad))
        std::snprintf(text, size_t(capacity), "%s", "");
    else if (pad.hold != PAD_NONE)
        std::snprintf(text, size_t(capacity), "%s+%s", pad_input_label(pad.hold), pad_input_label(pad.press));
    else
        std::snprintf(text, size_t(capacity), "%s", pad_input_label(pad.press));
}

// Keys and gamepad buttons are judged apart, so a refused key setting does not cost the action its
// gamepad setting. Nothing is written back to the settings here.
void bindings_load(void (*report)(const char* line))
{
    load_kind(KEY_KIND, report);
    load_kind(PAD_KIND, report);
}

// Returns the action that already owns the key and then changes nothing; ACTION_NONE means the key
// was bound and stored. `slot` must lie within 0 to KEYS_PER_ACTION - 1.
Action bindings_set_key(Action action, int slot, SDL_Scancode key)
{
    Action other = key_taken(action, key);
    if (other != ACTION_NONE)
        return other;
    SDL_Scancode* keys = bindings.actions[action].keys;
    for (int s = 0; s < KEYS_PER_ACTION; ++s)
        if (s != slot && keys[s] == key)
            keys[s] = NO_KEY; // the same key twice would take two slots
    keys[slot] = key;
    store_keys(action);
    return ACTION_NONE;
}

Action bindings_set_pad(Action action, int slot, PadBinding pad)
{
    Action other = pad_taken(action, pad);
    if (other != ACTION_NONE)
        return other;
    PadBinding* pads = bindings.actions[action].pads;
    // `1 - slot` is the other of the two slots. If it holds Back and the new binding is
    // Back+Start, it is emptied, since Back could no longer act alone.
    if (pads_clash(pads[1 - slot], pad))
        pads[1 - slot] = PadBinding{};
    pads[slot] = pad;
    store_pads(action);
    return ACTION_NONE;
}

void bindings_restore_defaults(Action action)
{
    ActionBinding& bound = bindings.actions[action];
    // Must come before the loops: action_of_key also searches this action, so a default key still
    // bound here would look taken and be left out.
    clear(bound);
    int slot = 0;
    // Defaults that another action has taken meanwhile stay with it, and the rest move up: if Up
    // now belongs elsewhere, pointer up gets W alone.
    for (SDL_Scancode key : action_table[action].defaults.keys)
        if (key != NO_KEY && action_of_key(key) == ACTION_NONE)
            bound.keys[slot++] = key;
    slot = 0;
    for (PadBinding pad : action_table[action].defaults.pads)
        if (pad_used(pad) && pad_taken(action, pad) == ACTION_NONE)
            bound.pads[slot++] = pad;
    // Stores what was really restored, which can be less than the defaults, so that the next load
    // finds no collision with the other action.
    store_keys(action);
    store_pads(action);
}
