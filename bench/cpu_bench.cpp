// Speed of the 68000 core on a fixed guest instruction mix: moves, arithmetic,
// compares and branches, MOVEM, multiplies and divides, indexed and
// displacement modes, a subroutine call. Prints emulated instructions and
// cycles per host second (of processor time) and the cost of one context save plus restore.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "cpu/m68k.h"
#include "machine/memory.h"

namespace {

constexpr uint32_t CODE_ADDRESS = 0x010000;
constexpr uint32_t DATA_ADDRESS = 0x020000;
constexpr uint32_t DATA_BYTES = 0x1000;
constexpr uint32_t STACK_TOP = 0x030000;
constexpr int SLICE_CYCLES = 37500; // 1/400 s at 15 MHz, the scheduler's slice
constexpr double MINIMUM_SECONDS = 1.5;
constexpr int CONTEXT_ROUND_TRIPS = 2000000;

// The guest loop (assembled by hand, at CODE_ADDRESS).
const uint16_t GUEST_PROGRAM[] = {
    0x41F9, 0x0002, 0x0000, // start: lea     $20000,a0
    0x3E3C, 0x01FF,         //        move.w  #511,d7
    0x2218,                 // loop:  move.l  (a0)+,d1
    0x3081,                 //        move.w  d1,(a0)
    0xD081,                 //        add.l   d1,d0
    0x0441, 0x0003,         //        subi.w  #3,d1
    0xB280,                 //        cmp.l   d0,d1
    0x6602,                 //        bne.s   skip
    0x5282,                 //        addq.l  #1,d2
    0x48E7, 0xF0C0,         // skip:  movem.l d0-d3/a0-a1,-(sp)
    0x4CDF, 0x030F,         //        movem.l (sp)+,d0-d3/a0-a1
    0xC6C1,                 //        mulu.w  d1,d3
    0x86FC, 0x0007,         //        divu.w  #7,d3
    0x2828, 0x0004,         //        move.l  4(a0),d4
    0x3C00,                 //        move.w  d0,d6
    0x0246, 0x003E,         //        andi.w  #$3e,d6
    0x1A30, 0x6000,         //        move.b  0(a0,d6.w),d5
    0xE58C,                 //        lsl.l   #2,d4
    0xE245,                 //        asr.w   #1,d5
    0xC9C5,                 //        muls.w  d5,d4
    0x89FC, 0x007B,         //        divs.w  #123,d4
    0x4A84,                 //        tst.l   d4
    0x6702,                 //        beq.s   *+4
    0x4445,                 //        neg.w   d5
    0x4EBA, 0x000C,         //        jsr     sub(pc)
    0x51CF, 0xFFBE,         //        dbra    d7,loop
    0x6000, 0xFFB0,         //        bra     start
    0x4E71,                 //        nop
    0xD445,                 // sub:   add.w   d5,d2
    0x2142, 0x0008,         //        move.l  d2,8(a0)
    0x4E75,                 //        rts
};

void load_guest()
{
    mem_init();
    mem_put_long(0, STACK_TOP);
    mem_put_long(4, CODE_ADDRESS);
    uint32_t address = CODE_ADDRESS;
    for (uint16_t word : GUEST_PROGRAM) {
        mem_put_word(address, word);
        address += 2;
    }
    // Fixed pseudo-random data, so multiplies and divides see varied operands.
    uint32_t seed = 0x2545F491;
    for (uint32_t offset = 0; offset < DATA_BYTES; offset += 4) {
        seed = seed * 1664525u + 1013904223u;
        mem_put_long(DATA_ADDRESS + offset, seed);
    }
    m68k_init();
    m68k_set_cpu_type_68000();
    m68k_pulse_reset();
}

// Processor time of this program, so that other load on the host does not
// count against the core.
double cpu_seconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Runs slices until the minimum processor time has passed; returns the
// cycles run.
int64_t timed_run(double& seconds)
{
    load_guest();
    int64_t cycles = 0;
    double start = cpu_seconds();
    do {
        for (int i = 0; i < 100; i++)
            cycles += m68k_execute(SLICE_CYCLES);
        seconds = cpu_seconds() - start;
    } while (seconds < MINIMUM_SECONDS);
    return cycles;
}

// Replays the same deterministic run one instruction at a time up to the
// same cycle count, to count its instructions exactly.
int64_t count_instructions(int64_t cycles)
{
    load_guest();
    int64_t instructions = 0;
    for (int64_t done = 0; done < cycles; instructions++)
        done += m68k_execute(1);
    return instructions;
}

double context_round_trip_nanoseconds()
{
    std::vector<uint8_t> block(m68k_context_size());
    double start = cpu_seconds();
    for (int i = 0; i < CONTEXT_ROUND_TRIPS; i++) {
        m68k_save_context(block.data());
        m68k_restore_context(block.data());
    }
    return (cpu_seconds() - start) * 1e9 / CONTEXT_ROUND_TRIPS;
}

} // namespace

int main()
{
    double seconds = 0;
    int64_t cycles = timed_run(seconds);
    int64_t instructions = count_instructions(cycles);
    std::printf("cpu_bench: %lld instructions, %lld cycles in %.3f s of processor time\n",
                (long long)instructions, (long long)cycles, seconds);
    std::printf("emulated instructions per host second: %.1f million\n", instructions / seconds / 1e6);
    std::printf("emulated cycles per host second: %.1f million\n", cycles / seconds / 1e6);
    std::printf("context save + restore (%zu bytes): %.1f ns\n", m68k_context_size(),
                context_round_trip_nanoseconds());
    return 0;
}
