/*
 * Sending and delivery are separate steps. send_signal ends a sleep or event wait at once and puts
 * the code in the target's queue; deliver_signal later takes the oldest code, while that process's
 * context is in the core, and either kills the process or diverts it into its intercept routine.
 * in_intercept then holds back further codes, except a SIG_KILL at the head, until
 * call_return_from_intercept restores the saved context. The vblank table is a one-shot source
 * that feeds the same send path.
 */
#include "kernel/signals.h"

#include "cpu/m68k.h"
#include "kernel/dispatcher.h"
#include "kernel/kernel_state.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
#include "machine/state.h"

#include <cstring>

uint32_t vblank_signal[PROCESS_TABLE_SIZE];

namespace {

void end_wait(ProcessDescriptor& target)
{
    scratch_context_enter(target);
    if (target.state == PROC_SLEEPING) {
        uint64_t now = tick_count();
        // A sleeper gets the ticks it had left: wake_tick 150 at tick 120 gives 30. Comparing
        // first keeps an overdue wake from wrapping to a huge unsigned value.
        call_set_reg(M68K_REG_D0, target.wake_tick > now ? uint32_t(target.wake_tick - now) : 0);
    } else {
        call_fail(E_EVENT_SIGNALLED);
    }
    scratch_context_leave(target);
    target.state = PROC_ACTIVE;
}

// The queue must not be empty. With codes 5, 7, 9 it returns 5, and the lowered count makes the
// move shift just 7 and 9.
uint16_t take_oldest_signal(ProcessDescriptor& process)
{
    uint16_t code = process.signal_queue[0];
    --process.signal_count;
    std::memmove(process.signal_queue, process.signal_queue + 1,
                 sizeof(uint16_t) * size_t(process.signal_count));
    return code;
}

void kill_by_signal(ProcessDescriptor& process, uint16_t code)
{
    log_line("        signal %d kills process %d (%s)%s\n", int(code), int(process.pid), process.name,
             process.intercept_routine ? "" : ": no intercept routine");
    exit_process(process, code);
}

} // namespace

void vblank_signals_clear()
{
    for (uint32_t& code : vblank_signal)
        code = 0;
}

void arm_vblank_signal(uint32_t code)
{
    if (current_process)
        vblank_signal[process_slot(*current_process)] = code;
}

void send_vblank_signals()
{
    for (int slot = 0; slot < PROCESS_TABLE_SIZE; ++slot) {
        if (vblank_signal[slot] == 0 || !process_is_live(process_table[slot]))
            continue;
        uint16_t code = uint16_t(vblank_signal[slot]);
        // Disarmed before sending, so a process has to arm again for each further signal.
        vblank_signal[slot] = 0;
        send_signal(process_table[slot], code);
    }
}

void send_signal(ProcessDescriptor& target, uint16_t code)
{
    log_line("        signal %d -> process %d (%s)\n", int(code), int(target.pid), target.name);
    // The wait ends before the two early returns, so SIG_WAKE and a code dropped by a full queue
    // still wake the target.
    if (target.state == PROC_SLEEPING || target.state == PROC_EVENT_WAIT)
        end_wait(target);
    if (code == SIG_WAKE)
        return;
    if (target.signal_count >= SIGNAL_QUEUE_SIZE) {
        log_line("        signal queue full, dropped\n");
        return;
    }
    target.signal_queue[target.signal_count++] = code;
}

void send_signal_to_pid(uint32_t pid, uint16_t code)
{
    ProcessDescriptor* target = find_process(pid);
    if (target && target->state != PROC_DEAD)
        send_signal(*target, code);
}

void deliver_signal(ProcessDescriptor& process)
{
    if (process.signal_count == 0)
        return;
    // Just the head is examined: SIG_KILL there works even inside an intercept, but queued behind
    // a 5 it waits until the 5 has been taken.
    uint16_t code = process.signal_queue[0];
    if (code == SIG_KILL) {
        take_oldest_signal(process);
        kill_by_signal(process, code);
        return;
    }
    if (process.in_intercept)
        return;
    take_oldest_signal(process);
    if (!process.intercept_routine) {
        kill_by_signal(process, code);
        return;
    }
    // The save has to come before the register writes, since this copy is what the process resumes
    // from.
    m68k_save_context(process.intercept_context.get());
    process.in_intercept = 1;
    call_set_reg(M68K_REG_D1, code);
    call_set_reg(M68K_REG_A6, process.intercept_a6);
    call_set_reg(M68K_REG_PC, process.intercept_routine);
}

void call_send()
{
    uint32_t pid = call_reg(M68K_REG_D0) & 0xFFFF;
    uint16_t code = uint16_t(call_reg(M68K_REG_D1));
    log_line(" pid %d signal %d\n", int(pid), int(code));
    ProcessDescriptor* target = find_process(pid);
    if (!target) {
        call_fail(E_UNKNOWN_PROCESS);
        return;
    }
    // A dead target only gets the signal queued, where nothing reads it.
    send_signal(*target, code);
    call_succeed();
}

void call_intercept()
{
    ProcessDescriptor& process = *current_process;
    // A routine address of 0 counts as none, so the next delivered signal kills the process.
    process.intercept_routine = call_reg(M68K_REG_A0);
    process.intercept_a6 = call_reg(M68K_REG_A6);
    log_line(" handler %06x a6 %06x\n", process.intercept_routine, process.intercept_a6);
    call_succeed();
}

void call_return_from_intercept()
{
    ProcessDescriptor& process = *current_process;
    log_line("\n");
    if (!process.in_intercept) {
        call_fail(E_UNKNOWN_SERVICE);
        return;
    }
    // The interrupted state comes back whole: registers, status register and
    // PC as they were at delivery. The slice ends so the scheduler saves it.
    process.in_intercept = 0;
    m68k_restore_context(process.intercept_context.get());
    m68k_end_timeslice();
}

void signals_state_save(StateWriter& writer)
{
    writer.begin_section("SIGS");
    for (uint32_t code : vblank_signal)
        writer.u32(code);
    writer.end_section();
}

void signals_state_load(StateReader& reader)
{
    // Without the section the armed signals stay as they are.
    if (!reader.open_section("SIGS"))
        return;
    for (uint32_t& code : vblank_signal)
        code = reader.u32();
}
