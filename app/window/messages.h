// Short messages over the picture: what a key or the menu just did, shown for
// about two seconds and fading out, and the problems the player should know
// of, which stay until dismissed (a click on them, or the menu). Front-end
// state, never the machine's; drawn with the overlay.
#pragma once

#include <cstdint>

constexpr int MESSAGE_SLOTS = 6;
constexpr int MESSAGE_TEXT_MAX = 320;
constexpr uint64_t MESSAGE_SHOWN_NS = 2000000000; // a note: two seconds...
constexpr uint64_t MESSAGE_FADE_NS = 500000000;   // ...the last half fading out

enum MessageKind { MESSAGE_NOTE, MESSAGE_ERROR };

struct Message {
    MessageKind kind = MESSAGE_NOTE;
    char text[MESSAGE_TEXT_MAX] = "";
    uint64_t shown_ns = 0; // 0: not yet drawn; a note's two seconds begin when it is
};

struct Messages {
    Message list[MESSAGE_SLOTS]; // oldest first
    int count = 0;
    float box[4] = {}; // where the last frame drew them (x0, y0, x1, y1), for a click
};
extern Messages messages;

void message_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void message_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A problem of the window itself: one line on stderr, and an error over the picture.
void message_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A value of settings.txt that cannot be used: the default stays, and the
// player is told once.
void report_setting_problem(const char* key, const char* value, const char* why);
// The errors shown so far, one a line (for the start-up's message box).
void messages_error_text(char* text, int capacity);
void messages_dismiss_errors();
int messages_error_count();
// Whether a click at (x, y), in window coordinates, falls on the messages.
bool messages_hit(float x, float y);

// Forgets the notes whose time is up.
void messages_expire(uint64_t now_ns);
bool messages_visible();
// A note is on screen: it fades, so every frame differs.
bool messages_animating();
// Draws them in the top left corner (inside an overlay frame).
void messages_draw(uint64_t now_ns);
