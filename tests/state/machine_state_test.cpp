/*
 * Checks that the emulated machine can be captured as bytes and put back, in memory and through
 * state files. Tests boot a disc, run it by whole fields, then capture, restore or load, and judge
 * the result by comparing complete captures, traces, pictures or NVRAM text. The machine is global
 * to the process, so a boot must come before any capture, and a later boot or restore replaces
 * what an earlier step left. The refusal tests edit good states at chosen offsets and require an
 * exact message and an unchanged machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/options.h"
#include "app/run_driver.h"
#include "machine/state.h"
#include "tests/state/state_test_support.h"

namespace fs = std::filesystem;

namespace {

class MachineState : public MachineTest {
  protected:
    // Valid only after a boot that uses the default "nvram" folder; tests that name another folder
    // keep their files elsewhere.
    std::string nvram_file() const { return (dir / "nvram" / "st_count").string(); }

    // A failed ASSERT_TRUE here leaves only this helper, not the calling test, so the test's later
    // checks still run after a refused state.
    static void restore(const std::vector<uint8_t>& state)
    {
        char message[STATE_MESSAGE_MAX] = "";
        ASSERT_TRUE(state_restore(state, message)) << message;
    }
};

TEST_F(MachineState, SavedLoadedAndSavedAgainGivesTheSameBytes)
{
    boot("state");
    run_fields(120);
    std::vector<uint8_t> saved = state_capture();
    restore(saved);
    EXPECT_TRUE(state_capture() == saved);
}

TEST_F(MachineState, TheCaptureAroundTheRamHoldsTheWholeState)
{
    boot("state");
    run_fields(60);
    std::vector<uint8_t> head(3, 0xEE), tail(5, 0xEE); // stale bytes from an earlier use
    // The comparison below holds only if both vectors are replaced rather than appended to: any
    // leftover 0xEE byte would shift or lengthen the joined pieces.
    state_capture_around_memory(head, tail);
    std::vector<uint8_t> pieces = head;
    pieces.insert(pieces.end(), mem_ram, mem_ram + MEM_SIZE);
    pieces.insert(pieces.end(), tail.begin(), tail.end());
    EXPECT_TRUE(pieces == state_capture());
}

TEST_F(MachineState, ALoadedStateRunsOnExactlyAsTheSavedRunDid)
{
    boot("state");
    run_fields(100);
    std::vector<uint8_t> saved = state_capture();
    long mark = trace_mark();
    run_fields(150);
    std::string first_trace = trace_since(mark);
    std::vector<uint32_t> first_picture = picture();
    std::string first_nvram = read_file_text(nvram_file());
    std::vector<uint8_t> first_end = state_capture();
    // Every process and kernel table took part after the save.
    for (const char* text : {"alarm: signals", "field: semaphore", "saver: ", "F$SRqMem", "F$Event",
                             "I$SetStt", "vblank signal 30 armed", "signal 20 -> process", "I$Write "})
        EXPECT_NE(first_trace.find(text), std::string::npos) << text;

    // The same 150 fields are run twice from one state. The second mark is taken after the
    // restore, so whatever the load itself logs stays out of the compared trace.
    restore(saved);
    mark = trace_mark();
    run_fields(150);
    EXPECT_EQ(trace_since(mark), first_trace);
    EXPECT_TRUE(picture() == first_picture);
    EXPECT_EQ(read_file_text(nvram_file()), first_nvram);
    EXPECT_TRUE(state_capture() == first_end);
}

// A headless run composes only the fields it shows; a state it saves still
// holds the picture of the field it was saved at, as a window would show it.
TEST_F(MachineState, AStateSavedHeadlessHoldsThePictureOfItsField)
{
    boot("demo", "nvram_saved");
    RunOptions options;
    options.emulated_seconds = 1.3;
    const std::string path = (dir / "saved.vtstate").string();
    options.save_state_path = path.c_str();
    // 1.01 s at 50 fields a second is 50.5 fields, so the save lands at the end of field 51, the
    // count expected below; the run then goes on to 1.3 s.
    options.save_state_seconds = 1.01;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_headless(options), 0);
    testing::internal::GetCapturedStderr();

    boot("demo", "nvram_shown");
    char message[STATE_MESSAGE_MAX] = "";
    ASSERT_TRUE(state_load_file(path.c_str(), message)) << message;
    // Both values are copied out now because the next boot resets the video. That boot makes an
    // independent reference: it composes from field 0 and stops at the same field count.
    const int saved_field = rendered_fields;
    const std::vector<uint32_t> saved_picture = picture();
    boot("demo", "nvram_shown_again");
    video_options.compose_from_field = 0;
    while (rendered_fields < saved_field)
        run_fields(1);
    EXPECT_EQ(saved_field, 51);
    EXPECT_TRUE(picture() == saved_picture);
}

TEST_F(MachineState, LoadingLeavesTheNvramFolderAsItIs)
{
    boot("state");
    run_fields(100);
    std::vector<uint8_t> saved = state_capture();

    // The folder's files are the user's: a load neither rewrites them...
    std::FILE* file = std::fopen(nvram_file().c_str(), "wb");
    // The text differs from anything the running game stored, so a load that rewrote the file
    // would be noticed.
    std::fputs("kept", file);
    std::fclose(file);
    restore(saved);
    EXPECT_EQ(read_file_text(nvram_file()), "kept");

    // ...nor brings back one that has gone; the game's path to it then fails.
    fs::remove(nvram_file());
    // Capturing starts just before this load, so the exact comparison covers its output alone. The
    // load must still succeed with the file gone.
    testing::internal::CaptureStderr();
    restore(saved);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "NVRAM file /nvr/st_count is not there any more: the game's open path to it fails\n");
    EXPECT_FALSE(fs::exists(nvram_file()));
}

// Offset of the body of the section `tag` in a captured state.
size_t section_body(const std::vector<uint8_t>& state, const char* tag)
{
    // A section is a four-byte tag, a four-byte length and then the body. The length leaves out
    // the header, so the walk adds both to reach the next tag.
    size_t at = 0;
    while (at + STATE_SECTION_HEADER_BYTES <= state.size()) {
        uint32_t length;
        std::memcpy(&length, state.data() + at + 4, 4);
        if (std::memcmp(state.data() + at, tag, 4) == 0)
            return at + STATE_SECTION_HEADER_BYTES;
        at += STATE_SECTION_HEADER_BYTES + length;
    }
    // This records a failure without stopping the test, so the caller carries on with offset 0.
    ADD_FAILURE() << "no section " << tag;
    return 0;
}

void put32(std::vector<uint8_t>& state, size_t at, uint32_t value)
{
    // Low byte first: 100000 is 0x000186A0 and is stored as A0 86 01 00. The four bytes must
    // already exist, as the vector is not grown.
    for (int i = 0; i < 4; ++i)
        state[at + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST_F(MachineState, StatesWithImpossibleTablesAreRefusedAndChangeNothing)
{
    boot("state");
    run_fields(30);
    const std::vector<uint8_t> good = state_capture();
    // Moving on makes the machine differ from the good state, so a refused restore that had
    // applied some sections would show in the comparison.
    run_fields(10);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* problem;
    };
    // Offsets count from a section's body. One less than the body is the header's last byte, so
    // the first case spoils the header and not the contents. In the ring case, 16 + 4 * 75600 =
    // 302416 skips 16 bytes and 75600 four-byte entries to reach the head; 75600 is one past the
    // last valid index, 75599.
    const Case cases[] = {
        {"a section missing", [](auto& s) { s[section_body(s, "CPU ") - 1] ^= 0x80; },
         "a part of the machine is missing"},
        {"a free list longer than its table", [](auto& s) { put32(s, section_body(s, "ALOC"), 100000); },
         "a table count is out of range"},
        {"a free block outside its region", [](auto& s) { put32(s, section_body(s, "ALOC") + 4, 0x8000); },
         "a free memory block lies outside its region"},
        {"a clock of zero",
         [](auto& s) { put32(s, section_body(s, "SCHD"), 0), put32(s, section_body(s, "SCHD") + 4, 0); },
         "the clock rates are out of range"},
        {"an unknown path kind", [](auto& s) { put32(s, section_body(s, "PATH"), 9); },
         "a path kind is unknown"},
        {"an unknown process state", [](auto& s) { put32(s, section_body(s, "PROC"), 77); },
         "a process state is unknown"},
        {"a display table of another size", [](auto& s) { put32(s, section_body(s, "VIDE") + 5, 7); },
         "a display table has another size than it says"},
        {"the sound ring's head outside the ring",
         [](auto& s) { put32(s, section_body(s, "AUDI") + 16 + 4 * 75600, 75600); },
         "a table count is out of range"},
        {"the state cut short", [](auto& s) { s.resize(s.size() - 10); }, "a part of the machine is missing"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so only one thing is wrong at a time.
        std::vector<uint8_t> damaged = good;
        c.damage(damaged);
        // The log may hold an unfinished or repeat line; flushing settles it before the reference
        // capture.
        log_flush();
        std::vector<uint8_t> before = state_capture();
        char message[STATE_MESSAGE_MAX] = "";
        EXPECT_FALSE(state_restore(damaged, message)) << c.what;
        EXPECT_STREQ(message, c.problem) << c.what;
        EXPECT_TRUE(state_capture() == before) << c.what;
    }
    // After all the refusals the machine must still run, not merely compare equal.
    run_fields(10);
}

TEST_F(MachineState, DamagedAndForeignStateFilesAreRefusedAndChangeNothing)
{
    char message[STATE_MESSAGE_MAX] = "";
    boot("demo", "demo_nvram");
    run_fields(10);
    std::string other_disc = (dir / "demo.vtstate").string();
    ASSERT_TRUE(state_save_file(other_disc.c_str(), message)) << message;

    boot("state");
    run_fields(30);
    std::string good_path = (dir / "good.vtstate").string();
    ASSERT_TRUE(state_save_file(good_path.c_str(), message)) << message;
    const std::string good = read_file_text(good_path);
    run_fields(20); // the machine has moved on from the saved state

    struct Case {
        const char* what;
        std::optional<std::string> bytes; // none: no file at all
        std::string reason;
    };
    std::string other_format = good;
    // The expected message quotes 99, so the format number begins at byte 8. The edit alters the
    // header too, yet the format is the reason given, so it has to be judged before damage is.
    other_format[8] = 99;
    std::string flipped = good;
    // Flipping with exclusive-or changes the byte whatever it held, which storing a fixed value
    // would not guarantee.
    flipped[good.size() / 2] ^= 0x10;
    std::string other_time = good;
    other_time[72] ^= 1; // the cycle count
    const Case cases[] = {
        {"no file", std::nullopt, "the file cannot be read"},
        {"empty", std::string(), "not a Vantrel state file"},
        {"text", std::string("VTREC 1 speed 100\n"), "not a Vantrel state file"},
        {"other format", other_format,
         "made by another version of the player (state format 99, this one reads " +
             std::to_string(STATE_FORMAT_VERSION) + ")"},
        {"cut in half", good.substr(0, good.size() / 2), "the file is damaged"},
        {"a flipped bit", flipped, "the file is damaged"},
        {"header changed", other_time, "the file is damaged"},
        {"header only", good.substr(0, 96), "the file is damaged"},
    };
    std::string path = (dir / "case.vtstate").string();
    for (const Case& c : cases) {
        // Removing the last case's file matters for a case without bytes, which must find nothing
        // at the path. An empty string differs from that: it still creates a file, of zero length.
        fs::remove(path);
        if (c.bytes) {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            std::fwrite(c.bytes->data(), 1, c.bytes->size(), file);
            std::fclose(file);
        }
        log_flush();
        std::vector<uint8_t> before = state_capture();
        EXPECT_FALSE(state_load_file(path.c_str(), message)) << c.what;
        EXPECT_EQ(std::string(message), "cannot load state " + path + ": " + c.reason) << c.what;
        EXPECT_TRUE(state_capture() == before) << c.what;
    }

    // This file is intact and differs only in the disc it was saved from, so the refusal cannot
    // come from the damage checks.
    std::vector<uint8_t> before = state_capture();
    EXPECT_FALSE(state_load_file(other_disc.c_str(), message));
    EXPECT_EQ(std::string(message), "cannot load state " + other_disc + ": it belongs to another disc");
    EXPECT_TRUE(state_capture() == before);

    // The unaltered file loads on the disc it came from, which shows that the refusals above were
    // due to the edits.
    EXPECT_TRUE(state_load_file(good_path.c_str(), message)) << message;
    run_fields(10);
}

} // namespace
