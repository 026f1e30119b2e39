// The kernel's answers to the trace log's queries, and the run-end report of
// the hottest program counters.
#include "kernel/modules.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/log.h"

namespace {

constexpr int HOTTEST_PC_LINES = 12;

uint32_t module_base_of(const ProcessDescriptor& process)
{
    if (process.module_index < 0 || process.module_index >= MODULE_DIRECTORY_SIZE)
        return 0;
    return module_directory[process.module_index].address;
}

// The fullest entry, the lower index first on equal counts; -1 when all are empty.
int hottest_entry()
{
    int best = -1;
    for (int i = 0; i < PC_HISTOGRAM_SIZE; ++i)
        if (pc_histogram[i].count != 0 && (best < 0 || pc_histogram[i].count > pc_histogram[best].count))
            best = i;
    return best;
}

void log_hot_pc(PcHistogramEntry& entry)
{
    const ProcessDescriptor* process = find_process(entry.pid);
    const char* name = process ? process->name : "?";
    uint32_t base = process ? module_base_of(*process) : 0;
    uint32_t offset = entry.pc - base; // a PC below the module shows as a 32-bit difference
    log_line("    pc %06x (%s+%05x) x%u\n", entry.pc, name, offset, entry.count);
    entry.count = 0;
}

} // namespace

uint64_t log_cycle_count()
{
    return cycle_count();
}

const char* log_current_process_name()
{
    return current_process ? current_process->name : "?";
}

uint32_t log_current_module_base()
{
    return current_process ? module_base_of(*current_process) : 0;
}

int run_end_report(uint64_t cycle)
{
    int status = run_until(cycle);
    if (status == RUN_NO_PROCESS)
        return last_exit_status;
    if (status == RUN_DEADLOCK)
        return RUN_DEADLOCK;
    log_line("*** instruction budget exhausted at tick %llu; hottest PCs:\n",
             (unsigned long long)tick_count());
    for (int line = 0; line < HOTTEST_PC_LINES; ++line) {
        int index = hottest_entry();
        if (index < 0)
            break;
        log_hot_pc(pc_histogram[index]);
    }
    return last_exit_status;
}
