// settings.txt in the per-user data folder: at most SETTINGS_ENTRIES_MAX
// "key=value" lines, read once, kept in memory, written back whole on every
// change.
#pragma once

constexpr int SETTINGS_ENTRIES_MAX = 128;

// Stores the folder (ends with a path separator; null counts as empty).
// Called before anything else.
void settings_set_folder(const char* folder);

// The value of the first entry with exactly this key, else fallback (may be
// null). The text stays valid until the same key is set again.
const char* settings_get(const char* key, const char* fallback);

// Changes the first entry with this key or appends one (not beyond
// SETTINGS_ENTRIES_MAX entries), then rewrites the file; an unwritable file
// keeps the change in memory only. A value holding a line break, or the
// value the key already has, changes nothing.
void settings_set(const char* key, const char* value);

// Changes that belong together (a window's size and place, the list of
// recent discs) are written once: between begin and end, settings_set keeps
// its changes in memory, and the end writes the file if any was made.
void settings_begin_changes();
void settings_end_changes();

// Forgets everything, so the next get or set reads the file again (tests).
void settings_reset();
