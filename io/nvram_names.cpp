/*
 * Vets the part of an NVRAM name below the folder, so that a name means the same file on Windows
 * as on other hosts. nvr_name_problem walks the components from left to right, testing the
 * spelling of each before it lists the host folder reached so far for a clash of letter case. It
 * changes nothing on the host and returns the first reason found as a literal that build_host_path
 * puts in its log line, or null.
 */
#include "io/nvram_names.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "machine/host_file.h"

namespace fs = std::filesystem;

namespace {

// Windows' device names: a file of this name (with any extension, and with
// spaces before the extension) is the device, in every folder.
constexpr const char* DEVICE_NAMES[] = {
    "CON",         "PRN",         "AUX",         "NUL",         "CONIN$",      "CONOUT$",     "COM1", "COM2",
    "COM3",        "COM4",        "COM5",        "COM6",        "COM7",        "COM8",        "COM9", "LPT1",
    "LPT2",        "LPT3",        "LPT4",        "LPT5",        "LPT6",        "LPT7",        "LPT8", "LPT9",
    "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3",
};

char ascii_upper(char c)
{
    // Bytes outside a to z pass unchanged, so the UTF-8 superscript digits in DEVICE_NAMES must
    // match byte for byte.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    return true;
}

bool is_device_name(const std::string& component)
{
    // Cutting at the first dot, then dropping spaces, turns "con .tar.gz" into "con", which
    // matches CON.
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (const char* device : DEVICE_NAMES)
        if (same_ignoring_case(base, device))
            return true;
    return false;
}

// Characters that Windows refuses in names (':' would name a data stream).
bool has_refused_character(const std::string& component)
{
    for (unsigned char c : component)
        if (c < 0x20 || std::strchr("<>:\"|?*\\", c))
            return true;
    return false;
}

// True when `folder` holds an item whose name equals `component` only when
// letter case is ignored: Windows would take that item for it.
bool differs_only_in_case(const std::string& folder, const std::string& component)
{
    std::error_code error;
    fs::directory_iterator item(path_from_utf8(folder.c_str()), error);
    // A folder that cannot be listed, such as one not yet made, ends the loop at once and counts
    // as no clash.
    for (; !error && item != fs::directory_iterator(); item.increment(error)) {
        std::string name = path_to_utf8(item->path().filename());
        if (name != component && same_ignoring_case(name, component))
            return true;
    }
    return false;
}

const char* component_problem(const std::string& component)
{
    if (component == ".")
        return nullptr;
    if (has_refused_character(component))
        return "holds a character that Windows refuses";
    // back() needs a non-empty component; nvr_name_problem skips empty ones before calling.
    if (component.back() == '.' || component.back() == ' ')
        return "ends in a dot or a space";
    if (is_device_name(component))
        return "is a Windows device name";
    return nullptr;
}

} // namespace

const char* nvr_name_problem(const char* folder, const char* rest)
{
    std::string parent = folder;
    for (const char* at = rest; *at;) {
        size_t length = std::strcspn(at, "/");
        std::string component(at, length);
        at += length;
        while (*at == '/')
            ++at;
        // Empty only when `rest` begins with '/', since runs of slashes are skipped above.
        if (component.empty())
            continue;
        if (const char* problem = component_problem(component))
            return problem;
        if (differs_only_in_case(parent, component))
            return "differs only in letter case from a name in its folder";
        // The next component is compared inside this one: for "a/b" in "nvram", "b" is looked up
        // in "nvram/a".
        parent += "/" + component;
    }
    return nullptr;
}
