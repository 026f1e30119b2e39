#include "app/host_console.h"

#ifdef _WIN32

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Capture {
    bool active = false; // no console: the streams go to the two files below
    bool finished = false;
    wchar_t out_path[MAX_PATH] = L"";
    wchar_t err_path[MAX_PATH] = L"";
};

Capture capture;
UINT console_code_page = 0; // the attached console's own, restored at the end

bool handle_usable(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool temporary_file(wchar_t* path)
{
    wchar_t folder[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, folder);
    return length > 0 && length < MAX_PATH && GetTempFileNameW(folder, L"vtl", 0, path) != 0;
}

std::string file_text(const wchar_t* path)
{
    std::string text;
    if (FILE* file = _wfopen(path, L"rb")) {
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < 65536)
            text.append(chunk, got);
        std::fclose(file);
    }
    return text;
}

std::wstring wide(const std::string& text)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(size_t(length > 0 ? length : 1), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), length);
    result.resize(result.size() - 1);
    return result;
}

void show_captured(int exit_code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::string out = file_text(capture.out_path);
    std::string err = file_text(capture.err_path);
    std::fclose(stdout);
    std::fclose(stderr);
    DeleteFileW(capture.out_path);
    DeleteFileW(capture.err_path);
    std::string text = out + err;
    if ((exit_code != 0 || !out.empty()) && !text.empty())
        MessageBoxW(nullptr, wide(text).c_str(), L"Vantrel",
                    MB_OK | (exit_code != 0 ? MB_ICONERROR : MB_ICONINFORMATION));
}

void finish(int exit_code)
{
    if (capture.finished)
        return;
    capture.finished = true;
    if (capture.active)
        show_captured(exit_code);
    if (console_code_page != 0)
        SetConsoleOutputCP(console_code_page);
}

// exit() without a return from main is a fatal stop.
void finish_on_exit()
{
    finish(1);
}

// A windowed program starts with stdout and stderr closed (descriptor -2),
// and Wine's C runtime reopens no closed stream: each gets a descriptor of
// its new file or console first.
bool reopen_stream(FILE* stream, int descriptor, const wchar_t* path)
{
    int opened = _wopen(path, _O_WRONLY | _O_BINARY | _O_TRUNC);
    if (opened < 0)
        return false;
    bool duplicated = _dup2(opened, descriptor) == 0;
    _close(opened);
    if (!duplicated)
        return false;
    stream->_file = descriptor;
    return _wfreopen(path, L"wb", stream) != nullptr;
}

void connect_to_console()
{
    reopen_stream(stdout, 1, L"CONOUT$");
    reopen_stream(stderr, 2, L"CONOUT$");
    console_code_page = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8); // the program's texts are UTF-8
}

void capture_streams()
{
    if (!temporary_file(capture.out_path) || !temporary_file(capture.err_path))
        return;
    capture.active = reopen_stream(stdout, 1, capture.out_path) && reopen_stream(stderr, 2, capture.err_path);
}

} // namespace

void host_console_start()
{
    // Redirected streams (a pipe, a file, a console program's own console)
    // are used as they are; a windowed program started from a console
    // borrows that console.
    DWORD console_mode = 0;
    if (!handle_usable(STD_ERROR_HANDLE) && !handle_usable(STD_OUTPUT_HANDLE)) {
        if (AttachConsole(ATTACH_PARENT_PROCESS))
            connect_to_console();
        else
            capture_streams();
    } else if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &console_mode)) {
        // The console program in a console window of its own.
        console_code_page = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::atexit(finish_on_exit);
}

int host_console_argument_count(int)
{
    return 0;
}

char** host_console_arguments(char**)
{
    return nullptr;
}

int host_console_finish(int exit_code)
{
    finish(exit_code);
    return exit_code;
}

#else

void host_console_start() {}

int host_console_argument_count(int argc)
{
    return argc;
}

char** host_console_arguments(char** argv)
{
    return argv;
}

int host_console_finish(int exit_code)
{
    return exit_code;
}

#endif
