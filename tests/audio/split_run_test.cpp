// A field run divided in two (as a replayed input change does) must give the
// same sound, to the frame, as the same time run in whole fields, and the game
// must see its sound end at the same moment; the WAV file is as long as the
// emulated time, or as the sound produced ahead of it.
#include <algorithm>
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
            wav_pump(frames_settled);
            flag_after[target] = mem_get_word(FLAG);
        }
        final_cycle = cycle_count();
        audio_settle_all();
        final_frames = std::max(audio_frame_at(final_cycle), frames_written);
        wav_pump(audio_frame_at(final_cycle));
        wav_finish();
        return disc_test::read_bytes(path);
    }

    uint64_t final_cycle = 0;
    uint64_t final_frames = 0;
    std::map<uint64_t, uint32_t> flag_after; // the done flag after the run to each target
};

TEST_F(SplitRun, DividedFieldsGiveTheSameWav)
{
    std::vector<uint8_t> whole = run({}, "whole.wav");
    uint64_t whole_cycle = final_cycle;
    std::map<uint64_t, uint32_t> whole_flags = flag_after;
    EXPECT_EQ(whole.size(), 44 + 4 * final_frames);
    EXPECT_GT(final_frames, audio_frame_at(final_cycle)); // the play's sound ran ahead
    flag_after.clear();
    std::vector<uint8_t> split = run(
        {123457, 5 * FIELD + 1, 6 * FIELD + 200001, 6 * FIELD + 250000, 13 * FIELD + 7, 29 * FIELD + 299999},
        "split.wav");
    EXPECT_EQ(final_cycle, whole_cycle);
    EXPECT_EQ(split.size(), 44 + 4 * final_frames);
    ASSERT_EQ(split.size(), whole.size());
    EXPECT_TRUE(split == whole);
    // The soundmap ends with the frame that takes its last sample, at a
    // catch-up or a sector's arrival; the game sees its flag then, however
    // the fields were divided.
    int flag_changes = 0;
    for (const auto& [target, flag] : whole_flags) {
        if (flag_after.count(target)) { // a split may have run past it already
            EXPECT_EQ(flag_after[target], flag) << target;
        }
        flag_changes += flag != whole_flags.begin()->second;
    }
    EXPECT_EQ(whole_flags.begin()->second, 0u);
    EXPECT_GT(flag_changes, 0);
    // There is sound in it: both the soundmap and the play's audio sectors.
    size_t loud = 0;
    for (size_t i = 44; i < whole.size(); i += 2)
        loud += whole[i] != 0;
    EXPECT_GT(loud, 37800u);
}

} // namespace
