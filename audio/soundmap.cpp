/*
 * Handles the game's soundmap calls, taking arguments from the emulated CPU's registers. Creating
 * one reserves a slot here and a descriptor in emulated memory; the game can ask for the
 * descriptor's address, and a play reads its group range, loop count and buffer from there. All
 * soundmaps share the one voice, so starting a sound ends the one before it. The voice reports the
 * end through soundmap_done, which sets the flag word whose address the game gave with the play.
 */
#include "audio/soundmap.h"

#include "audio/adpcm.h"
#include "audio/voice.h"
#include "cpu/m68k.h"
#include "kernel/allocator.h"
#include "kernel/dispatcher.h"
#include "kernel/host_work.h"
#include "machine/log.h"
#include "machine/memory.h"

#include <cstdlib>

// The id the game sees is the index plus one, so 0 is never a valid id.
soundmap_slot soundmap_slots[SOUNDMAP_SLOTS];

namespace {

constexpr uint32_t DESCRIPTOR_BYTES = 64;
constexpr uint32_t DESCRIPTOR_FIRST_GROUP = 2;
constexpr uint32_t DESCRIPTOR_LAST_GROUP = 4;
constexpr uint32_t DESCRIPTOR_LOOPS = 6;
constexpr uint32_t DESCRIPTOR_BUFFER = 10;
constexpr uint32_t DESCRIPTOR_CREATION_D4 = 26;
constexpr int32_t GROUPS_MAX = 4096;

constexpr uint32_t SUB_CREATE = 0, SUB_PLAY = 1, SUB_STOP = 2;
constexpr uint32_t QUERY_DESCRIPTOR = 0;

// The level log line decodes the sound once more; a sound repeated many
// times is decoded in full repetitions until it repeats itself exactly or
// about this many frames have been looked at, and the rest is counted as
// repetitions of the last one decoded.
constexpr uint64_t LEVEL_FRAMES_LOOKED_AT = uint64_t(1) << 20;

struct PlayRequest {
    uint32_t first_group, last_group, loops, buffer;
};

// The slot of the soundmap id in D3.w, or null.
soundmap_slot* slot_of_d3()
{
    uint32_t id = call_reg(M68K_REG_D3) & 0xFFFF;
    if (id < 1 || id > SOUNDMAP_SLOTS || !soundmap_slots[id - 1].in_use)
        return nullptr;
    return &soundmap_slots[id - 1];
}

// Address 0 means the game asked for no flag.
void set_flag(uint32_t address, uint32_t value)
{
    if (address != 0)
        mem_put_word(address, value);
}

// A group is valid when both copies of its sound parameters agree.
int valid_groups(uint32_t address, uint32_t groups)
{
    // Bytes 0-3 must equal 4-7, and bytes 8-11 must equal 12-15. The count goes only to the log; a
    // play starts whatever it is.
    int valid = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t at = address + g * ADPCM_GROUP_BYTES;
        bool same = true;
        for (uint32_t i = 0; i < 4; ++i)
            same = same && mem_read_byte(at + i) == mem_read_byte(at + 4 + i) &&
                   mem_read_byte(at + 8 + i) == mem_read_byte(at + 12 + i);
        valid += same ? 1 : 0;
    }
    return valid;
}

bool same_state(const adpcm_state& a, const adpcm_state& b)
{
    return a.s1[0] == b.s1[0] && a.s2[0] == b.s2[0] && a.s1[1] == b.s1[1] && a.s2[1] == b.s2[1];
}

struct Level {
    double level, roughness;
};

// Mean absolute left sample (level) and the mean absolute step between
// neighbouring left samples relative to it (roughness) over the whole sound.
Level sound_level(uint32_t address, uint32_t groups, uint32_t loops, uint8_t coding, uint64_t frames)
{
    if (frames < 2)
        return {0, 0};
    // The decoder state is local, so measuring does not disturb the sound being played.
    adpcm_state state;
    adpcm_reset(state);
    int16_t decoded[2 * ADPCM_GROUP_FRAMES_MAX];
    uint64_t sum = 0, steps = 0, looked_at = 0;
    int previous = 0;
    bool first = true;
    for (uint32_t loop = 0; loop < loops; ++loop) {
        // Decoding carries its state from one repetition into the next, so repetitions can differ
        // until the state at the end equals the one at the start.
        adpcm_state at_start = state;
        uint64_t loop_sum = 0, loop_steps = 0;
        for (uint32_t g = 0; g < groups; ++g) {
            uint32_t count =
                adpcm_decode_groups(state, address + g * ADPCM_GROUP_BYTES, 1, coding, decoded).frames;
            for (uint32_t i = 0; i < count; ++i) {
                int x = decoded[2 * i];
                loop_sum += uint64_t(std::abs(x));
                // Only the very first sample has no neighbour. Steps across group and repetition
                // borders count, so the first repetition has one step fewer than the later ones
                // and cannot stand for them in the exact case below.
                if (!first)
                    loop_steps += uint64_t(std::abs(x - previous));
                previous = x;
                first = false;
            }
            looked_at += count;
        }
        host_work_add(uint64_t(groups) * ADPCM_GROUP_BYTES * HOST_WORK_PER_SCANNED_BYTE);
        sum += loop_sum;
        steps += loop_steps;
        uint64_t remaining = loops - loop - 1;
        // From the second repetition on, one that ends where it began is
        // followed only by copies of itself.
        bool repeats = loop > 0 && same_state(state, at_start);
        // With 10 loops and a match at loop 1, remaining is 8: the second repetition's sums are
        // added 8 more times, making 10 in all. The frame limit is tested after whole repetitions,
        // so at least one is decoded.
        if (remaining != 0 && (repeats || looked_at >= LEVEL_FRAMES_LOOKED_AT)) {
            sum += remaining * loop_sum;
            steps += remaining * loop_steps;
            break;
        }
    }
    // Silence would otherwise divide by zero in the roughness.
    if (sum == 0)
        return {0, 0};
    return {double(sum) / double(frames), double(steps) / double(sum)};
}

int create()
{
    soundmap_slot* slot = nullptr;
    for (soundmap_slot& candidate : soundmap_slots)
        if (!candidate.in_use) {
            slot = &candidate;
            break;
        }
    if (!slot)
        return E_MEMORY_FULL;
    // The slot is filled in only after this succeeds, so a failed create leaves it free.
    uint32_t descriptor = mem_alloc_system(DESCRIPTOR_BYTES);
    if (descriptor == 0) {
        log_line("        soundmap: create: no system memory for a descriptor\n");
        return E_MEMORY_FULL;
    }
    uint32_t buffer = call_reg(M68K_REG_A0);
    *slot = soundmap_slot{true, uint8_t(call_reg(M68K_REG_D3)), descriptor, 0};
    mem_put_long(descriptor + DESCRIPTOR_BUFFER, buffer);
    mem_put_word(descriptor + DESCRIPTOR_CREATION_D4, call_reg(M68K_REG_D4));
    int id = int(slot - soundmap_slots) + 1;
    call_set_reg(M68K_REG_D0, uint32_t(id));
    log_line("        soundmap: create %d coding %02x buffer %06x -> descriptor %06x\n", id, slot->coding,
             buffer & MEM_ADDRESS_MASK, descriptor);
    return 0;
}

PlayRequest read_request(uint32_t descriptor)
{
    PlayRequest request;
    request.first_group = mem_get_word(descriptor + DESCRIPTOR_FIRST_GROUP);
    request.last_group = mem_get_word(descriptor + DESCRIPTOR_LAST_GROUP);
    uint32_t loops = mem_get_word(descriptor + DESCRIPTOR_LOOPS);
    // A loop count of 0 in the descriptor plays the sound once.
    request.loops = loops != 0 ? loops : 1;
    request.buffer = mem_get_long(descriptor + DESCRIPTOR_BUFFER);
    return request;
}

int play()
{
    soundmap_slot* slot = slot_of_d3();
    if (!slot)
        return E_BAD_PATH;
    uint32_t flag = call_reg(M68K_REG_A0);
    PlayRequest request = read_request(slot->descriptor);
    // Both ends are included: groups 2..5 give span 3 and 4 groups. The signed difference turns a
    // last group before the first into a negative span, which is refused. A refused play leaves
    // the current sound running.
    int32_t span = int32_t(request.last_group) - int32_t(request.first_group);
    if (span < 0 || span >= GROUPS_MAX || request.buffer == 0) {
        log_line("        soundmap: bad play %d..%d base %06x\n", int(request.first_group),
                 int(request.last_group), request.buffer & MEM_ADDRESS_MASK);
        set_flag(flag, 1); // nothing will play: the game must not wait for it
        return 0;
    }
    uint32_t groups = uint32_t(span) + 1;
    uint32_t start = request.buffer + ADPCM_GROUP_BYTES * request.first_group;
    uint8_t coding = slot->coding;
    // This must come before done_flag changes. If the same soundmap is still playing, its end has
    // to set the old flag; the new flag is cleared afterwards, so it reads 0 even when both are
    // the same word.
    voice_stop(); // the sound still playing ends now and reports
    slot->done_flag = flag;
    set_flag(flag, 0);
    if (log_enabled()) {
        uint64_t frames = uint64_t(groups) * adpcm_group_frames(coding) * request.loops;
        Level level = sound_level(start, groups, request.loops, coding, frames);
        log_line(
            "        soundmap: play %d groups %d..%d x%d (%llu frames at %d Hz) level %.0f roughness %.2f, "
            "%d/%d groups valid\n",
            int(slot - soundmap_slots) + 1, int(request.first_group), int(request.last_group),
            int(request.loops), (unsigned long long)frames, adpcm_rate(coding), level.level, level.roughness,
            valid_groups(start, groups), int(groups));
    }
    // The voice copies the groups.
    host_work_add(uint64_t(groups) * ADPCM_GROUP_BYTES * HOST_WORK_PER_COPIED_BYTE);
    // The slot index comes back to soundmap_done as its argument.
    voice_start(start, groups, request.loops, coding, soundmap_done, int(slot - soundmap_slots));
    return 0;
}

} // namespace

// Flags are dropped without being set, and the voice is not stopped here.
void soundmap_reset()
{
    for (soundmap_slot& slot : soundmap_slots)
        slot = soundmap_slot{};
}

void soundmap_done(int slot)
{
    if (slot < 0 || slot >= SOUNDMAP_SLOTS)
        return;
    set_flag(soundmap_slots[slot].done_flag, 1);
    // Each play sets its flag at most once; a further report finds address 0 and writes nothing.
    soundmap_slots[slot].done_flag = 0;
}

int soundmap_call(uint32_t sub_code)
{
    switch (sub_code) {
    case SUB_CREATE:
        return create();
    case SUB_PLAY:
        return play();
    case SUB_STOP:
        log_line("        soundmap: stop\n");
        // D3 is not looked at: whichever soundmap is sounding ends, and its flag is set through
        // soundmap_done.
        voice_stop();
        return 0;
    default:
        log_line("        soundmap: SetStt sub %d (d3=%x a0=%06x) not implemented\n", int(sub_code),
                 call_reg(M68K_REG_D3), call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK);
        return 0;
    }
}

int soundmap_query(uint32_t sub_code)
{
    if (sub_code != QUERY_DESCRIPTOR) {
        log_line("        soundmap: GetStt sub %d not implemented\n", int(sub_code));
        return 0;
    }
    soundmap_slot* slot = slot_of_d3();
    if (!slot)
        return E_BAD_PATH;
    // The caller needs this address to set the groups and loops, since create writes only the
    // buffer address and the D4 word.
    call_set_reg(M68K_REG_A0, slot->descriptor);
    return 0;
}
