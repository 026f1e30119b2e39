/*
 * Turns a TRAP of the emulated CPU into a host function call and writes the result back into the
 * caller's registers. dispatch_trap takes the function code from the word after the TRAP, moves
 * the PC past it, begins a trace line and hands the code to serve_call, which passes 0x80 to 0x8F
 * on to serve_io_call. The services read their arguments with call_reg and finish with
 * call_succeed or call_fail, or leave the answer to a helper that does. Path calls translate the
 * caller's local numbers through current_process->paths, so a current process must exist before a
 * service runs.
 */
#include "kernel/dispatcher.h"

#include "cpu/m68k.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "io/status.h"
#include "kernel/alarms.h"
#include "kernel/allocator.h"
#include "kernel/events.h"
#include "kernel/host_work.h"
#include "kernel/module_calls.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "kernel/signals.h"
#include "machine/log.h"
#include "machine/memory.h"

#include <cstdio>

namespace {

constexpr uint32_t CARRY_FLAG = 0x0001;
constexpr int TRACE_NAME_BUFFER_SIZE = 128; // bytes of a path name shown in the trace
constexpr uint32_t NO_LOCAL_PATH = 0xFFFF;

// The position in the table is the function code: the 42 entries cover 0x00 to 0x29, and leaving
// one out would shift the name of each code after it.
const char* const kernel_call_names[] = {
    "F$Link",  "F$Load",   "F$UnLink", "F$Fork",   "F$Wait",   "F$Chain",  "F$Exit",
    "F$Mem",   "F$Send",   "F$Icpt",   "F$Sleep",  "F$SSpd",   "F$ID",     "F$SPrior",
    "F$STrap", "F$PErr",   "F$PrsNam", "F$CmpNam", "F$SchBit", "F$AllBit", "F$DelBit",
    "F$Time",  "F$STime",  "F$CRC",    "F$GPrDsc", "F$GBlkMp", "F$GModDr", "F$CpyMem",
    "F$SUser", "F$UnLoad", "F$RTE",    "F$GPrDBT", "F$Julian", "F$TLink",  "F$DFork",
    "F$DExec", "F$DExit",  "F$DatMod", "F$SetCRC", "F$SetSys", "F$SRqMem", "F$SRtMem",
};
constexpr uint32_t KERNEL_CALL_NAME_COUNT = sizeof kernel_call_names / sizeof kernel_call_names[0];

// Indexed by the code minus 0x80, so 0x84 finds entry 4, "I$Open".
const char* const io_call_names[] = {
    "I$Attach", "I$Detach", "I$Dup",   "I$Create", "I$Open",   "I$MakDir", "I$ChgDir", "I$Delete",
    "I$Seek",   "I$Read",   "I$Write", "I$ReadLn", "I$WritLn", "I$GetStt", "I$SetStt", "I$Close",
};

// Local path numbers: an index into the caller's paths, valid below 32 and in use.
int system_path_of(uint32_t local)
{
    // Tests bits 5 to 15 only: 0x1F passes, 0x20 gives -1. Callers must cut the register to 16
    // bits first, because higher bits would pass the test and index beyond the array.
    if ((local & 0xFFE0) != 0)
        return -1;
    // An unused slot holds -1, so callers need one test for both a number out of range and a path
    // that is not open.
    return current_process->paths[local];
}

// Gives `system_path` the caller's lowest free local number; with none free
// the system path is closed again and the answer is 0xFFFF (still a success).
uint32_t give_local_path(int system_path)
{
    // Scanning upwards is what makes the lowest free number win; a number given back by
    // serve_close is handed out again before higher ones.
    for (uint32_t n = 0; n < PROCESS_PATH_COUNT; ++n) {
        if (current_process->paths[n] == -1) {
            current_process->paths[n] = system_path;
            return n;
        }
    }
    // No local number refers to this path, so the caller could never close it by itself.
    path_close(system_path);
    return NO_LOCAL_PATH;
}

// Continues the trace line that dispatch_trap began, without ending it unless the suffix holds a
// newline. Names longer than 127 characters are cut in the trace only; the services read the full
// name from emulated memory.
void log_name_argument(const char* suffix)
{
    char name[TRACE_NAME_BUFFER_SIZE];
    mem_copy_text(call_reg(M68K_REG_A0), name, sizeof name);
    log_line(" \"%s\"%s", name, suffix);
}

// Serves both I$Create and I$Open. Creating goes straight to nvr_create, which is not given the
// mode, while opening passes the low byte of D0 to path_open. Both report the system path through
// index and the end of the name through after_name, and the caller gets these in D0.w and A0.
void serve_open(bool create)
{
    log_name_argument("");
    log_line(" mode %x", call_reg(M68K_REG_D0) & 0xFF);
    int index = -1;
    uint32_t after_name = 0;
    uint32_t name_address = call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK;
    int error = create ? nvr_create(name_address, &index, &after_name)
                       : path_open(name_address, uint8_t(call_reg(M68K_REG_D0)), &index, &after_name);
    if (error != 0) {
        log_line(" -> error %02x\n", error);
        call_fail(error);
        return;
    }
    // Only done after a successful open, since give_local_path closes the path again when the
    // caller has no number left.
    uint32_t local = give_local_path(index);
    call_set_word(M68K_REG_D0, local);
    call_set_reg(M68K_REG_A0, after_name);
    call_succeed();
    log_line(" -> path %d\n", local == NO_LOCAL_PATH ? -1 : int(local));
}

// Puts the same system path under a second local number. path_dup has to succeed before the number
// is given, because give_local_path answers a full table with a path_close that takes the
// duplicate back. An unused number and a refused duplicate both fail with E_BAD_PATH.
void serve_dup()
{
    uint32_t local = call_reg(M68K_REG_D0) & 0xFFFF;
    log_line(" path %d\n", int(local));
    int system_path = system_path_of(local);
    if (system_path < 0 || path_dup(system_path) != 0) {
        call_fail(E_BAD_PATH);
        return;
    }
    call_set_word(M68K_REG_D0, give_local_path(system_path));
    call_succeed();
}

void serve_close()
{
    uint32_t local = call_reg(M68K_REG_D0) & 0xFFFF;
    log_line(" path %d\n", int(local));
    int system_path = system_path_of(local);
    if (system_path < 0) {
        call_fail(E_BAD_PATH);
        return;
    }
    path_close(system_path);
    // Frees the local number for give_local_path; without this the slot would still lead to the
    // closed system path.
    current_process->paths[local] = -1;
    call_succeed();
}

// Common body of I$Read, I$Write, I$ReadLn and I$WritLn, which differ only in the two flags. The
// count is the whole of D1, and on success D1 returns the number moved; on failure call_fail puts
// the error code in its low word instead.
void serve_transfer(bool write, bool line_mode)
{
    uint32_t local = call_reg(M68K_REG_D0) & 0xFFFF;
    uint32_t buffer = call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK;
    uint32_t count = call_reg(M68K_REG_D1);
    log_line(" path %d buf %06x count %x", int(local), buffer, count);
    int system_path = system_path_of(local);
    uint32_t moved = 0;
    // Stays in force when the local number has no system path, so a bad path takes the same exit
    // as a failed transfer.
    int error = E_BAD_PATH;
    if (system_path >= 0)
        error = write ? path_write(system_path, buffer, count, line_mode, &moved)
                      : path_read(system_path, buffer, count, line_mode, &moved);
    if (error != 0) {
        log_line(" -> error %02x\n", error);
        call_fail(error);
        return;
    }
    call_set_reg(M68K_REG_D1, moved);
    call_succeed();
    log_line(" -> %x\n", moved);
}

void serve_seek()
{
    uint32_t local = call_reg(M68K_REG_D0) & 0xFFFF;
    uint32_t position = call_reg(M68K_REG_D1);
    log_line(" path %d pos %x\n", int(local), position);
    int error = path_seek(system_path_of(local), position);
    if (error != 0)
        call_fail(error);
    else
        call_succeed();
}

// The trace line is ended before the work starts, so an error is logged on an indented line of its
// own. Only the low words of D0 and D1 select the path and the status code; further arguments and
// results are left to status_get and status_set, which receive no registers from here.
void serve_status(bool set)
{
    uint32_t local = call_reg(M68K_REG_D0) & 0xFFFF;
    uint32_t code = call_reg(M68K_REG_D1) & 0xFFFF;
    log_line(" path %d code %02x d2=%x d3=%x d4=%x a0=%06x a1=%06x\n", int(local), code,
             call_reg(M68K_REG_D2), call_reg(M68K_REG_D3), call_reg(M68K_REG_D4),
             call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK, call_reg(M68K_REG_A1) & MEM_ADDRESS_MASK);
    int system_path = system_path_of(local);
    if (system_path < 0) {
        call_fail(E_BAD_PATH);
        return;
    }
    int error = set ? status_set(system_path, code) : status_get(system_path, code);
    if (error != 0) {
        log_line("        -> error %02x\n", error);
        call_fail(error);
        return;
    }
    call_succeed();
}

// Shared by the calls whose only argument is a name in A0; the operation returns 0 or the error
// code to pass on.
void serve_nvram_name_call(int (*operation)(uint32_t))
{
    log_name_argument("\n");
    int error = operation(call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK);
    if (error != 0)
        call_fail(error);
    else
        call_succeed();
}

// Reports success without doing anything: besides the carry flag no register changes, so the
// caller finds its own arguments where results would be.
void serve_stub()
{
    log_line(" d0=%x d1=%x a0=%06x (stub)\n", call_reg(M68K_REG_D0), call_reg(M68K_REG_D1),
             call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK);
    call_succeed();
}

void serve_io_call(uint32_t code)
{
    switch (code) {
    case 0x82:
        serve_dup();
        break;
    case 0x83:
        serve_open(true);
        break;
    case 0x84:
        serve_open(false);
        break;
    case 0x85:
        serve_nvram_name_call(nvr_makdir);
        break;
    case 0x86:
        // Changing directory has no effect here, yet it must succeed so that the caller carries
        // on.
        log_name_argument(" (ignored)\n");
        call_succeed();
        break;
    case 0x87:
        serve_nvram_name_call(nvr_delete);
        break;
    case 0x88:
        serve_seek();
        break;
    case 0x89:
        serve_transfer(false, false);
        break;
    case 0x8A:
        serve_transfer(true, false);
        break;
    case 0x8B:
        serve_transfer(false, true);
        break;
    case 0x8C:
        serve_transfer(true, true);
        break;
    case 0x8D:
        serve_status(false);
        break;
    case 0x8E:
        serve_status(true);
        break;
    case 0x8F:
        serve_close();
        break;
    default:
        call_unimplemented();
        break;
    }
}

// Chooses the service by function code. F$Fork (0x03) and F$Chain (0x05) share call_fork and
// differ in its flag. The group that ends in serve_stub is accepted without effect, whereas codes
// not listed fail with E_UNKNOWN_SERVICE.
void serve_call(uint32_t code)
{
    switch (code) {
    case 0x00:
        call_link();
        break;
    case 0x01:
        call_load();
        break;
    case 0x02:
        call_unlink();
        break;
    case 0x03:
        call_fork(false);
        break;
    case 0x04:
        call_wait();
        break;
    case 0x05:
        call_fork(true);
        break;
    case 0x06:
        call_exit();
        break;
    case 0x07:
        call_mem();
        break;
    case 0x08:
        call_send();
        break;
    case 0x09:
        call_intercept();
        break;
    case 0x0A:
        call_sleep();
        break;
    case 0x0C:
        call_id();
        break;
    case 0x10:
        call_parse_name();
        break;
    case 0x11:
        call_compare_names();
        break;
    case 0x15:
        call_time();
        break;
    case 0x17:
        call_crc();
        break;
    case 0x1D:
        call_unload();
        break;
    case 0x1E:
        call_return_from_intercept();
        break;
    case 0x25:
        call_data_module();
        break;
    case 0x27:
        call_set_system();
        break;
    case 0x28:
        call_request_memory();
        break;
    case 0x29:
        call_return_memory();
        break;
    case 0x53:
        call_event();
        break;
    case 0x56:
        call_alarm();
        break;
    case 0x5C:
        call_request_colour_memory();
        break;
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1F:
    case 0x26:
    case 0x52:
        serve_stub();
        break;
    default:
        if (code >= 0x80 && code <= 0x8F)
            serve_io_call(code);
        else
            call_unimplemented();
        break;
    }
}

void stop_unsupported_trap(int trap_number, uint32_t trap_address, uint32_t code)
{
    log_line("[%d] %06x TRAP #%d code %04x: unsupported\n", int(current_process->pid), trap_address,
             trap_number, code);
    fatal_stop("unsupported TRAP #%d at %06x in %s", trap_number, trap_address, current_process->name);
}

// A signal queued for the caller is delivered at once: the slice ends so that
// the scheduler picks the process again.
void let_signal_through()
{
    const ProcessDescriptor& process = *current_process;
    // Nothing is cut short while the process is blocked or its intercept routine is still running;
    // the signal then stays queued.
    if (process.state == PROC_ACTIVE && process.signal_count > 0 && !process.in_intercept)
        m68k_end_timeslice();
}

} // namespace

// Looks in the two tables first, then among the single codes above them. The buffer is written
// only for a code without a name, such as 0x2A, which gives "F$2a"; the result may therefore point
// into it and lives no longer than it does.
const char* call_name(uint32_t code, char buffer[16])
{
    if (code < KERNEL_CALL_NAME_COUNT)
        return kernel_call_names[code];
    if (code >= 0x80 && code <= 0x8F)
        return io_call_names[code - 0x80];
    switch (code) {
    case 0x52:
        return "F$SysID";
    case 0x53:
        return "F$Event";
    case 0x56:
        return "F$Alarm";
    case 0x57:
        return "F$SigMask";
    case 0x5C:
        return "F$SRqCMem";
    default:
        break;
    }
    std::snprintf(buffer, 16, "F$%02x", code);
    return buffer;
}

bool dispatch_trap(int trap_number)
{
    // Without a process nothing can be served: the trap takes its exception,
    // which ends in the exception report.
    if (!current_process)
        return false;
    // The PC already stands behind the two-byte TRAP instruction, on the function code. For a TRAP
    // at 0x201000 the code is read at 0x201002 and the caller resumes at 0x201004.
    uint32_t pc = m68k_get_reg(M68K_REG_PC) & MEM_ADDRESS_MASK;
    uint32_t code = mem_read_word(pc);
    // Has to come before the service: set afterwards, it would overwrite the PC of any context the
    // service had switched to.
    m68k_set_reg(M68K_REG_PC, (pc + 2) & MEM_ADDRESS_MASK);
    uint32_t trap_address = (pc - 2) & MEM_ADDRESS_MASK;
    if (trap_number != 0) {
        stop_unsupported_trap(trap_number, trap_address, code);
        m68k_end_timeslice(); // where the fatal stop returns, the machine stops here
        return true;
    }

    // Leaves the line open without a newline; each service adds its arguments and must end it.
    if (log_enabled()) {
        char name_buffer[16];
        // A TRAP below the module's start shows as the 32-bit difference, as
        // in the exception report.
        log_line("[%d %s] %06x %-9s", int(current_process->pid), current_process->name,
                 trap_address - log_current_module_base(), call_name(code, name_buffer));
    }
    host_work_call_begin();
    serve_call(code);
    host_work_call_end();
    if (fatal_stopped()) {
        m68k_end_timeslice(); // a fatal stop that returned: the machine stops here
        return true;
    }
    let_signal_through();
    return true;
}

uint32_t call_reg(int reg)
{
    return m68k_get_reg(M68kRegister(reg));
}

void call_set_reg(int reg, uint32_t value)
{
    m68k_set_reg(M68kRegister(reg), value);
}

// Keeps the upper half of the register, as a 68000 word move does: 0x12345678 with value 0xC9
// becomes 0x123400C9.
void call_set_word(int reg, uint32_t value)
{
    uint32_t old = m68k_get_reg(M68kRegister(reg));
    m68k_set_reg(M68kRegister(reg), (old & 0xFFFF0000) | (value & 0xFFFF));
}

void call_succeed()
{
    m68k_set_reg(M68K_REG_SR, m68k_get_reg(M68K_REG_SR) & ~CARRY_FLAG);
}

// Because only D1.w is replaced, a service that needs D1 as an argument must read it before
// failing.
void call_fail(int code)
{
    m68k_set_reg(M68K_REG_SR, m68k_get_reg(M68K_REG_SR) | CARRY_FLAG);
    call_set_word(M68K_REG_D1, uint32_t(code));
}

void call_unimplemented()
{
    log_line(" d0=%x d1=%x d2=%x a0=%06x UNIMPLEMENTED\n", call_reg(M68K_REG_D0), call_reg(M68K_REG_D1),
             call_reg(M68K_REG_D2), call_reg(M68K_REG_A0) & MEM_ADDRESS_MASK);
    call_fail(E_UNKNOWN_SERVICE);
}
