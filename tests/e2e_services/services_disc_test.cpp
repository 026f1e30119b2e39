/*
 * Boots a test program from the services disc in each test and checks the player's calls for
 * signals, events, alarms, modules, device status and NVRAM through what the program reports. The
 * boot helper starts the player; its result carries the exit code and the terminal text, while the
 * trace shows the calls behind that text. The terminal text is compared whole, so an extra,
 * missing or reordered line fails, and so does a changed field count. Values in it are
 * hexadecimal, except in the closing line, and ticks run at two to a field.
 */
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string SERVICES_DISC = ProgramTest::build("discs/services.cue");

class ServicesDisc : public ProgramTest {
  protected:
    // Boots `module` from the services disc for two seconds of emulated time,
    // with the trace in trace.txt; `prefix` goes before the player's command.
    ProgramRun boot(const std::string& module, const std::string& prefix = "")
    {
        // Two seconds is a ceiling of 100 fields, and the longest run here takes 17. A run cut off
        // by the limit also exits with 0 but closes with "run ended (-1)", so the closing line,
        // not the exit code, proves that the program finished.
        return run_player(SERVICES_DISC, "--boot " + module + " --seconds 2", prefix);
    }
};

TEST_F(ServicesDisc, SignalsAndIntercepts)
{
    ProgramRun result = boot("s_signals");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    // The counter's codes start at 100, so 32 kept signals end at 131 (83 hex), and its status 20
    // hex is 32 as well. The plain spinner's status 3 is the number of the signal that killed it.
    EXPECT_EQ(result.err, "signals: own signal 00000009\n"
                          "signals: d5 after the intercept 12345678\n"
                          "sleeper: woke with d0 00000046\n" // 100 ticks from tick 0, signalled at tick 29
                          "signals: sleeper status 00000005\n"
                          "signals: intercepting spinner status 00000000\n"
                          "signals: plain spinner status 00000003\n"
                          "counter: last code 00000083\n" // 100 + 31: the 33rd signal was dropped
                          "signals: counter status 00000020\n"
                          "run ended (0), 16 fields rendered\n");
    EXPECT_TRUE(traced("        signal 0 kills process 3 (s_sigchild)\n")) << trace;
    EXPECT_TRUE(traced("        signal 3 kills process 4 (s_sigchild): no intercept routine\n"));
    // Matched as one string, so the drop must directly follow the sending of 132, the 33rd code
    // counted from 100.
    EXPECT_TRUE(traced("F$Send    pid 5 signal 132\n        signal 132 -> process 5 (s_sigchild)\n"
                       "        signal queue full, dropped\n"));
}

// The line event is released at every field boundary (every second tick);
// the semaphore's wait increment -1 takes the value back to 0.
TEST_F(ServicesDisc, Events)
{
    ProgramRun result = boot("s_events");
    EXPECT_EQ(result.exit_code, 0);
    // Three waits on the line event end at ticks 2, 4 and 6, which accounts for the 3 fields. The
    // relative wait returns the value it met, 7, and the wait increment of -1 then leaves 6.
    EXPECT_EQ(result.err, "events: line event released with 00000001\n"
                          "events: at tick 00000002\n"
                          "events: line event released with 00000001\n"
                          "events: at tick 00000004\n"
                          "events: line event released with 00000001\n"
                          "events: at tick 00000006\n"
                          "events: waiter status 00000001\n"
                          "events: value 00000000\n"
                          "events: value 00000007\n"
                          "events: relative wait returned 00000007\n"
                          "events: value 00000006\n"
                          "events: read after delete error 000000a7\n"
                          "run ended (0), 3 fields rendered\n");
    EXPECT_TRUE(traced("F$Event   Ev$Link \"LINE_EVENT\" -> 10000\n")) << trace;
    EXPECT_TRUE(traced("F$Event   Ev$Creat \"sem\" value 0 winc -1 sinc 1 -> 10001\n"));
    EXPECT_TRUE(traced("F$Event   Ev$Signl sem -> 1\n"));
    // No printed value is 3, so only the trace shows the pulse.
    EXPECT_TRUE(traced("F$Event   Ev$Pulse sem 3\n"));
}

// The process sleeps until a signal throughout; the clock jumps from alarm to
// alarm, and after A$Delete the 20-tick sleep brings no signal.
TEST_F(ServicesDisc, Alarms)
{
    ProgramRun result = boot("s_alarms");
    EXPECT_EQ(result.exit_code, 0);
    // Signal 14 hex is the cyclic alarm's 20, at ticks 5, 10 and 15; 15 hex is the single alarm's
    // 21, at tick 12. The 20-tick sleep after tick 15 lasts until tick 35, and field boundaries at
    // every second tick up to 34 make the 17 fields.
    EXPECT_EQ(result.err, "alarms: signals 00000004\n"
                          "alarms: signal 00000014\n"
                          "alarms: at tick 00000005\n"
                          "alarms: signal 00000014\n"
                          "alarms: at tick 0000000a\n"
                          "alarms: signal 00000015\n"
                          "alarms: at tick 0000000c\n"
                          "alarms: signal 00000014\n"
                          "alarms: at tick 0000000f\n"
                          "run ended (0), 17 fields rendered\n");
    EXPECT_TRUE(traced("F$Alarm   A$Cycle sig 20 every 5 ticks -> id 1\n")) << trace;
    EXPECT_TRUE(traced("F$Alarm   A$Set sig 21 every 12 ticks -> id 2\n"));
    // Id 0 is neither of the ids handed out above, yet the cyclic alarm falls silent too.
    EXPECT_TRUE(traced("F$Alarm   A$Delete 0\n"));
}

// The host clock is pinned at Friday 2026-01-02 03:04:05 UTC.
TEST_F(ServicesDisc, ModuleAndUtilityCalls)
{
    // TZ keeps the host's time zone out of the expected hour. faketime works by preloading a
    // library, which an AddressSanitizer build would reject at start-up without the ASAN_OPTIONS
    // setting. The closing space separates the prefix from the player's command.
    ProgramRun result =
        boot("s_modules", "TZ=UTC ASAN_OPTIONS=verify_asan_link_order=0 faketime -f '2026-01-02 03:04:05' ");
    EXPECT_EQ(result.exit_code, 0);
    // The time packs a byte each for hour, minute and second. In the date, 07ea is 2026, followed
    // by month 01 and day 02; Friday is 5, and 258d73 hex is Julian day 2461043.
    EXPECT_EQ(result.err, "modules: data at module + 0000003c\n"
                          "modules: linked data cafef00d\n"
                          "modules: link after two unlinks error 000000dd\n"
                          "modules: loaded data 5eed1234\n"
                          "modules: second unload error 000000dd\n"
                          "modules: parsed name length 00000009\n"
                          "modules: names differ 00000000\n"
                          "modules: crc of this module 00800fe3\n"
                          "modules: time 00030405\n"
                          "modules: date 07ea0102\n"
                          "modules: weekday 00000005\n"
                          "modules: julian day 00258d73\n"
                          "modules: memory granted 00000030\n"
                          "run ended (0), 0 fields rendered\n");
    EXPECT_TRUE(traced("F$DatMod  \"shared\" size a attr 8001 perm 555 type 400\n")) << trace;
    EXPECT_TRUE(traced("        module shared removed from memory\n"));
    EXPECT_TRUE(traced("F$Load    \"/cd/s_lib\" mode 1\n"));
    // Format 1 gives seconds since midnight: 3 * 3600 + 4 * 60 + 5 = 11045, or 2b25 hex.
    EXPECT_TRUE(traced("F$Time    fmt 1 -> d0=2b25 d1=258d73 tick 0\n"));
}

TEST_F(ServicesDisc, DeviceStatusCalls)
{
    ProgramRun result = boot("s_status");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "status: vblank signal 0000000c\n"
                          "status: at tick 00000002\n" // the first field boundary
                          "status: signals 00000001\n"
                          "status: device type 00000000\n"
                          "status: device type 00000006\n"
                          "status: nvram free 00001f34\n" // 8192 - (100 + 32 + 72)
                          "status: size after cut 0000000a\n"
                          "status: unserved code failed 00000000\n"
                          "run ended (0), 3 fields rendered\n");
    EXPECT_TRUE(traced("        vblank signal 12 armed\n")) << trace;
    EXPECT_TRUE(traced("        NVRAM free: 7988 bytes\n"));
    // A status code the player does not serve still succeeds, as the "failed 00000000" line above
    // shows.
    EXPECT_TRUE(traced("        GetStt 99 on /video: unhandled, returning zeros\n"));
}

// Folders inside folders, each with a file, fill the NVRAM to its capacity
// and no further; on the host the folder holds no more than the game was
// granted: 18 folders and 18 files (17 of 400 bytes, the last of 160).
TEST_F(ServicesDisc, NestedNvramFoldersFillTheCapacityAndNoMore)
{
    ProgramRun result = boot("s_nvfill");
    EXPECT_EQ(result.exit_code, 0);
    // The eighteenth folder and file bring the use from 7960 to 8024. Five pieces of 32 bytes then
    // fit, while a sixth would need 8216 of the 8192 bytes. The 8 bytes left cannot hold another
    // 32-byte entry, so a new folder and a new file are refused as well.
    EXPECT_EQ(result.err, "nvfill: levels filled 00000011\n" // 72 + 17 * (32 + 32 + 400) = 7960 used
                          "nvfill: write refused with 000000f8\n"
                          "nvfill: bytes added after 000000a0\n" // 8024 + 5 * 32 = 8184 used
                          "nvfill: piece refused with 000000f8\n"
                          "nvfill: folder refused with 000000f8\n"
                          "nvfill: file refused with 000000f8\n"
                          "nvfill: nvram free 00000008\n"
                          "run ended (0), 0 fields rendered\n");
    int folders = 0;
    int files = 0;
    uintmax_t bytes = 0;
    // The iterator descends through all levels but does not yield the nvram folder itself, so only
    // what lies inside it is counted.
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir / "nvram")) {
        if (item.is_directory()) {
            ++folders;
        } else {
            ++files;
            bytes += item.file_size();
        }
    }
    EXPECT_EQ(folders, 18);
    EXPECT_EQ(files, 18);
    // Host file sizes hold data alone, 6960 bytes here. Adding 36 entries of 32 bytes and the
    // initial 72 gives the 8184 counted as used.
    EXPECT_EQ(bytes, 17u * 400 + 160);
    EXPECT_TRUE(traced("I$MakDir  \"/nvr/d/d/d\"\n")) << trace;
}

} // namespace
