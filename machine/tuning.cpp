#include "machine/tuning.h"

#include <cstdlib>

DeviceTuning device_tuning;

namespace {

// A charge is taken from the running time slice: a negative one would give
// the slice time back, and a game polling the device would never let it end.
int charge_of(const char* text)
{
    int value = std::atoi(text);
    return value < 0 ? 0 : value > TUNING_CHARGE_MAX ? TUNING_CHARGE_MAX : value;
}

} // namespace

void tuning_read_environment()
{
    if (const char* base = std::getenv("VT_UCM_BASE"))
        device_tuning.ucm_base = charge_of(base);
    if (const char* entry = std::getenv("VT_UCM_ENTRY"))
        device_tuning.ucm_entry = charge_of(entry);
    const char* trace_fields = std::getenv("VT_TRACE_FIELDS");
    device_tuning.trace_fields = trace_fields && trace_fields[0] == '1';
}
