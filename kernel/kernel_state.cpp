/*
 * Passes one writer or reader through the kernel's eight sections, one owner after another. Saving
 * and loading list them in the same order, so a section added to one function belongs in the
 * other.
 */
#include "kernel/kernel_state.h"

#include "kernel/host_work.h"

void kernel_state_save(StateWriter& writer)
{
    process_state_save(writer);
    modules_state_save(writer);
    allocator_state_save(writer);
    events_state_save(writer);
    alarms_state_save(writer);
    signals_state_save(writer);
    scheduler_state_save(writer);
    host_work_state_save(writer);
}

void kernel_state_load(StateReader& reader)
{
    process_state_load(reader);
    modules_state_load(reader);
    allocator_state_load(reader);
    events_state_load(reader);
    alarms_state_load(reader);
    signals_state_load(reader);
    scheduler_state_load(reader);
    host_work_state_load(reader);
}
