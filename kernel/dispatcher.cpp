#include "kernel/dispatcher.h"

// Placeholder until the system calls exist: every trap takes its exception.
bool dispatch_trap(int) { return false; }
