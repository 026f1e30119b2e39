// Running the player and the other programs of the build tree from tests: a
// scratch folder per test, and each run's exit code, standard output and
// standard error kept apart.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct ProgramRun {
    int exit_code = -1; // -1 when the program did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

inline std::string read_file_text(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Seals the test process, and every program it starts, from the user's own
// files and tuning: the per-user data folder (settings, NVRAM, recordings) is
// `home`/data, and the player's debugging and tuning variables are unset.
inline void seal_environment(const std::filesystem::path& home)
{
    std::filesystem::create_directories(home / "data");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    for (const char* name : {"VT_UCM_BASE", "VT_UCM_ENTRY", "VT_TRACE_FIELDS", "VT_WINDOW_SHOT",
                             "VT_WINDOW_SHOT_AT", "VT_DUMP_FROM", "VT_PEEK", "VT_PCHIST_FROM",
                             "VT_PLANE_ONLY", "VT_REPLAY_SHIFT", "VT_REPLAY_SHIFT_FROM", "SteamDeck"})
        unsetenv(name);
}

// A fresh folder per test under the build tree, removed afterwards; the
// test's home folder and data folder lie inside it.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(VANTREL_BINARY_DIR) / "test_scratch" /
              (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        seal_environment(dir / "home");
    }

    // The player's per-user data folder in the sealed environment.
    std::filesystem::path data_folder() const { return dir / "home" / "data" / "Vantrel" / "Vantrel"; }
    void TearDown() override
    {
        if (!HasFailure())
            std::filesystem::remove_all(dir);
    }

    // Runs `command` (a shell command line; program names of the build tree
    // are given as build("name")) in the scratch folder.
    ProgramRun run(const std::string& command)
    {
        std::filesystem::path out_file = dir / "run.stdout";
        std::filesystem::path err_file = dir / "run.stderr";
        std::string line = "cd '" + dir.string() + "' && " + command + " >'" + out_file.string() + "' 2>'" +
                           err_file.string() + "'";
        int status = std::system(line.c_str());
        ProgramRun result;
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file_text(out_file);
        result.err = read_file_text(err_file);
        return result;
    }

    // Runs the player headless on `disc` (a quoted path, e.g. from build())
    // with `arguments`, the trace in trace.txt (kept in `trace`) and NVRAM in
    // the scratch folder; `prefix` goes before the command (e.g. faketime).
    ProgramRun run_player(const std::string& disc, const std::string& arguments,
                          const std::string& prefix = "")
    {
        ProgramRun result = run(prefix + build("vantrel") + " --headless " + disc + " " + arguments +
                                " --trace trace.txt --nvram nvram");
        trace = read_file_text(dir / "trace.txt");
        return result;
    }

    bool traced(const std::string& text) const { return trace.find(text) != std::string::npos; }

  public:
    static std::string build(const std::string& relative)
    {
        return "'" + std::string(VANTREL_BINARY_DIR) + "/" + relative + "'";
    }
    static std::string source(const std::string& relative)
    {
        return "'" + std::string(VANTREL_SOURCE_DIR) + "/" + relative + "'";
    }

  protected:
    std::filesystem::path dir;
    std::string trace; // the trace of the last run_player
};
