#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_window/window_program.h"

namespace {

// The lines of `text` in order, without the replay's "replay:" lines (which
// only tell where the input came from) and without the last `drop` lines.
std::vector<std::string> trace_lines(const std::string& text, size_t drop = 0)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("        replay: ", 0) != 0)
            lines.push_back(line);
    lines.resize(lines.size() > drop ? lines.size() - drop : 0);
    return lines;
}

class WindowSession : public WindowProgram {
  protected:
    // The session recorded in session.vtrec, with its trace, field snapshots
    // and sound from the window, replayed headless from the same start on
    // cdi_tribes: the same fields, sound, terminal output and trace.
    void expect_replay_matches_the_window()
    {
        int last_field = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "window_shots"))
            last_field = std::max(last_field, std::atoi(entry.path().filename().c_str() + 1));
        ProgramRun replay =
            run(build("vantrel") + " --headless " + disc("state.cue") +
                " --boot cdi_tribes --replay session.vtrec --trace replay.txt --shots replay_shots:1"
                " --wav replay.wav --nvram replay_nvram --seconds " +
                std::to_string(last_field / 50 + 1));
        ASSERT_EQ(replay.exit_code, 0) << replay.err;

        std::string terminal = err();
        terminal.resize(std::min(terminal.size(), terminal.find("window shot: ")));
        EXPECT_EQ(replay.err.rfind(terminal, 0), 0u) << "the game's terminal:\n"
                                                     << terminal << "\nreplayed:\n"
                                                     << replay.err;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "window_shots")) {
            std::string name = entry.path().filename().string();
            if (name == "f00000.png")
                continue; // the window's first pass, before any field
            EXPECT_TRUE(read_file_text(entry.path()) == read_file_text(dir / "replay_shots" / name)) << name;
        }
        std::string window_wav = read_file_text(dir / "window.wav"),
                    replay_wav = read_file_text(dir / "replay.wav");
        ASSERT_GT(window_wav.size(), 44u + 37800 * 4);
        EXPECT_TRUE(replay_wav.compare(44, window_wav.size() - 44, window_wav, 44) == 0)
            << "the window's sound";
        std::vector<std::string> window_trace = trace_lines(read_file_text(dir / "window.txt"), 2);
        std::vector<std::string> replay_trace = trace_lines(read_file_text(dir / "replay.txt"));
        ASSERT_GT(window_trace.size(), 100u);
        replay_trace.resize(std::min(replay_trace.size(), window_trace.size()));
        EXPECT_TRUE(replay_trace == window_trace) << "the trace";
    }

    // One short session in the window, ended by the window shot.
    void play_session()
    {
        start({disc("input.cue"), "--boot", "ptr_watch"},
              {"VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(), "VT_WINDOW_SHOT_AT=0.5"});
        // Waiting for the exit lets callers read the recording without racing the program that
        // writes it.
        ASSERT_EQ(player->wait_for_exit(), 0) << err();
    }
};

TEST_F(WindowSession, EachSessionIsRecordedAndThePreviousOneKept)
{
    write_settings("help_shown=1\nrecord_session=1\n");
    play_session();
    std::string first = read_file_text(data / "session.vtrec");
    // The first entry is at cycle 0; its hexadecimal reals are 1.5 * 256 = 384 and 1.09375 * 256 =
    // 280.
    EXPECT_EQ(first.rfind("VTREC 1 speed 100\n0 0x1.8p+8 0x1.18p+8 ", 0), 0u) << first;
    EXPECT_FALSE(std::filesystem::exists(data / "session-1.vtrec"));

    play_session();
    EXPECT_EQ(read_file_text(data / "session-1.vtrec"), first);
    EXPECT_EQ(read_file_text(data / "session.vtrec").rfind("VTREC 1 speed 100\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec.tmp"));
}

TEST_F(WindowSession, ASessionLeftUnfinishedBecomesThePreviousOne)
{
    write_settings("help_shown=1\nrecord_session=1\n");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program starts. Speed 70 tells it apart from a new recording's 100.
    std::ofstream(data / "session.vtrec.tmp") << "VTREC 1 speed 70\n";
    play_session();
    EXPECT_EQ(read_file_text(data / "session-1.vtrec"), "VTREC 1 speed 70\n");
}

TEST_F(WindowSession, LoadingAStateEndsTheRecordingWhereItStands)
{
    write_settings("help_shown=1\nrecord_session=1\n");
    start({disc("state.cue")});
    Window window = main_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for_err("field: semaphore 00000001\n")) << err();
    xdotool("key F5");
    // The save must be finished before F7, which needs a state to load.
    ASSERT_TRUE(x->wait_until([&] { return x->title(window) == MAIN_TITLE + "  - state 1 saved"; }));
    xdotool("key Right F7");
    ASSERT_TRUE(
        wait_for_err("recording " + (data / "session.vtrec").string() + " stopped: a state was loaded\n"))
        << err();
    // Once it says so, the recording stands whole under its name, up to the load, in time order.
    EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec.tmp"));
    std::istringstream lines(read_file_text(data / "session.vtrec"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "VTREC 1 speed 100");
    unsigned long long previous = 0, cycle = 0;
    int count = 0;
    // Takes the leading cycle count, then getline drops the rest of the entry; the loop ends when
    // no number follows. Equal counts are accepted.
    while (lines >> cycle) {
        EXPECT_GE(cycle, previous);
        previous = cycle;
        ++count;
        std::getline(lines, line);
    }
    EXPECT_GE(count, 1);
    xdotool("key ctrl+q");
    EXPECT_EQ(player->wait_for_exit(), 0) << err();
}

// Reset and another disc end the session's recording too, each saying why:
// it stands whole under its name, and the next session is recorded anew.
TEST_F(WindowSession, ResetAndAnotherDiscEndTheRecording)
{
    const std::string stopped = "recording " + (data / "session.vtrec").string() + " stopped: ";
    struct Case {
        const char* reason;
        std::function<void(Window)> act;
    } cases[] = {
        {"the game was reset", [&](Window) { xdotool("key Escape Down Down Down Return"); }},
        {"another disc was opened",
         [&](Window window) {
             ASSERT_TRUE(x->drop_file(window, std::filesystem::canonical(disc("state.cue")).string()));
         }},
    };
    for (const Case& c : cases) {
        write_settings("help_shown=1\nrecord_session=1\n");
        start({disc("state.cue")});
        Window window = main_window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(wait_for_err("field: semaphore 00000001\n")) << err();
        c.act(window);
        ASSERT_TRUE(wait_for_err(stopped + c.reason + "\n")) << err();
        EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec.tmp")) << c.reason;
        EXPECT_EQ(read_file_text(data / "session.vtrec").rfind("VTREC 1 speed 100\n", 0), 0u) << c.reason;
        xdotool("key ctrl+q");
        EXPECT_EQ(player->wait_for_exit(), 0) << err();
    }
}

// A session in the window with pace changes (F4), a pause, fields stepped
// one by one and the sound muted, replayed headless, gives the same fields,
// sound, terminal output and trace: what the window does besides the game
// changes nothing in the machine, and the recording carries each pace from
// its cycle on (with cdi_tribes running the pace moves the alarms against
// the fields).
TEST_F(WindowSession, PacesPausesAndMuteReplayToTheSameRun)
{
    write_settings("help_shown=1\n");
    std::filesystem::create_directories(dir / "window_shots");
    std::filesystem::create_directories(dir / "replay_shots");
    start({disc("state.cue"), "--boot", "cdi_tribes", "--record", "session.vtrec", "--trace", "window.txt",
           "--shots", "window_shots:1", "--wav", "window.wav", "--nvram", "window_nvram"});
    Window window = main_window();
    ASSERT_NE(window, 0u);
    const std::string slow = "Vantrel  (planet speed 70%, F4 to change)";
    ASSERT_TRUE(wait_for_err("field: semaphore 00000001\n")) << err();
    xdotool("key F4");
    ASSERT_TRUE(x->wait_until([&] { return x->title(window) == slow; })) << x->title(window);
    ASSERT_TRUE(wait_for_err("field: semaphore 00000002\n")) << err();
    xdotool("key p");
    ASSERT_TRUE(x->wait_until([&] { return x->title(window) == slow + "  - paused"; })) << x->title(window);
    auto shot_count = [&] {
        return size_t(std::distance(std::filesystem::directory_iterator(dir / "window_shots"),
                                    std::filesystem::directory_iterator()));
    };
    for (int field = 0; field < 3; ++field) {
        size_t before = shot_count();
        xdotool("key period");
        ASSERT_TRUE(wait_for_folder(dir / "window_shots", [&] { return shot_count() == before + 1; }));
    }
    xdotool("key m p x");
    ASSERT_TRUE(wait_for_err("field: semaphore 00000004\n")) << err();
    xdotool("key F4");
    ASSERT_TRUE(wait_for_err("field: semaphore 00000005\n")) << err();
    xdotool("key ctrl+q");
    ASSERT_EQ(player->wait_for_exit(), 0) << err();

    std::string session = read_file_text(dir / "session.vtrec");
    EXPECT_EQ(session.rfind("VTREC 2 speed 100\n", 0), 0u) << session;
    EXPECT_NE(session.find(" pace 70\n"), std::string::npos) << session;
    EXPECT_NE(session.find(" pace 50\n"), std::string::npos) << session;
    expect_replay_matches_the_window();
}

// Fields run by the sound keeper while the window waits: a dummy device
// that takes its sound twice as fast as it plays leaves the stream short at
// every request, so many fields run on the keeper's thread, between the
// passes that read the input. Replayed headless, the session gives the same
// fields, sound, terminal output and trace.
TEST_F(WindowSession, FieldsRunForTheSoundReplayToTheSameRun)
{
    write_settings("help_shown=1\n");
    std::filesystem::create_directories(dir / "window_shots");
    std::filesystem::create_directories(dir / "replay_shots");
    start({disc("state.cue"), "--boot", "cdi_tribes", "--record", "session.vtrec", "--trace", "window.txt",
           "--shots", "window_shots:1", "--wav", "window.wav", "--nvram", "window_nvram"},
          {"SDL_AUDIO_DUMMY_TIMESCALE=0.5", "VT_WINDOW_SHOT=" + (dir / "shot.bmp").string(),
           "VT_WINDOW_SHOT_AT=5"});
    Window window = main_window();
    ASSERT_NE(window, 0u);
    // The shot ends the run at a wall time: on a slow build the game may
    // not get far, so the press comes early and the rest is the game's own.
    ASSERT_TRUE(wait_for_err("field: semaphore 00000001\n")) << err();
    xdotool("key x");
    ASSERT_EQ(player->wait_for_exit(), 0) << err();
    size_t at = err().find("window shot: ");
    ASSERT_NE(at, std::string::npos) << err();
    int fields = 0, for_sound = 0;
    ASSERT_EQ(std::sscanf(err().c_str() + at,
                          "window shot: %*f s wall, %*f s emulated, %d fields, %d of them for the sound",
                          &fields, &for_sound),
              2)
        << err();
    EXPECT_GT(for_sound, fields / 4) << err();
    expect_replay_matches_the_window();
}

TEST_F(WindowSession, NothingIsRecordedUnlessAsked)
{
    write_settings("help_shown=1\n");
    play_session();
    EXPECT_FALSE(std::filesystem::exists(data / "session.vtrec"));
}

} // namespace
