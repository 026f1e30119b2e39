// Signals and intercepts: sending, queueing and delivering signal codes, the
// intercept calls and the per-process vblank signal.
#pragma once

#include <cstdint>

#include "kernel/process.h"

constexpr uint16_t SIG_KILL = 0;
constexpr uint16_t SIG_WAKE = 1;

// Per process slot: the signal sent at the next field boundary, 0 = not armed.
extern uint32_t vblank_signal[PROCESS_TABLE_SIZE];
void vblank_signals_clear();
void arm_vblank_signal(uint32_t code); // for the current process
// Field work: sends each armed signal of a live process once and disarms it.
void send_vblank_signals();

void send_signal(ProcessDescriptor& target, uint16_t code);
void send_signal_to_pid(uint32_t pid, uint16_t code);
// Called by the scheduler with the picked process's context in the core.
void deliver_signal(ProcessDescriptor& process);

// F$Send, F$Icpt, F$RTE; each completes the trace line the dispatcher began.
void call_send();
void call_intercept();
void call_return_from_intercept();
