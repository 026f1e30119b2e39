/*
 * Draws the menu afresh each frame with ImGui, keeping little more between frames than the open
 * flag and the page. menu_draw handles the gamepad's way back and then draws the current page; its
 * buttons call the session, window and play code directly, or go_to for another page, which shows
 * from the next frame. Opening, closing and going back all pass through go_to, so a page is left
 * the same way by each route. Opening also drops queued sound and ImGui's pending input; closing
 * keeps held buttons from the game.
 */
#include "app/window/menu.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "app/options.h"
#include "app/window/menu_controls.h"
#include "app/window/messages.h"
#include "app/window/overlay.h"
#include "app/window/play_control.h"
#include "app/window/play_tools.h"
#include "app/window/session.h"
#include "app/window/window_state.h"

namespace {

struct Menu {
    bool open = false;
    MenuPage page = MENU_MAIN;
    bool page_changed = false; // the next frame puts the keyboard and gamepad cursor on its first item
    bool focus_first = false;  // ...which that frame's first item takes
    int volume = -1;           // the volume slider while it moves
};
Menu menu;

constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;

void go_to(MenuPage page)
{
    // Looks at the page being left, so it has to come before the page is replaced.
    if (menu.page == MENU_SAVE || menu.page == MENU_LOAD)
        menu_forget_thumbnails();
    controls_cancel_capture();
    menu.page = page;
    menu.page_changed = true;
    overlay_touch(SDL_GetTicksNS());
    // menu_close clears the open flag before it comes here, so closing skips this.
    if (menu.open)
        overlay_settle_menu();
}

// A button as wide as the panel.
bool wide_button(const char* label)
{
    // A negative width is measured from the right edge, so the smallest one fills the row; height
    // 0 fits the label.
    return ImGui::Button(label, ImVec2(-FLT_MIN, 0));
}

// The first item of a page gets the cursor whenever the page opens, not the
// item that had it when the page was left.
void first_item()
{
    // Both calls act on the item submitted just before, so first_item has to follow its button
    // directly.
    ImGui::SetItemDefaultFocus();
    if (menu.focus_first)
        ImGui::SetKeyboardFocusHere(-1);
    menu.focus_first = false;
}

void heading(const char* text)
{
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * 1.3f);
    ImGui::TextUnformatted(text);
    ImGui::PopFont();
    ImGui::Separator();
}

void back_button()
{
    ImGui::Separator();
    if (wide_button("Back"))
        menu_back();
}

// The problems shown over the picture, which the menu can dismiss.
void problems()
{
    if (messages_error_count() == 0)
        return;
    for (int i = 0; i < messages.count; ++i)
        if (messages.list[i].kind == MESSAGE_ERROR) {
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 150, 140, 255));
            ImGui::TextWrapped("%s", messages.list[i].text);
            ImGui::PopStyleColor();
        }
    if (wide_button("Dismiss the messages"))
        messages_dismiss_errors();
    ImGui::Separator();
}

void main_page()
{
    heading("Vantrel");
    bool stopped = play_control.status != 1;
    if (wide_button(stopped ? "Close the menu" : "Resume"))
        menu_close();
    first_item();
    problems();
    if (wide_button("Save state..."))
        go_to(MENU_SAVE);
    if (wide_button("Load state..."))
        go_to(MENU_LOAD);
    if (wide_button("Reset (boot the disc again)"))
        session_reset();
    if (session_dialog_open())
        ImGui::TextDisabled("Choose the disc in the file dialog...");
    else if (wide_button("Open disc..."))
        session_choose_disc();
    // recent_page stops at the first null path, so with none at 0 it would have no disc to show.
    ImGui::BeginDisabled(!session_recent_disc(0));
    if (wide_button("Recent discs..."))
        go_to(MENU_RECENT);
    ImGui::EndDisabled();
    if (wide_button("Options..."))
        go_to(MENU_OPTIONS);
    if (wide_button("Controls..."))
        go_to(MENU_CONTROLS);
    if (wide_button("Quit"))
        window_state.running = false;
}

void recent_page()
{
    heading("Recent discs");
    for (int i = 0; const char* path = session_recent_disc(i); ++i) {
        // The index keeps the ImGui ids apart when two discs in different folders have the same
        // file name; the tooltip's full path tells the player which is which.
        ImGui::PushID(i);
        if (wide_button(session_file_name(path)))
            session_open_disc(path);
        if (i == 0)
            first_item();
        ImGui::SetItemTooltip("%s", path);
        ImGui::PopID();
    }
    back_button();
}

void scaling_choice()
{
    // The two arrays run in parallel: the value set and compared, and the word the player sees, so
    // linear reads Smooth.
    static const char* const modes[] = {"sharp", "nearest", "linear"};
    static const char* const labels[] = {"Sharp", "Nearest", "Smooth"};
    ImGui::TextUnformatted("Scaling");
    for (int i = 0; i < 3; ++i) {
        ImGui::SameLine();
        if (ImGui::RadioButton(labels[i], std::strcmp(window_state.scale_mode, modes[i]) == 0))
            window_set_scale_mode(modes[i]);
        if (i == 0)
            first_item();
    }
}

void pace_choice()
{
    static const int paces[] = {100, 70, 50};
    ImGui::TextUnformatted("Planet pace");
    for (int pace : paces) {
        ImGui::SameLine();
        char label[16];
        std::snprintf(label, sizeof label, "%d %%", pace);
        if (ImGui::RadioButton(label, machine_planet_pace() == pace))
            window_set_planet_pace(pace);
    }
}

void sound_choice()
{
    if (menu.volume < 0)
        menu.volume = play_control.volume;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10);
    ImGui::SliderInt("Volume", &menu.volume, 0, 100, "%d %%");
    // While the slider moves, only menu.volume follows it. Dragged from 80 to 30, it sends 30 on
    // release, before the copy below takes the value in force again; copying first would lose the
    // 30. Both tests ask about the last item, so they stay between the slider and the checkbox.
    if (ImGui::IsItemDeactivatedAfterEdit())
        play_control_set_volume(menu.volume);
    if (!ImGui::IsItemActive())
        menu.volume = play_control.volume;
    bool muted = play_control.muted;
    ImGui::SameLine();
    if (ImGui::Checkbox("Mute", &muted))
        play_control_toggle_mute();
}

void fast_forward_choice()
{
    ImGui::TextUnformatted("Fast forward");
    ImGui::SameLine();
    if (ImGui::RadioButton("while held", !play_tools.fast_forward_toggles))
        play_tools_set_fast_forward_mode(false);
    ImGui::SameLine();
    if (ImGui::RadioButton("on and off", play_tools.fast_forward_toggles))
        play_tools_set_fast_forward_mode(true);
    ImGui::TextUnformatted("Fast forward speed");
    for (int speed : FAST_FORWARD_SPEEDS) {
        ImGui::SameLine();
        char label[16];
        std::snprintf(label, sizeof label, "%dx", speed);
        if (ImGui::RadioButton(label, play_tools.fast_forward_speed == speed))
            play_tools_set_fast_forward_speed(speed);
    }
}

void options_page()
{
    heading("Options");
    scaling_choice();
    bool shown = !window_state.border_crop;
    if (ImGui::Checkbox("Show the border rows", &shown))
        window_toggle_border_crop();
    // Read from the window itself, so a change by key or window manager shows here too.
    bool fullscreen = (SDL_GetWindowFlags(window_state.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (ImGui::Checkbox("Fullscreen", &fullscreen))
        window_toggle_fullscreen();
    pace_choice();
    sound_choice();
    fast_forward_choice();
    bool rewind = play_tools.rewind_enabled;
    if (ImGui::Checkbox("Rewind (keeps about the last minute)", &rewind))
        play_tools_set_rewind(rewind);
    back_button();
}

void stopped_page()
{
    heading("The game stopped");
    ImGui::TextWrapped("%s", play_control.stop_text);
    // TextDisabled does not wrap, so the disabled colour is given to wrapped text instead.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("Reset boots the disc again; a saved state goes on from where it was saved.");
    ImGui::PopStyleColor();
    if (wide_button("Reset (boot the disc again)"))
        session_reset();
    first_item();
    if (wide_button("Load state..."))
        go_to(MENU_LOAD);
    if (wide_button("Menu"))
        go_to(MENU_MAIN);
    if (wide_button("Quit"))
        window_state.running = false;
}

// The page's panel in the middle of the window, over the picture dimmed.
void draw_page()
{
    ImGuiIO& io = ImGui::GetIO();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 140));
    float font = ImGui::GetFontSize();
    bool wide = menu.page == MENU_CONTROLS;
    float width = font * (wide ? 46 : 24);
    // With a 16-pixel font the panel is 384 wide, or 736 for the controls; in a window 640 wide
    // the controls get 94 % of it, about 601.
    width = width < io.DisplaySize.x * 0.94f ? width : io.DisplaySize.x * 0.94f;
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, io.DisplaySize.y * 0.94f));
    bool appearing = menu.page_changed;
    if (appearing)
        ImGui::SetNextWindowFocus();
    // Cleared before the page is drawn, because a button on it may call go_to and set it again for
    // the next frame.
    menu.page_changed = false;
    menu.focus_first = appearing;
    // Indexed by MenuPage, so the order must match the enum. The ## hides the text but gives each
    // page an ImGui window of its own.
    static const char* const names[] = {"##main",    "##save",     "##load",   "##recent",
                                        "##options", "##controls", "##stopped"};
    ImGui::Begin(names[menu.page], nullptr, PANEL_FLAGS);
    // The cursor of the keyboard and gamepad shows at once, on the page's
    // first item: Enter or A there acts without a move first.
    if (appearing)
        ImGui::SetNavCursorVisible(true);
    switch (menu.page) {
    case MENU_MAIN:
        main_page();
        break;
    case MENU_SAVE:
    case MENU_LOAD:
        menu_draw_slots(menu.page == MENU_SAVE);
        break;
    case MENU_RECENT:
        recent_page();
        break;
    case MENU_OPTIONS:
        options_page();
        break;
    case MENU_CONTROLS:
        menu_draw_controls();
        break;
    case MENU_STOPPED:
        stopped_page();
        break;
    }
    ImGui::End();
}

} // namespace

void menu_open(MenuPage page)
{
    // Without ImGui there is no menu to see: opening it would only stop the game.
    if (!overlay_available())
        return;
    if (!menu.open) {
        // The game stands still at once: the sound already queued goes too.
        window_clear_audio();
        window_release_mouse();
        if (ImGui::GetCurrentContext()) {
            ImGuiIO& io = ImGui::GetIO();
            // Input gathered while the game ran is dropped, so it cannot act on the page's first
            // item.
            io.ClearEventsQueue();
            io.ClearInputKeys();
            io.ClearInputMouse();
        }
    }
    menu.open = true;
    go_to(page);
}

void menu_close()
{
    if (!menu.open)
        return;
    menu.open = false;
    // Back to the main page even while closed: a capture or thumbnails of the page left are let
    // go, and menu_back from here finds nothing to close.
    go_to(MENU_MAIN);
    // The button that closed it must not reach the game.
    window_ignore_held_pads();
    window_state.keyboard_buttons = 0;
}

bool menu_is_open()
{
    return menu.open;
}

MenuPage menu_page()
{
    return menu.page;
}

// While open, it goes one step back: from Options the first press shows the main page, the second
// closes the menu.
void menu_toggle()
{
    if (menu.open)
        menu_back();
    else
        menu_open(MENU_MAIN);
}

void menu_back()
{
    if (menu.page == MENU_MAIN || menu.page == MENU_STOPPED)
        menu_close();
    else
        go_to(MENU_MAIN);
}

// What may still act while the menu is up; anything that moves the game, such as rewind or loading
// a state, gives false.
bool menu_action_allowed(Action action)
{
    return action == ACTION_MENU || action == ACTION_CONTROLS || action == ACTION_FULLSCREEN ||
           action == ACTION_MUTE || action == ACTION_QUIT || action == ACTION_SCREENSHOT;
}

void menu_draw(uint64_t)
{
    // Esc goes back through the bindings; B on a gamepad goes back here,
    // unless it was just taken as a binding.
    if (ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false) && !controls_just_captured())
        menu_back();
    // Tested after the step back, which may have closed the menu. With it closed already, that
    // step does nothing, since the page is then the main one and menu_close returns at once.
    if (menu.open)
        draw_page();
}
