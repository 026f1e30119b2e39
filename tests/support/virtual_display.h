// A private X server (Xvfb) for window tests, and the waits they need: for a
// program to exit, for a file to hold a text, all without sleeping. Xvfb picks
// a free display itself and tells which one when it is ready.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

constexpr int WAIT_TIMEOUT_MS = 60000; // generous: the test machine may be busy

inline int remaining_ms(std::chrono::steady_clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

class VirtualDisplay {
  public:
    VirtualDisplay()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_TIMEOUT_MS);
        pollfd wait = {ready[0], POLLIN, 0};
        char c;
        while (poll(&wait, 1, remaining_ms(deadline)) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// A program started in the background with its output in files.
class BackgroundProgram {
  public:
    // Starts `argv` in `folder` with `environment` ("NAME=value") added,
    // standard output and error going to out_file and err_file.
    BackgroundProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      const std::filesystem::path& folder, const std::filesystem::path& out_file,
                      const std::filesystem::path& err_file)
    {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0); // its own group, so that its helpers end with it
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            for (const std::string& variable : environment)
                putenv(const_cast<char*>(variable.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    }
    ~BackgroundProgram()
    {
        if (exit_code_ == NOT_ENDED && pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (pidfd_ >= 0)
            close(pidfd_);
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // The exit code once the program has ended, -1 when it did not exit
    // normally, -2 when it did not end within the timeout (it is then killed).
    int wait_for_exit(int timeout_ms = WAIT_TIMEOUT_MS)
    {
        if (exit_code_ != NOT_ENDED)
            return exit_code_;
        pollfd wait = {pidfd_, POLLIN, 0};
        if (pidfd_ < 0 || poll(&wait, 1, timeout_ms) <= 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            return exit_code_ = -2;
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        return exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Sends the program `signal_number` (SIGTERM, SIGINT...).
    void signal(int signal_number) { kill(pid_, signal_number); }

    bool running()
    {
        pollfd check = {pidfd_, POLLIN, 0};
        return exit_code_ == NOT_ENDED && poll(&check, 1, 0) == 0;
    }

  private:
    static constexpr int NOT_ENDED = -3;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int exit_code_ = NOT_ENDED;
};

// Waits until `condition` holds, checking it again whenever a file in
// `folder` is written, created or renamed into place. False at the timeout.
inline bool wait_for_folder(const std::filesystem::path& folder, const std::function<bool()>& condition,
                            int timeout_ms = WAIT_TIMEOUT_MS)
{
    int watch = inotify_init1(IN_NONBLOCK);
    if (watch < 0)
        return false;
    inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool met = condition();
    while (!met && remaining_ms(deadline) > 0) {
        pollfd wait = {watch, POLLIN, 0};
        if (poll(&wait, 1, remaining_ms(deadline)) <= 0)
            break;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
        met = condition();
    }
    close(watch);
    return met;
}
