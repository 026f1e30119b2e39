#include "app/settings.h"

#include <cstdio>
#include <cstring>

#include "machine/host_file.h"

namespace {

// Room for the window's own choices and a binding of every action's keys
// and buttons besides them.
constexpr int MAX_ENTRIES = SETTINGS_ENTRIES_MAX;
constexpr int KEY_MAX = 31;
constexpr int VALUE_MAX = 1023;
constexpr int PATH_MAX_CHARS = 1023;
// Longer lines are read in pieces, each piece taken as a line of its own.
constexpr int LINE_READ_MAX = 1099;

struct SettingsEntry {
    char key[KEY_MAX + 1];
    char value[VALUE_MAX + 1];
};

char settings_folder[PATH_MAX_CHARS + 1] = "";
char settings_path[PATH_MAX_CHARS + 1] = "";
SettingsEntry entries[MAX_ENTRIES];
int entry_count = 0;
bool loaded = false;
bool holding_changes = false; // between settings_begin_changes and settings_end_changes
bool changes_held = false;

void copy_cut(char* destination, size_t capacity, const char* source, size_t length)
{
    if (length > capacity - 1)
        length = capacity - 1;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

void parse_line(const char* line)
{
    const char* equals = std::strchr(line, '=');
    if (!equals)
        return;
    SettingsEntry& entry = entries[entry_count++];
    size_t key_length = size_t(equals - line);
    const char* key_cr = static_cast<const char*>(std::memchr(line, '\r', key_length));
    if (key_cr)
        key_length = size_t(key_cr - line);
    copy_cut(entry.key, sizeof entry.key, line, key_length);
    const char* value = equals + 1;
    copy_cut(entry.value, sizeof entry.value, value, std::strcspn(value, "\r\n"));
}

void load()
{
    if (loaded)
        return;
    loaded = true;
    int length = std::snprintf(settings_path, sizeof settings_path, "%ssettings.txt", settings_folder);
    if (length >= int(sizeof settings_path))
        settings_path[PATH_MAX_CHARS] = '\0'; // an over-long folder is cut
    FILE* file = host_fopen(settings_path, "rb");
    if (!file)
        return;
    char line[LINE_READ_MAX + 1];
    while (entry_count < MAX_ENTRIES && std::fgets(line, sizeof line, file))
        parse_line(line);
    std::fclose(file);
}

// Written to a temporary file and renamed over the old one, so a crash while
// writing never leaves the user with half a settings file.
void write_file()
{
    char temporary[PATH_MAX_CHARS + 8];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", settings_path);
    // "\n" line ends on every host: the file moves between systems as it is.
    FILE* file = host_fopen(temporary, "wb");
    if (!file)
        return;
    for (int i = 0; i < entry_count; ++i)
        std::fprintf(file, "%s=%s\n", entries[i].key, entries[i].value);
    bool written = std::fflush(file) == 0;
    written = std::fclose(file) == 0 && written;
    if (!written || !host_rename(temporary, settings_path))
        host_remove(temporary);
}

SettingsEntry* find_entry(const char* key)
{
    for (int i = 0; i < entry_count; ++i)
        if (std::strcmp(entries[i].key, key) == 0)
            return &entries[i];
    return nullptr;
}

} // namespace

void settings_set_folder(const char* folder)
{
    copy_cut(settings_folder, sizeof settings_folder, folder ? folder : "", folder ? std::strlen(folder) : 0);
}

const char* settings_get(const char* key, const char* fallback)
{
    load();
    const SettingsEntry* entry = find_entry(key);
    return entry ? entry->value : fallback;
}

void settings_set(const char* key, const char* value)
{
    // One line holds one entry: a line break in the value (a disc path may
    // hold one) would cut it and make its rest an entry of its own.
    if (std::strpbrk(value, "\r\n"))
        return;
    load();
    SettingsEntry* entry = find_entry(key);
    // The file changes once per change: the same value again writes nothing.
    if (entry && std::strncmp(entry->value, value, VALUE_MAX) == 0)
        return;
    if (!entry) {
        if (entry_count >= MAX_ENTRIES)
            return;
        entry = &entries[entry_count++];
        copy_cut(entry->key, sizeof entry->key, key, std::strlen(key));
    }
    copy_cut(entry->value, sizeof entry->value, value, std::strlen(value));
    if (holding_changes)
        changes_held = true;
    else
        write_file();
}

void settings_begin_changes()
{
    holding_changes = true;
}

void settings_end_changes()
{
    holding_changes = false;
    if (changes_held)
        write_file();
    changes_held = false;
}

void settings_reset()
{
    entry_count = 0;
    loaded = false;
    holding_changes = changes_held = false;
    settings_path[0] = '\0';
}
