// A scratch file of the test's own, opened for reading and writing and
// removed when closed. std::tmpfile is not used: under Wine, test programs
// started at the same moment can be handed the same name, and all but one of
// them then get no file at all.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class TempFile {
  public:
    TempFile()
    {
        static unsigned opened = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("vantrel-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(opened++));
        file_ = std::fopen(path_.string().c_str(), "w+b");
    }

    ~TempFile()
    {
        if (file_)
            std::fclose(file_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    FILE* get() const { return file_; }

  private:
    std::filesystem::path path_;
    FILE* file_ = nullptr;
};
