// The disc in the window: the one running, Reset (boot it anew), another
// disc from the file dialog, the recent list or a file dropped on the window,
// and the list of the last five discs.
#pragma once

constexpr int RECENT_DISCS = 5;
constexpr int DISC_PATH_MAX = 4095;

// Keeps `path` (made absolute) as the running disc, in the setting `disc`
// and at the top of the recent list.
void session_remember_disc(const char* path);
const char* session_disc_path();
// The file's own name at the end of `path`, as a player reads it (on
// Windows after a backslash too).
const char* session_file_name(const char* path);
// The recent discs, newest first; null past the last one.
const char* session_recent_disc(int index);

// Boots the running disc anew, as a fresh start does.
void session_reset();
// Stops the running game and boots the disc at `path`; a disc that cannot be
// read is refused with a message and the game goes on.
void session_open_disc(const char* path);
// Opens the file dialog; its answer is taken by session_poll.
void session_choose_disc();
bool session_dialog_open();
// Once a pass: the file dialog's answer.
void session_poll();
