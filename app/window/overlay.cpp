#include "app/window/overlay.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include "app/window/menu.h"
#include "app/window/messages.h"
#include "app/window/window_state.h"

extern const unsigned char window_font[];
extern const unsigned long window_font_size;

namespace {

constexpr uint64_t SETTLE_NS = 300000000; // frames drawn after an input: ImGui answers over a few
constexpr float FONT_PIXELS = 20;         // at the window's starting height
constexpr float START_HEIGHT = 739;

struct Overlay {
    bool ready = false;
    SDL_Renderer* renderer = nullptr;
    uint64_t busy_until_ns = 0; // the menu is drawn every pass until then
    bool drawn_last = false;    // the last frame had an overlay
    float scale = 0;            // of the style in force
    ImGuiStyle base_style;
    bool in_frame = false;       // between ImGui's NewFrame and its end
    bool settle_pending = false; // a page opened inside a frame: settled after it
};
Overlay overlay;

// Text and spacing follow the window's height, so that the menu reads the
// same in a small window and fullscreen; ImGui renders the font anew at
// each size, at the screen's pixel density.
void fit_style()
{
    float height = ImGui::GetIO().DisplaySize.y;
    float scale = height / START_HEIGHT;
    scale = scale < 0.6f ? 0.6f : scale > 3.0f ? 3.0f : scale;
    if (scale == overlay.scale)
        return;
    overlay.scale = scale;
    ImGuiStyle& style = ImGui::GetStyle();
    style = overlay.base_style;
    style.ScaleAllSizes(scale);
    style.FontSizeBase = FONT_PIXELS * scale;
}

void set_base_style()
{
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 8;
    style.FrameRounding = 5;
    style.GrabRounding = 5;
    style.WindowPadding = ImVec2(16, 14);
    style.FramePadding = ImVec2(10, 6);
    style.ItemSpacing = ImVec2(10, 8);
    style.Colors[ImGuiCol_WindowBg].w = 0.94f;
    overlay.base_style = style;
}

// The menu takes the mouse and the gamepads; otherwise ImGui leaves the
// cursor and the captured mouse alone.
void set_input_flags(bool menu)
{
    ImGuiIO& io = ImGui::GetIO();
    ImGuiConfigFlags flags = ImGuiConfigFlags_NoMouse | ImGuiConfigFlags_NoMouseCursorChange;
    if (menu)
        io.ConfigFlags &= ~flags;
    else
        io.ConfigFlags |= flags;
}

void give_gamepads()
{
    SDL_Gamepad* pads[GAMEPAD_SLOTS];
    int count = 0;
    for (SDL_Gamepad* pad : window_state.gamepads)
        if (pad)
            pads[count++] = pad;
    ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, pads, count);
}

// One ImGui frame: the menu (when open) and the messages, drawn over what
// the renderer holds, or only laid out.
void run_frame(uint64_t now_ns, bool render)
{
    bool menu = menu_is_open();
    set_input_flags(menu);
    give_gamepads();
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    fit_style();
    ImGui::NewFrame();
    overlay.in_frame = true;
    if (menu)
        menu_draw(now_ns);
    messages_draw(now_ns);
    overlay.in_frame = false;
    if (!render) {
        ImGui::EndFrame();
        return;
    }
    ImGui::Render();
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), overlay.renderer);
}

} // namespace

bool overlay_init(SDL_Window* window, SDL_Renderer* renderer)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing of the menu is kept between runs but settings.txt
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    set_input_flags(false);
    ImFontConfig font;
    font.FontDataOwnedByAtlas = false; // the font is part of the program
    if (!io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(window_font), int(window_font_size), 0.0f,
                                        &font) ||
        !ImGui_ImplSDL3_InitForSDLRenderer(window, renderer) || !ImGui_ImplSDLRenderer3_Init(renderer)) {
        ImGui::DestroyContext();
        return false;
    }
    set_base_style();
    overlay.renderer = renderer;
    overlay.ready = true;
    return true;
}

void overlay_shutdown()
{
    if (!overlay.ready)
        return;
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    overlay = Overlay{};
}

bool overlay_available()
{
    return overlay.ready;
}

void overlay_event(const SDL_Event& event, uint64_t now_ns)
{
    if (!overlay.ready || !menu_is_open())
        return;
    ImGui_ImplSDL3_ProcessEvent(&event);
    overlay_touch(now_ns);
}

void overlay_touch(uint64_t now_ns)
{
    overlay.busy_until_ns = now_ns + SETTLE_NS;
}

bool overlay_frame_needed(uint64_t now_ns)
{
    if (!overlay.ready)
        return false;
    bool visible = menu_is_open() || messages_visible();
    if (visible != overlay.drawn_last)
        return true;
    return messages_animating() || (menu_is_open() && now_ns < overlay.busy_until_ns);
}

void overlay_draw(uint64_t now_ns)
{
    if (!overlay.ready)
        return;
    messages_expire(now_ns);
    bool menu = menu_is_open();
    overlay.drawn_last = menu || messages_visible();
    if (!overlay.drawn_last)
        return;
    run_frame(now_ns, true);
    if (overlay.settle_pending)
        overlay_settle_menu();
}

void overlay_settle_menu()
{
    if (!overlay.ready || overlay.in_frame) {
        overlay.settle_pending = true;
        return;
    }
    overlay.settle_pending = false;
    for (int frame = 0; frame < 2 && menu_is_open(); ++frame)
        run_frame(SDL_GetTicksNS(), false);
}
