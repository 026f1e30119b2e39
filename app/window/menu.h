// The menu over the picture: opened with Esc (F1 for its Controls page),
// a gamepad's Start or Guide button, or a right click on the border; the game
// stands still while it is open. Everything in it works with the mouse, the
// keyboard (arrows, Enter, Esc) and a gamepad alone (D-pad, A, B).
#pragma once

#include <cstdint>

#include "app/window/bindings.h"

enum MenuPage { MENU_MAIN, MENU_SAVE, MENU_LOAD, MENU_RECENT, MENU_OPTIONS, MENU_CONTROLS, MENU_STOPPED };

void menu_open(MenuPage page);
void menu_close();
bool menu_is_open();
MenuPage menu_page();
// The menu action: opens the main page, or goes a page back.
void menu_toggle();
// Esc or B: a page back; from the main page (or the stopped one), closed.
void menu_back();
// The actions of the bindings that still act while the menu is open.
bool menu_action_allowed(Action action);
// Draws the open page (inside an overlay frame) and does what it is asked.
void menu_draw(uint64_t now_ns);

// Pages of their own files.
void menu_draw_slots(bool saving);
void menu_forget_thumbnails();
void menu_draw_controls();
