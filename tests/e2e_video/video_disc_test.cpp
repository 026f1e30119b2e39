// Golden pictures of the video programs (guest/video): each program is booted
// headless from the video test disc, and chosen fields (PNG snapshots) must
// equal the files in tests/golden/video byte for byte.
//
// Rebaselining, after a change that is meant to alter a picture:
//   VANTREL_UPDATE_GOLDEN=1 build/tests/test_e2e_video
// writes the fields over the golden files instead of comparing them (the
// tests then pass). Look at every changed PNG before committing it: it must
// show what the program's header comment says it draws.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

const std::string VIDEO_DISC = ProgramTest::build("discs/video.cue");

struct Golden {
    int field;        // the field's snapshot fNNNNN.png
    const char* file; // under tests/golden/video
};

class VideoDisc : public ProgramTest {
  protected:
    // Boots `program` for `seconds` of emulated time, keeping every
    // `interval`th field, with `options` added to the command line.
    ProgramRun boot(const std::string& program, double seconds, int interval, const std::string& options = "")
    {
        std::filesystem::create_directories(dir / "shots");
        return run_player(VIDEO_DISC, "--boot " + program + " --seconds " + std::to_string(seconds) +
                                          " --shots shots:" + std::to_string(interval) + " " + options);
    }

    // Compares (or, with VANTREL_UPDATE_GOLDEN=1, writes) the golden fields.
    void expect_goldens(const std::vector<Golden>& goldens)
    {
        const char* update = std::getenv("VANTREL_UPDATE_GOLDEN");
        bool updating = update && std::string(update) == "1";
        for (const Golden& golden : goldens) {
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.png", golden.field);
            std::filesystem::path shot = dir / "shots" / name;
            std::filesystem::path expected =
                std::filesystem::path(VANTREL_SOURCE_DIR) / "tests/golden/video" / golden.file;
            ASSERT_TRUE(std::filesystem::exists(shot)) << "no snapshot " << name;
            if (updating) {
                std::filesystem::create_directories(expected.parent_path());
                std::filesystem::copy_file(shot, expected, std::filesystem::copy_options::overwrite_existing);
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(expected)) << "no golden file " << expected;
            EXPECT_TRUE(read_file_text(shot) == read_file_text(expected))
                << name << " differs from " << golden.file << "; the field is kept in " << shot;
        }
    }

    // Boots `program` and checks that it ran its course: every driver call
    // succeeded and it ended with status 0 after `fields` fields.
    void expect_clean_run(const ProgramRun& result, int fields)
    {
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, "run ended (0), " + std::to_string(fields) + " fields rendered\n");
        EXPECT_FALSE(traced("-> error")) << trace;
        EXPECT_TRUE(traced("        video: exec FCT A=0 B=1\n")) << trace;
    }
};

// A still picture: the program sets its display up once and ends after
// `fields` fields; field 25 must equal the golden picture.
struct StillPicture {
    const char* test; // the test's name
    const char* program;
    const char* options; // added to the command line
    int fields;
    const char* golden;
};

const StillPicture STILL_PICTURES[] = {
    // Every coding, in bands: CLUT8, CLUT7 on both planes, CLUT77 in both
    // halves of the colour table, CLUT4 on both planes, RGB555 across the
    // planes, DYUV on both planes.
    {"Codings", "v_codings", "", 30, "codings.png"},
    // Run-length CLUT7 and CLUT4, the four mosaic factors, and the normal
    // file types, with the backdrop below.
    {"FileTypes", "v_files", "", 30, "file_types.png"},
    // Mixing with three pairs of weights, overlay in both plane orders, a
    // colour key, one and two region lists, the backdrop.
    {"MixingOverlayRegionsAndBackdrop", "v_mixing", "", 30, "mixing.png"},
    // All sixteen transparency codes of a plane, and a mask colour.
    {"TransparencyCodes", "v_transparency", "", 30, "transparency.png"},
    // The crossfade fix hides plane A's lines whose display start went back;
    // with --accurate they show what plane A reads.
    {"CrossfadeFix", "v_crossfade", "", 29, "crossfade_fixed.png"},
    {"CrossfadeAccurate", "v_crossfade", "--accurate", 29, "crossfade_accurate.png"},
};

class StillPictures : public VideoDisc, public ::testing::WithParamInterface<StillPicture> {};

TEST_P(StillPictures, FieldTwentyFiveEqualsTheGolden)
{
    const StillPicture& picture = GetParam();
    ProgramRun result = boot(picture.program, 1, 25, picture.options);
    expect_clean_run(result, picture.fields);
    expect_goldens({{25, picture.golden}});
}

// fix_crossfade=0 in the user's settings turns the fix off as --accurate does.
TEST_F(VideoDisc, CrossfadeSettingOffShowsWhatPlaneAReads)
{
    std::filesystem::create_directories(data_folder());
    std::ofstream(data_folder() / "settings.txt") << "fix_crossfade=0\n";
    ProgramRun result = boot("v_crossfade", 1, 25);
    expect_clean_run(result, 29);
    expect_goldens({{25, "crossfade_accurate.png"}});
}

INSTANTIATE_TEST_SUITE_P(VideoDisc, StillPictures, ::testing::ValuesIn(STILL_PICTURES),
                         [](const ::testing::TestParamInfo<StillPicture>& param_info) {
                             return param_info.param.test;
                         });

// The per-field signal drives a scroll (the display start rewritten in the
// FCT) and a colour load; the cursor is clipped at the right edge, at the
// top left corner and at the bottom border, four fields at each place.
TEST_F(VideoDisc, CursorAndAnimation)
{
    ProgramRun result = boot("v_cursor", 1, 1);
    expect_clean_run(result, 32);
    expect_goldens({{23, "cursor_right.png"}, {26, "cursor_top_left.png"}, {30, "cursor_bottom.png"}});
}

// Line programs across LCTs: a row linked to another LCT's row, a link
// back, a program that runs out (plane B transparent below it), and a row
// linked to itself (plane A halts and goes on from its display start).
TEST_F(VideoDisc, RowLinksHaltsAndEndedPrograms)
{
    ProgramRun result = boot("v_links", 1, 20);
    expect_clean_run(result, 22);
    EXPECT_TRUE(traced("        video: create LCT plane 1 size 64 -> id 2\n")) << trace;
    expect_goldens({{20, "links.png"}});
}

} // namespace
