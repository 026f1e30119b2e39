#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Process id and test name keep test programs running side by side out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() /
                 ("vantrel-settings-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // The store outlives a test, so the entries of the previous one must go first.
        settings_reset();
        std::string text = folder.string() + "/";
        settings_set_folder(text.c_str());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void write(const std::string& text) { std::ofstream(folder / "settings.txt", std::ios::binary) << text; }
    std::string read()
    {
        std::ifstream in(folder / "settings.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path folder;
};

TEST_F(SettingsTest, FirstEqualsSplitsAndCarriageReturnIsCut)
{
    // Only the first = splits, so /games/a=b.cue keeps its own; the line without one gives no
    // entry.
    write("scale=linear\r\ndisc=/games/a=b.cue\n=empty key\nno equals here\n");
    EXPECT_STREQ(settings_get("scale", "sharp"), "linear");
    EXPECT_STREQ(settings_get("disc", nullptr), "/games/a=b.cue");
    EXPECT_STREQ(settings_get("", nullptr), "empty key");
    EXPECT_EQ(settings_get("no equals here", nullptr), nullptr);
}

TEST_F(SettingsTest, SpacesAroundEqualsBelongToKeyAndValue)
{
    write("scale = linear\n");
    EXPECT_STREQ(settings_get("scale", "sharp"), "sharp");
    EXPECT_STREQ(settings_get("scale ", nullptr), " linear");
}

TEST_F(SettingsTest, DuplicatesFirstWinsAndBothStay)
{
    write("scale=linear\nscale=nearest\n");
    EXPECT_STREQ(settings_get("scale", nullptr), "linear");
    // Replaces the entry that lookups find, the first, and writes the second back untouched.
    settings_set("scale", "sharp");
    EXPECT_EQ(read(), "scale=sharp\nscale=nearest\n");
}

TEST_F(SettingsTest, KeepsTheMostEntriesAndDropsOneMore)
{
    const int most = SETTINGS_ENTRIES_MAX;
    std::string text;
    for (int i = 0; i < most + 4; ++i)
        text += "k" + std::to_string(i) + "=v\n";
    write(text);
    EXPECT_STREQ(settings_get(("k" + std::to_string(most - 1)).c_str(), nullptr), "v");
    EXPECT_EQ(settings_get(("k" + std::to_string(most)).c_str(), nullptr), nullptr);
    std::string before = read();
    settings_set("new_key", "1"); // one key too many: nothing changes, nothing is written
    EXPECT_EQ(read(), before);
    settings_set("k0", "w"); // rewrites the file with the entries kept
    std::string expected = "k0=w\n";
    for (int i = 1; i < most; ++i)
        expected += "k" + std::to_string(i) + "=v\n";
    EXPECT_EQ(read(), expected);
}

// Held keys and repeated choices set the value they already have: the file
// is written once per change, so its time stamp moves only then.
TEST_F(SettingsTest, TheSameValueAgainWritesNothing)
{
    write("junk line\nscale=linear\n");
    settings_set("scale", "linear");
    EXPECT_EQ(read(), "junk line\nscale=linear\n");
    settings_set("scale", "sharp");
    EXPECT_EQ(read(), "scale=sharp\n");
}

// A window's size and place, or the list of recent discs, are one change:
// the file is written once, at the end, and only if something changed.
TEST_F(SettingsTest, ChangesHeldTogetherAreWrittenOnce)
{
    write("junk line\n");
    settings_begin_changes();
    settings_set("recent_disc_1", "/b.cue");
    settings_set("recent_disc_2", "/a.cue");
    EXPECT_EQ(read(), "junk line\n");
    settings_end_changes();
    EXPECT_EQ(read(), "recent_disc_1=/b.cue\nrecent_disc_2=/a.cue\n");
    write("untouched\n");
    settings_begin_changes();
    settings_set("recent_disc_1", "/b.cue");
    settings_end_changes();
    EXPECT_EQ(read(), "untouched\n");
}

TEST_F(SettingsTest, SetAppendsAndDropsUnparsedLines)
{
    write("junk line\n\nfullscreen=0\n");
    // The rewrite is made from the entries, so lines that gave none are lost.
    settings_set("help_shown", "1");
    EXPECT_EQ(read(), "fullscreen=0\nhelp_shown=1\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.txt.tmp"));
}

// A disc path may hold a line break, which one line of the file cannot: it
// would cut the path and let its rest become an entry of its own.
TEST_F(SettingsTest, ValueWithLineBreakChangesNothing)
{
    write("disc=/games/old.cue\n");
    for (const char* path : {"/games/new\nfullscreen=1.cue", "/games/new\rfullscreen=1.cue"}) {
        settings_set("disc", path);
        EXPECT_STREQ(settings_get("disc", nullptr), "/games/old.cue");
        EXPECT_EQ(read(), "disc=/games/old.cue\n");
    }
    // Forgets the entries, so that the next lookup reads the file again and would find a stray
    // fullscreen line.
    settings_reset();
    EXPECT_EQ(settings_get("fullscreen", nullptr), nullptr);
}

TEST_F(SettingsTest, MissingFileGivesDefaultsAndIsReadOnce)
{
    // This lookup counts as the one read, even though there was no file.
    EXPECT_STREQ(settings_get("planet_pace", "100"), "100");
    write("planet_pace=70\n"); // written after the first read: not seen
    EXPECT_STREQ(settings_get("planet_pace", "100"), "100");
}

} // namespace
