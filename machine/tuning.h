// Debugging and tuning values read from the environment once at start-up.
#pragma once

struct DeviceTuning {
    int ucm_base = 50000;      // VT_UCM_BASE: cycles charged per video driver or pointer status call
    int ucm_entry = 1100;      // VT_UCM_ENTRY: cycles per unit of work of a video driver call
    bool trace_fields = false; // VT_TRACE_FIELDS: per-field tracing of the renderer
};
extern DeviceTuning device_tuning;

// Reads VT_UCM_BASE and VT_UCM_ENTRY (decimal, like atoi) and VT_TRACE_FIELDS
// (on when its first character is '1'); unset variables keep the defaults.
void tuning_read_environment();
