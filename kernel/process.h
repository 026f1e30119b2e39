// Processes: the fixed table of 16 process descriptors, the kernel reset, the
// boot of the first process, fork, chain, exit and wait. A process is a host
// record, a data area in emulated memory and a saved processor context; every
// process runs in supervisor mode.
#pragma once

#include <cstdint>
#include <memory>

constexpr int PROCESS_TABLE_SIZE = 16;
constexpr int PROCESS_PATH_COUNT = 32;
constexpr int PROCESS_NAME_MAX_LENGTH = 31;
constexpr int SIGNAL_QUEUE_SIZE = 32;
constexpr uint32_t PROCESS_HEAD_ROOM = 0x40000; // bytes F$Mem may hand out past the data area
constexpr uint32_t PROCESS_DEFAULT_PRIORITY = 128;
constexpr int SKIPPED_MODULE_LIMIT = 8;

enum ProcessState : uint32_t {
    PROC_FREE = 0,
    PROC_ACTIVE = 1,
    PROC_WAITING = 2,
    PROC_SLEEPING = 3,
    PROC_EVENT_WAIT = 4,
    PROC_DEAD = 5,
};

struct ProcessDescriptor {
    uint32_t state = PROC_FREE;
    uint32_t pid = 0;
    uint32_t parent_pid = 0;
    uint32_t priority = 0;
    char name[PROCESS_NAME_MAX_LENGTH + 1] = {};
    std::unique_ptr<uint8_t[]> context; // the core's saved state
    int32_t module_index = -1;
    uint32_t data_base = 0;
    uint32_t data_size = 0;                 // bytes in use (what F$Mem reports)
    uint32_t data_capacity = 0;             // bytes behind data_base
    int32_t paths[PROCESS_PATH_COUNT] = {}; // system path numbers, -1 = none
    uint32_t intercept_routine = 0;
    uint32_t intercept_a6 = 0;
    std::unique_ptr<uint8_t[]> intercept_context;
    uint8_t in_intercept = 0;
    uint16_t signal_queue[SIGNAL_QUEUE_SIZE] = {};
    int32_t signal_count = 0;
    uint64_t wake_tick = 0; // 0 = sleep until a signal
    uint32_t exit_status = 0;
    uint32_t wait_event_id = 0;
    int32_t wait_min = 0;
    int32_t wait_max = 0;
};

extern ProcessDescriptor process_table[PROCESS_TABLE_SIZE];
extern ProcessDescriptor* current_process; // whose context is in the core; null before boot
extern uint32_t next_pid;
extern int32_t last_exit_status; // -1 until a process exits

// Start-up: clears all kernel tables and clocks and keeps the core's state as
// the initial context of every new process. Run after the processor set-up.
void kernel_reset();
// Loads (or finds) the module and starts it as process 1. On failure prints
// "cannot load %s: error %02x" to stderr and returns false.
bool boot_process(const char* module_name);

// Debug options from the command line: forks of these modules exit at once
// (at most 8 names kept), and a byte of cdi_launch.res is set at each such fork.
void process_skip_module(const char* name);
void process_set_launcher_state(int32_t offset, int32_t value);

// New process running module `module_index`; returns its id, or -1 when no
// slot is free or its data area cannot be allocated. Does not count a module
// link (the caller does).
int32_t fork_process(int module_index, uint32_t parent_pid, uint32_t parameter_address,
                     uint32_t parameter_size, int path_count, uint32_t priority);
// Sets up the data area and registers of `process` for the module at
// `module_address`; false, with nothing changed, when the data area cannot be
// allocated.
bool build_process_image(ProcessDescriptor& process, uint32_t module_address, uint32_t parameter_address,
                         uint32_t parameter_size, int path_count);
void exit_process(ProcessDescriptor& process, uint32_t status);
// First non-free slot with this id (dead ones included), or null.
ProcessDescriptor* find_process(uint32_t pid);
// True when a live process has exactly this name (case-sensitive).
bool is_module_running(const char* name);
uint32_t current_pid();
bool process_is_live(const ProcessDescriptor& process);
int process_slot(const ProcessDescriptor& process);

// The scratch-context pattern: the kernel loads another process's context to
// change its registers, then puts the running one back.
void scratch_context_enter(ProcessDescriptor& other); // save core, restore other's context
void scratch_context_leave(ProcessDescriptor& other); // save into other's context, restore core
// The two halves used when the kernel itself loads another context (fork).
void scratch_context_save();
void scratch_context_restore();

// Forgets the --skip names and the --res-byte setting (tests).
void process_clear_debug_options();

// The system calls served here; each completes the trace line the dispatcher began.
void call_fork(bool chain); // F$Fork, F$Chain
void call_wait();           // F$Wait
void call_exit();           // F$Exit
void call_mem();            // F$Mem
void call_id();             // F$ID
