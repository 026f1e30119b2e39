/*
 * Runs parse_command_line on made-up argument lists and checks both its verdict and the fields it
 * fills in. Each test goes through parse, which builds an argv and returns the result with the
 * options. The tables cover what is refused and the ends of the accepted ranges; the smaller tests
 * pin down how single options read their values. Strings handed to the parser are kept in a static
 * store for the whole run, as the options hold pointers into them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

// `options` is worth checking after a successful parse; the tests of refused lines look at `ok`,
// and the help and version test also at its two flags.
struct Parsed {
    bool ok;
    RunOptions options;
};

Parsed parse(const std::vector<std::string>& words)
{
    // The options point into the arguments, so they must outlive the parse;
    // a deque never moves what it holds.
    static std::deque<std::string> arguments;
    // argv wants writable char pointers, so the program name is an array and the words are copied.
    // Pointers into short strings would dangle if the strings were moved, as a growing vector
    // would do.
    std::vector<char*> argv;
    static char program[] = "vantrel";
    argv.push_back(program);
    for (const std::string& w : words)
        argv.push_back(arguments.emplace_back(w).data());
    Parsed result{};
    result.ok = parse_command_line(int(argv.size()), argv.data(), result.options);
    return result;
}

TEST(CommandLine, UsageErrors)
{
    // Each line breaks one rule. A missing disc is an error just for --headless, so {"-x"} fails
    // because of the option and not for want of a disc.
    const std::vector<std::vector<std::string>> cases = {
        {"--headless"},                     // headless without a disc
        {"disc.bin", "--seconds"},          // value missing
        {"--shots", "nocolon", "disc.bin"}, // --shots without a colon
        {"--res-byte", "26:7", "disc.bin"}, // no '=' after the offset
        {"--bogus", "disc.bin"},            // unknown option
        {"-x"},
        {"--cpu-mhz", "0", "disc.bin"}, // zero clock
        {"--cpu-mhz", "-3", "disc.bin"},
        {"--field-hz", "0", "disc.bin"}, // zero field rate
        {"--watch", "zz", "disc.bin"},
    };
    for (const auto& words : cases) {
        std::string joined;
        for (const auto& w : words)
            joined += w + " ";
        // The joined words are printed on failure, since the loop would otherwise not show which
        // case broke.
        EXPECT_FALSE(parse(words).ok) << joined;
    }
}

// Every number an option takes is a whole number or a real as the option
// says, finite and within its range; anything else would run forever, divide
// by zero or overflow the cycle arithmetic. The ends of each range are kept.
TEST(CommandLine, NumbersOutsideTheirDomainAreUsageErrors)
{
    struct Case {
        std::vector<std::string> words;
        bool ok;
    };
    // Accepted and refused neighbours stand together, so a limit that shifts by one step shows up.
    // A byte value may be written signed or unsigned, from -128 to 255; offsets end at 0xffffff,
    // and watch addresses, read as hexadecimal without a prefix, at ffffffff. The clock and field
    // rate are judged together after both are known: 50 Hz over 60 fields is less than one cycle
    // per field, even though --field-hz comes first.
    const Case cases[] = {
        {{"--seconds", "0"}, true}, // boot (or load), save, stop
        {{"--seconds", "86400"}, true},
        {{"--seconds", "86400.5"}, false},
        {{"--seconds", "-1"}, false},
        {{"--seconds", "nan"}, false},
        {{"--seconds", "inf"}, false},
        {{"--seconds", "1e999"}, false},
        {{"--seconds", "10s"}, false},
        {{"--seconds", ""}, false},
        {{"--cpu-mhz", "1000"}, true},
        {{"--cpu-mhz", "1000.1"}, false},
        {{"--cpu-mhz", "1e30"}, false},
        {{"--cpu-mhz", "nan"}, false},
        {{"--cpu-mhz", "-inf"}, false},
        {{"--cpu-mhz", "0.00005"}, true},                      // 50 Hz: one cycle per field
        {{"--cpu-mhz", "0.00004"}, false},                     // less than one cycle per field
        {{"--field-hz", "60", "--cpu-mhz", "0.00005"}, false}, // whichever comes first
        {{"--field-hz", "2147483647"}, false},
        {{"--field-hz", "99999999999"}, false},
        {{"--speed", "25"}, true},
        {{"--speed", "100"}, true},
        {{"--speed", "24"}, false},
        {{"--speed", "101"}, false},
        {{"--speed", "70%"}, false},
        {{"--shots", "d:1"}, true},
        {{"--shots", "d:0"}, false},
        {{"--shots", "d:-25"}, false},
        {{"--shots", "d:"}, false},
        {{"--shots", "d:99999999999"}, false},
        {{"--debug-field", "0"}, true},
        {{"--debug-field", "-1"}, false},
        {{"--debug-field", "x"}, false},
        {{"--save-state", "0:f"}, true},
        {{"--save-state", "inf:f"}, false},
        {{"--save-state", "nan:f"}, false},
        {{"--save-state", "-1:f"}, false},
        {{"--save-state", "86401:f"}, false},
        {{"--save-state", "1:"}, false},
        {{"--res-byte", "0xffffff=255"}, true},
        {{"--res-byte", "26=-128"}, true},
        {{"--res-byte", "0x1000000=1"}, false},
        {{"--res-byte", "-1=0"}, false},
        {{"--res-byte", "26=256"}, false},
        {{"--res-byte", "26=-129"}, false},
        {{"--res-byte", "26=7x"}, false},
        {{"--res-byte", "99999999999999999999=1"}, false},
        {{"--watch", "ffffffff:0"}, true},
        {{"--watch", "100000000:0"}, false},
        {{"--watch", "1:2x"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        // The disc goes last, so that each option still finds its own value right behind it.
        words.push_back("d.bin");
        std::string joined;
        for (const auto& w : words)
            joined += w + " ";
        EXPECT_EQ(parse(words).ok, c.ok) << joined;
    }
}

// A value that looks like an option must not be read as one: --headless becomes the module name,
// and the headless flag stays off.
TEST(CommandLine, ValuedOptionsTakeTheNextArgumentAsItIs)
{
    Parsed p = parse({"--boot", "--headless", "a.bin"});
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.options.boot_module, "--headless");
    EXPECT_FALSE(p.options.headless);
}

TEST(CommandLine, ShotsSplitAtTheLastColon)
{
    // Splitting at the first colon would give the folder "C" and the rest "\shots:10", which is no
    // number.
    Parsed p = parse({"--shots", "C:\\shots:10", "d.bin"});
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.options.shot_folder, "C:\\shots");
    EXPECT_EQ(p.options.shot_interval, 10);
}

// Both the offset and the value follow the C prefixes: 0x1a is 26, a leading zero means octal, so
// 010 is 8, and 0x10 is 16.
TEST(CommandLine, ResByteReadsBaseZero)
{
    Parsed p = parse({"--res-byte", "0x1a=7", "d.bin"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.launcher_state_offset, 26);
    EXPECT_EQ(p.options.launcher_state_value, 7);
    p = parse({"--res-byte", "010=0x10", "d.bin"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.launcher_state_offset, 8);
    EXPECT_EQ(p.options.launcher_state_value, 16);
}

// There is room for eight modules. The ninth, module8, is dropped without an error, and the last
// slot still holding module7 shows that it was not overwritten.
TEST(CommandLine, NinthSkipIsIgnored)
{
    std::vector<std::string> words;
    for (int i = 0; i < 9; ++i) {
        words.push_back("--skip");
        words.push_back("module" + std::to_string(i));
    }
    words.push_back("d.bin");
    Parsed p = parse(words);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.skipped_count, 8);
    EXPECT_STREQ(p.options.skipped_modules[7], "module7");
}

// macOS may pass a -psn_ argument to an application it launches, so it must count neither as an
// unknown option nor as a disc. Of two discs the later one replaces the earlier.
TEST(CommandLine, LastDiscWinsAndPsnIsIgnored)
{
    Parsed p = parse({"first.bin", "-psn_0_12345", "second.cue", "--headless"});
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.options.disc_path, "second.cue");
    EXPECT_TRUE(p.options.headless);
}

TEST(CommandLine, AccurateSwitchesFixesAndCropOff)
{
    // Parses without a disc, which is allowed as long as --headless is not given.
    Parsed p = parse({"--accurate"});
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.options.cosmetic_fixes);
    EXPECT_FALSE(p.options.border_crop);
}

TEST(CommandLine, NumericOptions)
{
    Parsed p = parse({"--cpu-mhz", "7.5", "--field-hz", "60", "--speed", "70", "--seconds", "2.5", "--watch",
                      "200000:200010", "--debug-field", "12", "d.bin"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.clock_hz, 7500000u);
    EXPECT_EQ(p.options.field_hz, 60u);
    EXPECT_EQ(p.options.planet_pace, 70);
    EXPECT_TRUE(p.options.speed_given);
    EXPECT_DOUBLE_EQ(p.options.emulated_seconds, 2.5);
    EXPECT_EQ(p.options.watch_start, 0x200000u);
    EXPECT_EQ(p.options.watch_end, 0x200010u);
    EXPECT_EQ(p.options.debug_field, 12);
}

// Compares the stream itself: "-" is not taken as the name of a file to open.
TEST(CommandLine, TraceDashSelectsStderr)
{
    Parsed p = parse({"--trace", "-", "d.bin"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.trace_stream, stderr);
}

TEST(CommandLine, HelpAndVersionEndTheParseWhereTheyStand)
{
    struct Case {
        std::vector<std::string> words;
        bool ok, help, version;
    };
    // Words are read from left to right and the first --help or --version ends the parse, so of
    // the two together just the first sets its flag. Errors count if they stand before it, not
    // after.
    const Case cases[] = {
        {{"--help"}, true, true, false},
        {{"--version"}, true, false, true},
        {{"--headless", "--help"}, true, true, false},       // no disc needed to ask
        {{"--version", "--bogus"}, true, false, true},       // what follows is not read
        {{"--bogus", "--help"}, false, false, false},        // an earlier error stands
        {{"--boot", "--help", "d.bin"}, true, false, false}, // a value, not the option
        {{"--help", "--version"}, true, true, false},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& w : c.words)
            joined += w + " ";
        Parsed p = parse(c.words);
        EXPECT_EQ(p.ok, c.ok) << joined;
        EXPECT_EQ(p.options.show_help, c.help) << joined;
        EXPECT_EQ(p.options.show_version, c.version) << joined;
    }
}

// Unlike an extra --skip, one --input too many makes the whole parse fail. The list is first
// filled exactly to INPUT_ENTRIES_MAX to show that the limit itself is still accepted.
TEST(CommandLine, InputEntriesAreCheckedAndLimited)
{
    std::vector<std::string> words;
    for (int i = 0; i < INPUT_ENTRIES_MAX; ++i) {
        words.push_back("--input");
        words.push_back("1:b1");
    }
    words.push_back("d.bin");
    EXPECT_TRUE(parse(words).ok);
    // The extra entry goes to the front, keeping the disc last and the option pairs whole, so the
    // count is the one thing that changes.
    words.insert(words.begin(), {"--input", "2:b2"});
    EXPECT_FALSE(parse(words).ok); // the 129th entry
}

} // namespace
