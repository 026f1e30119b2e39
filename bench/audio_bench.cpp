// Host time of the audio work per emulated second, beside the core's time for
// the same emulated second. The audio side runs a CD play of a real-time file
// (one 4-bit stereo 37 800 Hz audio sector in every 8, the others data
// sectors routed into play control lists) and a looping soundmap (8-bit mono,
// 18 900 Hz) through the mixer, with the 10 ms play steps and the per-field
// catch-up of the field run, and pulls the output as the window does. The
// core side runs the player headless on the busy benchmark disc. Both are
// measured in processor time (so other programs on the host count less), the
// best of three runs each.
//
//   build/bench/audio_bench [emulated seconds, default 120]

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/cd_play.h"
#include "audio/cd_play_start.h"
#include "audio/mixer.h"
#include "audio/soundmap.h"
#include "audio/voice.h"
#include "bench_arguments.h"
#include "cpu/m68k.h"
#include "io/disc_image.h"
#include "io/paths.h"
#include "kernel/allocator.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/cpu_binding.h"
#include "machine/memory.h"

namespace {

constexpr int RUNS = 3;

constexpr uint32_t FILE_LBN = 32;
constexpr uint32_t PCB = 0x300000, AUDIO_TABLE = 0x300100, DATA_TABLE = 0x300200, PCLS = 0x300400;
constexpr uint32_t BUFFERS = 0x310000, SOUND = 0x400000;
constexpr uint64_t CLOCK_HZ = 15000000;
constexpr uint32_t FILE_SECTORS = 75 * 20; // the play starts again at its end

void put_be32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (24 - 8 * i));
}

// A raw Mode 2 sector with its sub-header; returns its payload.
uint8_t* sector(std::vector<uint8_t>& image, uint32_t lbn, uint8_t channel, uint8_t submode, uint8_t coding)
{
    size_t end = size_t(lbn + 1) * DISC_RAW_SECTOR_BYTES;
    if (image.size() < end)
        image.resize(end);
    uint8_t* raw = image.data() + size_t(lbn) * DISC_RAW_SECTOR_BYTES;
    for (int i = 1; i < 11; ++i)
        raw[i] = 0xFF;
    raw[15] = 2;
    const uint8_t subheader[4] = {1, channel, submode, coding};
    for (int i = 0; i < 8; ++i)
        raw[16 + i] = subheader[i % 4];
    return raw + 24;
}

// Sound groups as an encoder writes them: both copies of the parameters
// agree, any filter, ranges 8 to 12 (so the sound stays within 16 bits, as
// real sound does), samples of noise.
void noise_groups(uint8_t* bytes, uint32_t groups, uint32_t& seed)
{
    for (uint32_t g = 0; g < groups; ++g) {
        uint8_t* group = bytes + 128 * g;
        for (uint32_t i = 16; i < 128; ++i) {
            seed = seed * 1103515245u + 12345u;
            group[i] = uint8_t(seed >> 16);
        }
        for (uint32_t unit = 0; unit < 8; ++unit) {
            seed = seed * 1103515245u + 12345u;
            uint8_t parameters = uint8_t((seed >> 16) % 4 << 4 | (8 + (seed >> 20) % 5));
            group[4 + unit] = parameters;
            group[unit < 4 ? unit : 4 + unit] = parameters;
        }
    }
}

// A disc whose root directory holds one real-time file of `sectors` sectors.
std::string write_disc(uint32_t sectors)
{
    std::vector<uint8_t> image;
    for (uint32_t lbn = 0; lbn < FILE_LBN; ++lbn)
        sector(image, lbn, 0, 0x08, 0);
    uint8_t* label = sector(image, DISC_LABEL_LBN, 0, 0x08, 0);
    const uint8_t label_start[] = {0x01, 'C', 'D', '-', 'I', ' '};
    std::copy(std::begin(label_start), std::end(label_start), label);
    put_be32(label + 148, 18);
    uint8_t* path_table = sector(image, 18, 0, 0x08, 0);
    path_table[0] = 1;
    put_be32(path_table + 2, 19);
    uint8_t* root = sector(image, 19, 0, 0x08, 0);
    const char name[] = "music";
    for (int record = 0, at = 0; record < 3; ++record) {
        uint8_t length = uint8_t(record < 2 ? 34 : 38);
        root[at] = length;
        put_be32(root + at + 6, record < 2 ? 19 : FILE_LBN);
        put_be32(root + at + 14, record < 2 ? 2048 : sectors * 2048);
        root[at + 32] = uint8_t(record < 2 ? 1 : 5);
        if (record == 1)
            root[at + 33] = 1;
        for (int i = 0; record == 2 && i < 5; ++i)
            root[at + 33 + i] = uint8_t(name[i]);
        at += length;
    }
    uint32_t seed = 1;
    for (uint32_t i = 0; i < sectors; ++i) {
        bool audio = i % 8 == 0;
        uint8_t* payload = sector(image, FILE_LBN + i, audio ? 0 : 1, audio ? 0x64 : 0x68, audio ? 0x01 : 0);
        if (audio) {
            noise_groups(payload, 18, seed);
            continue;
        }
        for (uint32_t b = 0; b < DISC_FORM2_PAYLOAD_BYTES; ++b) {
            seed = seed * 1103515245u + 12345u;
            payload[b] = uint8_t(seed >> 16);
        }
    }
    std::string path = "/tmp/vantrel-audio-bench.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(image.data(), 1, image.size(), file) != image.size()) {
        std::fprintf(stderr, "audio_bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(file);
    return path;
}

// The game's side of a play: a PCB selecting audio channel 0 and data
// channel 1, each routed into a list of 8 sectors that loops onto itself.
void make_play_request()
{
    mem_put_long(PCB + 4, 0);
    mem_put_long(PCB + 8, 0x3);
    mem_put_word(PCB + 12, 0x1);
    mem_put_long(PCB + 18, AUDIO_TABLE);
    mem_put_long(PCB + 22, DATA_TABLE);
    for (uint32_t n = 0; n < 2; ++n) {
        uint32_t pcl = PCLS + 0x40 * n;
        mem_put_long(pcl + 6, pcl);
        mem_put_long(pcl + 10, BUFFERS + 0x8000 * n);
        mem_put_long(pcl + 14, 8);
    }
    mem_put_long(AUDIO_TABLE, PCLS);
    mem_put_long(DATA_TABLE + 4, PCLS + 0x40);
}

void start_soundmap()
{
    uint32_t seed = 7;
    noise_groups(mem_ram + SOUND, 100, seed);
    m68k_set_reg(M68K_REG_D3, 0x14); // 8-bit mono, 18 900 Hz
    m68k_set_reg(M68K_REG_A0, SOUND);
    soundmap_call(0);
    uint32_t descriptor = soundmap_slots[0].descriptor;
    mem_put_word(descriptor + 4, 99);
    mem_put_word(descriptor + 6, 65535);
    m68k_set_reg(M68K_REG_D3, 1);
    m68k_set_reg(M68K_REG_A0, 0);
    soundmap_call(1);
}

double seconds_of(const timeval& time)
{
    return double(time.tv_sec) + 1e-6 * double(time.tv_usec);
}

double process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Processor time (user and system) of the finished children.
double children_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

struct AudioTimes {
    double audio;      // everything the sound costs, in processor seconds
    double disc_reads; // of which the play's sector reads from the image
};

AudioTimes time_audio(double emulated_seconds)
{
    mem_init();
    mem_alloc_init();
    cpu_binding_init();
    path_init();
    scheduler_set_clock(CLOCK_HZ, 50);
    kernel_reset();
    audio_reset();
    soundmap_reset();
    uint32_t steps = uint32_t(emulated_seconds * 100);
    if (!disc_open(write_disc(FILE_SECTORS).c_str())) {
        std::fprintf(stderr, "audio_bench: the disc does not open\n");
        std::exit(1);
    }
    make_play_request();
    start_soundmap();
    int16_t pulled[2 * 4096];
    uint32_t audio_sectors = 0;
    double start = process_cpu_seconds();
    for (uint32_t step = 1; step <= steps; ++step) {
        scheduler_clock.cycle_count = uint64_t(step) * (CLOCK_HZ / 100);
        if (!play_slots[0].active) {
            audio_sectors += play_slots[0].audio_sectors;
            cd_play_start(1, PCB, FILE_LBN, FILE_SECTORS);
        }
        cd_play_tick(100);
        if (step % 2 == 0) { // the field boundary
            audio_catch_up(audio_now());
            while (audio_pull(pulled, 4096) > 0) {
            }
        }
    }
    double spent = process_cpu_seconds() - start;
    audio_sectors += play_slots[0].audio_sectors;
    // The same number of sector reads alone.
    uint8_t payload[DISC_FORM2_PAYLOAD_BYTES], subheader[DISC_SUBHEADER_BYTES];
    double reads_start = process_cpu_seconds();
    for (uint32_t i = 0; i < steps * 3 / 4; ++i)
        disc_read_sector(FILE_LBN + i % FILE_SECTORS, payload, subheader);
    double reads = process_cpu_seconds() - reads_start;
    if (audio_sectors < steps * 3 / 4 / 8 || !sound_voice.active)
        std::fprintf(stderr, "audio_bench: the sound did not play throughout (%u audio sectors)\n",
                     audio_sectors);
    disc_close();
    std::remove("/tmp/vantrel-audio-bench.bin");
    return {spent, reads};
}

double time_core(double emulated_seconds)
{
    std::string command = std::string(VANTREL_BINARY_DIR) + "/vantrel --headless " + VANTREL_BINARY_DIR +
                          "/discs/bench_spinner.cue --nvram /tmp/vantrel-bench-nvram --seconds " +
                          std::to_string(emulated_seconds) + " 2>/dev/null";
    double start = children_cpu_seconds();
    int status = std::system(command.c_str());
    if (status != 0) {
        std::fprintf(stderr, "audio_bench: the busy disc's run failed (%d)\n", status);
        std::exit(1);
    }
    return children_cpu_seconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = bench_seconds(argc, argv, 120.0, "audio_bench [emulated seconds, default 120]");
    AudioTimes audio{1e30, 1e30};
    double core = 1e30;
    for (int run = 0; run < RUNS; ++run) {
        AudioTimes times = time_audio(seconds);
        audio.audio = std::min(audio.audio, times.audio);
        audio.disc_reads = std::min(audio.disc_reads, times.disc_reads);
        core = std::min(core, time_core(seconds));
    }
    double audio_ms = 1000 * audio.audio / seconds;
    double core_ms = 1000 * core / seconds;
    std::printf("audio per emulated second: %8.3f ms host (a CD play of 75 sectors, 9.4 of them 4-bit stereo "
                "audio; a looping 8-bit soundmap; 37 800 frames mixed and pulled)\n",
                audio_ms);
    std::printf("  of which sector reads:   %8.3f ms host\n", 1000 * audio.disc_reads / seconds);
    std::printf("core per emulated second:  %8.3f ms host (busy process, headless player)\n", core_ms);
    std::printf("audio / core:              %8.2f %%\n", 100 * audio_ms / core_ms);
    return 0;
}
