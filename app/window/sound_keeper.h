// Keeps the sound going while the main thread cannot. A present can take a
// long while (the picture drawn by the processor, as under Xvfb, or a host
// whose cores are busy with other work: 30-130 ms), far longer than the
// little sound that waits on the host stream. Whenever the main thread waits
// (a present, the time to the next field) the machine is lent to a thread of
// its own, which runs a field when the device's next request would find the
// stream short, and hands its sound over.
//
// Only one thread touches the machine at a time: the keeper acts only
// between a lend and the take-back, and the take-back waits for the field
// it is running. Input reaches the machine only on the main thread, before
// the lend, so the fields are the same whichever thread runs them.
#pragma once

#include <cstdint>

// What `run_field` returns when there is nothing to do until the next lend.
constexpr uint64_t SOUND_KEEPER_IDLE = UINT64_MAX;

// Starts the keeper's thread, which calls `run_field` while lent: it runs
// one field and hands its sound over when the sound needs it, and returns
// how long to wait before it is called again (nanoseconds; 0: at once).
// Without a thread nothing is lent.
void sound_keeper_start(uint64_t (*run_field)());
void sound_keeper_stop();

// The main thread lends the machine while it waits, and takes it back.
void sound_keeper_lend();
void sound_keeper_take_back();
