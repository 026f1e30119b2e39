#include "input/script.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "input/pointer.h"
#include "machine/log.h"

InputScript input_script;

namespace {

constexpr double PRESS_SECONDS = 0.2; // how long a scripted press is held, emulated seconds

// The numbers of an action are the text after the argument's last ':'.
const char* action_numbers(const char* text)
{
    // input_script_add has already matched a ':' after the time, so strrchr finds one. In "5:m" it
    // is that same ':', and the number parse then fails on the letter.
    return std::strrchr(text, ':') + 1;
}

// Positions are turned into integers when the game reads them: a NaN or an
// infinity there has no meaning.
bool all_finite(std::initializer_list<double> values)
{
    for (double value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

bool parse_action(const char* text, const char* action, InputScriptEntry& entry)
{
    switch (action[0]) {
    case 'b':
        // The digit is the button bits: b1 button 1, b2 button 2, b3 both.
        entry.kind = SCRIPT_BUTTON;
        entry.button_value = action[1] - '0';
        return action[1] >= '0' && action[1] <= '9';
    case 'm':
        entry.kind = SCRIPT_MOVE;
        return std::sscanf(action_numbers(text), "%lf,%lf", &entry.a, &entry.b) == 2 &&
               all_finite({entry.a, entry.b});
    case 's':
        entry.kind = SCRIPT_STICK;
        return std::sscanf(action_numbers(text), "%lf,%lf,%lf", &entry.a, &entry.b, &entry.duration) == 3 &&
               all_finite({entry.a, entry.b, entry.duration});
    default:
        return false;
    }
}

void step_button(InputScriptEntry& entry, double seconds)
{
    // Press and release fall in separate calls, so even a late call leaves the press standing
    // until the next. With b1 at 2.0 s, the release comes at the first later call from 2.2 s on.
    if (!entry.fired) {
        if (seconds < entry.time)
            return;
        log_line("        input: buttons %d\n", entry.button_value);
        pointer_set_buttons(entry.button_value);
        entry.fired = true;
    } else if (entry.button_value != 0 && seconds >= entry.time + PRESS_SECONDS) {
        // The release lets go of every button, whoever pressed it.
        entry.button_value = 0;
        pointer_state.buttons = 0;
    }
}

void step_stick(InputScriptEntry& entry, double seconds)
{
    // A duration of zero or less never reaches the release. Zeroing it afterwards keeps the
    // centring from repeating over later stick entries.
    if (!entry.fired) {
        if (seconds < entry.time)
            return;
        pointer_set_stick(entry.a, entry.b);
        entry.fired = true;
    } else if (entry.duration > 0 && seconds >= entry.time + entry.duration) {
        pointer_set_stick(0, 0);
        entry.duration = 0;
    }
}

void step_move(InputScriptEntry& entry, double seconds)
{
    if (entry.fired || seconds < entry.time)
        return;
    pointer_move(entry.a, entry.b);
    entry.fired = true;
}

} // namespace

bool input_script_add(const char* text)
{
    if (input_script.count >= INPUT_SCRIPT_MAX)
        return false;
    InputScriptEntry entry;
    char action[8] = "";
    if (std::sscanf(text, "%lf:%7[^:]", &entry.time, action) < 2 || !std::isfinite(entry.time))
        return false;
    if (!parse_action(text, action, entry))
        return false;
    input_script.entries[input_script.count++] = entry;
    return true;
}

void input_script_step(double seconds)
{
    for (int i = 0; i < input_script.count; ++i) {
        InputScriptEntry& entry = input_script.entries[i];
        switch (entry.kind) {
        case SCRIPT_BUTTON:
            step_button(entry, seconds);
            break;
        case SCRIPT_STICK:
            step_stick(entry, seconds);
            break;
        case SCRIPT_MOVE:
            step_move(entry, seconds);
            break;
        }
    }
}

void input_script_clear()
{
    input_script = InputScript{};
}
