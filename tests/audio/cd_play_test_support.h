// CD play tests: a machine with a running process, a disc image built sector
// by sector (sub-headers chosen per sector), and a PCB with its three tables
// and PCLs in general memory.
#pragma once

#include <string>
#include <vector>

#include "audio/cd_play.h"
#include "audio/cd_play_start.h"
#include "audio/mixer.h"
#include "io/disc_image.h"
#include "tests/io/disc_test_helpers.h"
#include "tests/services/services_test_support.h"

namespace cd_play_test {

using namespace services_test;

constexpr uint32_t FILM = 100; // first LBN of the file played
constexpr uint32_t PCB = 0x300000;
constexpr uint32_t TABLES = 0x300100; // video, audio, data: 0x80 bytes apart
constexpr uint32_t PCLS = 0x301000;   // PCL n at PCLS + 0x40 n
constexpr uint32_t BUFFERS = 0x310000;

constexpr uint8_t EOR = 0x01, VIDEO = 0x02, AUDIO = 0x04, DATA = 0x08, TRIGGER = 0x10, FORM2 = 0x20,
                  EOF_ = 0x80;

inline uint32_t table(int kind)
{
    return TABLES + 0x80 * uint32_t(kind);
}
inline uint32_t pcl(int n)
{
    return PCLS + 0x40 * uint32_t(n);
}

// Sound groups that decode to `value` in every sample (filter 0, range 12).
inline void fill_constant_sound(uint8_t* payload, uint32_t bytes, int value)
{
    for (uint32_t at = 0; at + ADPCM_GROUP_BYTES <= bytes; at += ADPCM_GROUP_BYTES) {
        for (uint32_t i = 0; i < 16; ++i)
            payload[at + i] = 0x0C;
        for (uint32_t i = 16; i < ADPCM_GROUP_BYTES; ++i)
            payload[at + i] = uint8_t((value & 0x0F) | (value & 0x0F) << 4);
    }
}

class CdPlayTest : public ServicesTest {
  protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        audio_reset();
        player = &start("player");
        image = disc_test::make_cdi_image({{"film", FILM, 64 * 2048}});
    }
    void TearDown() override { disc_close(); }

    // Sector `lbn` with its sub-header; data sectors hold bytes naming their
    // position, audio sectors sound groups of `sound`.
    void sector(uint32_t lbn, int channel, uint8_t submode, uint8_t coding = 0, int sound = 1)
    {
        uint8_t* payload = image.payload(lbn, submode, uint8_t(channel));
        payload[-5] = payload[-1] = coding; // both copies of the sub-header's coding byte
        uint32_t bytes = (submode & FORM2) ? DISC_FORM2_PAYLOAD_BYTES : DISC_FORM1_PAYLOAD_BYTES;
        if (submode & AUDIO)
            fill_constant_sound(payload, bytes, sound);
        else
            for (uint32_t i = 0; i < bytes; ++i)
                payload[i] = disc_test::file_byte(lbn, i);
    }

    void open_disc()
    {
        disc_test::write_bytes(folder / "disc.bin", image.bytes);
        ASSERT_TRUE(disc_open((folder / "disc.bin").c_str()));
    }

    // The PCB with all three tables present and empty.
    static void make_pcb(uint32_t records, uint16_t signal, uint32_t chan, uint16_t achan)
    {
        mem_put_word(PCB, 0xFFFF); // cleared by the start
        mem_put_word(PCB + 2, signal);
        mem_put_long(PCB + 4, records);
        mem_put_long(PCB + 8, chan);
        mem_put_word(PCB + 12, achan);
        for (int kind = 0; kind < 3; ++kind) {
            mem_put_long(PCB + 14 + 4 * uint32_t(kind), table(kind));
            for (uint32_t i = 0; i < 32; ++i)
                mem_put_long(table(kind) + 4 * i, 0);
        }
    }

    // PCL n in channel `channel` of `kind`'s table (or linked later).
    static uint32_t make_pcl(int n, uint32_t buffer, uint32_t sectors, uint16_t signal = 0, uint32_t next = 0)
    {
        uint32_t at = pcl(n);
        for (uint32_t i = 0; i < 0x40; ++i)
            mem_put_byte(at + i, 0);
        mem_put_word(at + 4, signal);
        mem_put_long(at + 6, next);
        mem_put_long(at + 10, buffer);
        mem_put_long(at + 14, sectors);
        return at;
    }
    static void attach(int kind, int channel, uint32_t list)
    {
        mem_put_long(table(kind) + 4 * uint32_t(channel), list);
    }

    int start_play(uint32_t count, uint32_t pid = 0)
    {
        return cd_play_start(pid ? pid : player->pid, PCB, FILM, count);
    }

    // Steps of 10 ms until `count` more sectors of slot 0 have been read or
    // its play has ended.
    void deliver(uint32_t count, int slot = 0)
    {
        uint64_t target = play_slots[slot].lbn + count;
        for (int guard = 0; guard < 10000 && play_slots[slot].active && play_slots[slot].lbn < target;
             ++guard)
            cd_play_tick(100);
    }

    std::vector<uint16_t> signals() const
    {
        return std::vector<uint16_t>(player->signal_queue, player->signal_queue + player->signal_count);
    }
    static uint32_t status() { return mem_get_word(PCB); }

    ProcessDescriptor* player = nullptr;
    disc_test::RawImage image;
    disc_test::TempFolder folder;
};

} // namespace cd_play_test
