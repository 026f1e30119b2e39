/*
 * Keeps track of the running disc and the recent ones, and carries out resets and disc changes. A
 * path reaches session_open_disc directly or from the file dialog, whose result session_poll
 * collects once. What machine_switch_disc answers then decides whether the disc is remembered and
 * whether play starts afresh, goes on or ends on the menu's page for a stopped machine. The recent
 * list is read from the settings at first use and written back with each disc remembered.
 */
#include "app/window/session.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/machine_tools.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/window/disc_dialog.h"
#include "app/window/menu.h"
#include "app/window/messages.h"
#include "app/window/play_control.h"
#include "app/window/play_tools.h"
#include "app/window/window_state.h"
#include "machine/host_file.h"

namespace {

// The recent entries are valid only after read_recent, so code that uses them has to call it
// first. An empty entry is a free place.
struct Session {
    char disc[DISC_PATH_MAX + 1] = ""; // the running disc, absolute
    char recent[RECENT_DISCS][DISC_PATH_MAX + 1] = {};
    bool recent_read = false;
};
Session session;

void recent_key(int index, char* key, size_t capacity)
{
    // The keys count from 1 while the indexes count from 0: index 0 is recent_disc_1.
    std::snprintf(key, capacity, "recent_disc_%d", index + 1);
}

void read_recent()
{
    if (session.recent_read)
        return;
    session.recent_read = true;
    for (int i = 0; i < RECENT_DISCS; ++i) {
        char key[32];
        recent_key(i, key, sizeof key);
        std::snprintf(session.recent[i], sizeof session.recent[i], "%s", settings_get(key, ""));
    }
}

// The newest first; the same disc never twice.
void put_on_top(const char* path)
{
    // Without this, the first disc of a run would push out the saved list before it had been read.
    read_recent();
    // The entries are rewritten in place, so the old order is read from a copy. With A, B, C in
    // the list, opening C gives C, A, B.
    char list[RECENT_DISCS][DISC_PATH_MAX + 1];
    std::memcpy(list, session.recent, sizeof list);
    int count = 0;
    // The path must not point into session.recent, whose first entry is overwritten here.
    std::snprintf(session.recent[count++], sizeof session.recent[0], "%s", path);
    for (int i = 0; i < RECENT_DISCS && count < RECENT_DISCS; ++i)
        if (list[i][0] && std::strcmp(list[i], path) != 0)
            std::memcpy(session.recent[count++], list[i], sizeof list[i]);
    while (count < RECENT_DISCS)
        session.recent[count++][0] = '\0';
}

// The game before the switch is gone: its sound, its picture, its past.
void booted()
{
    play_control.status = 1;
    // Set directly rather than through the toggle, which would show a message of its own.
    play_control.paused = false;
    play_tools_forget_past();
    window_after_jump();
    menu_close();
}

void boot_failed()
{
    play_control.status = 0;
    play_control_stopped(0);
}

} // namespace

void session_remember_disc(const char* path)
{
    // If no absolute path can be made, the path is kept as it was given.
    if (!host_absolute_path(path, session.disc, sizeof session.disc))
        std::snprintf(session.disc, sizeof session.disc, "%s", path);
    put_on_top(session.disc);
    settings_begin_changes();
    settings_set("disc", session.disc);
    for (int i = 0; i < RECENT_DISCS; ++i) {
        char key[32];
        recent_key(i, key, sizeof key);
        settings_set(key, session.recent[i]);
    }
    settings_end_changes();
}

const char* session_disc_path()
{
    return session.disc;
}

const char* session_file_name(const char* path)
{
#ifdef _WIN32
    const char* separators = "/\\";
#else
    const char* separators = "/";
#endif
    // The result points into the given path: "/games/a.iso" gives "a.iso", and a path without a
    // separator comes back whole.
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (std::strchr(separators, *c))
            name = c + 1;
    return name;
}

const char* session_recent_disc(int index)
{
    // The pointer returned leads into the list itself, so its text changes when another disc is
    // remembered.
    read_recent();
    if (index < 0 || index >= RECENT_DISCS || !session.recent[index][0])
        return nullptr;
    return session.recent[index];
}

void session_reset()
{
    if (!machine_reset(*window_state.options)) {
        boot_failed();
        return;
    }
    booted();
    message_note("Reset: the disc boots again");
}

void session_open_disc(const char* path)
{
    char chosen[DISC_PATH_MAX + 1];
    std::snprintf(chosen, sizeof chosen, "%s", path); // `path` may be a recent entry, rewritten below
    // The debugging options of the command line (--boot, --skip, --res-byte)
    // were meant for the disc it named: another disc boots as it is.
    RunOptions options = *window_state.options;
    std::snprintf(options.boot_module, sizeof options.boot_module, "cdi_launcher"); // as without --boot
    options.skipped_count = 0;
    options.launcher_state_given = false;
    // The changed options are a copy, stored only in the two outcomes where the chosen disc has
    // replaced the old one. After a refusal the running game keeps its own options, path and play
    // state.
    switch (machine_switch_disc(chosen, session.disc, options)) {
    case DISC_SWITCHED:
        *window_state.options = options;
        session_remember_disc(chosen);
        booted();
        message_note("Disc %s", session_file_name(chosen));
        break;
    case DISC_REFUSED:
        message_problem("cannot read CD-i disc image %s: the game goes on", chosen);
        break;
    // The disc is remembered although it did not boot, so session.disc names the chosen disc and
    // not the one before.
    case DISC_NOT_BOOTED:
        *window_state.options = options;
        session_remember_disc(chosen);
        boot_failed();
        break;
    case DISC_LOST:
        message_problem("The running disc %s can no longer be read", session_file_name(session.disc));
        boot_failed();
        break;
    }
}

void session_choose_disc()
{
    // A second request is ignored while a dialog is still open.
    if (session_dialog_open())
        return;
    disc_dialog_show();
}

bool session_dialog_open()
{
    return disc_dialog_state() == DISC_DIALOG_PENDING;
}

void session_poll()
{
    DiscDialogState state = disc_dialog_state();
    if (state == DISC_DIALOG_CLOSED || state == DISC_DIALOG_PENDING)
        return;
    // Forgotten before the result is acted on, so that the next poll does not open the same disc
    // again. The path is read after this call, so disc_dialog_forget has to leave it in place.
    disc_dialog_forget();
    if (state == DISC_DIALOG_CHOSEN)
        session_open_disc(disc_dialog_path());
    else if (state == DISC_DIALOG_FAILED)
        message_problem("no file dialog: %s", disc_dialog_path());
}
