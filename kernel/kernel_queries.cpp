// Placeholder answers until the process table exists.
#include "machine/log.h"

uint64_t log_cycle_count() { return 0; }
const char* log_current_process_name() { return "?"; }
uint32_t log_current_module_base() { return 0; }
