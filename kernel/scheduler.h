// The emulated clock and the scheduler: runs the machine up to a target cycle
// count, alternating time advance (CD steps, ticks and alarms, field work) with
// round-robin time slices of the processes, and jumps idle time.
#pragma once

#include <cstdint>

// Results of run_until.
constexpr int RUN_TARGET_REACHED = 1;
constexpr int RUN_NO_PROCESS = 0;
constexpr int RUN_DEADLOCK = -2;
// A fatal stop that returned (the window's): the machine stands where it
// stopped until it is reset or a state is loaded.
constexpr int RUN_FATAL_STOP = -3;

constexpr int PC_HISTOGRAM_SIZE = 256;

struct SchedulerClock {
    uint64_t cycles_per_second = 15000000;
    unsigned fields_per_second = 50;
    uint64_t cycle_count = 0;      // processor cycles since reset: emulated time
    uint64_t tick_count = 0;       // OS-9 ticks since reset
    int32_t tick_rate = 100;       // ticks per emulated second in force
    uint64_t tick_base = 0;        // tick count when tick_rate last changed
    uint64_t cycle_base = 0;       // cycle count when tick_rate last changed
    uint64_t cd_step_count = 0;    // 10 ms CD play steps delivered
    uint64_t next_field_cycle = 0; // 0 = not yet set
    int32_t rr_start = 0;          // slot where the next scheduling scan starts
};
extern SchedulerClock scheduler_clock;

// Planet pace in percent (default 100): below 100 slows the tick clock while
// "cdi_tribes" runs.
extern int planet_pace;

struct PcHistogramEntry {
    uint32_t pc;
    uint32_t pid;
    uint32_t count; // 0 = empty
};
extern PcHistogramEntry pc_histogram[PC_HISTOGRAM_SIZE];
void pc_histogram_clear();
void pc_histogram_record(uint32_t pc, uint32_t pid);

void scheduler_set_clock(uint64_t cycles_per_second, unsigned fields_per_second);
// Sets the clocks back to 0 (kernel reset); the settings stay.
void scheduler_reset();

// Runs until the cycle count reaches `target_cycle`: 1 reached, 0 no live
// process, -2 deadlock, -3 fatal stop.
int run_until(uint64_t target_cycle);
uint64_t cycle_count();
uint64_t tick_count();
// Brings CD steps, ticks, alarms and field work up to the cycle count.
void advance_time();

// Derived lengths, in cycles.
uint64_t field_period_cycles();
uint64_t tick_period_cycles();
uint64_t time_slice_cycles();

// F$Sleep; completes the trace line the dispatcher began.
void call_sleep();

// At the end of a headless run: runs to `cycle` once more, then logs the
// hottest program counters. Returns the run status (the last exit status, or -2).
int run_end_report(uint64_t cycle);
