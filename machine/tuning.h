// Debugging and tuning values read from the environment once at start-up.
#pragma once

struct DeviceTuning {
    int ucm_base = 50000;      // VT_UCM_BASE: cycles charged per video driver or pointer status call
    int ucm_entry = 1100;      // VT_UCM_ENTRY: cycles per unit of work of a video driver call
    bool trace_fields = false; // VT_TRACE_FIELDS: per-field tracing of the renderer
};
extern DeviceTuning device_tuning;

// A device call's charges are kept from 0 to this many cycles (a second of
// emulated time at 16.7 MHz).
constexpr int TUNING_CHARGE_MAX = 1 << 24;

// Reads VT_UCM_BASE and VT_UCM_ENTRY (decimal, like atoi, kept from 0 to
// TUNING_CHARGE_MAX) and VT_TRACE_FIELDS (on when its first character is
// '1'); unset variables keep the defaults.
void tuning_read_environment();
