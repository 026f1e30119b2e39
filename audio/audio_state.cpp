/*
 * Copies the sound side's global state into a saved state and back: the four output gains, the
 * output ring and open frames, the sound voice, the play slots and the soundmap slots. Saving and
 * loading go through matching pairs of helpers, one per structure, and the values are read
 * strictly in the order in which they were written. A field added, moved or widened in one half
 * therefore needs the same change in the other. Loading writes straight into the live globals as
 * it reads, and reports values it cannot accept through the reader's fail.
 */
#include "audio/audio_state.h"

#include <cstring>

#include "audio/attenuation.h"
#include "audio/cd_play.h"
#include "audio/mixer.h"
#include "audio/soundmap.h"
#include "audio/voice.h"
#include "machine/state.h"

namespace {

// The voice's owner is a function of the program: a state names it by its
// place in this list (0: none).
const voice_done_callback VOICE_CALLBACKS[] = {nullptr, soundmap_done};
// The positions in the list are part of the saved format: a new owner goes at the end, since
// reordering would make existing states name the wrong function.
constexpr uint32_t VOICE_CALLBACK_COUNT = sizeof VOICE_CALLBACKS / sizeof VOICE_CALLBACKS[0];

// With the two entries above, no owner gives 0, soundmap_done gives 1 and any other function gives
// 2, one past the last valid place.
uint32_t callback_number(voice_done_callback callback)
{
    for (uint32_t i = 0; i < VOICE_CALLBACK_COUNT; ++i)
        if (VOICE_CALLBACKS[i] == callback)
            return i;
    return VOICE_CALLBACK_COUNT; // unknown: refused when loaded
}

// The gain travels as its exact bit pattern: 1.0f becomes 0x3F800000. A plain conversion to an
// integer would turn a gain of 0.5 into 0.
uint32_t gain_bits(float gain)
{
    uint32_t bits;
    std::memcpy(&bits, &gain, sizeof bits);
    return bits;
}

// Inverse of gain_bits. It takes the bits of a float, not the attenuation byte that the function
// of the same name in attenuation.cpp takes.
float gain_of(uint32_t bits)
{
    float gain;
    std::memcpy(&gain, &bits, sizeof gain);
    return gain;
}

void save_adpcm(StateWriter& writer, const adpcm_state& adpcm)
{
    // The order is s1 then s2 for channel 0, then the same for channel 1; load_adpcm depends on
    // this interleaving.
    for (int channel = 0; channel < 2; ++channel) {
        writer.i32(adpcm.s1[channel]);
        writer.i32(adpcm.s2[channel]);
    }
}

void load_adpcm(StateReader& reader, adpcm_state& adpcm)
{
    for (int channel = 0; channel < 2; ++channel) {
        adpcm.s1[channel] = reader.i32();
        adpcm.s2[channel] = reader.i32();
    }
}

void save_voice(StateWriter& writer)
{
    const SoundVoice& voice = sound_voice;
    writer.u8(voice.active ? 1 : 0);
    writer.u8(voice.ended ? 1 : 0);
    writer.u8(voice.coding);
    writer.u32(voice.group_count);
    writer.u32(voice.loops_left);
    writer.u32(voice.next_group);
    writer.u32(voice.divisor);
    writer.u32(voice.repeat);
    writer.u32(voice.frame_count);
    writer.u32(voice.frame_index);
    save_adpcm(writer, voice.adpcm);
    // All 448 samples are written whatever frame_count is, so this part has a fixed size.
    writer.samples(&voice.frames[0][0], 2 * ADPCM_GROUP_FRAMES_MAX);
    writer.u32(callback_number(voice.callback));
    writer.i32(voice.argument);
    // Only the sound's own groups: the rest of the buffer is never read.
    writer.block(voice.groups, size_t(voice.group_count) * ADPCM_GROUP_BYTES);
}

void load_voice(StateReader& reader)
{
    SoundVoice& voice = sound_voice;
    voice.active = reader.u8() != 0;
    voice.ended = reader.u8() != 0;
    voice.coding = uint8_t(reader.u8());
    // Read well before the groups because it sizes their block below: a count of 3 means 384
    // bytes. The limit passed is the capacity of the buffer in groups.
    voice.group_count = reader.count(VOICE_GROUPS_MAX);
    voice.loops_left = reader.u32();
    voice.next_group = reader.u32();
    voice.divisor = reader.u32();
    voice.repeat = reader.u32();
    voice.frame_count = reader.count(ADPCM_GROUP_FRAMES_MAX);
    voice.frame_index = reader.u32();
    load_adpcm(reader, voice.adpcm);
    reader.samples(&voice.frames[0][0], 2 * ADPCM_GROUP_FRAMES_MAX);
    uint32_t callback = reader.u32();
    // The number is checked before it indexes the list; an unknown one leaves the voice without an
    // owner, and the failure is reported further down.
    voice.callback = callback < VOICE_CALLBACK_COUNT ? VOICE_CALLBACKS[callback] : nullptr;
    voice.argument = reader.i32();
    reader.block(voice.groups, size_t(voice.group_count) * ADPCM_GROUP_BYTES);
    if (callback >= VOICE_CALLBACK_COUNT)
        reader.fail("the sound voice belongs to an owner this player does not know");
    // An index equal to its count is accepted, as it means everything has been consumed: with 3
    // groups, next_group 3 passes and 4 fails.
    if (voice.next_group > voice.group_count || voice.frame_index > voice.frame_count)
        reader.fail("the sound voice stands outside its sound");
}

void save_play(StateWriter& writer, const play_slot& play)
{
    writer.u8(play.active ? 1 : 0);
    writer.u32(play.pid);
    writer.u32(play.pcb);
    writer.u64(play.lbn);
    writer.u64(play.end_lbn);
    // Both tables are written flat, one row after another, so their dimensions are part of the
    // format.
    writer.words(&play.pcl[0][0], PLAY_KINDS * CD_CHANNELS);
    writer.words(&play.stored[0][0], PLAY_KINDS * CD_CHANNELS);
    writer.u32(play.pace);
    save_adpcm(writer, play.adpcm);
    writer.u32(play.audio_sectors);
    writer.u32(play.mask);
    writer.u32(play.pcls_skipped);
    writer.u64(play.start_cycle);
    writer.u8(play.audio_overrun_reported ? 1 : 0);
}

void load_play(StateReader& reader, play_slot& play)
{
    play.active = reader.u8() != 0;
    play.pid = reader.u32();
    play.pcb = reader.u32();
    play.lbn = reader.u64();
    play.end_lbn = reader.u64();
    reader.words(&play.pcl[0][0], PLAY_KINDS * CD_CHANNELS);
    reader.words(&play.stored[0][0], PLAY_KINDS * CD_CHANNELS);
    play.pace = reader.u32();
    load_adpcm(reader, play.adpcm);
    play.audio_sectors = reader.u32();
    play.mask = reader.u32();
    play.pcls_skipped = reader.u32();
    play.start_cycle = reader.u64();
    play.audio_overrun_reported = reader.u8() != 0;
}

void save_soundmap(StateWriter& writer, const soundmap_slot& slot)
{
    writer.u8(slot.in_use ? 1 : 0);
    writer.u8(slot.coding);
    writer.u32(slot.descriptor);
    writer.u32(slot.done_flag);
}

void load_soundmap(StateReader& reader, soundmap_slot& slot)
{
    slot.in_use = reader.u8() != 0;
    slot.coding = uint8_t(reader.u8());
    slot.descriptor = reader.u32();
    slot.done_flag = reader.u32();
}

} // namespace

void audio_state_save(StateWriter& writer)
{
    writer.begin_section("AUDI");
    writer.u32(gain_bits(attenuation.ll));
    writer.u32(gain_bits(attenuation.lr));
    writer.u32(gain_bits(attenuation.rr));
    writer.u32(gain_bits(attenuation.rl));
    writer.samples(&audio_ring.frames[0][0], 2 * size_t(AUDIO_RING_SLOTS));
    writer.u32(audio_ring.head);
    writer.u32(audio_ring.tail);
    writer.u64(frames_written);
    writer.u64(frames_settled);
    // The open frames as the bits of their floats.
    writer.words(reinterpret_cast<const uint32_t*>(&audio_open.frames[0][0]), 2 * size_t(AUDIO_OPEN_SLOTS));
    // No count of cursors, play slots or soundmap slots is written: the array lengths fix how much
    // is read back.
    for (uint64_t cursor : audio_open.cursor)
        writer.u64(cursor);
    save_voice(writer);
    for (const play_slot& play : play_slots)
        save_play(writer, play);
    for (const soundmap_slot& slot : soundmap_slots)
        save_soundmap(writer, slot);
    writer.end_section();
}

void audio_state_load(StateReader& reader)
{
    // Without the section, the function returns before any global is touched, so the current sound
    // state stays.
    if (!reader.open_section("AUDI"))
        return;
    attenuation.ll = gain_of(reader.u32());
    attenuation.lr = gain_of(reader.u32());
    attenuation.rr = gain_of(reader.u32());
    attenuation.rl = gain_of(reader.u32());
    reader.samples(&audio_ring.frames[0][0], 2 * size_t(AUDIO_RING_SLOTS));
    // Head and tail are slot indices, so the largest one allowed is one less than the number of
    // slots.
    audio_ring.head = reader.count(AUDIO_RING_SLOTS - 1);
    audio_ring.tail = reader.count(AUDIO_RING_SLOTS - 1);
    frames_written = reader.u64();
    frames_settled = reader.u64();
    reader.words(reinterpret_cast<uint32_t*>(&audio_open.frames[0][0]), 2 * size_t(AUDIO_OPEN_SLOTS));
    for (uint64_t& cursor : audio_open.cursor)
        cursor = reader.u64();
    load_voice(reader);
    for (play_slot& play : play_slots)
        load_play(reader, play);
    for (soundmap_slot& slot : soundmap_slots)
        load_soundmap(reader, slot);
}
