/*
 * Calls the status requests the way a program would, with arguments in emulated registers and
 * buffers in emulated memory, and checks the error code, registers, buffer bytes and trace text
 * that come back. The fixture forks a running process and points the NVRAM at a temporary folder.
 * Paths come either from path_open or from a path table entry filled in by hand, which spares the
 * tests a disc image. Most tests pass a table index straight to status_get or status_set; the last
 * goes through system_call, where an error turns into the carry flag and D1. Registers keep their
 * values between calls, so the tests set them anew before a check that depends on them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/time.h>

#include "io/disc_fs.h"
#include "io/nvram.h"
#include "io/status.h"
#include "kernel/signals.h"
#include "services_test_support.h"
#include "tests/io/disc_test_helpers.h"

using namespace services_test;

namespace {

constexpr uint32_t BUFFER = 0x300000; // general memory, never handed out in these tests
// The path index that the trace shows as /term1; it is usable without being opened by the test.
constexpr uint32_t TERMINAL = 1;
// A marker: a result register that still holds it after a call was left alone by that call.
constexpr uint32_t UNCHANGED = 0x5A5A5A5A;

class Status : public ServicesTest {
  protected:
    void SetUp() override
    {
        // The base set-up comes first, because start() below forks a process on the kernel it
        // prepares. That process becomes current_process, whose signal queue the vblank test
        // reads.
        ServicesTest::SetUp();
        nvr_set_folder(folder.path().c_str());
        start("caller");
    }

    // The name goes through emulated memory, as a program would pass it. A failure is recorded
    // without ending the test, and the index then returned may be the initial -1.
    int open(const char* name, uint8_t mode = 1)
    {
        int index = -1;
        uint32_t after = 0;
        EXPECT_EQ(path_open(put_text(name), mode, &index, &after), 0) << name;
        return index;
    }

    // An NVRAM file of `size` bytes, opened for update.
    int open_nvram_file(const char* name, uint32_t size)
    {
        disc_test::write_bytes(folder / name, std::vector<uint8_t>(size, 0x11));
        return open(("/nvr/" + std::string(name)).c_str(), 3);
    }

    // A disc file path at `position` in a file of `size` bytes from LBN 100.
    int open_disc_file(uint32_t size, uint32_t position)
    {
        // There is one film for the whole fixture: a second call changes its size under paths
        // opened earlier, while the size and position in the path table belong to their own path.
        film = {"film", 100, size};
        int index = path_claim_entry(PATH_DISC_FILE, "film");
        path_table[index].disc_file = &film;
        path_table[index].size = size;
        path_table[index].position = position;
        return index;
    }

    // Only D0 to D3 get the marker; a test that looks at another register has to set it itself.
    static void preset_registers()
    {
        for (M68kRegister r : {M68K_REG_D0, M68K_REG_D1, M68K_REG_D2, M68K_REG_D3})
            m68k_set_reg(r, UNCHANGED);
    }

    disc_test::TempFolder folder;
    // The path table holds a pointer to this object, so it is a member and not a local of
    // open_disc_file, where it would be gone on return.
    disc_file film = {};
};

// The reply is a block of 128 bytes: the device type in byte 0, then 127 zeros. The buffer is
// filled with 0xEE beforehand, so the zeros are known to be written and byte 128 shows that the
// call stops there.
TEST_F(Status, OptionsReportTheDeviceType)
{
    struct Case {
        int path;
        uint8_t type;
    } cases[] = {
        {int(TERMINAL), 0}, {open_disc_file(100, 0), 5}, {open("/video"), 6}, {open_nvram_file("opt", 4), 1}};
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 130; ++i)
            mem_put_byte(BUFFER + i, 0xEE);
        m68k_set_reg(M68K_REG_A0, BUFFER);
        EXPECT_EQ(status_get(c.path, 0x00), 0);
        EXPECT_EQ(mem_read_byte(BUFFER), c.type) << c.path;
        for (uint32_t i = 1; i < 128; ++i)
            ASSERT_EQ(mem_read_byte(BUFFER + i), 0u) << c.path << " byte " << i;
        EXPECT_EQ(mem_read_byte(BUFFER + 128), 0xEEu);
    }
}

TEST_F(Status, ReadinessSizePositionAndEndOfFile)
{
    // Position 100 in a file of 100 bytes is exactly the end, the first position at which code
    // 0x06 must fail.
    int at_end = open_disc_file(100, 100);
    int inside = open_disc_file(100, 40);
    int device = open("/ptr");
    // result names the register to check after the call; UNCHANGED as its value means that the
    // call must not write it. That is so for both errors, the terminal's 0xF6 for code 0x01 and
    // the 0xD3 for code 0x06 at the end of a file. Code 0x06 also leaves D2 alone when it
    // succeeds.
    struct Case {
        int path;
        uint32_t code;
        int error;
        M68kRegister result;
        uint32_t value;
    } cases[] = {
        {int(TERMINAL), 0x01, 0xF6, M68K_REG_D1, UNCHANGED},
        {at_end, 0x01, 0, M68K_REG_D1, 1},
        {at_end, 0x02, 0, M68K_REG_D2, 100},
        {inside, 0x05, 0, M68K_REG_D2, 40},
        {at_end, 0x06, 0xD3, M68K_REG_D2, UNCHANGED},
        {inside, 0x06, 0, M68K_REG_D2, UNCHANGED},
        {device, 0x06, 0, M68K_REG_D2, UNCHANGED},
    };
    for (const Case& c : cases) {
        // Repeated for each case, so that a result from the case before cannot pass for this
        // one's.
        preset_registers();
        EXPECT_EQ(status_get(c.path, c.code), c.error) << c.path << " code " << c.code;
        EXPECT_EQ(reg(c.result), c.value) << c.path << " code " << c.code;
    }
}

TEST_F(Status, FileDescriptorOfAnNvramFile)
{
    int path = open_nvram_file("save", 100);
    // Fields of std::tm: the year counts from 1900 and the month from 0, so this is 6 May 2021,
    // 07:08 local time. The -1 leaves it to mktime to decide on daylight saving.
    std::tm modified = {};
    modified.tm_year = 121;
    modified.tm_mon = 4;
    modified.tm_mday = 6;
    modified.tm_hour = 7;
    modified.tm_min = 8;
    modified.tm_isdst = -1;
    struct timeval times[2] = {{std::mktime(&modified), 0}, {std::mktime(&modified), 0}};
    ASSERT_EQ(utimes((folder / "save").c_str(), times), 0);

    for (uint32_t i = 0; i < 20; ++i)
        mem_put_byte(BUFFER + i, 0xEE);
    // D2 limits the number of bytes copied: with 4 the reply is cut after the year and byte 4
    // keeps its 0xEE.
    set_regs({{M68K_REG_A0, BUFFER}, {M68K_REG_D2, 4}});
    EXPECT_EQ(status_get(path, 0x0F), 0);
    const uint8_t head[] = {0x1B, 0, 0, 121, 0xEE};
    for (uint32_t i = 0; i < sizeof head; ++i)
        EXPECT_EQ(mem_read_byte(BUFFER + i), head[i]) << i;

    // More room than the descriptor needs: it ends after 16 bytes, and byte 16 is untouched
    // although D2 allows 32. A0 is not set again, so the first call must have left it as it was.
    m68k_set_reg(M68K_REG_D2, 32);
    EXPECT_EQ(status_get(path, 0x0F), 0);
    // Byte 0 holds the attributes, bytes 3 to 7 year, month, day, hour and minute, with the month
    // now counted from 1. Bytes 9 to 12 are the size, 100, most significant byte first, and 13 to
    // 15 repeat year, month and day.
    const uint8_t full[] = {0x1B, 0, 0, 121, 5, 6, 7, 8, 1, 0, 0, 0, 100, 121, 5, 6, 0xEE};
    for (uint32_t i = 0; i < sizeof full; ++i)
        EXPECT_EQ(mem_read_byte(BUFFER + i), full[i]) << i;

    // A folder listing reports the folder attributes; a disc file has no host file.
    struct Other {
        int path;
        uint32_t attributes;
    } others[] = {{open("/nvr", 0x81), 0x9B}, {open_disc_file(5000, 0), 0x1B}};
    // The folder's 0x9B is the file's 0x1B with bit 0x80 added. The disc file reports size 0
    // although its path has 5000 bytes.
    for (const Other& other : others) {
        m68k_set_reg(M68K_REG_D2, 16);
        EXPECT_EQ(status_get(other.path, 0x0F), 0);
        EXPECT_EQ(mem_read_byte(BUFFER), other.attributes);
        if (other.attributes == 0x1B) {
            EXPECT_EQ(mem_get_long(BUFFER + 9), 0u) << "no host file, no size";
        }
    }
}

TEST_F(Status, NvramFreeSpaceOnlyOnNvramPaths)
{
    int file = open_nvram_file("save", 100); // 100 + 32, plus 72 without a csd file
    int listing = open("/nvr", 0x81);
    for (int path : {file, listing}) {
        preset_registers();
        std::string trace = capture_trace([&] { EXPECT_EQ(status_get(path, 0x43), 0); });
        // The total is 8192: 8192 - (100 + 32) - 72 = 7988. The listing path must give the same
        // figure as the file, since the free space belongs to the NVRAM and not to one path.
        EXPECT_EQ(reg(M68K_REG_D2), 7988u);
        EXPECT_EQ(trace, "        NVRAM free: 7988 bytes\n");
    }
    int disc = open_disc_file(100, 0);
    preset_registers();
    std::string trace = capture_trace([&] { EXPECT_EQ(status_get(disc, 0x43), 0); });
    EXPECT_EQ(trace, "        GetStt 43 on film: unhandled, returning zeros\n");
    // The fallback for unserved requests succeeds without writing the result register.
    EXPECT_EQ(reg(M68K_REG_D2), UNCHANGED);
}

TEST_F(Status, SetSizeCutsTheHostFile)
{
    int file = open_nvram_file("save", 100);
    m68k_set_reg(M68K_REG_D2, 10);
    EXPECT_EQ(status_set(file, 0x02), 0);
    EXPECT_EQ(std::filesystem::file_size(folder / "save"), 10u);
    // Clears the 10 left from the set call, so the 10 checked below has to come from the get call.
    m68k_set_reg(M68K_REG_D2, 0);
    EXPECT_EQ(status_get(file, 0x02), 0);
    EXPECT_EQ(reg(M68K_REG_D2), 10u);
    // The largest 32-bit size. The request must fail before the host file changes, which therefore
    // still has 10 bytes.
    m68k_set_reg(M68K_REG_D2, 0xFFFFFFFF);
    EXPECT_EQ(status_set(file, 0x02), 0xF8) << "growth past the NVRAM capacity reaches the game";
    EXPECT_EQ(std::filesystem::file_size(folder / "save"), 10u);

    // D2 still holds 0xFFFFFFFF here. On a disc file the request succeeds silently and the path
    // keeps its size.
    int disc = open_disc_file(100, 0);
    std::string trace = capture_trace([&] { EXPECT_EQ(status_set(disc, 0x02), 0); });
    EXPECT_EQ(trace, "");
    EXPECT_EQ(path_table[disc].size, 100u);
}

TEST_F(Status, VblankSignalIsArmedForOneFieldOnAnyDevice)
{
    for (const char* device : {"/video", "/ptr"}) {
        int path = open(device);
        // D2 selects the sub-function and the low word of D3 is the signal: 0x10005 arms signal 5.
        set_regs({{M68K_REG_D2, 0x11}, {M68K_REG_D3, 0x10005}});
        std::string trace = capture_trace([&] { EXPECT_EQ(status_set(path, 0x56), 0); });
        EXPECT_EQ(trace, "        vblank signal 5 armed\n");
        EXPECT_EQ(vblank_signal[0], 5u);
        // Two fields pass but one signal is queued: sending it clears vblank_signal[0], and the
        // program has to arm it again. The clock is moved first, since advance_time acts on the
        // count it finds.
        for (int field = 1; field <= 2; ++field) {
            scheduler_clock.cycle_count += field_period_cycles();
            advance_time();
        }
        EXPECT_EQ(current_process->signal_count, 1) << "sent once";
        EXPECT_EQ(current_process->signal_queue[0], 5);
        EXPECT_EQ(vblank_signal[0], 0u);
        // Empties the queue, so the count at the end of this pass shows just what the disarmed
        // signal did.
        current_process->signal_count = 0;

        // Arms once more and then disarms with signal 0; D2 still selects the same sub-function.
        m68k_set_reg(M68K_REG_D3, 5);
        status_set(path, 0x56);
        m68k_set_reg(M68K_REG_D3, 0);
        trace = capture_trace([&] { status_set(path, 0x56); });
        EXPECT_EQ(trace, "        vblank signal 0 disarmed\n");
        scheduler_clock.cycle_count += field_period_cycles();
        advance_time();
        EXPECT_EQ(current_process->signal_count, 0);
    }
}

TEST_F(Status, PlayStartsFromTheSectorOfThePosition)
{
    struct Case {
        uint32_t position;
        const char* range;
    } cases[] = {{4096, "play LBN 102..105"}, {4095, "play LBN 101..105"}, {12288, "play LBN 106..106"}};
    for (const Case& c : cases) {
        int path = open_disc_file(10000, c.position);
        m68k_set_reg(M68K_REG_A0, BUFFER);
        std::string trace = capture_trace([&] { EXPECT_EQ(status_set(path, 0x2D), 0); });
        EXPECT_NE(trace.find(c.range), std::string::npos) << trace;
        path_release_entry(path);
    }
    // Code 0x31 is served for a disc file too, so it must not fall through to the unhandled line.
    std::string trace = capture_trace([&] { EXPECT_EQ(status_set(open_disc_file(100, 0), 0x31), 0); });
    EXPECT_EQ(trace.find("unhandled"), std::string::npos) << trace;
}

TEST_F(Status, PlayRequestDumpsThePcbAndFollowsOffsetFourFromEachTable)
{
    int path = open_disc_file(4096, 0);
    const uint32_t pcb = BUFFER, video = BUFFER + 0x100, video_last = BUFFER + 0x200,
                   audio_a = BUFFER + 0x300, audio_b = BUFFER + 0x400;
    // The PCB holds the video list at offset 14 and the audio list at 18, neither a multiple of 4,
    // so the dump by longs splits them: 0x00300100 appears as the end of 00000030 and the start of
    // 01000030.
    mem_put_long(pcb + 14, video);
    mem_put_long(pcb + 18, audio_a);
    mem_put_long(video + 4, video_last);
    mem_put_long(video_last + 4, video_last); // a block that points at itself ends the walk
    mem_put_long(audio_a + 4, audio_b);
    mem_put_long(audio_b + 4, audio_a); // a loop: at most four dumps
    m68k_set_reg(M68K_REG_A0, pcb);
    std::string trace = capture_trace([&] { status_set(path, 0x2D); });
    // rfind with position 0 can match only at the start, so this checks that the trace begins with
    // the text.
    EXPECT_EQ(
        trace.rfind("        PCB @300000: 00000000 00000000 00000000 00000030 01000030 03000000 00000000 "
                    "00000000\n"
                    "        video PCL @300100: 00000000 00300200 00000000 00000000 00000000 00000000\n"
                    "        video PCL @300200: 00000000 00300200",
                    0),
        0u)
        << trace;
    size_t audio_dumps = 0;
    // The audio loop is cut after a, b, a, b; without a limit the walk would not end.
    for (size_t at = trace.find("audio PCL"); at != std::string::npos; at = trace.find("audio PCL", at + 1))
        ++audio_dumps;
    EXPECT_EQ(audio_dumps, 4u) << trace;
    EXPECT_EQ(trace.find("data PCL"), std::string::npos);
}

TEST_F(Status, RequestsNobodyServesAreLoggedAndSucceed)
{
    int video = open("/video");
    int audio = open("/AUDIO");
    int other = open("/gfx");
    int disc = open_disc_file(100, 0);
    // Eight different longs, so a dump shows how many were read and in which order.
    for (uint32_t i = 0; i < 8; ++i)
        mem_put_long(BUFFER + 4 * i, 0x10000000 + i);
    // set chooses between status_set and status_get, and trace is the complete expected output.
    // With a0 at 0 no memory is dumped. The number after the slash in the args lines is D2, and
    // the last case is accepted without any line.
    struct Case {
        bool set;
        int path;
        uint32_t code;
        uint32_t d2, a0;
        std::string trace;
    } cases[] = {
        {false, int(TERMINAL), 0x99, 0, 0, "        GetStt 99 on /term1: unhandled, returning zeros\n"},
        {false, video, 0x3B, 0, 0, "        GetStt 3b on /video: unhandled, returning zeros\n"},
        {false, disc, 0x59, 0, 0, "        GetStt 59 on film: unhandled, returning zeros\n"},
        {true, int(TERMINAL), 0x77, 0, 0, "        SetStt 77 on /term1: unhandled (stub ok)\n"},
        {true, video, 0x3D, 0, 0, "        SetStt 3d on /video: unhandled (stub ok)\n"},
        {true, audio, 0x12, 0, BUFFER,
         "        a0 @300000: 10000000 10000001 10000002 10000003 10000004 10000005 10000006 10000007\n"
         "        SetStt 12 on /AUDIO: unhandled (stub ok)\n"},
        {true, other, 0x52, 3, 0,
         "        52/03 args d3=5a5a5a5a d4=4 d5=2 d6=2 d7=1 a0=000000\n"
         "        SetStt 52 on /gfx: unhandled (stub ok)\n"},
        {true, other, 0x56, 2, BUFFER,
         "        56/02 args d3=5a5a5a5a d4=4 d5=2 d6=2 d7=1 a0=300000\n"
         "        instrs: 10000000 10000001\n"
         "        SetStt 56 on /gfx: unhandled (stub ok)\n"},
        {true, other, 0x56, 8, BUFFER,
         "        56/08 args d3=5a5a5a5a d4=4 d5=2 d6=2 d7=1 a0=300000\n"
         "        instrs: 10000000 10000001\n"
         "        SetStt 56 on /gfx: unhandled (stub ok)\n"},
        {true, other, 0x51, 0, 0,
         "        51/00 args d3=5a5a5a5a d4=4 d5=2 d6=2 d7=1 a0=000000\n"
         "        SetStt 51 on /gfx: unhandled (stub ok)\n"},
        {true, int(TERMINAL), 0x00, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Must come before set_regs, which then replaces D2; D3 keeps the marker and is printed as
        // d3=5a5a5a5a.
        preset_registers();
        set_regs({{M68K_REG_D2, c.d2},
                  {M68K_REG_D4, 4},
                  {M68K_REG_D5, 2},
                  {M68K_REG_D6, 2},
                  {M68K_REG_D7, 1},
                  {M68K_REG_A0, c.a0}});
        std::string trace = capture_trace(
            [&] { EXPECT_EQ(c.set ? status_set(c.path, c.code) : status_get(c.path, c.code), 0); });
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(reg(M68K_REG_D0), UNCHANGED) << c.trace;
        EXPECT_EQ(reg(M68K_REG_D1), UNCHANGED) << c.trace;
    }
}

// The devices behind the forwarding codes; each answers a sub-code it does
// not serve with its own log line and success.
TEST_F(Status, DeviceCodesReachTheirDevices)
{
    int audio = open("/audio");
    int pointer = open("/ptr");
    int video = open("/video");
    // line is a part of the trace, not the whole of it, as a device may log more around it. The
    // last case prints d3 as 5a5a, the low word of the marker.
    struct Case {
        bool set;
        int path;
        uint32_t code, d2;
        const char* line;
    } cases[] = {
        {true, audio, 0x59, 77, "pointer: SetStt sub 77"}, // the pointer, whatever the name
        {false, pointer, 0x59, 78, "pointer: GetStt sub 78 not implemented"},
        {true, audio, 0x3B, 9, "soundmap: SetStt sub 9"},
        {false, audio, 0x3B, 9, "soundmap: GetStt sub 9 not implemented"},
        {true, video, 0x56, 0x1F, "dc 1f: d3=5a5a d4=4 d5=2 d6=2 d7=1 a0=000000"},
    };
    for (const Case& c : cases) {
        set_regs({{M68K_REG_D2, c.d2},
                  {M68K_REG_D3, UNCHANGED},
                  {M68K_REG_D4, 4},
                  {M68K_REG_D5, 2},
                  {M68K_REG_D6, 2},
                  {M68K_REG_D7, 1},
                  {M68K_REG_A0, 0}});
        std::string trace = capture_trace(
            [&] { EXPECT_EQ(c.set ? status_set(c.path, c.code) : status_get(c.path, c.code), 0); });
        EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
        EXPECT_EQ(trace.find("unhandled"), std::string::npos) << trace;
    }
    // Code 0x3D is served on the audio path, whereas the test above sees the same code go
    // unhandled on /video.
    std::string trace = capture_trace([&] {
        m68k_set_reg(M68K_REG_D3, 0x0A0A8000);
        EXPECT_EQ(status_set(audio, 0x3D), 0);
    });
    EXPECT_EQ(trace.find("unhandled"), std::string::npos) << trace;
}

// The dispatcher's side: a status call through a process path number.
TEST_F(Status, StatusCallsThroughPathNumbers)
{
    // For the system call D0 is the path number and D1 the request code, with the remaining
    // registers passed on as arguments. Code 0x01 on path 1 is the terminal request that fails
    // with 0xF6 when status_get is called directly.
    set_regs({{M68K_REG_D0, 1},
              {M68K_REG_D1, 0x01},
              {M68K_REG_D2, 2},
              {M68K_REG_D3, 3},
              {M68K_REG_D4, 4},
              {M68K_REG_A0, 0x1234},
              {M68K_REG_A1, 0x5678}});
    EXPECT_EQ(traced_call(I_GETSTT),
              " path 1 code 01 d2=2 d3=3 d4=4 a0=001234 a1=005678\n        -> error f6\n");
    EXPECT_TRUE(carry());
    // The error replaces the request code in the low word of D1.
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0xF6u);
    // The carry is still set from the failed call, so finding it clear afterwards shows that a
    // successful call resets it.
    set_regs({{M68K_REG_D0, 1}, {M68K_REG_D1, 0x2A}});
    system_call(I_SETSTT);
    EXPECT_FALSE(carry());
}

} // namespace
