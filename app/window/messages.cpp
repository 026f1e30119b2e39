/*
 * Keeps a small fixed list of messages, oldest first, and draws it in the top left corner. Notes
 * and errors both enter through add(), which drops an earlier copy and makes room when the list is
 * full. A message's time starts at the first messages_draw() that shows it; fade() and
 * messages_expire() count from there, for notes alone. The same draw stores the rectangle that
 * messages_hit() tests, so a click is judged against the last frame drawn.
 */
#include "app/window/messages.h"

#include <imgui.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

Messages messages;

namespace {

// Closes the gap by moving later messages down, which keeps the oldest first. The index must be
// below count. A loop that removes while walking forward steps back with i--, or it would skip the
// message that moved into the gap.
void remove_at(int index)
{
    Messages& m = messages;
    for (int i = index; i + 1 < m.count; ++i)
        m.list[i] = m.list[i + 1];
    --m.count;
}

// The same text again shows once, from now; a full list gives up its oldest
// note, or its oldest message when all are problems.
void add(MessageKind kind, const char* format, va_list args)
{
    Messages& m = messages;
    char text[MESSAGE_TEXT_MAX];
    // Longer text is cut to fit, and the cut text is what gets compared, so two long messages with
    // the same beginning count as one.
    std::vsnprintf(text, sizeof text, format, args);
    for (int i = 0; i < m.count; ++i)
        if (m.list[i].kind == kind && std::strcmp(m.list[i].text, text) == 0)
            remove_at(i--);
    // Tested after the copies are gone: repeating a message in a full list frees its own place and
    // pushes out no other.
    if (m.count == MESSAGE_SLOTS) {
        int oldest = 0;
        // Finds the first note from the old end. With error, error, note at the front, index 2
        // goes; with six errors the search runs to count and index 0 goes.
        while (oldest < m.count && m.list[oldest].kind != MESSAGE_NOTE)
            ++oldest;
        remove_at(oldest < m.count ? oldest : 0);
    }
    Message& message = m.list[m.count++];
    message.kind = kind;
    std::memcpy(message.text, text, sizeof text);
    // The time is not taken here, so a note added while nothing is being drawn still gets its full
    // two seconds.
    message.shown_ns = 0;
}

// Opacity from 1 to 0. A note is solid up to 1.5 s; at 1.75 s it is 1 - 0.25 / 0.5 = 0.5, and from
// 2 s on it is 0. Errors and messages not yet drawn stay at 1.
float fade(const Message& message, uint64_t now_ns)
{
    if (message.kind != MESSAGE_NOTE || message.shown_ns == 0)
        return 1;
    uint64_t age = now_ns - message.shown_ns;
    uint64_t fade_from = MESSAGE_SHOWN_NS - MESSAGE_FADE_NS;
    if (age <= fade_from)
        return 1;
    return age >= MESSAGE_SHOWN_NS ? 0 : 1 - float(age - fade_from) / float(MESSAGE_FADE_NS);
}

} // namespace

void message_note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    add(MESSAGE_NOTE, format, args);
    va_end(args);
}

void message_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    add(MESSAGE_ERROR, format, args);
    va_end(args);
}

void message_problem(const char* format, ...)
{
    char text[MESSAGE_TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text);
    // Passed as an argument, not as the format: a percent sign in the finished text would
    // otherwise be read as a conversion.
    message_error("%s", text);
}

void report_setting_problem(const char* key, const char* value, const char* why)
{
    message_problem("settings.txt: %s=%s %s; the default stays", key, value, why);
}

// Needs a capacity of at least 1, as the terminator is written first; without errors the text
// stays empty.
void messages_error_text(char* text, int capacity)
{
    text[0] = '\0';
    int used = 0;
    // snprintf returns the length it wanted, not what fitted, so `used` can pass the capacity. The
    // loop test stops there, before the remaining size could go negative.
    for (int i = 0; i < messages.count && used < capacity; ++i)
        if (messages.list[i].kind == MESSAGE_ERROR)
            used += std::snprintf(text + used, size_t(capacity - used), "%s%s", used ? "\n" : "",
                                  messages.list[i].text);
}

void messages_dismiss_errors()
{
    for (int i = 0; i < messages.count; ++i)
        if (messages.list[i].kind == MESSAGE_ERROR)
            remove_at(i--);
}

int messages_error_count()
{
    int errors = 0;
    for (int i = 0; i < messages.count; ++i)
        errors += messages.list[i].kind == MESSAGE_ERROR;
    return errors;
}

bool messages_hit(float x, float y)
{
    const float* box = messages.box;
    // The count is tested first because the box keeps its last values after the messages are gone.
    return messages.count > 0 && x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
}

void messages_expire(uint64_t now_ns)
{
    for (int i = 0; i < messages.count; ++i) {
        const Message& message = messages.list[i];
        // A shown_ns of 0 means not yet drawn; without that test such a note would seem very old
        // and go before anyone saw it.
        if (message.kind == MESSAGE_NOTE && message.shown_ns && now_ns - message.shown_ns >= MESSAGE_SHOWN_NS)
            remove_at(i--);
    }
}

bool messages_visible()
{
    return messages.count > 0;
}

bool messages_animating()
{
    for (int i = 0; i < messages.count; ++i)
        if (messages.list[i].kind == MESSAGE_NOTE)
            return true;
    return false;
}

void messages_draw(uint64_t now_ns)
{
    // The foreground list lies above every ImGui window, so messages stay readable over the open
    // menu.
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    float size = ImGui::GetFontSize();
    float pad = size * 0.4f;
    float wrap = ImGui::GetIO().DisplaySize.x * 0.6f;
    ImVec2 at(size * 0.6f, size * 0.6f);
    float right = at.x;
    for (int i = 0; i < messages.count; ++i) {
        Message& message = messages.list[i];
        if (message.shown_ns == 0)
            message.shown_ns = now_ns;
        float alpha = fade(message, now_ns);
        bool error = message.kind == MESSAGE_ERROR;
        // Measured with the same wrap width that AddText() uses below, so the background fits the
        // broken lines.
        ImVec2 text = ImGui::CalcTextSize(message.text, nullptr, false, wrap);
        ImVec2 end(at.x + text.x + 2 * pad, at.y + text.y + 2 * pad);
        ImU32 back = error ? IM_COL32(120, 20, 20, int(220 * alpha)) : IM_COL32(0, 0, 0, int(170 * alpha));
        draw->AddRectFilled(at, end, back, pad);
        draw->AddText(nullptr, 0, ImVec2(at.x + pad, at.y + pad), IM_COL32(255, 255, 255, int(255 * alpha)),
                      message.text, nullptr, wrap);
        right = end.x > right ? end.x : right;
        at.y = end.y + pad;
    }
    // One rectangle around them all, as wide as the widest message; the gaps between messages
    // count as hits too.
    float* box = messages.box;
    box[0] = size * 0.6f;
    box[1] = size * 0.6f;
    box[2] = right;
    box[3] = at.y;
}
