/*
 * Runs the emulated machine on one count of processor cycles, from which CD steps, ticks and
 * fields are all derived. run_until loops: advance_time catches those three up, scan_processes
 * picks a ready process, and run_slice executes it and adds the cycles it used. With nothing
 * ready, next_wake_cycle finds the next cycle at which something is due and the count jumps there.
 * call_sleep runs inside a slice and only marks the process; a later scan wakes it by comparing
 * tick_count, so time must be advanced before each scan.
 */
#include "kernel/scheduler.h"

#include "audio/cd_play.h"
#include "audio/mixer.h"
#include "cpu/m68k.h"
#include "kernel/alarms.h"
#include "kernel/dispatcher.h"
#include "kernel/events.h"
#include "kernel/kernel_state.h"
#include "kernel/process.h"
#include "kernel/signals.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state.h"
#include "video/render.h"

#include <cstdlib>
#include <cstring>
#include <memory>

SchedulerClock scheduler_clock;
int planet_pace = 100;
PcHistogramEntry pc_histogram[PC_HISTOGRAM_SIZE];

namespace {

constexpr uint64_t AUDIO_FRAMES_PER_SECOND = 37800;
constexpr int32_t NORMAL_TICK_RATE = 100;
constexpr int32_t SLOWEST_TICK_RATE = 25;
constexpr int CD_STEPS_PER_SECOND = 100;
constexpr int SLICES_PER_SECOND = 400;
constexpr int DUMP_INTERVAL_FIELDS = 50;
constexpr int DUMP_STACK_WORDS = 24;
constexpr int NO_SETTING = -1;

// Debug settings from the environment, read on first use.
struct DebugSettings {
    bool read = false;
    int pc_histogram_from = NO_SETTING; // VT_PCHIST_FROM: field at which the histogram is cleared
    int dump_from = NO_SETTING;         // VT_DUMP_FROM: first field of the register dumps
};
DebugSettings debug_settings;

// The environment is read once, so later changes have no effect. Text that is not a number becomes
// 0 through atoi, which means "from field 0", not "off".
const DebugSettings& debug()
{
    if (!debug_settings.read) {
        const char* pchist = std::getenv("VT_PCHIST_FROM");
        const char* dump = std::getenv("VT_DUMP_FROM");
        debug_settings.pc_histogram_from = pchist ? std::atoi(pchist) : NO_SETTING;
        debug_settings.dump_from = dump ? std::atoi(dump) : NO_SETTING;
        debug_settings.read = true;
    }
    return debug_settings;
}

// 150,000 cycles at the default clock. The floor of 1 keeps advance_time from dividing by zero at
// clocks below 100 cycles per second.
uint64_t cycles_per_cd_step()
{
    uint64_t cycles = scheduler_clock.cycles_per_second / CD_STEPS_PER_SECOND;
    return cycles ? cycles : 1;
}

// The pace can only slow the clock: 150 gives 100, 60 gives 60, 10 gives 25.
int32_t wanted_tick_rate()
{
    if (planet_pace >= NORMAL_TICK_RATE || !is_module_running("cdi_tribes"))
        return NORMAL_TICK_RATE;
    return planet_pace < SLOWEST_TICK_RATE ? SLOWEST_TICK_RATE : planet_pace;
}

// Rebases the tick count when the rate changes, so ticks already counted stand and only later
// cycles use the new period. Without it, going from 100 to 50 at tick 200 (cycle 30,000,000) would
// give a target of 100, and ticks would stall until it caught up.
void update_tick_rate()
{
    int32_t rate = wanted_tick_rate();
    if (rate == scheduler_clock.tick_rate)
        return;
    scheduler_clock.cycle_base = scheduler_clock.cycle_count;
    scheduler_clock.tick_base = scheduler_clock.tick_count;
    scheduler_clock.tick_rate = rate;
}

// VT_PEEK is a comma-separated list of hex addresses; 16 bytes are logged from each. Parsing ends
// at the first item without digits or the first separator that is not a comma.
void log_peeks()
{
    const char* text = std::getenv("VT_PEEK");
    while (text && *text) {
        char* end = nullptr;
        uint32_t address = uint32_t(std::strtoul(text, &end, 16)) & MEM_ADDRESS_MASK;
        if (end == text)
            return;
        log_line("          peek %06x: %08x %08x %08x %08x\n", address, mem_get_long(address),
                 mem_get_long(address + 4), mem_get_long(address + 8), mem_get_long(address + 12));
        if (*end != ',')
            return;
        text = end + 1;
    }
}

void dump_registers()
{
    // Registers can only be read through the core, so its state is set aside, the process's saved
    // context is loaded for the dump, and the core is put back at the end. current_process must
    // not be null; dump_due checks that.
    auto saved = std::make_unique<uint8_t[]>(m68k_context_size());
    m68k_save_context(saved.get());
    m68k_restore_context(current_process->context.get());
    log_line("        DUMP field %d %s pc %06x\n", rendered_fields, current_process->name,
             m68k_get_reg(M68K_REG_PC) & MEM_ADDRESS_MASK);
    for (int n = 0; n < 8; ++n)
        log_line("          D%d=%08x A%d=%08x\n", n, m68k_get_reg(M68kRegister(M68K_REG_D0 + n)), n,
                 m68k_get_reg(M68kRegister(M68K_REG_A0 + n)));
    log_line("          stack:");
    uint32_t stack = m68k_get_reg(M68K_REG_A7);
    for (int i = 0; i < DUMP_STACK_WORDS; ++i)
        log_line(" %08x", mem_get_long(stack + 4 * uint32_t(i)));
    log_line("\n");
    log_peeks();
    m68k_restore_context(saved.get());
}

// With a start of 100, dumps come at fields 100, 150, 200 and so on; a negative start turns them
// off.
bool dump_due()
{
    int from = debug().dump_from;
    return from >= 0 && current_process && rendered_fields >= from &&
           (rendered_fields - from) % DUMP_INTERVAL_FIELDS == 0;
}

// The vertical blank: signals, sound, picture and the line event's pulses.
void field_work()
{
    if (debug().pc_histogram_from >= 0 && debug().pc_histogram_from == rendered_fields)
        pc_histogram_clear();
    if (dump_due())
        dump_registers();
    send_vblank_signals();
    // Passes the absolute audio position, not a difference, so rounding does not add up from field
    // to field: cycle 300,000 gives frame 756.
    audio_catch_up(scheduler_clock.cycle_count * AUDIO_FRAMES_PER_SECOND / scheduler_clock.cycles_per_second);
    int interrupts = render_field();
    if (line_event_exists())
        for (int i = 0; i < (interrupts > 1 ? interrupts : 1); ++i)
            pulse_line_event();
}

struct ScanResult {
    ProcessDescriptor* picked = nullptr;
    bool any_live = false;
    // Set by a sleeper that is not yet due or an event waiter, not by a process in PROC_WAITING.
    // It only feeds the deadlock report.
    bool blocked = false;
};

ScanResult scan_processes()
{
    ScanResult result;
    uint64_t now = scheduler_clock.tick_count;
    for (int i = 0; i < PROCESS_TABLE_SIZE; ++i) {
        int slot = (scheduler_clock.rr_start + i) % PROCESS_TABLE_SIZE;
        ProcessDescriptor& process = process_table[slot];
        bool pickable = false;
        switch (process.state) {
        case PROC_SLEEPING:
            result.any_live = true;
            // A wake_tick of 0 has no time limit, so only a queued signal ends that sleep. The
            // signal stays queued here; run_slice has it delivered.
            if ((process.wake_tick != 0 && now >= process.wake_tick) || process.signal_count > 0) {
                process.state = PROC_ACTIVE;
                pickable = true;
            } else {
                result.blocked = true;
            }
            break;
        // The scan never readies an event waiter; its state has to be changed elsewhere before it
        // can be picked.
        case PROC_EVENT_WAIT:
            result.any_live = true;
            result.blocked = true;
            break;
        case PROC_ACTIVE:
            result.any_live = true;
            pickable = true;
            break;
        case PROC_WAITING:
            result.any_live = true;
            break;
        default:
            break;
        }
        if (pickable && !result.picked) {
            result.picked = &process;
            // The next scan starts behind the picked slot, so a process that stays active cannot
            // shut out the others. After slot 15 comes slot 0.
            scheduler_clock.rr_start = (slot + 1) % PROCESS_TABLE_SIZE;
        }
    }
    return result;
}

// Frees dead processes whose parent no longer holds a slot.
void reap_orphans()
{
    // find_process also finds dead parents, so a dead child keeps its slot until its parent's slot
    // is free.
    for (ProcessDescriptor& process : process_table)
        if (process.state == PROC_DEAD && !find_process(process.parent_pid))
            process.state = PROC_FREE;
}

void run_slice(ProcessDescriptor& process)
{
    current_process = &process;
    m68k_restore_context(process.context.get());
    // The context must be in the core first, because delivering a signal works on the loaded
    // registers. If the process is no longer active afterwards, the slice ends without using any
    // cycles.
    deliver_signal(process);
    if (process.state != PROC_ACTIVE)
        return;
    int used = m68k_execute(int(time_slice_cycles()));
    // Counts at least one cycle, so emulated time moves on even if the core reports none used.
    scheduler_clock.cycle_count += used > 0 ? uint64_t(used) : 1;
    // A process that went to sleep during the slice is still live and must be saved, or it would
    // resume from an old state. The histogram thus gets one sample per slice, taken at its end.
    if (process_is_live(process)) {
        m68k_save_context(process.context.get());
        pc_histogram_record(m68k_get_reg(M68K_REG_PC) & MEM_ADDRESS_MASK, process.pid);
    }
    reap_orphans();
}

// Inverse of the tick target in advance_time: with tick base 200, cycle base 30,000,000 and rate
// 100, tick 203 falls at cycle 30,450,000. A tick before the base returns the base cycle, since
// the unsigned subtraction would wrap.
uint64_t tick_to_cycle(uint64_t tick)
{
    if (tick < scheduler_clock.tick_base)
        return scheduler_clock.cycle_base;
    return scheduler_clock.cycle_base + (tick - scheduler_clock.tick_base) * tick_period_cycles();
}

// True when the next field's work may wake the process, through a pulse of the line event or
// through its armed vblank signal.
bool waits_for_field(const ProcessDescriptor& process)
{
    if (process.state == PROC_EVENT_WAIT)
        return line_event_exists() && process.wait_event_id == line_event_id();
    return process.state == PROC_SLEEPING && vblank_signal[process_slot(process)] != 0;
}

// The next cycle at which something can happen while every process is
// blocked; false when nothing ever will.
bool next_wake_cycle(uint64_t* cycle)
{
    // The output parameter briefly holds a tick here, not a cycle. The earliest of this alarm and
    // the timed sleepers is converted later by tick_to_cycle.
    bool have_tick = next_alarm_tick(cycle);
    uint64_t tick = have_tick ? *cycle : 0;
    bool field_needed = false;
    for (const ProcessDescriptor& process : process_table) {
        if (process.state == PROC_SLEEPING && process.wake_tick != 0 &&
            (!have_tick || process.wake_tick < tick)) {
            tick = process.wake_tick;
            have_tick = true;
        }
        field_needed = field_needed || waits_for_field(process);
    }
    bool have = false;
    uint64_t best = 0;
    auto consider = [&](uint64_t candidate) {
        if (!have || candidate < best)
            best = candidate;
        have = true;
    };
    if (have_tick)
        consider(tick_to_cycle(tick));
    // While a CD play is on, idle time stops at each step: after 7 steps the next is at cycle
    // 1,200,000 with the default clock.
    if (cd_play_any())
        consider((scheduler_clock.cd_step_count + 1) * cycles_per_cd_step());
    // Fields limit the jump only if a process waits for one. Otherwise the jump may pass several,
    // and advance_time then works them off one by one.
    if (field_needed)
        consider(scheduler_clock.next_field_cycle);
    *cycle = best;
    return have;
}

void report_deadlock(bool blocked)
{
    log_line("*** deadlock: all processes blocked with nothing pending (sleeping=%d)\n", blocked ? 1 : 0);
    for (const ProcessDescriptor& process : process_table)
        if (process.state != PROC_FREE)
            log_line("    process %d %-14s state %d ev %x\n", int(process.pid), process.name,
                     int(process.state), process.wait_event_id);
}

// Catches up ticks, CD steps and fields to the final count, so the caller does not see clocks
// lagging behind it.
int target_reached()
{
    advance_time();
    return RUN_TARGET_REACHED;
}

} // namespace

void pc_histogram_clear()
{
    for (PcHistogramEntry& entry : pc_histogram)
        entry = PcHistogramEntry{};
}

void pc_histogram_record(uint32_t pc, uint32_t pid)
{
    // The shift leaves the top 8 bits, an index from 0 to 255 that fits the 256 entries; a
    // different table size needs a different shift.
    uint32_t index = (pc * 0x9E3779B1u) >> 24;
    for (int probe = 0; probe < PC_HISTOGRAM_SIZE; ++probe) {
        PcHistogramEntry& entry = pc_histogram[(index + uint32_t(probe)) % PC_HISTOGRAM_SIZE];
        // Entries are never removed singly, so the first empty one proves the pc is not in the
        // table. When all 256 are taken, a new pc is dropped.
        if (entry.count == 0) {
            entry = {pc, pid, 1};
            return;
        }
        // Matches on pc alone; the entry keeps the pid that first recorded it.
        if (entry.pc == pc) {
            ++entry.count;
            return;
        }
    }
}

void scheduler_set_clock(uint64_t cycles_per_second, unsigned fields_per_second)
{
    // A zero rate would divide by zero; such settings keep the defaults.
    if (cycles_per_second != 0)
        scheduler_clock.cycles_per_second = cycles_per_second;
    if (fields_per_second != 0)
        scheduler_clock.fields_per_second = fields_per_second;
}

// Only the two configured rates survive. tick_rate returns to 100 and next_field_cycle to 0, which
// makes advance_time set the first field again.
void scheduler_reset()
{
    SchedulerClock settings = scheduler_clock;
    scheduler_clock = SchedulerClock{};
    scheduler_clock.cycles_per_second = settings.cycles_per_second;
    scheduler_clock.fields_per_second = settings.fields_per_second;
}

uint64_t cycle_count()
{
    return scheduler_clock.cycle_count;
}

uint64_t tick_count()
{
    return scheduler_clock.tick_count;
}

// 300,000 cycles by default. It must not be 0: advance_time adds it on each pass of its field
// loop, which would then never end.
uint64_t field_period_cycles()
{
    uint64_t cycles = scheduler_clock.cycles_per_second / scheduler_clock.fields_per_second;
    return cycles ? cycles : 1;
}

// 150,000 cycles at rate 100 and 600,000 at rate 25, with the default clock. tick_rate must be
// positive.
uint64_t tick_period_cycles()
{
    uint64_t cycles = scheduler_clock.cycles_per_second / 100 * 100 / uint64_t(scheduler_clock.tick_rate);
    return cycles ? cycles : 1;
}

// 37,500 cycles at the default clock, or 2.5 ms of emulated time.
uint64_t time_slice_cycles()
{
    uint64_t cycles = scheduler_clock.cycles_per_second / SLICES_PER_SECOND;
    return cycles ? cycles : 1;
}

void advance_time()
{
    SchedulerClock& clock = scheduler_clock;
    // Must come before the tick target is computed, as it may change the base and the period used
    // there.
    update_tick_rate();
    uint64_t cd_steps = clock.cycle_count / cycles_per_cd_step();
    while (clock.cd_step_count < cd_steps) {
        // The count goes up before the call, here and for ticks below, so code run by the handler
        // already sees the new step or tick.
        ++clock.cd_step_count;
        cd_play_tick(CD_STEPS_PER_SECOND);
    }
    uint64_t tick_target = clock.tick_base + (clock.cycle_count - clock.cycle_base) / tick_period_cycles();
    while (clock.tick_count < tick_target) {
        ++clock.tick_count;
        fire_alarms();
    }
    // Puts the first field one full period after cycle 0, not at cycle 0 itself.
    if (clock.next_field_cycle == 0)
        clock.next_field_cycle = field_period_cycles();
    while (clock.cycle_count >= clock.next_field_cycle) {
        field_work();
        // Adds to the old boundary, not to the cycle count, so overruns do not shift later fields:
        // field work done at cycle 310,000 still leaves the next at 600,000.
        clock.next_field_cycle += field_period_cycles();
    }
}

int run_until(uint64_t target_cycle)
{
    SchedulerClock& clock = scheduler_clock;
    if (fatal_stopped())
        return RUN_FATAL_STOP;
    if (clock.cycle_count >= target_cycle)
        return target_reached();
    for (;;) {
        advance_time();
        if (fatal_stopped())
            return RUN_FATAL_STOP;
        ScanResult scan = scan_processes();
        if (!scan.any_live)
            return RUN_NO_PROCESS;
        if (scan.picked) {
            // A slice is not shortened to fit the target, so the count may end past it: starting
            // at 290,000 with target 300,000, it can reach about 327,500.
            run_slice(*scan.picked);
            if (fatal_stopped())
                return RUN_FATAL_STOP;
            if (clock.cycle_count >= target_cycle)
                return target_reached();
            continue;
        }
        uint64_t wake = 0;
        if (!next_wake_cycle(&wake)) {
            report_deadlock(scan.blocked);
            return RUN_DEADLOCK;
        }
        // A wake cycle that is not ahead of the count still moves time by one cycle, so the loop
        // cannot stand still.
        uint64_t next = clock.cycle_count < wake ? wake : clock.cycle_count + 1;
        // Nothing is due before the target, so the idle time is cut off exactly there.
        if (target_cycle < next) {
            clock.cycle_count = target_cycle;
            return target_reached();
        }
        clock.cycle_count = next;
        if (clock.cycle_count >= target_cycle)
            return target_reached();
    }
}

void call_sleep()
{
    ProcessDescriptor& process = *current_process;
    uint32_t duration = call_reg(M68K_REG_D0);
    uint64_t ticks = duration & 0x7FFFFFFF;
    log_line(" %u ticks%s\n", duration != 0 ? unsigned(ticks) : 0u, duration != 0 ? "" : " (until signal)");
    // With a signal already queued the call returns at once: D0 is left alone and the slice goes
    // on.
    if (process.signal_count > 0) {
        call_succeed();
        return;
    }
    uint64_t now = scheduler_clock.tick_count;
    if (duration == 0) {
        process.state = PROC_SLEEPING;
        process.wake_tick = 0;
    } else if (duration & 0x80000000) {
        // With bit 31 set, the rest counts 1/256 seconds, converted at a fixed 100 ticks per
        // second: 0x80000100 gives 100 ticks. 0x80000002 rounds down to 0, so the process stays
        // active and only gives up its slice.
        ticks = (ticks * 100) >> 8;
        if (ticks != 0) {
            process.state = PROC_SLEEPING;
            process.wake_tick = now + ticks;
        }
    } else if (ticks > 1) {
        process.state = PROC_SLEEPING;
        // The current, partly elapsed tick counts as the first: 5 ticks at tick 200 wake at 204. A
        // duration of 1 only gives up the slice.
        process.wake_tick = now + ticks - 1;
    }
    call_set_reg(M68K_REG_D0, 0);
    call_succeed();
    // Without this the process would run on to the end of its slice although marked as sleeping.
    m68k_end_timeslice();
}

// Fields carry no names, so scheduler_state_load must read them in the same order and widths.
void scheduler_state_save(StateWriter& writer)
{
    const SchedulerClock& clock = scheduler_clock;
    writer.begin_section("SCHD");
    writer.u64(clock.cycles_per_second);
    writer.u32(clock.fields_per_second);
    writer.u64(clock.cycle_count);
    writer.u64(clock.tick_count);
    writer.i32(clock.tick_rate);
    writer.u64(clock.tick_base);
    writer.u64(clock.cycle_base);
    writer.u64(clock.cd_step_count);
    writer.u64(clock.next_field_cycle);
    writer.i32(clock.rr_start);
    for (const PcHistogramEntry& entry : pc_histogram) {
        writer.u32(entry.pc);
        writer.u32(entry.pid);
        writer.u32(entry.count);
    }
    writer.end_section();
}

void scheduler_state_load(StateReader& reader)
{
    // Without this section the clock and histogram keep their present values.
    if (!reader.open_section("SCHD"))
        return;
    SchedulerClock& clock = scheduler_clock;
    clock.cycles_per_second = reader.u64();
    clock.fields_per_second = reader.u32();
    clock.cycle_count = reader.u64();
    clock.tick_count = reader.u64();
    clock.tick_rate = reader.i32();
    clock.tick_base = reader.u64();
    clock.cycle_base = reader.u64();
    clock.cd_step_count = reader.u64();
    clock.next_field_cycle = reader.u64();
    // rr_start is a slot index, so the limit passed is the last slot, 15.
    clock.rr_start = int32_t(reader.count(PROCESS_TABLE_SIZE - 1));
    for (PcHistogramEntry& entry : pc_histogram) {
        entry.pc = reader.u32();
        entry.pid = reader.u32();
        entry.count = reader.u32();
    }
    // Rates of zero would divide by zero.
    if (clock.cycles_per_second == 0 || clock.fields_per_second == 0 || clock.tick_rate <= 0)
        reader.fail("the clock rates are out of range");
}
