/*
 * Carries one answer from SDL's file dialog to the main thread through a single shared record.
 * Showing the dialog marks it pending; the callback, on whatever thread SDL uses, writes the text
 * and then the state; the main thread polls the state, reads the text and sets the record back to
 * closed.
 */
#include "app/window/disc_dialog.h"

#include <atomic>
#include <cstdio>

#include "app/window/window_state.h"

namespace {

constexpr int CHOSEN_PATH_MAX = 1023;

struct DialogAnswer {
    char path[CHOSEN_PATH_MAX + 1] = ""; // the chosen file, or SDL's error text
    std::atomic<int> state{DISC_DIALOG_CLOSED};
};
DialogAnswer dialog_answer;

void SDLCALL dialog_answered(void*, const char* const* files, int)
{
    // SDL's error text belongs to the thread that calls back: keep it here.
    if (!files) {
        std::snprintf(dialog_answer.path, sizeof dialog_answer.path, "%s", SDL_GetError());
        dialog_answer.state.store(DISC_DIALOG_FAILED, std::memory_order_release);
        return;
    }
    // SDL's zenity dialog reports a cancel as one empty name.
    if (!files[0] || !files[0][0]) {
        dialog_answer.state.store(DISC_DIALOG_CANCELLED, std::memory_order_release);
        return;
    }
    std::snprintf(dialog_answer.path, sizeof dialog_answer.path, "%s", files[0]);
    dialog_answer.state.store(DISC_DIALOG_CHOSEN, std::memory_order_release);
}

} // namespace

void disc_dialog_show()
{
    // Static, since SDL may still read the filters after this function has returned.
    static const SDL_DialogFileFilter filters[] = {{"CD-i disc image (CHD, CUE, BIN)", "chd;cue;bin"},
                                                   {"All files", "*"}};
    dialog_answer.state.store(DISC_DIALOG_PENDING, std::memory_order_release);
    SDL_ShowOpenFileDialog(dialog_answered, nullptr, window_state.window, filters, 2, nullptr, false);
}

DiscDialogState disc_dialog_state()
{
    // Pairs with the callback's release stores: whoever sees chosen or failed here also sees the
    // finished text.
    return DiscDialogState(dialog_answer.state.load(std::memory_order_acquire));
}

const char* disc_dialog_path()
{
    return dialog_answer.path;
}

void disc_dialog_forget()
{
    dialog_answer.state.store(DISC_DIALOG_CLOSED, std::memory_order_release);
}
