// Starts a program as Explorer does, without a console and without standard
// streams (under Wine a program started from a shell always gets the shell's
// streams), waits for it and returns its exit code; 125 when it cannot start.
// Usage: no_console_launcher PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <string>

int main()
{
    const wchar_t* line = GetCommandLineW();
    // Our own name, quoted or not, and the spaces after it.
    if (*line == L'"') {
        for (++line; *line && *line != L'"'; ++line) {
        }
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    std::wstring command = line;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES; // all three left null
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &process))
        return 125;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 125;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(exit_code);
}
