/*
 * Turns window events into settings, and settings back into a window to open. Moves and resizes
 * only mark a change as pending; geometry_step writes it once the window has rested, and
 * geometry_flush writes it when the window closes. The maximised and fullscreen states are written
 * at once and apart from the size, so the normal size survives them. At start the kept text is
 * parsed, then fitted to the displays present.
 */
#include "app/window/geometry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/window/layout.h"
#include "app/window/messages.h"
#include "app/window/window_state.h"

namespace {

struct GeometryWatch {
    bool pending = false;
    uint64_t changed_ns = 0;
    bool forced_fullscreen = false; // the first fullscreen was the start's, not the player's
};
GeometryWatch watch;

int clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// How much of the window lies on the display, in square pixels.
long long overlap(const SDL_Rect& display, const WindowGeometry& window)
{
    long long width =
        std::min(display.x + display.w, window.x + window.width) - std::max(display.x, window.x);
    long long height =
        std::min(display.y + display.h, window.y + window.height) - std::max(display.y, window.y);
    // Apart on both axes, both lengths are negative and their product would be positive, so each
    // is tested first.
    return width > 0 && height > 0 ? width * height : 0;
}

// The window's normal size and place, which a maximised or fullscreen window
// keeps for when it is restored.
void keep_normal_geometry()
{
    SDL_Window* window = window_state.window;
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    WindowGeometry geometry;
    SDL_GetWindowSize(window, &geometry.width, &geometry.height);
    // Without a position from SDL only the size is written.
    geometry.has_position = SDL_GetWindowPosition(window, &geometry.x, &geometry.y);
    char text[64];
    format_window_geometry(geometry, text, sizeof text);
    settings_set("window_geometry", text);
}

} // namespace

bool parse_window_geometry(const char* text, WindowGeometry& geometry)
{
    WindowGeometry parsed;
    // %n stores how far the scan came, once everything before it has matched. For 1152x864+10+20
    // it stops at the plus, index 8, so the longer form is tried next.
    int end = -1;
    if (std::sscanf(text, "%dx%d%n", &parsed.width, &parsed.height, &end) == 2 && text[end] == '\0') {
        geometry = parsed;
        return parsed.width > 0 && parsed.height > 0;
    }
    end = -1;
    // The count is tested first: after a failed match `end` is still -1 and must not index the
    // text.
    if (std::sscanf(text, "%dx%d+%d+%d%n", &parsed.width, &parsed.height, &parsed.x, &parsed.y, &end) != 4 ||
        text[end] != '\0' || parsed.width <= 0 || parsed.height <= 0)
        return false;
    parsed.has_position = true;
    geometry = parsed;
    return true;
}

void format_window_geometry(const WindowGeometry& geometry, char* text, int capacity)
{
    if (geometry.has_position)
        std::snprintf(text, size_t(capacity), "%dx%d+%d+%d", geometry.width, geometry.height, geometry.x,
                      geometry.y);
    else
        std::snprintf(text, size_t(capacity), "%dx%d", geometry.width, geometry.height);
}

WindowGeometry fit_window_geometry(WindowGeometry saved, const SDL_Rect* displays, int display_count)
{
    saved.width = saved.width < WINDOW_MIN_WIDTH ? WINDOW_MIN_WIDTH : saved.width;
    saved.height = saved.height < WINDOW_MIN_HEIGHT ? WINDOW_MIN_HEIGHT : saved.height;
    // The display most of the window lay on.
    const SDL_Rect* home = nullptr;
    // An overlap above zero is needed, so a display the window does not touch is never its home.
    // With two displays side by side, from x 0 and x 1920, a window 400 wide at x 1800 has 120
    // columns on the first and 280 on the second, which wins.
    long long most = 0;
    for (int i = 0; i < display_count && saved.has_position; ++i)
        if (overlap(displays[i], saved) > most) {
            most = overlap(displays[i], saved);
            home = &displays[i];
        }
    if (!home) {
        saved.has_position = false; // its display is gone: the window system places it
        home = display_count > 0 ? &displays[0] : nullptr;
    }
    if (!home)
        return saved;
    // The size is cut before the place, whose upper limit depends on it: 1920x1080+100+50 on a
    // 1280x720 display at 0,0 becomes 1280x720, and x and y can then only be 0.
    saved.width =
        clamp(saved.width, WINDOW_MIN_WIDTH, home->w > WINDOW_MIN_WIDTH ? home->w : WINDOW_MIN_WIDTH);
    saved.height =
        clamp(saved.height, WINDOW_MIN_HEIGHT, home->h > WINDOW_MIN_HEIGHT ? home->h : WINDOW_MIN_HEIGHT);
    if (saved.has_position) {
        saved.x = clamp(saved.x, home->x, home->x + home->w - saved.width);
        saved.y = clamp(saved.y, home->y, home->y + home->h - saved.height);
    }
    return saved;
}

WindowGeometry geometry_at_start(bool border_crop)
{
    WindowGeometry start;
    start.width = WINDOW_START_WIDTH;
    start.height = window_start_height(border_crop);
    const char* kept = settings_get("window_geometry", nullptr);
    if (!kept)
        return start;
    WindowGeometry saved;
    if (!parse_window_geometry(kept, saved)) {
        report_setting_problem("window_geometry", kept, "is not WIDTHxHEIGHT+X+Y");
        return start;
    }
    SDL_Rect displays[16];
    int count = 0;
    SDL_DisplayID* ids = SDL_GetDisplays(&count);
    int usable = 0;
    // A display whose bounds cannot be read leaves its slot to the next one. With none usable, the
    // size is only raised to the minimum and the place is dropped.
    for (int i = 0; ids && i < count && usable < 16; ++i)
        if (SDL_GetDisplayUsableBounds(ids[i], &displays[usable]))
            ++usable;
    SDL_free(ids);
    return fit_window_geometry(saved, displays, usable);
}

bool geometry_start_maximised()
{
    return std::strcmp(settings_get("window_maximised", "0"), "1") == 0;
}

void geometry_window_event(uint32_t type)
{
    SDL_Window* window = window_state.window;
    switch (type) {
    case SDL_EVENT_WINDOW_MOVED:
    case SDL_EVENT_WINDOW_RESIZED:
        watch.pending = true;
        // Each further event restarts the wait, so a steady drag is not written at every step.
        watch.changed_ns = SDL_GetTicksNS();
        break;
    case SDL_EVENT_WINDOW_MAXIMIZED:
        settings_set("window_maximised", "1");
        break;
    case SDL_EVENT_WINDOW_RESTORED:
        // Also after the window was minimised: the flag tells what it is now.
        settings_set("window_maximised", SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED ? "1" : "0");
        break;
    case SDL_EVENT_WINDOW_ENTER_FULLSCREEN:
        // The start's own fullscreen uses up the flag; the next entry is the player's and is kept.
        if (!watch.forced_fullscreen)
            settings_set("fullscreen", "1");
        watch.forced_fullscreen = false;
        break;
    case SDL_EVENT_WINDOW_LEAVE_FULLSCREEN:
        settings_set("fullscreen", "0");
        break;
    default:
        break;
    }
}

void geometry_forced_fullscreen()
{
    watch.forced_fullscreen = true;
}

void geometry_step(uint64_t now_ns)
{
    if (!watch.pending || now_ns - watch.changed_ns < GEOMETRY_SETTLE_NS)
        return;
    watch.pending = false;
    keep_normal_geometry();
}

void geometry_flush()
{
    // Without a window there is nothing to measure, so the change is dropped.
    if (watch.pending && window_state.window)
        keep_normal_geometry();
    watch.pending = false;
}
