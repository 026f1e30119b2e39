// What the window draws over the game's picture with Dear ImGui: the menu
// and the messages. ImGui runs only while there is something of it to see:
// with the menu closed and no message, a frame is the picture alone.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

// After the renderer exists. False when ImGui cannot start: the game still
// plays, without menu and messages.
bool overlay_init(SDL_Window* window, SDL_Renderer* renderer);
void overlay_shutdown();
// ImGui runs: the menu can open.
bool overlay_available();

// Hands an event to the menu while it is open.
void overlay_event(const SDL_Event& event, uint64_t now_ns);
// The overlay would draw a different frame now than the last one.
bool overlay_frame_needed(uint64_t now_ns);
// The next frames draw the overlay anew: the menu changed.
void overlay_touch(uint64_t now_ns);
// A page of the menu opened: ImGui lays it out at once, twice without
// drawing, so that its first item has the keyboard and gamepad cursor
// before any key reaches it (keys in its first frame would otherwise act
// before the page has its cursor). Inside a frame, after it.
void overlay_settle_menu();
// Draws the overlay, if any, over what the renderer holds.
void overlay_draw(uint64_t now_ns);
