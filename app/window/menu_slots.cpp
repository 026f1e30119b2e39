// The menu's Save state and Load state pages: the nine slots of the disc,
// each with the field it holds, when it was saved and its emulated time.
#include <imgui.h>

#include <cstdio>

#include "app/window/menu.h"
#include "app/window/play_tools.h"
#include "app/window/window_state.h"

namespace {

// What the pages show, kept between frames so that the slots and their pictures are not read again
// for every frame drawn.
struct SlotList {
    bool read = false;
    SlotInfo info[STATE_SLOTS];
    SDL_Texture* thumbnails[STATE_SLOTS] = {};
};
SlotList slots;

void read_slots()
{
    if (slots.read)
        return;
    // Set before the loop, so a picture that is missing or fails to load is not tried again on the
    // next frame.
    slots.read = true;
    for (int i = 0; i < STATE_SLOTS; ++i) {
        // Slots count from 1 and the arrays from 0: slot 1 is info[0].
        play_tools_slot_info(i + 1, slots.info[i]);
        if (!slots.info[i].thumbnail[0])
            continue;
        SDL_Surface* picture = SDL_LoadBMP(slots.info[i].thumbnail);
        if (!picture)
            continue;
        // The texture has its own copy of the pixels, so the surface can go at once. If no texture
        // could be made, the entry stays null and the row is drawn without a picture.
        slots.thumbnails[i] = SDL_CreateTextureFromSurface(window_state.renderer, picture);
        SDL_DestroySurface(picture);
    }
}

void describe(int slot, char* text, size_t capacity)
{
    const SlotInfo& info = slots.info[slot - 1];
    if (!info.used) {
        std::snprintf(text, capacity, "Slot %d\nempty", slot);
        return;
    }
    // Whole seconds, with minutes that run on past an hour: 3725 seconds read "62:05".
    int seconds = int(info.seconds);
    std::snprintf(text, capacity, "Slot %d%s\nsaved %s\nat %d:%02d of play", slot,
                  slot == play_tools.slot ? "  (current)" : "", info.saved, seconds / 60, seconds % 60);
}

} // namespace

// The next page drawn reads all slots anew. Call it while the renderer still exists, since its
// textures go with it.
void menu_forget_thumbnails()
{
    // A reference to the pointer, so that the array itself is set to null and no destroyed texture
    // can be drawn or freed twice.
    for (SDL_Texture*& texture : slots.thumbnails) {
        if (texture)
            SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    slots.read = false;
}

void menu_draw_slots(bool saving)
{
    // Costs nothing after the first frame; only a call to menu_forget_thumbnails() makes it read
    // again.
    read_slots();
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * 1.3f);
    ImGui::TextUnformatted(saving ? "Save state" : "Load state");
    ImGui::PopFont();
    ImGui::Separator();
    float font = ImGui::GetFontSize();
    ImVec2 picture(font * 4.8f, font * 3.5f);
    ImGui::BeginChild("##slots", ImVec2(0, font * 20), ImGuiChildFlags_NavFlattened);
    for (int slot = 1; slot <= STATE_SLOTS; ++slot) {
        const SlotInfo& info = slots.info[slot - 1];
        // All rows use the id "##slot"; the slot number keeps them apart.
        ImGui::PushID(slot);
        // An empty slot can be saved to but not loaded.
        ImGui::BeginDisabled(!saving && !info.used);
        char text[160];
        describe(slot, text, sizeof text);
        // The selectable covers the whole row and is drawn first; then the cursor goes back to its
        // start, so that picture and text lie on top of it and a click anywhere on the row counts.
        ImVec2 start = ImGui::GetCursorPos();
        if (ImGui::Selectable("##slot", false, 0, ImVec2(0, picture.y))) {
            if (saving)
                play_tools_request_save(slot);
            else
                play_tools_request_load(slot);
            // The page only asks for the save or load, then closes the menu.
            menu_close();
        }
        if (slot == 1 || slot == play_tools.slot)
            ImGui::SetItemDefaultFocus();
        ImGui::SetCursorPos(start);
        if (SDL_Texture* thumbnail = slots.thumbnails[slot - 1])
            ImGui::Image(ImTextureRef(ImTextureID(intptr_t(thumbnail))), picture);
        else
            ImGui::Dummy(picture);
        // The dummy is as large as a picture, so the text lines up in rows without one.
        ImGui::SameLine();
        ImGui::TextUnformatted(text);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::Separator();
    if (ImGui::Button("Back", ImVec2(-FLT_MIN, 0)))
        menu_back();
}
