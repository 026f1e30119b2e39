// Speed of the display renderer. Prints fields per host second (processor
// time) of render_field for two pictures that compose every position of
// every line:
//   (a) a CLUT8 plane A mixed with a CLUT7 plane B (entries 128-255, plane
//       B's 8-bit coding), both opaque, with region entries changing both
//       weights along each line;
//   (b) a DYUV plane B under a CLUT7 overlay on plane A whose colour key
//       leaves most of the picture to the DYUV plane;
// the same two with their pixels skipped (a field nobody looks at), and the
// demo disc's emulated seconds per host second headless, without shots and
// with a PNG of every field.
//
//   build/bench/video_bench [demo seconds, default 11]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_arguments.h"
#include "machine/memory.h"
#include "video/display_regs.h"
#include "video/display_tables.h"
#include "video/render.h"

namespace {

constexpr uint32_t PLANE_A_BYTES = 0x200000;
constexpr uint32_t PLANE_B_BYTES = 0x280000;
constexpr uint32_t PLANE_SPAN = 0x40000; // bytes of plane data per plane, more than a field reads
constexpr double MINIMUM_SECONDS = 1.5;

uint32_t noise_state = 1;
uint8_t noise()
{
    noise_state = noise_state * 1103515245 + 12345;
    return uint8_t(noise_state >> 16);
}

void set_program(int channel, const std::vector<uint32_t>& instructions)
{
    display_table& fct = fct_table[channel];
    fct = display_table{};
    fct.in_use = 1;
    fct.size = int(instructions.size());
    fct.instr = instructions;
    exec_fct[channel] = channel;
}

std::vector<uint32_t> clut_loads(int bank, uint32_t seed)
{
    std::vector<uint32_t> loads = {0xC3000000 | uint32_t(bank)};
    for (uint32_t i = 0; i < 64; ++i)
        loads.push_back((0x80 + i) << 24 | ((i * seed) & 0xFFFFFF));
    return loads;
}

void append(std::vector<uint32_t>& to, const std::vector<uint32_t>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

uint32_t region(int x, int operation, int weight)
{
    return uint32_t(operation) << 20 | uint32_t(weight) << 10 | uint32_t(x);
}

// (a): smooth CLUT8 shading with noise in plane A, a CLUT7 pattern in plane
// B, weights crossfading in five regions along the line.
void setup_clut_mix()
{
    for (uint32_t i = 0; i < PLANE_SPAN; ++i) {
        uint32_t x = i % 384, y = i / 384;
        mem_put_byte(PLANE_A_BYTES + i, uint8_t((x / 2 + y) ^ (noise() & 7)));
        mem_put_byte(PLANE_B_BYTES + i, uint8_t(((x / 8) * 5 + y / 4) & 0x7F));
    }
    std::vector<uint32_t> a = {0xC0000301, 0xC1000808, 0xD8000009, 0xDB00003F, 0x40000000 | PLANE_A_BYTES};
    for (int bank = 0; bank < 4; ++bank)
        append(a, clut_loads(bank, 0x010203 + uint32_t(bank) * 0x1F0000));
    append(a, {0xD0000000 | region(128, 4, 48), 0xD1000000 | region(256, 14, 16),
               0xD2000000 | region(384, 4, 32), 0xD3000000 | region(512, 6, 32),
               0xD4000000 | region(640, 12, 8)});
    set_program(0, a);
    set_program(1, {0xDC000020, 0x40000000 | PLANE_B_BYTES});
}

// (b): a DYUV picture of noisy deltas behind a CLUT7 overlay that is mostly
// its key colour (entry 0) with blocks of text-like pixels.
void setup_dyuv_overlay()
{
    for (uint32_t i = 0; i < PLANE_SPAN; ++i) {
        uint32_t x = i % 384, y = i / 384;
        bool text = (y / 16) % 4 == 1 && (x / 6 + y) % 3 == 0;
        mem_put_byte(PLANE_A_BYTES + i, text ? uint8_t(1 + (x & 15)) : 0);
        mem_put_byte(PLANE_B_BYTES + i, noise());
    }
    std::vector<uint32_t> a = {0xC0000503, 0xC1800801, 0xC4000000,
                               0xC7000000, 0xDB00003F, 0x40000000 | PLANE_A_BYTES};
    append(a, clut_loads(0, 0x030507));
    append(a, clut_loads(1, 0x0B0D11));
    a[7] = 0x80000000; // the load of entry 0: the key colour, black
    set_program(0, a);
    set_program(1, {0xCB108080, 0xDC00003F, 0x40000000 | PLANE_B_BYTES});
}

double processor_seconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void measure(const char* label, void (*setup)(), bool pixels)
{
    mem_init();
    video_reset();
    video_options = VideoOptions{};
    video_options.plane_only = PLANE_ONLY_OFF;
    video_options.compose_from_field = pixels ? 0 : 0x7FFFFFFF;
    setup();
    render_field(); // warm up
    int fields = 0;
    double start = processor_seconds(), elapsed = 0;
    while (elapsed < MINIMUM_SECONDS) {
        for (int i = 0; i < 100; ++i)
            render_field();
        fields += 100;
        elapsed = processor_seconds() - start;
    }
    std::printf("%-46s %9.0f fields per host second\n", label, fields / elapsed);
}

// The player on the demo disc, as a program; wall time, since it is another
// process.
void measure_demo(const char* label, double seconds, const char* extra)
{
    std::string shots = "/tmp/vantrel-video-bench-shots";
    std::string command = "rm -rf " + shots + " && mkdir -p " + shots + " && " + VANTREL_BINARY_DIR +
                          "/vantrel --headless " + VANTREL_BINARY_DIR +
                          "/discs/demo.cue --nvram /tmp/vantrel-video-bench-nvram --seconds " +
                          std::to_string(seconds) + " " + extra + " 2>/dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "video_bench: the demo run failed (%d)\n", status);
        std::exit(1);
    }
    std::printf("%-46s %9.1f emulated s per host s (%.1f s in %.2f s)\n", label, seconds / host, seconds,
                host);
}

} // namespace

int main(int argc, char** argv)
{
    double demo_seconds = bench_seconds(argc, argv, 11.0, "video_bench [demo seconds, default 11]");
    measure("(a) CLUT8 + CLUT7 mixed, five regions", setup_clut_mix, true);
    measure("(b) DYUV under a CLUT7 overlay", setup_dyuv_overlay, true);
    measure("(a) with its pixels skipped", setup_clut_mix, false);
    measure("(b) with its pixels skipped", setup_dyuv_overlay, false);
    measure_demo("demo disc headless, no shots", demo_seconds, "");
    measure_demo("demo disc headless, --shots DIR:1", demo_seconds,
                 "--shots /tmp/vantrel-video-bench-shots:1");
    return 0;
}
