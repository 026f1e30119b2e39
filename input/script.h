// The input script: `--input T:ACTION` entries that press buttons, move the
// pointer and hold the stick at given seconds of emulated time in a headless
// run, so that runs with input repeat themselves.
#pragma once

constexpr int INPUT_SCRIPT_MAX = 128;

enum InputScriptKind { SCRIPT_BUTTON, SCRIPT_MOVE, SCRIPT_STICK };

struct InputScriptEntry {
    double time = 0; // emulated seconds
    InputScriptKind kind = SCRIPT_BUTTON;
    int button_value = 0; // button bits; 0 once the press has been released
    double a = 0;         // move: DX in pointer units; stick: SX in -1..1
    double b = 0;         // move: DY; stick: SY
    double duration = 0;  // stick: seconds held; 0 once released (or held for good)
    bool fired = false;
};

struct InputScript {
    InputScriptEntry entries[INPUT_SCRIPT_MAX];
    int count = 0;
};
extern InputScript input_script;

// Adds one "T:ACTION" entry: T:bN (press the button bits of the digit N:
// b1, b2, b3 for both), T:m:DX,DY (move), T:s:SX,SY,DUR (hold the stick).
// False when the text does not parse, a number is not finite or the script
// is full.
bool input_script_add(const char* text);

// Applies the entries that are due at `seconds` of emulated time. A press is
// held for 0.2 s; its release clears every button.
void input_script_step(double seconds);

// Empties the script (tests).
void input_script_clear();
