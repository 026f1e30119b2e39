/*
 * Creates, replaces and ends emulated OS-9 processes and carries out the system calls for forking,
 * chaining, waiting, exiting, memory size and identity. Fork and boot take a free table slot,
 * build a data area with its start registers, and only then mark the slot active; chain rebuilds
 * the caller in its own slot. Exit gives back what the process holds and either wakes a waiting
 * parent or leaves a dead entry for a later wait. Building an image overwrites the live CPU
 * registers, so a fork keeps its caller's in a shared scratch context. kernel_reset or a state
 * load must supply the initial context before a process is created.
 */
#include "kernel/process.h"

#include "audio/cd_play.h"
#include "cpu/m68k.h"
#include "io/paths.h"
#include "kernel/alarms.h"
#include "kernel/allocator.h"
#include "kernel/dispatcher.h"
#include "kernel/events.h"
#include "kernel/host_work.h"
#include "kernel/kernel_state.h"
#include "kernel/module_format.h"
#include "kernel/modules.h"
#include "kernel/scheduler.h"
#include "kernel/signals.h"
#include "machine/log.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/state.h"

#include <cstdio>
#include <cstring>

ProcessDescriptor process_table[PROCESS_TABLE_SIZE];
// Null after a reset. The call handlers below dereference it unchecked, so they need a current
// process; current_pid is the one that accepts null.
ProcessDescriptor* current_process = nullptr;
// Starts at 1 because 0 serves as "no parent" in boot_process and "no process" in current_pid. An
// id is used up even when the fork that took it fails.
uint32_t next_pid = 1;
int32_t last_exit_status = -1;

namespace {

// Template copied into a process on fork, boot and chain, so nothing of a slot's former registers
// reaches the new program.
std::unique_ptr<uint8_t[]> initial_context;
// The one place where live registers are set aside. A second save before the restore would
// overwrite the first, so uses must not nest.
std::unique_ptr<uint8_t[]> scratch_context;

char skipped_modules[SKIPPED_MODULE_LIMIT][PROCESS_NAME_MAX_LENGTH + 1];
int skipped_count = 0;
// Negative means the option is off, and set_launcher_state_byte then does nothing.
int32_t launcher_state_offset = -1;
int32_t launcher_state_value = 0;

constexpr uint32_t DATA_POINTER_BIAS = 0x8000; // A6 points this far into the data area
constexpr uint32_t PARAMETER_SHOWN_MAX = 127;  // bytes of a fork's parameters in the trace

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32. Working in 64 bits keeps
// sizes near 4 GiB from wrapping to 0.
uint64_t round16(uint64_t size)
{
    return (size + 15) & ~uint64_t(15);
}

std::unique_ptr<uint8_t[]> new_context_block()
{
    return std::make_unique<uint8_t[]>(m68k_context_size());
}

int lowest_free_slot()
{
    for (int slot = 0; slot < PROCESS_TABLE_SIZE; ++slot)
        if (process_table[slot].state == PROC_FREE)
            return slot;
    return -1;
}

// Gives `slot` to a new process: its context blocks are kept (or made), the
// context starts as the initial one and every other field is cleared.
ProcessDescriptor& prepare_slot(int slot, int module_index, uint32_t parent_pid, uint32_t priority)
{
    ProcessDescriptor& process = process_table[slot];
    // Moved out first, because assigning a fresh descriptor below would otherwise free both
    // blocks.
    std::unique_ptr<uint8_t[]> context = std::move(process.context);
    std::unique_ptr<uint8_t[]> intercept_context = std::move(process.intercept_context);
    if (!context)
        context = new_context_block();
    if (!intercept_context)
        intercept_context = new_context_block();
    process = ProcessDescriptor{};
    process.context = std::move(context);
    process.intercept_context = std::move(intercept_context);
    std::memcpy(process.context.get(), initial_context.get(), m68k_context_size());
    // The table is indexed by slot, not by id, so a request left by the previous owner would
    // otherwise signal the new process.
    vblank_signal[slot] = 0;

    // The module's link is not counted here: whoever calls must already hold one for module_index.
    process.pid = next_pid++;
    process.parent_pid = parent_pid;
    process.priority = priority == 0 ? PROCESS_DEFAULT_PRIORITY : priority;
    process.module_index = module_index;
    std::memcpy(process.name, module_directory[module_index].name, sizeof process.name);
    // -1 marks a closed path. Zero would not do, since 0 is a valid path number.
    for (int32_t& path : process.paths)
        path = -1;
    return process;
}

// These numbers are assigned without path_dup, which is why fork_process does not close them when
// it has to back out.
void give_terminal_paths(ProcessDescriptor& process)
{
    for (int n = 0; n < PATH_TERMINAL_COUNT; ++n)
        process.paths[n] = n;
}

// Copies `count` bytes of the module's initialised data into the data area,
// never past its end: the record comes from the module, which may be damaged.
void copy_initialised_data(const ProcessDescriptor& process, uint32_t module_address)
{
    uint32_t record_offset = mem_get_long(module_address + MODULE_OFFSET_INIT_DATA);
    if (record_offset == 0)
        return;
    // The record holds a destination offset, a byte count and then the bytes themselves, starting
    // at +8.
    uint32_t record = module_address + record_offset;
    uint32_t destination = mem_get_long(record) & MEM_ADDRESS_MASK;
    uint64_t count = mem_get_long(record + 4);
    if (destination >= process.data_capacity)
        return;
    // With a capacity of 0x1000, a destination of 0xFF0 and a count of 0x40, only 0x10 bytes are
    // copied. The check above keeps this subtraction from going below zero.
    if (count > process.data_capacity - destination)
        count = process.data_capacity - destination;
    for (uint64_t i = 0; i < count; ++i)
        mem_put_byte(process.data_base + destination + uint32_t(i), mem_read_byte(record + 8 + uint32_t(i)));
}

// One list of initialised references: groups of a high part and a count of
// low parts, ended by two zero words. The walk never runs past the module.
uint32_t relocate_list(uint32_t at, uint32_t end, uint32_t data_base, uint32_t amount)
{
    while (at + 4 <= end) {
        uint32_t high = mem_get_word(at);
        uint32_t count = mem_get_word(at + 2);
        at += 4;
        if (high == 0 && count == 0)
            break;
        for (uint32_t i = 0; i < count && at + 2 <= end; ++i, at += 2) {
            // The high part supplies the upper 16 bits of the offset. A group with high 1, count 2
            // and lows 0x0010 and 0x0020 adjusts the longs at data_base + 0x10010 and data_base +
            // 0x10020.
            uint32_t target = data_base + (high << 16) + mem_get_word(at);
            mem_put_long(target, mem_get_long(target) + amount);
        }
    }
    // This is the address just after the end marker, where relocate_references expects the second
    // list to begin.
    return at;
}

void relocate_references(const ProcessDescriptor& process, uint32_t module_address)
{
    uint32_t table_offset = mem_get_long(module_address + MODULE_OFFSET_INIT_REFS);
    if (table_offset == 0)
        return;
    // Summed in 64 bits and capped at MEM_SIZE, so a huge size in the header cannot wrap to a
    // small end address.
    uint64_t end = uint64_t(module_address) + mem_get_long(module_address + MODULE_OFFSET_SIZE);
    uint32_t end24 = uint32_t(end > MEM_SIZE ? MEM_SIZE : end);
    // An offset that wraps past 4 GiB would start the walk below the module.
    if (uint64_t(module_address) + table_offset >= end24)
        return;
    // Two lists lie back to back: longs in the first get the module address added, longs in the
    // second the data area's address. Both patch the copy made by copy_initialised_data, so that
    // must run first.
    uint32_t at = relocate_list(module_address + table_offset, end24, process.data_base, module_address);
    relocate_list(at, end24, process.data_base, process.data_base);
}

// Works through the live CPU: loads the process's context, sets the registers and saves it again.
// The CPU is left holding the new process's registers, so a caller that must continue has to keep
// its own beforehand.
void set_start_registers(const ProcessDescriptor& process, uint32_t module_address, uint32_t parameter_block,
                         uint32_t parameter_size, int path_count)
{
    m68k_restore_context(process.context.get());
    // SR first: setting it may swap stack pointers, and A7 must be the one kept.
    m68k_set_reg(M68K_REG_SR, 0x2000);
    for (int reg = M68K_REG_D0; reg <= M68K_REG_A7; ++reg)
        m68k_set_reg(M68kRegister(reg), 0);
    m68k_set_reg(M68K_REG_D0, process.pid);
    m68k_set_reg(M68K_REG_D2, process.priority);
    m68k_set_reg(M68K_REG_D3, uint32_t(path_count));
    m68k_set_reg(M68K_REG_D5, parameter_size);
    m68k_set_reg(M68K_REG_D6, process.data_size);
    m68k_set_reg(M68K_REG_A1, process.data_base + process.data_size);
    m68k_set_reg(M68K_REG_A3, module_address);
    m68k_set_reg(M68K_REG_A5, parameter_block);
    m68k_set_reg(M68K_REG_A6, process.data_base + DATA_POINTER_BIAS);
    // The stack starts at the parameter block and grows down, away from the parameters, while A5
    // keeps pointing at them.
    m68k_set_reg(M68K_REG_A7, parameter_block);
    m68k_set_reg(M68K_REG_PC,
                 (module_address + mem_get_long(module_address + MODULE_OFFSET_EXEC)) & MEM_ADDRESS_MASK);
    m68k_save_context(process.context.get());
}

// The image builder shared by fork, chain and boot; the parameters come from
// emulated memory, or from the host when `host_parameters` is given. False,
// with nothing changed, when the data area cannot be allocated.
bool build_image(ProcessDescriptor& process, uint32_t module_address, uint32_t parameter_address,
                 const uint8_t* host_parameters, uint32_t parameter_size, int path_count)
{
    module_address &= MEM_ADDRESS_MASK;
    // Sizes come from the module header and the caller's registers: add them
    // in 64 bits, so a huge request fails instead of wrapping to a small block.
    uint64_t data_size = round16(mem_get_long(module_address + MODULE_OFFSET_DATA_SIZE)) +
                         mem_get_long(module_address + MODULE_OFFSET_STACK_SIZE) + round16(parameter_size);
    // The head room lies beyond data_size and is what call_mem can later hand out without moving
    // the block.
    uint64_t capacity = data_size + PROCESS_HEAD_ROOM;
    // The allocator is asked only for sizes below the whole address space; 0 stands for failure in
    // either case.
    uint32_t base = capacity < MEM_SIZE ? mem_alloc_general(capacity) : 0;
    if (base == 0)
        return false;
    // These fields must be set before the helpers below run, because they take the base and the
    // limit from the descriptor.
    process.data_base = base;
    process.data_size = uint32_t(data_size);
    process.data_capacity = uint32_t(capacity);

    uint32_t top = base + process.data_size;
    // From the base up come data, stack and parameters. Data 0x1234, stack 0x400 and 5 parameter
    // bytes give 0x1240 + 0x400 + 0x10 = 0x1650, with the parameters at base + 0x1640.
    uint32_t parameter_block = top - uint32_t(round16(parameter_size));
    for (uint32_t i = 0; i < parameter_size; ++i) {
        uint32_t byte = host_parameters ? host_parameters[i] : mem_read_byte(parameter_address + i);
        mem_put_byte(parameter_block + i, byte);
    }
    copy_initialised_data(process, module_address);
    relocate_references(process, module_address);
    set_start_registers(process, module_address, parameter_block, parameter_size, path_count);
    log_line("        %s: data %06x-%06x a6=%06x stack top %06x params %u bytes\n", process.name, base, top,
             base + DATA_POINTER_BIAS, parameter_block, parameter_size);
    return true;
}

// Finds the module in the directory (one more link) or loads it.
int find_or_load_module(const char* name, int* index)
{
    *index = module_find(name);
    // Either way the caller ends up holding one link on the module: counted here for one in
    // memory, or by module_load. It must be dropped with module_unlink if no process comes to use
    // the module.
    if (*index >= 0) {
        ++module_directory[*index].links;
        return 0;
    }
    return module_load(name, index);
}

// Forks with the caller's state kept aside; returns the id or -1.
int32_t fork_keeping_caller(int module_index, uint32_t parameter_address, uint32_t parameter_size,
                            int path_count, uint32_t priority)
{
    // fork_process leaves the child's registers in the CPU. Without this pair the caller would
    // continue with them, and the results of the call would be written there too.
    scratch_context_save();
    int32_t child = fork_process(module_index, current_process->pid, parameter_address, parameter_size,
                                 path_count, priority);
    scratch_context_restore();
    return child;
}

bool is_skipped(const char* name)
{
    // The comparison ignores ASCII letter case, as module_find does.
    for (int i = 0; i < skipped_count; ++i)
        if (module_names_equal(skipped_modules[i], name))
            return true;
    return false;
}

void set_launcher_state_byte()
{
    if (launcher_state_offset < 0)
        return;
    int index = module_find("cdi_launch.res");
    if (index < 0)
        return;
    // The launcher offset counts from where the module's exec field points, not from the start of
    // its header.
    uint32_t data =
        module_directory[index].address + mem_get_long(module_directory[index].address + MODULE_OFFSET_EXEC);
    uint32_t target = data + uint32_t(launcher_state_offset);
    log_line("        --res-byte: cdi_launch.res+%x = %d (was %d)\n", unsigned(launcher_state_offset),
             launcher_state_value, int(mem_read_byte(target)));
    mem_put_byte(target, uint32_t(launcher_state_value));
}

// A fork of a module named by --skip: the child is created and exits at once.
void skip_fork(const char* name, uint32_t after_name, uint32_t parameter_address, uint32_t parameter_size,
               uint32_t priority)
{
    int index = -1;
    int error = find_or_load_module(name, &index);
    if (error != 0) {
        call_fail(error);
        return;
    }
    // A path count of 0 means the child gets no duplicates of the caller's paths.
    int32_t child = fork_keeping_caller(index, parameter_address, parameter_size, 0, priority);
    if (child < 0) {
        module_unlink(index);
        call_fail(E_MEMORY_FULL);
        return;
    }
    log_line("        --skip: %s exits immediately\n", name);
    set_launcher_state_byte();
    // The ordinary exit drops the module link and records status 0. A caller that is not in a wait
    // finds the dead child with its next call_wait, as if the program had really run.
    exit_process(*find_process(uint32_t(child)), 0);
    call_set_word(M68K_REG_D0, uint32_t(child));
    call_set_reg(M68K_REG_A0, after_name);
    call_succeed();
}

// F$Chain after the module is known: the caller restarts in it.
void chain_to(int index, uint32_t parameter_address, uint32_t parameter_size, int path_count)
{
    ProcessDescriptor& process = *current_process;
    // The extra byte keeps the request above zero when there are no parameters, so a result of 0
    // can only mean failure.
    uint64_t copy_size = uint64_t(parameter_size) + 1;
    uint32_t copy = mem_alloc_general(copy_size);
    if (copy == 0) {
        // Nothing of the caller has changed yet: refuse the call instead.
        module_unlink(index);
        log_line("        -> error %02x\n", E_MEMORY_FULL);
        call_fail(E_MEMORY_FULL);
        return;
    }
    // The parameters may lie in the caller's own data area, which is freed next, so they are
    // copied out first.
    for (uint32_t i = 0; i < parameter_size; ++i)
        mem_put_byte(copy + i, mem_read_byte(parameter_address + i));

    // The old area goes before the new one is built, so the new image can use that memory. From
    // here on the caller cannot be resumed.
    mem_free(process.data_base, process.data_capacity);
    process.data_base = 0;
    int old_index = process.module_index;
    // Set before the unlink: module_unlink keeps a module that a live process still names, and
    // this process is live, so the old module would stay in memory. Chaining to the same module
    // works too, since the lookup added a link.
    process.module_index = index;
    module_unlink(old_index);
    std::memcpy(process.name, module_directory[index].name, sizeof process.name);
    // The signal routine belonged to the old program, so its address and the queued signals must
    // not carry over. Id, parent and open paths do stay.
    process.in_intercept = 0;
    process.intercept_routine = 0;
    process.signal_count = 0;

    std::memcpy(process.context.get(), initial_context.get(), m68k_context_size());
    bool built =
        build_image(process, module_directory[index].address, copy, nullptr, parameter_size, path_count);
    mem_free(copy, uint32_t(copy_size));
    if (!built) {
        // The old image is gone and the new one has no room (its header or D2
        // asks for more than the memory holds): the caller ends, not the player.
        log_line("        -> error %02x\n", E_MEMORY_FULL);
        exit_process(process, E_MEMORY_FULL);
        m68k_end_timeslice();
        return;
    }
    m68k_restore_context(process.context.get());
    m68k_end_timeslice();
}

void log_fork_request(const char* name, uint32_t parameter_address, uint32_t parameter_size)
{
    char shown[PARAMETER_SHOWN_MAX + 1];
    uint32_t count = parameter_size < PARAMETER_SHOWN_MAX ? parameter_size : PARAMETER_SHOWN_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        // Bytes outside printable ASCII are shown as dots, so a carriage return in the parameters
        // does not break the trace line.
        uint32_t c = mem_read_byte(parameter_address + i);
        shown[i] = (c >= 0x20 && c <= 0x7E) ? char(c) : '.';
    }
    shown[count] = '\0';
    log_line(" \"%s\" params \"%s\" (%u) addmem %x paths %d prio %d\n", name, shown, parameter_size,
             call_reg(M68K_REG_D1), int(call_reg(M68K_REG_D3) & 0xFFFF), int(call_reg(M68K_REG_D4) & 0xFFFF));
}

} // namespace

void scratch_context_save()
{
    if (!scratch_context)
        scratch_context = new_context_block();
    m68k_save_context(scratch_context.get());
}

void scratch_context_restore()
{
    m68k_restore_context(scratch_context.get());
}

// Makes another process's saved registers the live ones, so that the call_ helpers write results
// into that process. Must be paired with scratch_context_leave.
void scratch_context_enter(ProcessDescriptor& other)
{
    scratch_context_save();
    m68k_restore_context(other.context.get());
}

void scratch_context_leave(ProcessDescriptor& other)
{
    // The order matters: the changed registers have to be saved to their owner before the kept
    // ones replace them in the CPU.
    m68k_save_context(other.context.get());
    scratch_context_restore();
}

void kernel_reset()
{
    // Fresh descriptors also drop the context blocks; prepare_slot makes new ones when a slot is
    // next used.
    for (ProcessDescriptor& process : process_table)
        process = ProcessDescriptor{};
    module_directory_clear();
    alarms_reset();
    vblank_signals_clear();
    cd_play_stop_all();
    scheduler_reset();
    host_work_reset();
    last_exit_status = -1;
    next_pid = 1; // a machine booted again numbers its processes as a fresh one
    current_process = nullptr;
    initial_context = new_context_block();
    // Whatever the CPU holds at this moment becomes the starting context of later processes, so it
    // must already be in its reset state.
    m68k_save_context(initial_context.get());
    events_reset();
}

bool boot_process(const char* module_name)
{
    int index = -1;
    int error = find_or_load_module(module_name, &index);
    if (error != 0) {
        report_problem("cannot load %s: error %02x", module_name, error);
        return false;
    }
    int slot = lowest_free_slot();
    if (slot < 0)
        return false;
    pc_histogram_clear();
    ProcessDescriptor& process = prepare_slot(slot, index, 0, PROCESS_DEFAULT_PRIORITY);
    give_terminal_paths(process);
    // The boot module gets a one-byte parameter string. It comes from the host because no emulated
    // program exists yet to hold it.
    const uint8_t carriage_return = 0x0D;
    if (!build_image(process, module_directory[index].address, 0, &carriage_return, 1, PATH_TERMINAL_COUNT)) {
        fatal_stop("out of memory forking %s", process.name);
        return false;
    }
    process.state = PROC_ACTIVE;
    return true;
}

void process_skip_module(const char* name)
{
    if (skipped_count >= SKIPPED_MODULE_LIMIT)
        return;
    // A longer name is cut to the buffer size and stays terminated.
    std::snprintf(skipped_modules[skipped_count], sizeof skipped_modules[0], "%s", name);
    ++skipped_count;
}

void process_set_launcher_state(int32_t offset, int32_t value)
{
    launcher_state_offset = offset;
    launcher_state_value = value;
}

void process_clear_debug_options()
{
    skipped_count = 0;
    launcher_state_offset = -1;
    launcher_state_value = 0;
}

// The caller must hold a link on the module and, when this returns -1, drop it itself. The CPU
// holds the child's registers after a successful build.
int32_t fork_process(int module_index, uint32_t parent_pid, uint32_t parameter_address,
                     uint32_t parameter_size, int path_count, uint32_t priority)
{
    pc_histogram_clear();
    int slot = lowest_free_slot();
    if (slot < 0)
        return -1;
    ProcessDescriptor& process = prepare_slot(slot, module_index, parent_pid, priority);
    bool duplicated = false;
    if (ProcessDescriptor* parent = find_process(parent_pid)) {
        // Records that the paths were obtained through path_dup, so a failed build has to close
        // them again.
        duplicated = true;
        // The count comes from the program and may be as high as 65535, so it is capped at the
        // table size. A path that is closed in the parent, or cannot be duplicated, stays -1 in
        // the child.
        int count = path_count < PROCESS_PATH_COUNT ? path_count : PROCESS_PATH_COUNT;
        for (int n = 0; n < count; ++n)
            if (parent->paths[n] != -1 && path_dup(parent->paths[n]) == 0)
                process.paths[n] = parent->paths[n];
    } else {
        give_terminal_paths(process);
    }
    if (!build_process_image(process, module_directory[module_index].address, parameter_address,
                             parameter_size, path_count)) {
        // The slot goes back as it was taken; the id stays used.
        for (int32_t& path : process.paths) {
            if (path != -1 && duplicated)
                path_close(path);
            path = -1;
        }
        process.state = PROC_FREE;
        return -1;
    }
    // Done last, so the process does not become active with a half-built image.
    process.state = PROC_ACTIVE;
    return int32_t(process.pid);
}

bool build_process_image(ProcessDescriptor& process, uint32_t module_address, uint32_t parameter_address,
                         uint32_t parameter_size, int path_count)
{
    return build_image(process, module_address, parameter_address, nullptr, parameter_size, path_count);
}

void exit_process(ProcessDescriptor& process, uint32_t status)
{
    log_line("        process %d (%s) exits, status %d\n", int(process.pid), process.name, int(status));
    vblank_signal[process_slot(process)] = 0;
    remove_alarms_of(process.pid);
    cd_play_abort(process.pid);
    process.in_intercept = 0;
    process.signal_count = 0;
    for (int32_t& path : process.paths) {
        if (path != -1)
            path_close(path);
        path = -1;
    }
    // The base is already 0 when chain_to ends a caller whose new image found no room; the old
    // area was freed there and must not be freed twice.
    if (process.data_base != 0)
        mem_free(process.data_base, process.data_capacity);
    process.data_base = 0;
    process.exit_status = status;
    // Must come before module_unlink, which keeps a module as long as a live process names it.
    // While this one still counted as live, its last link would go but the module would remain.
    process.state = PROC_DEAD;
    module_unlink(process.module_index);
    process.module_index = -1;
    last_exit_status = int32_t(status);

    ProcessDescriptor* parent = find_process(process.parent_pid);
    // With no parent to collect the status, the slot is free at once. Otherwise it is freed on
    // delivery to a waiting parent, or stays dead until call_wait finds it.
    if (!parent) {
        process.state = PROC_FREE;
    } else if (parent->state == PROC_WAITING) {
        // The parent is blocked inside its wait call, so the results go into its saved registers
        // and appear as that call's return values when it next runs.
        scratch_context_enter(*parent);
        call_set_word(M68K_REG_D0, process.pid);
        call_set_word(M68K_REG_D1, status);
        call_succeed();
        scratch_context_leave(*parent);
        parent->state = PROC_ACTIVE;
        process.state = PROC_FREE;
    }
}

ProcessDescriptor* find_process(uint32_t pid)
{
    // Dead processes are found as well, since they keep their id until their status is collected.
    for (ProcessDescriptor& process : process_table)
        if (process.state != PROC_FREE && process.pid == pid)
            return &process;
    return nullptr;
}

bool process_is_live(const ProcessDescriptor& process)
{
    // Blocked processes count as live; only free slots and dead ones do not.
    return process.state != PROC_FREE && process.state != PROC_DEAD;
}

int process_slot(const ProcessDescriptor& process)
{
    // Valid only for a reference into process_table itself; a copy of a descriptor would give a
    // meaningless index.
    return int(&process - process_table);
}

bool is_module_running(const char* name)
{
    // Unlike module_find, this compares with letter case.
    for (const ProcessDescriptor& process : process_table)
        if (process_is_live(process) && std::strcmp(process.name, name) == 0)
            return true;
    return false;
}

uint32_t current_pid()
{
    return current_process ? current_process->pid : 0;
}

void call_fork(bool chain)
{
    uint32_t parameter_size = call_reg(M68K_REG_D2);
    uint32_t parameter_address = call_reg(M68K_REG_A1) & MEM_ADDRESS_MASK;
    int path_count = int(call_reg(M68K_REG_D3) & 0xFFFF);
    uint32_t priority = call_reg(M68K_REG_D4) & 0xFFFF;
    char name[MODULE_NAME_BUFFER_SIZE];
    // A0 is returned to the program pointing past the name, but only on success; a failed call
    // leaves it alone.
    uint32_t after_name = module_parse_name(call_reg(M68K_REG_A0), name);
    log_fork_request(name, parameter_address, parameter_size);

    // Skipping applies to forks alone, because a chain has no child that could exit in the
    // caller's place.
    if (!chain && is_skipped(name)) {
        skip_fork(name, after_name, parameter_address, parameter_size, priority);
        return;
    }
    int index = -1;
    int error = find_or_load_module(name, &index);
    if (error != 0) {
        log_line("        -> error %02x\n", error);
        call_fail(error);
        return;
    }
    if (chain) {
        // The caller's registers are not kept here: on success the program that made the call is
        // gone.
        chain_to(index, parameter_address, parameter_size, path_count);
        return;
    }
    int32_t child = fork_keeping_caller(index, parameter_address, parameter_size, path_count, priority);
    if (child < 0) {
        // No child runs the module: the link counted for it goes back.
        module_unlink(index);
        call_fail(E_MEMORY_FULL);
        return;
    }
    call_set_word(M68K_REG_D0, uint32_t(child));
    call_set_reg(M68K_REG_A0, after_name);
    call_succeed();
    log_line("        -> child process %d\n", int(child));
}

void call_wait()
{
    ProcessDescriptor& caller = *current_process;
    bool any_child = false;
    for (ProcessDescriptor& child : process_table) {
        if (child.state == PROC_FREE || child.parent_pid != caller.pid)
            continue;
        if (child.state != PROC_DEAD) {
            any_child = true;
            // The scan goes on past running children, since a dead one in a later slot can be
            // reported at once. Blocking is right only when the whole table holds none.
            continue;
        }
        log_line(" -> child %d status %d\n", int(child.pid), int(child.exit_status));
        call_set_word(M68K_REG_D0, child.pid);
        call_set_word(M68K_REG_D1, child.exit_status);
        call_succeed();
        child.state = PROC_FREE;
        return;
    }
    if (any_child) {
        log_line(" (blocking)\n");
        // Registers D0 and D1 are not set here; exit_process fills them in when a child ends and
        // makes this process active again.
        caller.state = PROC_WAITING;
        m68k_end_timeslice();
        return;
    }
    log_line(" -> no children\n");
    call_fail(E_NO_CHILDREN);
}

void call_exit()
{
    // Only the low 16 bits count as the status, so 0x12340005 is reported as 5.
    uint32_t status = call_reg(M68K_REG_D1) & 0xFFFF;
    log_line(" status %d\n", int(status));
    m68k_save_context(current_process->context.get());
    exit_process(*current_process, status);
    m68k_end_timeslice();
}

void call_mem()
{
    ProcessDescriptor& process = *current_process;
    uint32_t request = call_reg(M68K_REG_D0);
    log_line(" %x (have %x)", request, process.data_size);
    if (process.data_capacity < request) {
        log_line(" -> no room\n");
        call_fail(E_MEMORY_FULL);
        return;
    }
    // The area grows but never shrinks, so a request of 0 just reports the present size. With
    // 0x1650 in use, asking for 0x1701 gives 0x1710 if the capacity allows it. The block does not
    // move, so the program's pointers stay valid.
    if (process.data_size < request)
        process.data_size = uint32_t(round16(request));
    call_set_reg(M68K_REG_D0, process.data_size);
    call_set_reg(M68K_REG_A1, process.data_base + process.data_size);
    call_succeed();
    log_line(" -> %x end %06x\n", process.data_size, process.data_base + process.data_size);
}

void call_id()
{
    call_set_word(M68K_REG_D0, current_process->pid);
    call_set_reg(M68K_REG_D1, 0);
    call_set_word(M68K_REG_D2, current_process->priority);
    call_succeed();
    log_line(" -> %d\n", int(current_process->pid));
}

// The order and width of these writes define the format: load_process and process_state_load must
// read the same fields in the same sequence.
void process_state_save(StateWriter& writer)
{
    writer.begin_section("PROC");
    for (const ProcessDescriptor& process : process_table) {
        writer.u32(process.state);
        writer.u32(process.pid);
        writer.u32(process.parent_pid);
        writer.u32(process.priority);
        writer.text(process.name, sizeof process.name);
        cpu_context_save(writer, process.context.get());
        writer.i32(process.module_index);
        writer.u32(process.data_base);
        writer.u32(process.data_size);
        writer.u32(process.data_capacity);
        for (int32_t path : process.paths)
            writer.i32(path);
        writer.u32(process.intercept_routine);
        writer.u32(process.intercept_a6);
        cpu_context_save(writer, process.intercept_context.get());
        writer.u8(process.in_intercept);
        for (uint16_t code : process.signal_queue)
            writer.u16(code);
        writer.i32(process.signal_count);
        writer.u64(process.wake_tick);
        writer.u32(process.exit_status);
        writer.u32(process.wait_event_id);
        writer.i32(process.wait_min);
        writer.i32(process.wait_max);
    }
    // Stored as a slot number, because a host pointer means nothing in another run.
    writer.i32(current_process ? process_slot(*current_process) : -1);
    writer.u32(next_pid);
    writer.i32(last_exit_status);
    cpu_context_save(writer, initial_context.get());
    writer.end_section();
}

namespace {

// An index into a host table (or -1 for none) that a damaged state could
// make point anywhere.
int32_t checked_index(StateReader& reader, int32_t value, int32_t limit)
{
    // For a limit of 64, values from -1 to 63 pass. Anything else fails the load and becomes -1,
    // so a bad index is not stored.
    if (value < -1 || value >= limit) {
        reader.fail("a table index is out of range");
        return -1;
    }
    return value;
}

void load_process(StateReader& reader, ProcessDescriptor& process)
{
    process.state = reader.u32();
    if (process.state > PROC_DEAD)
        reader.fail("a process state is unknown");
    process.pid = reader.u32();
    process.parent_pid = reader.u32();
    process.priority = reader.u32();
    reader.text(process.name, sizeof process.name);
    cpu_context_load(reader, process.context);
    process.module_index = checked_index(reader, reader.i32(), MODULE_DIRECTORY_SIZE);
    process.data_base = reader.u32();
    process.data_size = reader.u32();
    process.data_capacity = reader.u32();
    for (int32_t& path : process.paths)
        path = checked_index(reader, reader.i32(), PATH_TABLE_SIZE);
    process.intercept_routine = reader.u32();
    process.intercept_a6 = reader.u32();
    cpu_context_load(reader, process.intercept_context);
    process.in_intercept = uint8_t(reader.u8());
    for (uint16_t& code : process.signal_queue)
        code = uint16_t(reader.u16());
    // Bounded by the queue's size, since the count later serves to walk the array.
    process.signal_count = int32_t(reader.count(SIGNAL_QUEUE_SIZE));
    process.wake_tick = reader.u64();
    process.exit_status = reader.u32();
    process.wait_event_id = reader.u32();
    process.wait_min = reader.i32();
    process.wait_max = reader.i32();
    // A process that can run needs its context.
    if (process.state != PROC_FREE && (!process.context || !process.intercept_context))
        reader.fail("a process has no processor context");
}

} // namespace

void process_state_load(StateReader& reader)
{
    if (!reader.open_section("PROC"))
        return;
    for (ProcessDescriptor& process : process_table)
        load_process(reader, process);
    int32_t current = checked_index(reader, reader.i32(), PROCESS_TABLE_SIZE);
    current_process = current >= 0 ? &process_table[current] : nullptr;
    next_pid = reader.u32();
    last_exit_status = reader.i32();
    cpu_context_load(reader, initial_context);
    // prepare_slot and chain_to copy from this block without checking it, so a state lacking it
    // has to be refused.
    if (!initial_context)
        reader.fail("the initial processor context is missing");
}
