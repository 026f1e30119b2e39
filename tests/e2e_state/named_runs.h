// What the state and replay tests share: runs of the player that keep what
// they write under a name of their own, so that two runs can be compared
// file by file.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/run_program.h"

class NamedRuns : public ProgramTest {
  protected:
    // The player headless on `disc` with its trace in NAME.txt, every
    // `shot_interval`th field in the folder NAME_shots and the NVRAM folder
    // `nvram`, then `arguments`.
    ProgramRun named_run(const std::string& disc, const std::string& name, int shot_interval,
                         const std::string& nvram, const std::string& arguments)
    {
        std::filesystem::create_directories(dir / (name + "_shots"));
        return run(build("vantrel") + " --headless " + disc + " --nvram " + nvram + " --trace " + name +
                   ".txt --shots " + name + "_shots:" + std::to_string(shot_interval) + " " + arguments);
    }

    // The file NAME of the scratch folder.
    std::string text(const std::string& name) { return read_file_text(dir / name); }

    // The shots of the run NAME, by file name.
    std::map<std::string, std::string> shots(const std::string& name)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir / (name + "_shots")))
            files[entry.path().filename().string()] = read_file_text(entry.path());
        return files;
    }

    static bool ends_with(const std::string& text, const std::string& tail)
    {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    // A trace of a run started from a state, without its first line (the
    // start-up's, which names the state).
    static std::string without_first_line(const std::string& text)
    {
        return text.substr(text.find('\n') + 1);
    }
};
