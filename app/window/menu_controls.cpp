// The menu's Controls page: the table of actions with their keys and gamepad
// buttons, each changed by choosing it and pressing the new key or button.
// It is also the help the first run shows.
#include <imgui.h>

#include <cstdio>

#include "app/window/menu.h"
#include "app/window/menu_controls.h"
#include "app/window/messages.h"
#include "app/window/overlay.h"
#include "app/window/window_state.h"

namespace {

// Nothing ends a choice at the moment the time runs out: controls_capturing_pad() compares the
// clock when it is called.
constexpr uint64_t CAPTURE_WAIT_NS = 8000000000; // a choice nobody answers ends by itself

// One choice waits at a time, for a key or for a gamepad input. The other fields mean something
// only while action is set, so readers test action first.
struct Capture {
    Action action = ACTION_NONE; // ACTION_NONE: nothing being chosen
    int slot = 0;
    bool pad = false;
    uint64_t started_ns = 0;
    // Outlives the choice it belongs to: done() leaves it set until controls_just_captured() reads
    // it or a new choice starts.
    bool just_taken = false;
};
Capture capture;

constexpr const char* HELP =
    "Point at the words at the bottom of the screen (Beamdown, Hyperspace, Computer) and press button 1 to "
    "choose them. Button 1 also skips a cutscene. The mouse moves the pointer once a click in the window has "
    "taken it (Esc gives it back); the left stick moves it too.";

// Replaces the whole record, so choosing another cell drops an unanswered choice without a message
// and forgets an input taken earlier.
void start(Action action, int slot, bool pad)
{
    capture = Capture{action, slot, pad, SDL_GetTicksNS(), false};
}

// What a choice on the page did, over the picture.
void report_choice(Action action, Action other)
{
    // `other` is what the binding call returned: the action that already holds the key or input,
    // or ACTION_NONE when the change was made.
    if (other != ACTION_NONE)
        message_problem("Not changed: that is already %s's", action_table[other].label);
    else
        message_note("%s: changed", action_table[action].label);
}

// Ends the choice whether it was answered, refused, cancelled or timed out. The touch keeps the
// menu drawing for a moment, so the cell goes from "press a key" back to its label.
void done()
{
    capture.action = ACTION_NONE;
    overlay_touch(SDL_GetTicksNS());
}

void key_cell(Action action, int slot)
{
    SDL_Scancode key = bindings.actions[action].keys[slot];
    bool choosing = capture.action == action && !capture.pad && capture.slot == slot;
    char label[64];
    // ImGui takes a button's identity from "###" on, so the cell stays the same item, cursor
    // included, while its visible text changes. "press a key###key1" and "-###key1" are one
    // button.
    std::snprintf(label, sizeof label, "%s###key%d",
                  choosing ? "press a key"
                  : key    ? key_label(key)
                           : "-",
                  slot);
    // The width is counted in font sizes, so a longer label does not shift the columns and the
    // cell grows with the window's text.
    if (ImGui::Button(label, ImVec2(ImGui::GetFontSize() * 5.0f, 0)))
        start(action, slot, false);
}

// Works as key_cell() does, but the label is written into a buffer; an empty one means that
// nothing is bound and shows as a dash.
void pad_cell(Action action, int slot)
{
    bool choosing = capture.action == action && capture.pad && capture.slot == slot;
    char text[48], label[64];
    pad_label(bindings.actions[action].pads[slot], text, sizeof text);
    std::snprintf(label, sizeof label, "%s###pad%d",
                  choosing  ? "press a button"
                  : text[0] ? text
                            : "-",
                  slot);
    if (ImGui::Button(label, ImVec2(ImGui::GetFontSize() * 5.6f, 0)))
        start(action, slot, true);
}

void action_row(Action action, bool first)
{
    const ActionInfo& info = action_table[action];
    // Each row reuses the ids key0, pad0 and "Default"; the action on the id stack keeps them
    // apart. It must be popped at the end of the row.
    ImGui::PushID(action);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(info.label);
    if (info.shortcuts[0])
        ImGui::TextDisabled("also %s", info.shortcuts);
    ImGui::TableNextColumn();
    for (int slot = 0; slot < KEYS_PER_ACTION; ++slot) {
        if (slot)
            ImGui::SameLine();
        key_cell(action, slot);
        // Only the first key of the first row asks for the page's starting cursor, and not while a
        // choice is waiting.
        if (first && slot == 0 && capture.action == ACTION_NONE)
            ImGui::SetItemDefaultFocus();
    }
    ImGui::TableNextColumn();
    for (int slot = 0; slot < PADS_PER_ACTION; ++slot) {
        if (slot)
            ImGui::SameLine();
        pad_cell(action, slot);
    }
    ImGui::TableNextColumn();
    if (ImGui::Button("Default")) {
        bindings_restore_defaults(action);
        message_note("%s: the default keys and buttons", info.label);
    }
    ImGui::PopID();
}

} // namespace

// True means that the key is used up and should do nothing else. A refused key counts as taken
// too, and ends the choice.
bool controls_capture_key(const SDL_KeyboardEvent& key)
{
    // A choice of a gamepad input leaves the keyboard alone, Esc included.
    if (capture.action == ACTION_NONE || capture.pad)
        return false;
    // Repeats are swallowed without being bound: the Enter that chose the cell may still be held,
    // and its repeat would otherwise become the new key.
    if (key.repeat)
        return true;
    if (key.scancode == SDL_SCANCODE_ESCAPE) {
        done();
        return true;
    }
    // Delete stands for no key, which key_cell() shows as a dash. So neither Delete nor Esc can be
    // bound from this page.
    SDL_Scancode chosen = key.scancode == SDL_SCANCODE_DELETE ? SDL_SCANCODE_UNKNOWN : key.scancode;
    // Has to come before done(), which clears the action that the binding and the message need.
    report_choice(capture.action, bindings_set_key(capture.action, capture.slot, chosen));
    done();
    return true;
}

bool controls_capturing_pad()
{
    // This one check times out choices of keys as well as of gamepad inputs. A choice started at
    // 10 s ends at the first call after 18 s.
    if (capture.action != ACTION_NONE && SDL_GetTicksNS() - capture.started_ns > CAPTURE_WAIT_NS)
        done();
    return capture.action != ACTION_NONE && capture.pad;
}

// To be called only after controls_capturing_pad() has said true, since the action and slot are
// used unchecked.
void controls_capture_pad(PadBinding pad)
{
    report_choice(capture.action, bindings_set_pad(capture.action, capture.slot, pad));
    // Set even when the binding was refused, because the press was meant for the choice either
    // way.
    capture.just_taken = true;
    done();
}

// Drops the choice silently: no message, no redraw asked for, and just_taken stays as it was.
void controls_cancel_capture()
{
    capture.action = ACTION_NONE;
}

// Reading clears the flag, so one taken input is reported to one caller, once.
bool controls_just_captured()
{
    bool taken = capture.just_taken;
    capture.just_taken = false;
    return taken;
}

void menu_draw_controls()
{
    // A null font keeps the current one and changes only its size. The font size read further down
    // is the normal one again, as PopFont() has run by then.
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * 1.3f);
    ImGui::TextUnformatted("Controls");
    ImGui::PopFont();
    ImGui::Separator();
    ImGui::TextWrapped("%s", HELP);
    if (capture.action != ACTION_NONE)
        ImGui::TextColored(ImVec4(1, 0.85f, 0.3f, 1),
                           capture.pad ? "Press the new button (or hold one and press another) for %s."
                                       : "Press the new key for %s (Delete: none, Esc: keep it).",
                           action_table[capture.action].label);
    else
        ImGui::TextDisabled("Choose a key or button, then press the new one.");
    float font = ImGui::GetFontSize();
    // The rows scroll in a child whose items the page's own cursor reaches
    // (a table's own scrolling would take the cursor in only after a press):
    // the keyboard and the gamepad start on the first key.
    ImGui::BeginChild("##binding_rows", ImVec2(0, font * 18), ImGuiChildFlags_NavFlattened);
    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
    // EndTable() belongs only to a BeginTable() that returned true, while EndChild() is due in
    // either case.
    if (ImGui::BeginTable("##bindings", 4, flags)) {
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Keys");
        ImGui::TableSetupColumn("Gamepad");
        ImGui::TableSetupColumn("");
        ImGui::TableHeadersRow();
        for (int a = 0; a < ACTION_COUNT; ++a)
            action_row(Action(a), a == 0);
        ImGui::EndTable();
    }
    ImGui::EndChild();
    ImGui::Separator();
    // A width of -FLT_MIN stretches the button to the right edge.
    if (ImGui::Button("Back", ImVec2(-FLT_MIN, 0)))
        menu_back();
}
