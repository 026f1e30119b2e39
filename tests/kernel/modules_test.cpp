/*
 * Exercises the module directory through its whole life: names parsed from guest memory, lookup,
 * CRC, loading from disc, link counts and removal. Modules arrive by two routes: `place_module`
 * writes one straight into the system region with one link, while `open_disc` builds an image that
 * `module_load` then walks module by module. Both routes end in the global `module_directory`,
 * which the tests inspect together with `module_high_water` and the bytes in `mem_ram`. The base
 * fixture's `SetUp` resets that state, so the slot numbers and counts expected here start from an
 * empty directory. Disc tests must call `open_disc` before they load.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/disc_image.h"
#include "kernel_test_support.h"
#include "tests/io/disc_test_helpers.h"

using namespace kernel_test;

namespace {

class Modules : public KernelTest {
  protected:
    // Runs before the fixture's members are destroyed, so the image is closed before `folder` goes
    // away.
    void TearDown() override { disc_close(); }

    // A disc whose root directory holds the given files, opened.
    void open_disc(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
    {
        std::vector<disc_test::FileSpec> recipes;
        uint32_t lbn = 24;
        // Files lie one after another from block 24. The division rounds down and one is added, so
        // a 47-byte file takes one block, and a file that fills its last block exactly leaves a
        // spare one behind it.
        for (const auto& [name, bytes] : files) {
            recipes.push_back({name, lbn, uint32_t(bytes.size())});
            lbn += uint32_t(bytes.size() / DISC_FORM1_PAYLOAD_BYTES + 1);
        }
        // The recipes carry only name, place and size; the contents have to be copied into the
        // image's blocks afterwards.
        disc_test::RawImage image = disc_test::make_cdi_image(recipes);
        for (size_t f = 0; f < files.size(); ++f) {
            const std::vector<uint8_t>& bytes = files[f].second;
            for (size_t at = 0; at < bytes.size(); at += DISC_FORM1_PAYLOAD_BYTES) {
                uint8_t* payload =
                    image.payload(recipes[f].first_lbn + uint32_t(at / DISC_FORM1_PAYLOAD_BYTES));
                size_t length = std::min<size_t>(DISC_FORM1_PAYLOAD_BYTES, bytes.size() - at);
                std::memcpy(payload, bytes.data() + at, length);
            }
        }
        std::string path = folder / "modules.bin";
        disc_test::write_bytes(path, image.bytes);
        // A failed ASSERT returns from this helper only; the calling test still runs on.
        ASSERT_TRUE(disc_open(path.c_str()));
    }

    // Puts modules back to back with no gap. `module_bytes` pads each to an even length and
    // records that length in its header, so each header's size leads to the next module.
    static std::vector<uint8_t> concatenated(const std::vector<ModuleRecipe>& recipes)
    {
        std::vector<uint8_t> file;
        for (const ModuleRecipe& recipe : recipes) {
            std::vector<uint8_t> bytes = module_bytes(recipe);
            file.insert(file.end(), bytes.begin(), bytes.end());
        }
        return file;
    }

    // Copies the terminating zero too, so the name ends there whatever the memory held before.
    static void put_text(uint32_t address, const char* text)
    {
        std::memcpy(mem_ram + address, text, std::strlen(text) + 1);
    }

    disc_test::TempFolder folder;
};

TEST_F(Modules, ParseNameKeepsTheLastPathComponent)
{
    // The result is the address where parsing stopped: seven characters after 0x300000 is the zero
    // that ends the text.
    char name[MODULE_NAME_BUFFER_SIZE];
    put_text(0x300000, "/cd/csd");
    EXPECT_EQ(module_parse_name(0x300000, name), 0x300007u);
    EXPECT_STREQ(name, "csd");

    put_text(0x300100, "  CSD x");
    EXPECT_EQ(module_parse_name(0x300100, name), 0x300106u); // past the trailing space
    EXPECT_STREQ(name, "CSD");
    place_module({.name = "csd", .code = {NOP}});
    EXPECT_GE(module_find(name), 0);

    // An overlong name is cut to 31 characters in the buffer, but the scan still consumes all 40
    // and stops at the comma.
    std::string long_name(40, 'n');
    put_text(0x300200, (long_name + ",").c_str());
    EXPECT_EQ(module_parse_name(0x300200, name), 0x300200u + 40);
    EXPECT_EQ(std::string(name), long_name.substr(0, 31));
}

// Names are guest data: memory full of spaces ends the scan with an empty name.
TEST_F(Modules, ParseNameOverMemoryFullOfSpacesEnds)
{
    std::memset(mem_ram, ' ', MEM_SIZE);
    char name[MODULE_NAME_BUFFER_SIZE];
    module_parse_name(0x300000, name);
    EXPECT_STREQ(name, "");
}

TEST_F(Modules, FindIgnoresCaseAndSkipsFreeSlots)
{
    int a = place_module({.name = "Alpha", .code = {NOP}});
    int b = place_module({.name = "beta", .code = {NOP}});
    EXPECT_EQ(module_find("ALPHA"), a);
    EXPECT_EQ(module_find("Beta"), b);
    EXPECT_EQ(module_find("gamma"), -1);
    // Dropping the only link frees the slot in front of "beta", so the last lookup has to step
    // over a hole.
    module_unlink(a);
    EXPECT_EQ(module_find("alpha"), -1);
    EXPECT_EQ(module_find("beta"), b);
}

TEST(ModuleNames, WildcardMatch)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"ab*", "ABC", true},    {"a?c", "abc", true}, {"a?c", "ac", false},       {"*", "", true},
        {"*", "anything", true}, {"a*b", "a", false},  {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
        {"", "", true},          {"", "a", false},     {"abc", "ab", false},       {"*x", "xxx", true},
    };
    // Case is ignored, and a star may have to take more than its shortest match: "*x" fits "xxx"
    // only if the star swallows the first two letters.
    for (const Case& c : cases)
        EXPECT_EQ(module_name_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST_F(Modules, CrcOverEmulatedMemory)
{
    put_text(0x300000, "abc");
    EXPECT_EQ(module_crc(0xFFFFFF, 0x300000, 3), 0x1A55D5u);
    // With no bytes to process the start value comes back cut to 24 bits.
    EXPECT_EQ(module_crc(0x12345678, 0x300000, 0), 0x345678u);
    // A count beyond the address space covers it once.
    EXPECT_EQ(module_crc(0xFFFFFF, 0x300000, 0xFFFFFFFF), module_crc(0xFFFFFF, 0x300000, MEM_SIZE));
}

TEST_F(Modules, LoadPlacesEveryModuleOfAFileOnce)
{
    open_disc({{"bundle", concatenated({{.name = "one", .code = {NOP}},
                                        {.name = "two", .code = {NOP, NOP}},
                                        {.name = "three", .code = {NOP}}})}});
    int index = -1;
    std::string trace = capture_trace([&] { ASSERT_EQ(module_load("/cd/bundle", &index), 0); });
    EXPECT_EQ(index, 0);
    EXPECT_EQ(module_high_water, 3);
    // The numbers are hexadecimal: a header of 72 bytes, 2 of code and 4 of name make 78, and the
    // CRC with padding brings that to 82, or 0x52.
    EXPECT_NE(trace.find("        module one              at 010000 size 52 type 01 exec 48\n"),
              std::string::npos)
        << trace;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(module_directory[i].links, 1);

    // A second load, spelled in capitals, adds no directory entries; it raises the link count of
    // all three modules instead.
    ASSERT_EQ(module_load("BUNDLE", &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(module_high_water, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(module_directory[i].links, 2);
    EXPECT_EQ(std::memcmp(mem_ram + module_directory[1].address,
                          module_bytes({.name = "two", .code = {NOP, NOP}}).data(), module_size(1)),
              0);
}

// Headers are guest data: a module that claims more than the file holds, or
// a name outside its own bytes, ends the walk; the modules before it stay.
TEST_F(Modules, DamagedModulesEndTheWalk)
{
    std::vector<uint8_t> oversized =
        concatenated({{.name = "good", .code = {NOP}}, {.name = "liar", .code = {NOP}}});
    size_t second = module_bytes({.name = "good", .code = {NOP}}).size();
    // Sizes are stored high byte first, so this one byte makes the claim far larger than the file.
    // `second` is where "liar" begins, right behind "good".
    oversized[second + 4] = 0x7F; // size 0x7Fxxxxxx
    std::vector<uint8_t> bad_name = module_bytes({.name = "named", .code = {NOP}});
    bad_name[MODULE_OFFSET_NAME] = 0x10;
    open_disc({{"oversized", oversized},
               {"badname", bad_name},
               {"tiny", std::vector<uint8_t>(47, 0)},
               {"nosync", std::vector<uint8_t>(64, 0)}});

    int index = -1;
    // One usable module is enough for success, even though the walk stops at the next.
    ASSERT_EQ(module_load("oversized", &index), 0);
    EXPECT_EQ(module_high_water, 1);
    EXPECT_EQ(module_find("liar"), -1);
    EXPECT_EQ(module_load("badname", &index), E_BAD_MODE);
    EXPECT_EQ(module_load("tiny", &index), E_BAD_MODE);
    EXPECT_EQ(module_load("nosync", &index), E_BAD_MODE);
    EXPECT_EQ(module_load("missing", &index), E_PATH_NOT_FOUND);
    EXPECT_EQ(module_high_water, 1);
}

TEST_F(Modules, LoadFailsWhenModuleMemoryRunsOut)
{
    open_disc(
        {{"pair", concatenated({{.name = "first", .code = {NOP}}, {.name = "second", .code = {NOP}}})}});
    // Leave room for exactly one of the two modules in the system region.
    uint32_t module_bytes_rounded = 0x60;
    // Each module needs a little over 0x50 bytes, so the 0x60 left hold one but not both.
    mem_alloc_system(0x1F0000 - module_bytes_rounded);
    int index = -1;
    EXPECT_EQ(module_load("pair", &index), E_MEMORY_FULL);
    // Running out midway undoes nothing: the module already placed stays findable.
    EXPECT_GE(module_find("first"), 0);
    EXPECT_EQ(module_find("second"), -1);
}

#ifndef _WIN32 // a child process with a limit on its address space
// A disc file larger than the emulated memory is read only as far as its
// modules could lie in memory: loading a file of 100 MiB (a sparse image
// whose last file claims all of it) in a child process with only 64 MiB of
// address space to spare neither ends the player nor fails for host memory,
// and answers that the file holds no module.
TEST_F(Modules, LoadReadsAFileOnlyAsFarAsMemoryCouldHoldIt)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    constexpr uint64_t IMAGE_BYTES = 100ull << 20;
    disc_test::RawImage image = disc_test::make_cdi_image({{"huge", 24, 0xFFFFF000}});
    std::string path = folder / "huge.bin";
    disc_test::write_bytes(path, image.bytes);
    // Growing the file adds zeros without writing them; the directory entry claims far more still,
    // 0xFFFFF000 bytes.
    std::filesystem::resize_file(path, IMAGE_BYTES);
    ASSERT_TRUE(disc_open(path.c_str()));

    // The `::` is needed because the fixture's own `fork`, which starts an emulated process, hides
    // the system call.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
            _exit(1);
        rlimit limit{};
        // The limit counts everything already mapped, so the current size, given in pages, is
        // added to the 64 MiB.
        limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (64ull << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        int index = -1;
        // `_exit` skips destructors and exit handlers, so the child cannot clean up the folder the
        // parent still uses. Setup failures leave with 1 or 2, apart from the load's own result.
        _exit(module_load("huge", &index));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An uncaught allocation failure would abort the child, which shows here as a signal and not
    // as an exit status.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 203);
}
#endif

TEST_F(Modules, UnlinkRemovesAtTheLastLink)
{
    int index = place_module({.name = "shared", .code = {NOP}});
    uint32_t address = module_directory[index].address;
    module_directory[index].links = 2;
    module_unlink(index);
    EXPECT_EQ(module_directory[index].links, 1);
    std::string trace = capture_trace([&] { module_unlink(index); });
    EXPECT_EQ(trace, "        module shared removed from memory\n");
    EXPECT_EQ(module_directory[index].address, 0u);
    EXPECT_EQ(mem_alloc_system(16), address); // its memory is back
}

TEST_F(Modules, ModuleOfALiveProcessStaysUntilItExits)
{
    int index = place_module({.name = "runner", .code = {BRA_SELF}});
    ProcessDescriptor& process = fork(index);
    module_unlink(index);
    // Forking added no link, so the count falls from 1 to 0; the living process alone keeps the
    // module in place.
    EXPECT_EQ(module_directory[index].links, 0);
    EXPECT_NE(module_directory[index].address, 0u);
    exit_process(process, 0); // exit unlinks again: now it goes
    EXPECT_EQ(module_directory[index].address, 0u);
}

TEST_F(Modules, ContainingFindsTheModuleOfAnInnerAddress)
{
    int index = place_module({.name = "body", .code = {NOP, NOP, NOP}});
    uint32_t address = module_directory[index].address;
    EXPECT_EQ(module_containing(address), index);
    // 0x4A is the second code word, after the 0x48-byte header. The end is exclusive: the address
    // just past the last byte belongs to no module.
    EXPECT_EQ(module_containing(address + 0x4A), index);
    EXPECT_EQ(module_containing(address + module_size(index)), -1);
}

TEST_F(Modules, FullDirectoryStopsTheProgram)
{
    for (int i = 0; i < MODULE_DIRECTORY_SIZE; ++i)
        place_module({.name = "m" + std::to_string(i), .code = {NOP}});
    // The extra module is placed in a child process, so this process survives the exit and its
    // directory stays as filled.
    EXPECT_EXIT(place_module({.name = "extra", .code = {NOP}}), ::testing::ExitedWithCode(1),
                "module directory full");
}

// Unlike placing a module directly, loading from disc reports a full directory to its caller as
// E_MEMORY_FULL, and the program goes on with no entry added.
TEST_F(Modules, LoadIntoAFullDirectoryFailsWithTableFull)
{
    open_disc({{"extra", concatenated({{.name = "extra", .code = {NOP}}})}});
    for (int i = 0; i < MODULE_DIRECTORY_SIZE; ++i)
        place_module({.name = "m" + std::to_string(i), .code = {NOP}});
    int index = -1;
    EXPECT_EQ(module_load("extra", &index), E_MEMORY_FULL);
    EXPECT_EQ(module_find("extra"), -1);
}

} // namespace
