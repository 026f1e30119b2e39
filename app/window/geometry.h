// The window's size and place, whether it is maximised and whether it is
// fullscreen: kept in settings.txt however they change (keys, the menu, the
// window manager) and restored at the next start, on a display that exists.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

constexpr int WINDOW_START_WIDTH = 1152; // pixels, without a size kept
constexpr int WINDOW_MIN_WIDTH = 384;
constexpr int WINDOW_MIN_HEIGHT = 288;
constexpr uint64_t GEOMETRY_SETTLE_NS = 500000000; // a drag is kept once it has rested this long

struct WindowGeometry {
    int x = 0, y = 0; // of the window's inside, in the desktop's coordinates
    int width = 0, height = 0;
    bool has_position = false;
};

// "WIDTHxHEIGHT" or "WIDTHxHEIGHT+X+Y" (X and Y may be negative: "+-20");
// false when the text is neither.
bool parse_window_geometry(const char* text, WindowGeometry& geometry);
void format_window_geometry(const WindowGeometry& geometry, char* text, int capacity);
// `saved` on the displays there are now (their usable bounds): no larger
// than the display most of it lies on and wholly on it; one that lies on
// none loses its place, and the window system places it.
WindowGeometry fit_window_geometry(WindowGeometry saved, const SDL_Rect* displays, int display_count);

// The window to open: the kept size and place fitted to the displays, or the
// starting size for the border crop.
WindowGeometry geometry_at_start(bool border_crop);
bool geometry_start_maximised();

// The window starts fullscreen by --fullscreen or SteamDeck, not by the
// player's choice: that fullscreen is not kept.
void geometry_forced_fullscreen();
// A window event: the size, place or state may have changed.
void geometry_window_event(uint32_t type);
// Once a pass: keeps a size or place that has rested.
void geometry_step(uint64_t now_ns);
// Keeps what is pending now (the window closes).
void geometry_flush();
