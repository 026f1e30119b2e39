/*
 * Environment variables override the defaults in device_tuning; atoi turns text without a leading
 * number into 0, and trace_fields is set either way.
 */
#include "machine/tuning.h"

#include <cstdlib>

DeviceTuning device_tuning;

void tuning_read_environment()
{
    if (const char* base = std::getenv("VT_UCM_BASE"))
        device_tuning.ucm_base = std::atoi(base);
    if (const char* entry = std::getenv("VT_UCM_ENTRY"))
        device_tuning.ucm_entry = std::atoi(entry);
    const char* trace_fields = std::getenv("VT_TRACE_FIELDS");
    device_tuning.trace_fields = trace_fields && trace_fields[0] == '1';
}
