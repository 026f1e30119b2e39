// A field run divided in two (as a replayed input change does) must give the
// same sound, to the frame, as the same time run in whole fields, and the WAV
// file is always exactly as long as the emulated time.
#include <map>

#include "app/wav_writer.h"
#include "audio/soundmap.h"
#include "audio/voice.h"
#include "audio_test_support.h"
#include "cd_play_test_support.h"

using namespace cd_play_test;

namespace {

constexpr uint32_t SOUND = 0x380000;
constexpr uint32_t FLAG = 0x3F0000;
constexpr uint64_t FIELD = 300000; // cycles

class SplitRun : public CdPlayTest {
  protected:
    // Runs 40 fields with the given extra targets inside them; returns the
    // WAV file's bytes.
    std::vector<uint8_t> run(const std::vector<uint64_t>& splits, const std::string& name)
    {
        SetUp();
        for (uint32_t i = 0; i < 64; ++i)
            sector(FILM + i, 0, i % 8 == 5 ? AUDIO | FORM2 : DATA, 0x04, 1 + int(i % 5));
        open_disc();
        make_pcb(0, 0, 0xFFFFFFFF, 0x0001);
        cd_play_start(player->pid, PCB, FILM, 64);
        // A soundmap whose sound ends in the middle of field 7.
        audio_test::put_constant_groups(SOUND, 2, ADPCM_CODING_STEREO, 6);
        mem_put_word(FLAG, 0); // as a play leaves it
        voice_start(SOUND, 2, 21, ADPCM_CODING_STEREO, soundmap_done, 0);
        soundmap_slots[0] = {true, ADPCM_CODING_STEREO, 0, FLAG};
        std::string path = folder / name;
        EXPECT_TRUE(wav_open(path.c_str()));
        std::vector<uint64_t> targets = splits;
        for (uint64_t field = 1; field <= 40; ++field)
            targets.push_back(field * FIELD);
        std::sort(targets.begin(), targets.end());
        for (uint64_t target : targets) {
            if (cycle_count() >= target)
                continue;
            EXPECT_EQ(run_until(target), 1);
            wav_pump(audio_frame_at(cycle_count()));
            flag_after[target] = mem_get_word(FLAG);
        }
        final_cycle = cycle_count();
        wav_finish();
        return disc_test::read_bytes(path);
    }

    uint64_t final_cycle = 0;
    std::map<uint64_t, uint32_t> flag_after; // the done flag after the run to each target
};

TEST_F(SplitRun, DividedFieldsGiveTheSameWav)
{
    std::vector<uint8_t> whole = run({}, "whole.wav");
    uint64_t whole_cycle = final_cycle;
    EXPECT_EQ(whole.size(), 44 + 4 * audio_frame_at(final_cycle));
    std::vector<uint8_t> split = run(
        {123457, 5 * FIELD + 1, 6 * FIELD + 200001, 6 * FIELD + 250000, 13 * FIELD + 7, 29 * FIELD + 299999},
        "split.wav");
    EXPECT_EQ(final_cycle, whole_cycle);
    EXPECT_EQ(split.size(), 44 + 4 * audio_frame_at(final_cycle));
    ASSERT_EQ(split.size(), whole.size());
    EXPECT_TRUE(split == whole);
    // The sound ends at frame 4704 (cycle 1 866 667), inside field 7; the
    // game sees its flag at the end of that field, however the field was run.
    EXPECT_EQ(flag_after[6 * FIELD + 200001], 0u);
    EXPECT_EQ(flag_after[6 * FIELD + 250000], 0u);
    EXPECT_EQ(flag_after[7 * FIELD], 1u);
    // There is sound in it: both the soundmap and the play's audio sectors.
    size_t loud = 0;
    for (size_t i = 44; i < whole.size(); i += 2)
        loud += whole[i] != 0;
    EXPECT_GT(loud, 37800u);
}

} // namespace
