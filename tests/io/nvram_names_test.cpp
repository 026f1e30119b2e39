// NVRAM names that Windows would refuse or take for another file are refused
// on every host, so that the game's saves behave alike on Linux and Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/nvram.h"
#include "io/paths.h"
#include "machine/memory.h"
#include "tests/io/disc_test_helpers.h"
#include "tests/support/trace_capture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t NAME_ADDRESS = 0x200000;

// Each operation's result: an entry index (0 or more), 0 for success, or the
// error code negated.
struct Results {
    int open, create, remove, makdir;
};

class NvramNamesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mem_init();
        folder = root.path() / "nvram";
        nvr_set_folder(folder.string().c_str());
        nvr_prepare();
        path_init();
    }
    void TearDown() override { path_init(); }

    static int call(int (*operation)(uint32_t), const std::string& name)
    {
        disc_test::put_bytes(NAME_ADDRESS, name + '\0');
        int error = operation(NAME_ADDRESS);
        return error ? -error : 0;
    }
    static int open(const std::string& name)
    {
        disc_test::put_bytes(NAME_ADDRESS, name + '\0');
        int index = -1;
        uint32_t after = 0;
        int error = path_open(NAME_ADDRESS, 0x03, &index, &after);
        if (error == 0)
            path_release_entry(index);
        return error ? -error : 0;
    }
    static int create(const std::string& name)
    {
        disc_test::put_bytes(NAME_ADDRESS, name + '\0');
        int index = -1;
        uint32_t after = 0;
        int error = nvr_create(NAME_ADDRESS, &index, &after);
        if (error == 0)
            path_release_entry(index);
        return error ? -error : 0;
    }
    static Results all_operations(const std::string& name)
    {
        return {open(name), create(name), call(nvr_delete, name), call(nvr_makdir, name)};
    }

    disc_test::TempFolder root;
    fs::path folder;
};

constexpr Results REFUSED = {-PATH_ERROR_NOT_FOUND, -PATH_ERROR_NOT_FOUND, -PATH_ERROR_NOT_FOUND,
                             -PATH_ERROR_BAD_NAME};

TEST_F(NvramNamesTest, WindowsDeviceNamesTrailingDotsAndStreamsAreRefused)
{
    fs::create_directory(folder / "sub");
    // (A name ends at the first space or control character: the game cannot
    // give those.)
    const char* names[] = {
        "/nvr/CON",      "/nvr/con",    "/nvr/Nul.txt",   "/nvr/aux.sav", "/nvr/PRN",     "/nvr/COM1",
        "/nvr/com9.dat", "/nvr/LPT1",   "/nvr/lpt5.x.y",  "/nvr/CONIN$",  "/nvr/sub/nul", "/nvr/CON/save",
        "/nvr/save.",    "/nvr/sub./x", "/nvr/save:data", "/nvr/a<b",     "/nvr/a>b",     "/nvr/a|b",
        "/nvr/a?b",      "/nvr/a*b",    "/nvr/a\"b",
    };
    for (const char* name : names) {
        TraceCapture trace;
        Results results = all_operations(name);
        EXPECT_EQ(results.open, REFUSED.open) << name;
        EXPECT_EQ(results.create, REFUSED.create) << name;
        EXPECT_EQ(results.remove, REFUSED.remove) << name;
        EXPECT_EQ(results.makdir, REFUSED.makdir) << name;
        log_flush();
        EXPECT_NE(trace.written().find("- refused"), std::string::npos) << name;
    }
    // Nothing was made besides the folder "sub".
    int items = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        EXPECT_EQ(item.path().filename(), "sub");
        ++items;
    }
    EXPECT_EQ(items, 1);
}

TEST_F(NvramNamesTest, NamesThatOnlyResembleDeviceNamesAreOrdinary)
{
    for (const char* name : {"/nvr/CONSOLE", "/nvr/COM10", "/nvr/LPT", "/nvr/con_save", "/nvr/nul-1",
                             "/nvr/a.b.c", "/nvr/.hidden", "/nvr/xcon"}) {
        EXPECT_EQ(create(name), 0) << name;
        EXPECT_EQ(open(name), 0) << name;
        EXPECT_EQ(call(nvr_delete, name), 0) << name;
    }
    EXPECT_EQ(call(nvr_makdir, "/nvr/./made"), 0);
    EXPECT_TRUE(fs::is_directory(folder / "made"));
}

// Windows would open "save" for "SAVE"; Linux would make a second file.
TEST_F(NvramNamesTest, NamesDifferingOnlyInCaseFromAnItemAreRefused)
{
    ASSERT_EQ(create("/nvr/save"), 0);
    ASSERT_EQ(call(nvr_makdir, "/nvr/sub"), 0);
    ASSERT_EQ(create("/nvr/sub/inner"), 0);
    for (const char* name : {"/nvr/SAVE", "/nvr/Save", "/nvr/SUB", "/nvr/Sub/inner", "/nvr/sub/INNER"}) {
        Results results = all_operations(name);
        EXPECT_EQ(results.open, REFUSED.open) << name;
        EXPECT_EQ(results.create, REFUSED.create) << name;
        EXPECT_EQ(results.remove, REFUSED.remove) << name;
        EXPECT_EQ(results.makdir, REFUSED.makdir) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(folder / "save"));
    EXPECT_TRUE(fs::is_regular_file(folder / "sub" / "inner"));
    // The exact names still work.
    EXPECT_EQ(open("/nvr/save"), 0);
    EXPECT_EQ(open("/nvr/sub/inner"), 0);
    EXPECT_EQ(call(nvr_delete, "/nvr/save"), 0);
    EXPECT_EQ(create("/nvr/SAVE"), 0); // no other case of it is left
}

} // namespace
