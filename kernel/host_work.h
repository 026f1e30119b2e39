// Host work that system calls do for the calling process beyond what the
// TRAP's cycles pay for: scanning or checksumming emulated memory, reading
// disc sectors, writing the terminal or the NVRAM folder, decoding sound.
// Units are roughly nanoseconds of host time.
//
// Calls draw on an allowance that emulated time earns: HOST_WORK_PER_SECOND
// units per emulated second, up to HOST_WORK_BURST held at once, far more
// than any game asks for. A call that needs more than the allowance holds
// pays the rest in the caller's processor cycles, the time that would have
// earned it: a guest that asks for huge amounts of work, call after call,
// only slows its own emulated time down, and an emulated second never costs
// much more than half a second of host work, however short the time slices.
#pragma once

#include <cstdint>

#include "machine/state.h"

constexpr uint64_t HOST_WORK_PER_SECOND = 500000000;
constexpr uint64_t HOST_WORK_BURST = uint64_t(1) << 22;
// At most this many cycles are charged for one call's work, so that the
// processor's cycle counter stays in range.
constexpr uint64_t HOST_WORK_CALL_CHARGE_MAX = uint64_t(1) << 29;

// Rough host costs, in units.
constexpr uint64_t HOST_WORK_PER_SCANNED_BYTE = 4;       // a name or text scan, a CRC step
constexpr uint64_t HOST_WORK_PER_WRITTEN_BYTE = 10;      // terminal output, which the trace copies too
constexpr uint64_t HOST_WORK_PER_COPIED_BYTE = 1;        // between host and emulated memory
constexpr uint64_t HOST_WORK_PER_SECTOR = 4000;          // a sector read from the disc image
constexpr uint64_t HOST_WORK_PER_FILE_OPERATION = 20000; // a host file opened, created, written and flushed
constexpr uint64_t HOST_WORK_PER_LISTED_ENTRY = 2000;    // an entry of a host folder listed

struct HostWork {
    uint64_t allowance;    // units calls may still do without paying
    uint64_t earned_until; // cycle count up to which time has earned its allowance
    bool in_call;          // a system call is being served
    uint64_t charged;      // cycles charged to the call being served
};
extern HostWork host_work;

// Kernel reset: the whole burst allowance, earned from cycle 0.
void host_work_reset();
// A system call begins or ends; work outside calls (start-up, CD play
// steps, the field run) is never charged.
void host_work_call_begin();
void host_work_call_end();
// `units` of host work done for the running call.
void host_work_add(uint64_t units);

void host_work_state_save(StateWriter& writer);
void host_work_state_load(StateReader& reader);
