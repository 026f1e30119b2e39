// CD play lists, soundmaps, the attenuation and the WAV capture end to end:
// the guest programs of guest/audio on the audio test disc. The real-time
// files lie first on the disc (records.rtf from LBN 20), so the LBNs in the
// trace lines are fixed.

#include "audio/mixer.h"
#include "tests/e2e_audio/file_sound.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string AUDIO_DISC = ProgramTest::build("discs/audio.cue");

class AudioDisc : public ProgramTest {
  protected:
    // Boots `module` from the audio disc for `seconds` of emulated time, with
    // the trace in trace.txt; `options` go on the player's command line.
    ProgramRun boot(const std::string& module, int seconds = 2, const std::string& options = "")
    {
        return run_player(AUDIO_DISC,
                          "--boot " + module + " --seconds " + std::to_string(seconds) + " " + options);
    }
};

// records = 3: the first two ends of record add 0x0001 and send the PCB's
// signal (0x20); the third ends the play with 0x0101. The chained PCLs A, B
// and C complete in turn, each with its own signal, before the end of record
// of their last sector is reported. C's control byte was 0xFF: the play
// counts it as a PCL the game skipped and clears it.
TEST_F(AudioDisc, PlayOfThreeRecordsCompletesItsChainOfPcls)
{
    ProgramRun result = boot("a_records");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "records: play started, error 00000000\n"
                          "records: status 00000101\n"
                          "records: records left 00000000\n"
                          "records: PCL control 00000001\n" // A
                          "records: PCL submode 00000069\n" // data, form 2, real time, end of record
                          "records: PCL bytes 00001228\n"   // two Form 2 sectors of 2324 bytes
                          "records: PCL control 00000001\n" // B
                          "records: PCL submode 00000069\n"
                          "records: PCL bytes 00001228\n"
                          "records: PCL control 00000001\n" // C, counting only
                          "records: PCL submode 00000069\n"
                          "records: PCL bytes 00001228\n"
                          "records: data table entry 0 00000000\n"        // C's next
                          "records: second sector starts with 326e6420\n" // "2nd "
                          "audio: signals 00000006\n"
                          "audio: signal 00000031\n"
                          "audio: signal 00000020\n"
                          "audio: signal 00000032\n"
                          "audio: signal 00000020\n"
                          "audio: signal 00000033\n"
                          "audio: signal 00000020\n"
                          "run ended (0), 4 fields rendered\n");
    EXPECT_TRUE(traced("        cdfm: play LBN 20..28 chan 00000001 achan 0000 records 3 signal 32\n"))
        << trace;
    EXPECT_TRUE(traced("        cdfm: PCL 2002e0 done (data ch 0, 2 of 10 sectors)\n"));
    EXPECT_TRUE(traced("        cdfm: play stops at LBN 26, status |= 0101, 0 audio sectors played, "
                       "1 PCLs skipped by the game\n"));
}

// A PCL that names itself as the next one is found still complete by every
// sector after the first: three PCLs skipped by the game. records = 0 ends
// the play at the first end of record, with 0x0101 although that sector also
// ends the file.
TEST_F(AudioDisc, LoopingChainCountsEachRefillAsASkippedPcl)
{
    ProgramRun result = boot("a_chain");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "chain: play started, error 00000000\n"
                          "chain: status 00000101\n"
                          "chain: PCL control 00000001\n"
                          "chain: PCL bytes 00000914\n" // the last filling: one sector
                          "audio: signals 00000005\n"
                          "audio: signal 00000041\n"
                          "audio: signal 00000041\n"
                          "audio: signal 00000041\n"
                          "audio: signal 00000041\n"
                          "audio: signal 00000020\n"
                          "run ended (0), 3 fields rendered\n");
    EXPECT_TRUE(traced("        cdfm: play stops at LBN 32, status |= 0101, 0 audio sectors played, "
                       "3 PCLs skipped by the game\n"))
        << trace;
}

// masks.rtf: audio sectors on channel 1 at LBN 32, 34 ... 44, data sectors on
// channel 0 between. The game waits for the data PCL (complete at LBN 35),
// then plays channel 1 and drops channel 0 with one write: the change is
// logged once, at LBN 36, and the five audio sectors from there are played.
// Every audio sector was stored (2304 bytes each), played or not.
TEST_F(AudioDisc, MasksChangedMidPlayTakeEffectFromTheNextSector)
{
    ProgramRun result = boot("a_masks");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "masks: play started, error 00000000\n"
                          "masks: audio PCL bytes 00001200\n"
                          "masks: status 00000181\n"
                          "masks: audio PCL bytes 00003f00\n"
                          "masks: data PCL bytes 00001228\n"
                          "run ended (0), 9 fields rendered\n");
    size_t done = trace.find("        cdfm: PCL 2002a0 done (data ch 0, 2 of 2 sectors)\n");
    size_t change = trace.find("        cdfm: LBN 36: game changed masks to chan 00000002 achan 0002\n");
    size_t start = trace.find("        cdfm: audio starts, channel 1 coding 00 (37800 Hz)\n");
    EXPECT_TRUE(done < change && change < start && start != std::string::npos) << trace;
    EXPECT_EQ(trace.find("game changed masks", start), std::string::npos); // logged once
    EXPECT_TRUE(traced("        cdfm: play stops at LBN 46, status |= 0181, 5 audio sectors played, "
                       "0 PCLs skipped by the game\n"));
}

// Four children hold the four play slots; the fifth play fails with 207.
// Their exits end their plays; a second play of the same process replaces
// its first silently, and an abort ends it with 0x0100.
TEST_F(AudioDisc, FifthConcurrentPlayFindsNoSlot)
{
    ProgramRun result = boot("a_five");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "player: play started, error 00000000\n"
                          "player: play started, error 00000000\n"
                          "player: play started, error 00000000\n"
                          "player: play started, error 00000000\n"
                          "five: the fifth play, error 000000cf\n"
                          "five: a play after the children, error 00000000\n"
                          "five: another play, error 00000000\n"
                          "five: status after the abort 00000100\n"
                          "run ended (0), 29 fields rendered\n");
    for (int pid = 2; pid <= 5; ++pid) {
        EXPECT_TRUE(traced("        cdfm: abort play of process " + std::to_string(pid) + "\n")) << trace;
    }
    // The replaced play ends without a line of its own: one abort of process 1.
    size_t abort = trace.find("cdfm: abort play of process 1\n");
    ASSERT_NE(abort, std::string::npos);
    EXPECT_EQ(trace.find("cdfm: abort play of process 1\n", abort + 1), std::string::npos);
    EXPECT_TRUE(traced("        cdfm: play stops at LBN 52, status |= 0100, 0 audio sectors played, "
                       "0 PCLs skipped by the game\n"));
}

// tail.rtf is listed with 4096 bytes over three sectors; from position 4096
// the play has no sector to play, yet reads and routes the one at its first
// LBN (273, the third) and ends with 0x0181: the sector ends the file. Its
// PCL holds the sector but is not complete (no end of record, room for two).
TEST_F(AudioDisc, PlayStartedAtTheEndOfItsFileRoutesOneSector)
{
    ProgramRun result = boot("a_eof", 1);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "eof: seek to the end, error 00000000\n"
                          "eof: play started, error 00000000\n"
                          "eof: status 00000181\n"
                          "eof: PCL bytes 00000914\n"
                          "eof: the sector starts with 33726420\n" // "3rd "
                          "run ended (0), 1 fields rendered\n");
    EXPECT_TRUE(traced("        cdfm: play LBN 273..273 chan 00000001 achan 0000 records 0 signal 0\n"))
        << trace;
    EXPECT_TRUE(traced("        cdfm: play stops at LBN 274, status |= 0181, 0 audio sectors played, "
                       "0 PCLs skipped by the game\n"));
}

// Soundmap 1 plays the chime's 119 groups once, soundmap 2 its first ten
// twice. The done flags: 0 while a sound plays; 1 for the sound replaced by
// the next play, for the sound stopped, and for the sound that ends by itself
// (72 ticks: 26 656 frames take 70.5 ticks, and the end is seen at the next
// field boundary); 1 at once for a play refused for its bad range. Unknown
// ids fail with 201, the ninth soundmap with 207.
TEST_F(AudioDisc, SoundmapsPlayReplaceAndStopWithDoneFlags)
{
    ProgramRun result = boot("a_soundmap", 3);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "soundmap: created 00000001\n"
                          "soundmap: descriptor keeps D4 00001234\n"
                          "soundmap: descriptor holds the buffer 00000001\n"
                          "soundmap: created 00000002\n"
                          "soundmap: done flags 00000000\n" // 1 playing (its flag was 0x5555)
                          "soundmap: done flags 00000000\n" // 5 ticks later, still playing
                          "soundmap: done flags 00010000\n" // 2 replaced 1
                          "soundmap: done flags 00010001\n" // 2 stopped
                          "soundmap: ticks until done 00000048\n"
                          "soundmap: done flags 00010001\n" // the bad range
                          "soundmap: play failed, error 000000c9\n"
                          "soundmap: query failed, error 000000c9\n"
                          "soundmap: create failed, error 000000cf\n"
                          "run ended (0), 38 fields rendered\n");
    EXPECT_TRUE(traced("        soundmap: create 1 coding 00 buffer ")) << trace;
    EXPECT_TRUE(traced("        soundmap: play 1 groups 0..118 x1 (26656 frames at 37800 Hz) level "));
    EXPECT_TRUE(traced("        soundmap: play 2 groups 0..9 x2 (4480 frames at 37800 Hz) level "));
    EXPECT_TRUE(traced(", 119/119 groups valid\n"));
    EXPECT_TRUE(traced("        soundmap: stop\n"));
    EXPECT_TRUE(traced("        soundmap: bad play 5..4 base "));
}

// ---------------------------------------------------------------------------
// The WAV capture of a_wav: the tone of tone.rtf played at field 25, and
// again at field 100 with only left to left left open by the attenuation.

constexpr int WAV_SECONDS = 4;

struct Wav {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> left, right;
};

uint32_t le32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

Wav read_wav(const std::string& path)
{
    Wav wav;
    std::string text = read_file_text(path);
    wav.bytes.assign(text.begin(), text.end());
    for (size_t at = 44; at + 3 < wav.bytes.size(); at += 4) {
        wav.left.push_back(static_cast<int16_t>(wav.bytes[at] | wav.bytes[at + 1] << 8));
        wav.right.push_back(static_cast<int16_t>(wav.bytes[at + 2] | wav.bytes[at + 3] << 8));
    }
    return wav;
}

// The tone as the player's decoder makes it from the disc's audio sectors of
// tone.rtf (file number 2).
std::vector<int16_t> decoded_tone()
{
    FileSound tone = decoded_file_sound(std::string(VANTREL_BINARY_DIR) + "/discs/audio.bin", 2);
    EXPECT_EQ(tone.rates, std::set<int>{37800});
    return tone.samples;
}

// Where the sound of a play started right after the boundary of field
// `field` begins: its first sector arrives with the second 10 ms step, as the
// next field begins, and is mixed in at the end of the stream, which the
// catch-up of field `field` left at its boundary (a time slice later at most).
constexpr uint32_t FIELD_FRAMES = AUDIO_FRAMES_PER_SECOND / 50;
constexpr uint32_t SLICE_FRAMES = AUDIO_FRAMES_PER_SECOND / 400 + 1;

// The first frame in [from, from + window) at which `length` frames of the
// tone from tone frame `part` lie in the capture; the end of the window when
// they are nowhere.
uint64_t find_tone(const Wav& wav, const std::vector<int16_t>& tone, uint64_t part, uint64_t length,
                   uint64_t from, uint64_t window)
{
    for (uint64_t at = from; at < from + window; ++at) {
        bool matches = at + length <= wav.left.size();
        for (uint64_t k = 0; k < length && matches; ++k)
            matches = wav.left[at + k] == tone[2 * (part + k)];
        if (matches)
            return at;
    }
    return from + window;
}

TEST_F(AudioDisc, WavHoldsTheDecodedToneWhereThePlayPutsItAndSilenceElsewhere)
{
    ProgramRun result = boot("a_wav", WAV_SECONDS, "--wav out.wav");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "wav: first play ended with status 00000101\n"
                          "wav: attenuation set, error 00000000\n"
                          "wav: second play ended with status 00000101\n"
                          "run ended (-1), 200 fields rendered\n");

    // What sox reads: 37 800 Hz, 2 channels, 16 bits, as long as the run.
    const uint64_t frames = WAV_SECONDS * AUDIO_FRAMES_PER_SECOND;
    ProgramRun soxi = run("(soxi -r out.wav && soxi -c out.wav && soxi -b out.wav && soxi -s out.wav)");
    ASSERT_EQ(soxi.exit_code, 0) << soxi.err;
    EXPECT_EQ(soxi.out, "37800\n2\n16\n" + std::to_string(frames) + "\n");
    Wav wav = read_wav((dir / "out.wav").string());
    ASSERT_EQ(wav.bytes.size(), 44 + 4 * frames);
    EXPECT_EQ(le32(&wav.bytes[4]), 36 + 4 * frames);
    EXPECT_EQ(le32(&wav.bytes[40]), 4 * frames);

    std::vector<int16_t> tone = decoded_tone();
    const uint64_t tone_frames = tone.size() / 2;
    ASSERT_EQ(tone_frames, 19u * 2016); // 19 audio sectors of 4-bit stereo
    // Each play's first sector sounds from its field's start. Its sound runs
    // dry before the second sector arrives, 4 sectors (53 ms) later in a
    // field that began after the first sector's sound ended: the rest of the
    // tone sounds from that field's start, without a break.
    const uint64_t plays[2] = {25, 100};
    uint64_t starts[2][2] = {};
    for (int p = 0; p < 2; ++p) {
        uint64_t field_start = plays[p] * FIELD_FRAMES;
        starts[p][0] = find_tone(wav, tone, 0, 2016, field_start, SLICE_FRAMES);
        EXPECT_LT(starts[p][0], field_start + SLICE_FRAMES) << p;
        starts[p][1] = find_tone(wav, tone, 2016, 2016, starts[p][0] + 2016, FIELD_FRAMES);
        EXPECT_LT(starts[p][1], starts[p][0] + 2016 + FIELD_FRAMES) << p;
        EXPECT_LT((starts[p][1] - field_start) % FIELD_FRAMES, SLICE_FRAMES) << p;
    }
    ASSERT_LT(starts[1][1] + tone_frames, frames);
    size_t mismatches = 0, loud = 0;
    uint64_t first_mismatch = 0;
    for (uint64_t i = 0; i < frames; ++i) {
        int16_t want_left = 0, want_right = 0;
        for (int p = 0; p < 2; ++p) {
            uint64_t k = tone_frames;
            if (i >= starts[p][0] && i < starts[p][0] + 2016)
                k = i - starts[p][0];
            else if (i >= starts[p][1] && i < starts[p][1] + tone_frames - 2016)
                k = 2016 + i - starts[p][1];
            if (k < tone_frames) {
                want_left = tone[2 * k];
                want_right = p == 0 ? tone[2 * k + 1] : 0; // the second play's right output muted
            }
        }
        if ((wav.left[i] != want_left || wav.right[i] != want_right) && mismatches++ == 0) {
            first_mismatch = i;
        }
        loud += std::abs(want_left) > 8000;
    }
    EXPECT_EQ(mismatches, 0u) << "first at frame " << first_mismatch << ": " << wav.left[first_mismatch]
                              << ", " << wav.right[first_mismatch];
    EXPECT_GT(loud, tone_frames / 2); // the comparison covers real sound, not just silence
}

} // namespace
