// Running the host tools from tests: a scratch folder in the build tree, the
// tool's exit code and error text, and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline std::string read_text(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::filesystem::path& path, const std::string& text)
{
    write_bytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline uint32_t be32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[2]) << 8 | at[3];
}

inline uint16_t be16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

// A scratch folder per test (see ProgramTest) and runs of the build's tools.
class ToolTest : public ProgramTest {
  protected:
    // Runs the tool of the build tree with `arguments` (already quoted as the
    // shell needs); its error text goes to `errors`. Returns the exit code.
    int run(const std::string& tool, const std::string& arguments)
    {
        ProgramRun result = ProgramTest::run(build(tool) + " " + arguments);
        errors = result.err;
        return result.exit_code;
    }

    std::string errors;
};
