#include "audio_test_support.h"
#include "cd_play_test_support.h"

using namespace cd_play_test;
using audio_test::Frame;
using audio_test::pull_all;

namespace {

constexpr uint32_t ALL = 0xFFFFFFFF;
constexpr uint64_t CYCLES_PER_STEP = 150000; // 10 ms

class CdPlayAudio : public CdPlayTest {
  protected:
    // Runs 10 ms steps as the field run delivers them, from `first` on, with
    // a catch-up at the end of every 20 ms field, after the step that falls
    // on it.
    void steps(uint64_t first, uint64_t count)
    {
        for (uint64_t step = first; step < first + count; ++step) {
            scheduler_clock.cycle_count = step * CYCLES_PER_STEP;
            cd_play_tick(100);
            if (step % 2 == 0)
                audio_catch_up(audio_now());
            for (const Frame& frame : pull_all())
                out.push_back(frame);
        }
    }
    // Index of the first frame of `frames` at or after `from` that is not silent.
    size_t first_sound(size_t from = 0) const
    {
        while (from < out.size() && out[from] == Frame{0, 0})
            ++from;
        return from;
    }
    size_t run_of(size_t from, Frame value) const
    {
        size_t n = 0;
        while (from + n < out.size() && out[from + n] == value)
            ++n;
        return n;
    }

    std::vector<Frame> out;
};

TEST_F(CdPlayAudio, SelectedAudioSectorSoundsFromTheStartOfTheFieldItArrivesIn)
{
    sector(FILM, 0, DATA);
    sector(FILM + 1, 0, AUDIO | FORM2, 0x00, 3);
    open_disc();
    make_pcb(0, 0, ALL, 0x0001);
    start_play(2);
    std::string trace = capture_trace([&] { steps(1, 10); });
    // The second sector is read at the third step (30 ms), in the field that
    // begins at 20 ms (frame 756).
    size_t start = first_sound();
    EXPECT_EQ(start, 756u);
    EXPECT_EQ(run_of(start, {3, 3}), 4032u - (out.size() - start < 4032 ? 4032 - (out.size() - start) : 0));
    EXPECT_NE(trace.find("        cdfm: audio starts, channel 0 coding 00 (37800 Hz)\n"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("1 audio sectors played"), std::string::npos) << trace;
    steps(11, 20);
    EXPECT_EQ(run_of(start, {3, 3}), 4032u);
}

TEST_F(CdPlayAudio, CodingsGiveTheirFrameCounts)
{
    struct Case {
        uint8_t submode, coding;
        size_t frames; // at 37 800 Hz
    } cases[] = {
        {AUDIO | FORM2, 0x00, 4032},
        {AUDIO | FORM2, 0x04, 8064},     // 18 900 Hz: every frame twice
        {AUDIO | FORM2, 0x15, 2 * 1008}, // 8-bit stereo, 18 900 Hz
        {AUDIO, 0x00, 16 * 224},         // form 1: only the 16 groups it carries
    };
    for (const Case& c : cases) {
        SetUp();
        out.clear();
        sector(FILM, 2, c.submode, c.coding, 5);
        open_disc();
        make_pcb(0, 0, ALL, 0x0004);
        start_play(1);
        steps(1, 40);
        size_t start = first_sound();
        EXPECT_EQ(run_of(start, {5, 5}), c.frames) << int(c.coding); // 0x55 at range 12 is 5 in 8 bits too
        TearDown();
    }
}

// Two plays carrying sound at the same time are mixed, each in step with
// emulated time, and each play's sectors follow each other without a gap.
TEST_F(CdPlayAudio, ConcurrentPlaysSoundTogether)
{
    const uint32_t second_pcb = 0x302000; // no tables: its sectors are only played
    for (uint32_t i = 0; i < 32; ++i) {
        sector(FILM + i, 0, i % 8 == 0 ? AUDIO | FORM2 : DATA, 0x00, 1);
        sector(FILM + 40 + i, 1, i % 8 == 4 ? AUDIO | FORM2 : DATA, 0x00, 2);
    }
    open_disc();
    make_pcb(0, 0, ALL, 0xFFFF);
    mem_put_long(second_pcb + 8, ALL);
    mem_put_word(second_pcb + 12, 0xFFFF);
    cd_play_start(201, PCB, FILM, 32);
    cd_play_start(202, second_pcb, FILM + 40, 32);
    steps(1, 60);
    // Sector n of a play is read at step ceil(4 (n + 1) / 3). The first
    // play's first sector comes at step 2, as the first field ends, and
    // sounds from frame 0; its next, at step 12, follows it. The second
    // play's first sector comes at step 7, in the field that began at step 6
    // (frame 2268), and sounds from there, together with the first.
    EXPECT_EQ(first_sound(), 0u);
    EXPECT_EQ(run_of(0, {1, 1}), 2268u);
    EXPECT_EQ(run_of(2268, {3, 3}), 2 * 4032u - 2268);
}

} // namespace
