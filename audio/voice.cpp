/*
 * Plays one ADPCM sound at a time out of a single shared voice. Starting a sound copies its groups
 * out of emulated memory and decodes the first; filling then hands out frames and decodes the next
 * group whenever the current one is used up. Ending is split in two: the voice is first marked as
 * ended, and its callback runs later, when the end is reported or another start or stop forces it.
 */
#include "audio/voice.h"

#include "machine/memory.h"

SoundVoice sound_voice;

namespace {

// Decodes the next group of the sound into the voice's frame buffer; false
// when every repetition has been decoded.
bool decode_next_group()
{
    SoundVoice& voice = sound_voice;
    // With 3 groups and 2 loops, loops_left starts at 1: groups 0 to 2 are decoded, the count
    // drops to 0, groups 0 to 2 follow again, and the next call returns false.
    if (voice.next_group == voice.group_count) {
        if (voice.loops_left == 0)
            return false;
        --voice.loops_left;
        voice.next_group = 0;
    }
    const uint8_t* group = voice.groups + voice.next_group * ADPCM_GROUP_BYTES;
    voice.frame_count = adpcm_decode_group(voice.adpcm, group, voice.coding, &voice.frames[0][0]);
    voice.frame_index = 0;
    ++voice.next_group;
    return true;
}

// next_group already points past the group held in the frame buffer, so equality means the
// buffered group is the last one.
bool is_last_group()
{
    return sound_voice.next_group == sound_voice.group_count && sound_voice.loops_left == 0;
}

// Ends the voice; its callback becomes due.
void end_voice()
{
    sound_voice.active = false;
    sound_voice.ended = true;
}

} // namespace

void voice_reset()
{
    sound_voice.active = false;
    sound_voice.ended = false;
    sound_voice.callback = nullptr;
    sound_voice.argument = 0;
}

void voice_report_end()
{
    SoundVoice& voice = sound_voice;
    if (!voice.ended)
        return;
    // The flag and callback are cleared before the call, so a callback that starts or stops a
    // sound cannot be reported twice.
    voice.ended = false;
    voice_done_callback callback = voice.callback;
    voice.callback = nullptr;
    if (callback)
        callback(voice.argument);
}

void voice_stop()
{
    if (sound_voice.active)
        end_voice();
    voice_report_end();
}

void voice_start(uint32_t address, uint32_t group_count, uint32_t loops, uint8_t coding,
                 voice_done_callback callback, int argument)
{
    // The old sound must be reported before its callback and argument are overwritten below, even
    // when the new one turns out empty.
    voice_stop();
    SoundVoice& voice = sound_voice;
    if (group_count == 0 || loops == 0) {
        // Nothing to play: the sound is over as soon as it began.
        if (callback)
            callback(argument);
        return;
    }
    if (group_count > VOICE_GROUPS_MAX)
        group_count = VOICE_GROUPS_MAX;
    for (uint32_t i = 0; i < group_count * ADPCM_GROUP_BYTES; ++i)
        voice.groups[i] = uint8_t(mem_read_byte(address + i));
    voice.coding = coding;
    voice.group_count = group_count;
    voice.loops_left = loops - 1;
    voice.next_group = 0;
    voice.divisor = adpcm_rate(coding) == ADPCM_RATE_HALF ? 2 : 1;
    voice.repeat = 0;
    voice.frame_count = 0;
    voice.frame_index = 0;
    adpcm_reset(voice.adpcm);
    voice.callback = callback;
    voice.argument = argument;
    voice.active = decode_next_group();
}

uint32_t voice_fill(int32_t (*frames)[2], uint32_t count)
{
    SoundVoice& voice = sound_voice;
    uint32_t filled = 0;
    while (filled < count && voice.active) {
        const int16_t(*group)[2] = voice.frames;
        if (voice.divisor == 1) {
            uint32_t run = voice.frame_count - voice.frame_index;
            run = count - filled < run ? count - filled : run;
            for (uint32_t i = 0; i < run; ++i) {
                frames[filled + i][0] = group[voice.frame_index + i][0];
                frames[filled + i][1] = group[voice.frame_index + i][1];
            }
            voice.frame_index += run;
            filled += run;
        } else {
            // Each frame is played twice; `repeat` is 1 when the first of the
            // two has already been taken.
            if (voice.repeat == 1) {
                frames[filled][0] = group[voice.frame_index][0];
                frames[filled][1] = group[voice.frame_index][1];
                ++filled;
                ++voice.frame_index;
                voice.repeat = 0;
            }
            uint32_t pairs = voice.frame_count - voice.frame_index;
            pairs = (count - filled) / 2 < pairs ? (count - filled) / 2 : pairs;
            for (uint32_t i = 0; i < pairs; ++i) {
                const int16_t* frame = group[voice.frame_index + i];
                frames[filled + 2 * i][0] = frames[filled + 2 * i + 1][0] = frame[0];
                frames[filled + 2 * i][1] = frames[filled + 2 * i + 1][1] = frame[1];
            }
            voice.frame_index += pairs;
            filled += 2 * pairs;
            // An odd place remains: with count 5, two pairs fill 4 and this takes half of a third
            // frame. frame_index stays put, so the next call finishes that frame first.
            if (filled < count && voice.frame_index < voice.frame_count) {
                frames[filled][0] = group[voice.frame_index][0];
                frames[filled][1] = group[voice.frame_index][1];
                ++filled;
                voice.repeat = 1;
            }
        }
        // Checked even when the output is full, so the call that takes the last frame also ends
        // the voice.
        if (voice.frame_index == voice.frame_count && (is_last_group() || !decode_next_group()))
            end_voice();
    }
    return filled;
}
