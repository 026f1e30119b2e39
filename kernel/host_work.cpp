/*
 * Keeps a budget in `host_work`: the start of a call credits the cycles run since `earned_until`,
 * and host_work_add() draws on it. When the budget runs out, the shortfall becomes processor
 * cycles, and `earned_until` moves ahead by the same amount. Work added outside a begin/end pair
 * has no effect.
 */
#include "kernel/host_work.h"

#include "cpu/m68k.h"
#include "kernel/scheduler.h"

HostWork host_work;

namespace {

// The allowance that the cycles run since the last call have earned.
void earn_allowance()
{
    uint64_t now = scheduler_clock.cycle_count;
    // A charge may have moved `earned_until` past the counter; the unsigned subtraction below
    // would then wrap.
    if (now <= host_work.earned_until)
        return;
    uint64_t elapsed = now - host_work.earned_until;
    host_work.earned_until = now;
    uint64_t clock = scheduler_clock.cycles_per_second;
    // Past a second, the burst is full whatever the clock.
    uint64_t earned = elapsed >= clock ? HOST_WORK_BURST : elapsed * HOST_WORK_PER_SECOND / clock;
    // Relies on the allowance never exceeding the burst, which is why loading a state checks it.
    uint64_t room = HOST_WORK_BURST - host_work.allowance;
    host_work.allowance += earned < room ? earned : room;
}

} // namespace

void host_work_reset()
{
    host_work = HostWork{HOST_WORK_BURST, 0, false, 0};
}

void host_work_call_begin()
{
    earn_allowance();
    host_work.in_call = true;
    host_work.charged = 0;
}

void host_work_call_end()
{
    host_work.in_call = false;
}

void host_work_add(uint64_t units)
{
    if (!host_work.in_call)
        return;
    if (units <= host_work.allowance) {
        host_work.allowance -= units;
        return;
    }
    constexpr uint64_t OWED_MAX = uint64_t(1) << 40; // keeps the products below in 64 bits
    uint64_t owed = units - host_work.allowance;
    owed = owed < OWED_MAX ? owed : OWED_MAX;
    host_work.allowance = 0;
    // The cycles that earn what is owed, rounded up; they earn nothing more.
    uint64_t clock = scheduler_clock.cycles_per_second;
    // Whole seconds and the remainder are converted apart to keep the products small: 750000000
    // units owed cost one and a half times `clock`.
    uint64_t cycles = owed / HOST_WORK_PER_SECOND * clock +
                      (owed % HOST_WORK_PER_SECOND * clock + HOST_WORK_PER_SECOND - 1) / HOST_WORK_PER_SECOND;
    // `charged` adds up over the call, so the cap covers all of its work together.
    uint64_t room = HOST_WORK_CALL_CHARGE_MAX - host_work.charged;
    cycles = cycles < room ? cycles : room;
    host_work.charged += cycles;
    host_work.earned_until += cycles;
    m68k_consume_cycles(int(cycles));
}

void host_work_state_save(StateWriter& writer)
{
    writer.begin_section("HWRK");
    writer.u64(host_work.allowance);
    writer.u64(host_work.earned_until);
    writer.end_section();
}

void host_work_state_load(StateReader& reader)
{
    // Clears `in_call` and `charged`, which are not saved, and supplies the values kept when the
    // section is absent.
    host_work_reset();
    if (!reader.open_section("HWRK"))
        return;
    host_work.allowance = reader.u64();
    if (host_work.allowance > HOST_WORK_BURST)
        reader.fail("the host work allowance is larger than it can grow");
    host_work.earned_until = reader.u64();
}
