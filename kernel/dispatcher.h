// The system call dispatcher: every TRAP the game executes arrives here.
#pragma once

// Serves TRAP #trap_number for the current process. Returns true when handled.
bool dispatch_trap(int trap_number);
