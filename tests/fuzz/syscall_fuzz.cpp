// libFuzzer target: a hostile game. Every input boots a small machine from the
// fuzz disc (a spinning boot process and a few modules and files to fork, load
// and open; on an eighth of the inputs the demo's picture and music run beside
// it) and then plays a script of steps: system calls with random function
// codes and registers, writes into guest memory, time passing, and a switch to
// another process. Pointers are drawn towards the edges that matter: the end
// of the 24-bit address space, low memory, the process's own data area and
// the modules.
//
// Steps of their own make nested NVRAM folders with a file written at the
// deepest level, and open many paths on one disc file and read through them.
//
// Findings, besides sanitizer reports and hangs (libFuzzer's -timeout): a
// fatal stop inside a TRAP #0 call (a call must answer with an error code),
// a path table entry whose use count disagrees with the processes' path
// numbers, any host file opened, created, resized or removed outside the
// NVRAM folder (or left there), and an NVRAM folder holding more than the
// NVRAM's capacity. A fatal stop
// from the processor (the guest ran into an exception it caused) is the
// designed end of a run and ends the input quietly.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/soundmap.h"
#include "cpu/m68k.h"
#include "input/pointer.h"
#include "io/disc_image.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "kernel/allocator.h"
#include "kernel/dispatcher.h"
#include "kernel/modules.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/cpu_binding.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state_file.h"
#include "video/display_tables.h"
#include "video/render.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t TRAP_ADDRESS = 0xA80000;    // between the colour banks: no region hands it out
constexpr uint32_t SCRATCH_ADDRESS = 0x009000; // below every allocator region
constexpr uint16_t TRAP0 = 0x4E40;
constexpr int MAX_STEPS = 64;
constexpr uint64_t COMPOSED_FIELDS_MAX = 2; // fields advanced before composition stops
constexpr uint64_t MAX_ADVANCE_FIELDS = 6;  // emulated time per input, so inputs stay fast
constexpr uint64_t FUZZ_CLOCK_HZ = 1000000; // --cpu-mhz 1
constexpr size_t RAM_PAGE_BYTES = 4096;
constexpr size_t RAM_MAPPING_BYTES = MEM_SIZE + RAM_PAGE_BYTES; // the spare bytes past the end included
constexpr size_t RAM_PAGES_CLEARED_MAX = 512;                   // 2 MiB
constexpr int POOL_SIZE = 16;
constexpr int BUSY_SETUP_FIELDS_MAX = 500; // fields the demo's picture may take to reach the display
constexpr int BUSY_FIELDS_SHOWN = 5;       // fields run once it is there
constexpr int BOOT_PATH_COUNT = 9;         // the terminals and the six paths the boot process opens
constexpr int NVRAM_TREE_DEPTH_MAX = 8;    // "/nvr" and eight levels of "/x": the name stays short
constexpr int PATHS_ON_ONE_FILE_MAX = 29;  // every free path number of a process
constexpr uint16_t CODE_CREATE = 0x83;
constexpr uint16_t CODE_OPEN = 0x84;
constexpr uint16_t CODE_MAKDIR = 0x85;
constexpr uint16_t CODE_SEEK = 0x88;
constexpr uint16_t CODE_READ = 0x89;
constexpr uint16_t CODE_WRITE = 0x8A;

// Function codes the system serves, so that most calls reach a service; the
// I/O, event, alarm, fork and memory calls come twice.
constexpr uint16_t KNOWN_CODES[] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0F,
    0x10, 0x11, 0x15, 0x17, 0x18, 0x1A, 0x1B, 0x1D, 0x1E, 0x1F, 0x25, 0x26, 0x27, 0x28, 0x29,
    0x52, 0x53, 0x56, 0x57, 0x5C, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x8D, 0x8E, 0x84, 0x89, 0x8A, 0x53, 0x56, 0x03, 0x28,
};
constexpr size_t KNOWN_CODE_COUNT = sizeof KNOWN_CODES / sizeof KNOWN_CODES[0];

// Status function codes of I$GetStt and I$SetStt, and a few that nothing serves.
constexpr uint16_t STATUS_CODES[] = {0x00, 0x01, 0x02, 0x05, 0x06, 0x0F, 0x2D, 0x31, 0x3B,
                                     0x3D, 0x43, 0x51, 0x52, 0x56, 0x59, 0x03, 0x2E, 0xFF};

// Texts the game hands to the system: names of paths, modules and events.
const char* const TEXTS[] = {"/nvr/save",
                             "/nvr",
                             "/nvr/",
                             "/NVR/Save",
                             "/nvr/csd",
                             "/nvr/dir",
                             "/nvr/dir/f",
                             "/nvr/dir/sub",
                             "/nvr/dir/sub/f",
                             "/nvr/.h",
                             "/nvr/../up",
                             "/nvr//x",
                             "/nvr/.",
                             "/nvr/..",
                             "/nvr/a:b",
                             "/nvr/a\\b",
                             "/cd/data",
                             "data",
                             "/cd/movie",
                             "movie",
                             "/CD/DATA",
                             "/video",
                             "/audio",
                             "/ptr",
                             "/term0",
                             "/term2",
                             "/cd",
                             "/cd/",
                             "k_spin",
                             "k_child",
                             "k_sleep",
                             "s_evwaiter",
                             "s_lib",
                             "sem",
                             "line",
                             "*",
                             "k_*",
                             "?_lib",
                             "",
                             "/",
                             "//",
                             "../../etc/x",
                             "/nvr/x y",
                             "  /nvr/z",
                             "/dev/null",
                             "/tmp/x",
                             "s_sigchild",
                             "cdi_launch.res",
                             "demo_picture",
                             "demo_music",
                             "music.rtf",
                             "chime.groups",
                             "landscape"};
constexpr size_t TEXT_COUNT = sizeof TEXTS / sizeof TEXTS[0];

// The disc files that many paths are opened on at once.
const char* const SHARED_FILES[] = {"data", "movie", "music.rtf", "landscape"};

enum StepKind {
    STEP_CALL,
    STEP_POKE_BYTES,
    STEP_POKE_TEXT,
    STEP_ADVANCE,
    STEP_SWITCH,
    STEP_NVRAM_TREE,
    STEP_PATHS_ON_ONE_FILE,
};
constexpr int STEP_CHOICES = 12; // values past the last kind are calls too

struct FuzzHost {
    std::string root;                           // temporary folder: holds only root/work
    std::string work;                           // holds only the NVRAM folder
    std::string nvram;                          // work/nvram
    std::set<std::string> working_folder_names; // of the program's working folder
    uint8_t* ram = nullptr;                     // the RAM of most inputs
    uint8_t* busy_ram = nullptr;                // the RAM of the busy machine's inputs, a private view of:
    int busy_ram_file = -1;                     // the busy machine's RAM as captured
    std::vector<uint8_t> busy_state;            // the machine with the demo's picture and music running
    FILE* trace_stream = nullptr;               // /dev/null: every line is formatted, then dropped
};
FuzzHost host;

// Per input.
struct FuzzRun {
    bool active = false;  // an input is running: exit() returns here
    int trap0_depth = 0;  // inside a TRAP #0 call
    std::jmp_buf stopped; // where a fatal stop lands
    ProcessDescriptor* caller = nullptr;
    uint32_t pool[POOL_SIZE] = {}; // values the system handed back (paths, ids, addresses)
    int pool_next = 0;
    uint64_t advanced_fields = 0;
};
FuzzRun run;

[[noreturn]] void finding(const char* what)
{
    run.active = false; // libFuzzer writes the input out next
    // The sanitizers' report channel stays open under -close_fd_mask=2.
    std::string message = std::string("syscall fuzzer: ") + what;
    __sanitizer_report_error_summary(message.c_str());
    std::abort();
}

// ---- the machine ----

bool fuzz_trap_hook(int trap_number)
{
    if (trap_number != 0)
        return dispatch_trap(trap_number); // TRAP #1-15 stop the program by design
    ++run.trap0_depth;
    bool handled = dispatch_trap(0);
    --run.trap0_depth;
    return handled;
}

// Zero RAM for the next input. The pages the last inputs touched are still
// mapped: clearing them in place costs less than the page faults of a fresh
// mapping. When too many stay mapped, the whole block is mapped afresh.
void map_fresh_ram()
{
    void* wanted = host.ram;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (wanted ? MAP_FIXED : 0);
    void* mapped = mmap(wanted, RAM_MAPPING_BYTES, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (mapped == MAP_FAILED)
        finding("cannot map the emulated RAM");
    host.ram = static_cast<uint8_t*>(mapped);
    mem_ram = host.ram;
}

void clear_ram()
{
    static unsigned char resident[RAM_MAPPING_BYTES / RAM_PAGE_BYTES];
    if (!host.ram || mincore(host.ram, RAM_MAPPING_BYTES, resident) != 0) {
        map_fresh_ram();
        return;
    }
    size_t count = 0;
    for (unsigned char page : resident)
        count += page & 1;
    if (count > RAM_PAGES_CLEARED_MAX) {
        map_fresh_ram();
        return;
    }
    for (size_t page = 0; page < sizeof resident; ++page)
        if (resident[page] & 1)
            std::memset(host.ram + page * RAM_PAGE_BYTES, 0, RAM_PAGE_BYTES);
}

void clear_nvram_folder()
{
    std::error_code error;
    fs::remove_all(host.nvram, error);
    fs::create_directory(host.nvram, error);
}

// Before the script: the options byte chooses whether fields are composed
// (composition costs most of a field; a quarter of the inputs pay it) and the
// cosmetic fix.
void set_host_options(uint8_t options)
{
    video_options = VideoOptions{};
    video_options.fix_crossfade = (options & 1) != 0;
    video_options.compose_from_field = (options & 6) == 0 ? 0 : INT32_MAX;
}

// An eighth of the inputs run on a busy machine: the demo's picture and music
// run beside the hostile process (display programs, planes, a CD play, a
// soundmap) and make their own calls while time passes.
bool busy_machine(uint8_t options)
{
    return (options & 0x38) == 0x38;
}

// The busy machine's RAM is a private view of a memory file holding the RAM
// as captured: dropping the view's changed pages restores it, at a cost in
// proportion to the pages an input touched instead of a 16 MiB copy.
void make_busy_ram()
{
    host.busy_ram_file = memfd_create("vantrel-busy-ram", 0);
    if (host.busy_ram_file < 0 || ftruncate(host.busy_ram_file, RAM_MAPPING_BYTES) != 0 ||
        pwrite(host.busy_ram_file, mem_ram, MEM_SIZE, 0) != ssize_t(MEM_SIZE))
        finding("cannot keep the busy machine's RAM");
    void* mapped =
        mmap(nullptr, RAM_MAPPING_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE, host.busy_ram_file, 0);
    if (mapped == MAP_FAILED)
        finding("cannot map the busy machine's RAM");
    host.busy_ram = static_cast<uint8_t*>(mapped);
}

void use_busy_ram()
{
    if (madvise(host.busy_ram, RAM_MAPPING_BYTES, MADV_DONTNEED) != 0)
        finding("cannot restore the busy machine's RAM");
    mem_ram = host.busy_ram;
}

// A fresh machine: booted from the fuzz disc, or the busy machine restored.
bool boot_machine(bool busy)
{
    if (busy)
        use_busy_ram();
    else
        clear_ram();
    log_set_stream(host.trace_stream);
    mem_write_watch = WriteWatch{};
    mem_alloc_init();
    cpu_binding_init();
    m68k_set_trap_hook(fuzz_trap_hook);
    path_init();
    clear_nvram_folder();
    nvr_set_folder(host.nvram.c_str());
    nvr_prepare();
    process_clear_debug_options();
    planet_pace = 100;
    // A slow processor: the same ticks, fields and slices at a fifteenth of the
    // instructions the spinning guests execute between calls.
    scheduler_set_clock(FUZZ_CLOCK_HZ, 50);
    kernel_reset();
    video_reset();
    pointer_reset();
    audio_reset();
    soundmap_reset();
    next_pid = 1;
    if (busy) {
        state_restore_own_except_memory(host.busy_state);
        return true;
    }
    return boot_process("k_spin");
}

// ---- checks ----

// Every path table entry is used exactly as often as live processes name it.
void check_path_uses()
{
    int references[PATH_TABLE_SIZE] = {};
    for (const ProcessDescriptor& process : process_table) {
        if (process.state == PROC_FREE)
            continue;
        for (int32_t path : process.paths) {
            if (path < -1 || path >= PATH_TABLE_SIZE)
                finding("a process path number names no path table entry");
            if (path >= 0)
                ++references[path];
        }
    }
    for (int index = PATH_TERMINAL_COUNT; index < PATH_TABLE_SIZE; ++index) {
        const path_entry& entry = path_table[index];
        if (entry.kind == PATH_FREE && references[index] != 0)
            finding("a process refers to a free path table entry");
        if (entry.kind != PATH_FREE && entry.uses != references[index])
            finding("a path table entry's use count differs from the processes referring to it");
    }
}

std::set<std::string> folder_names(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error))
        names.insert(item.path().filename().string());
    return names;
}

// The folder around the NVRAM folder holds nothing else, its parent only that
// folder, and the working folder what it held at the start: anything new was
// written outside the NVRAM folder (".." names, absolute or relative paths).
void check_host_folders()
{
    if (folder_names(host.work) != std::set<std::string>{"nvram"} ||
        folder_names(host.root) != std::set<std::string>{"work"} ||
        folder_names(".") != host.working_folder_names)
        finding("host file written outside the NVRAM folder");
}

// The NVRAM folder, empty at the start of every input, never holds more than
// the NVRAM's capacity: 32 bytes for each file and folder besides the files'
// bytes, at any depth and whatever the names.
void check_nvram_capacity()
{
    uintmax_t used = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator item(host.nvram, error);
         !error && item != fs::recursive_directory_iterator(); item.increment(error)) {
        used += NVR_ENTRY_OVERHEAD;
        std::error_code size_error;
        if (item->is_regular_file(size_error))
            used += item->file_size(size_error);
    }
    if (used > NVR_CAPACITY)
        finding("the NVRAM folder holds more than the NVRAM's capacity");
}

// Every host file the machine opens, creates, resizes or removes while an
// input runs lies inside the NVRAM folder: the fuzzer links these calls
// through the wrappers at the end of this file.
void check_host_path(const char* operation, const fs::path& path)
{
    if (!run.active)
        return;
    std::string normal = path.lexically_normal().string();
    if (normal != host.nvram && normal.rfind(host.nvram + "/", 0) != 0)
        finding((std::string(operation) + " outside the NVRAM folder: " + path.string()).c_str());
}

// ---- choosing values ----

uint32_t choose_address(FuzzedDataProvider& in)
{
    uint8_t mode = in.ConsumeIntegral<uint8_t>() % 8;
    uint32_t offset = in.ConsumeIntegral<uint16_t>();
    switch (mode) {
    case 0: // the last bytes of the address space
        return MEM_SIZE - 1 - (offset & 0xFF);
    case 1: // vectors and exception stubs
        return offset & 0x7FF;
    case 2:
        return SCRATCH_ADDRESS + (offset & 0xFFF);
    case 3:
        return run.caller ? run.caller->data_base + offset : offset;
    case 4: {
        const module_entry& module = module_directory[offset % MODULE_DIRECTORY_SIZE];
        return module.address + (offset >> 6);
    }
    case 5: // upper byte set: only the low 24 bits may count
        return uint32_t(in.ConsumeIntegral<uint8_t>()) << 24 | (SCRATCH_ADDRESS + (offset & 0xFFF));
    case 6: // the start of a region
        return (offset & 1 ? MEM_GENERAL_START : MEM_COLOUR128_START) + (offset >> 1);
    default:
        return in.ConsumeIntegral<uint32_t>();
    }
}

uint32_t choose_value(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegral<uint8_t>() % 9) {
    case 8: // the terminals, the paths opened at boot and the next free ones
        return in.ConsumeIntegral<uint8_t>() % (BOOT_PATH_COUNT + 4);
    case 0:
        return in.ConsumeIntegral<uint8_t>();
    case 1:
        return in.ConsumeIntegral<uint16_t>();
    case 2: // any magnitude, small ones as likely as huge ones
        return in.ConsumeIntegral<uint32_t>() >> (in.ConsumeIntegral<uint8_t>() % 32);
    case 3:
    case 4:
        return choose_address(in);
    case 5:
        return run.pool[in.ConsumeIntegral<uint8_t>() % POOL_SIZE];
    case 6:
        return uint32_t(-1 - int32_t(in.ConsumeIntegral<uint8_t>()));
    default:
        return STATUS_CODES[in.ConsumeIntegral<uint8_t>() % (sizeof STATUS_CODES / sizeof STATUS_CODES[0])];
    }
}

uint16_t choose_code(FuzzedDataProvider& in)
{
    uint8_t pick = in.ConsumeIntegral<uint8_t>();
    if (pick < KNOWN_CODE_COUNT * 4)
        return KNOWN_CODES[pick % KNOWN_CODE_COUNT];
    return in.ConsumeIntegral<uint16_t>();
}

void remember(uint32_t value)
{
    run.pool[run.pool_next] = value;
    run.pool_next = (run.pool_next + 1) % POOL_SIZE;
}

// ---- steps ----

// The first active process at or after `start` (slot order), or null.
ProcessDescriptor* active_process_from(int start)
{
    for (int i = 0; i < PROCESS_TABLE_SIZE; ++i) {
        ProcessDescriptor& process = process_table[(start + i) % PROCESS_TABLE_SIZE];
        if (process.state == PROC_ACTIVE)
            return &process;
    }
    return nullptr;
}

// Lets emulated time pass; false when no process is left to call from.
bool advance(uint64_t cycles)
{
    if (run.advanced_fields >= MAX_ADVANCE_FIELDS)
        return false;
    // Composing a field costs as much as the rest of the input: a few suffice.
    if (run.advanced_fields >= COMPOSED_FIELDS_MAX)
        video_options.compose_from_field = INT32_MAX;
    run.advanced_fields += 1 + cycles / field_period_cycles();
    int status = run_until(cycle_count() + cycles);
    current_process = nullptr;
    return status == RUN_TARGET_REACHED;
}

// A caller that can make a call now: the chosen one while it is active, else
// another active one, else time passes until one is.
bool find_caller()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (run.caller && run.caller->state == PROC_ACTIVE)
            return true;
        run.caller = active_process_from(0);
        if (run.caller)
            return true;
        if (!advance(field_period_cycles()))
            return false;
    }
    return false;
}

void set_call_registers(FuzzedDataProvider& in, uint16_t code)
{
    // Each call states its registers; those it does not choose are 0 (A7
    // keeps the caller's stack). Earlier results come back through the pool.
    uint16_t chosen = in.ConsumeIntegral<uint16_t>();
    for (int r = 0; r < 16; ++r) {
        if (chosen & (1u << r))
            m68k_set_reg(M68kRegister(M68K_REG_D0 + r), choose_value(in));
        else if (r != 15)
            m68k_set_reg(M68kRegister(M68K_REG_D0 + r), 0);
    }
    // Status calls take their function code in D1.w: mostly a served one.
    if ((code == 0x8D || code == 0x8E) && !(chosen & (1u << 1)))
        m68k_set_reg(
            M68K_REG_D1,
            STATUS_CODES[in.ConsumeIntegral<uint8_t>() % (sizeof STATUS_CODES / sizeof STATUS_CODES[0])]);
}

// One TRAP #0 executed by the processor for `caller`, as in its time slice:
// `set_registers` fills the registers first.
template <typename SetRegisters>
void execute_call(ProcessDescriptor& caller, uint16_t code, SetRegisters set_registers)
{
    current_process = &caller;
    m68k_restore_context(caller.context.get());
    uint32_t home = m68k_get_reg(M68K_REG_PC);
    mem_put_word(TRAP_ADDRESS, TRAP0);
    mem_put_word(TRAP_ADDRESS + 2, code);
    set_registers();
    m68k_set_reg(M68K_REG_PC, TRAP_ADDRESS);
    int used = m68k_execute(1);
    scheduler_clock.cycle_count += used > 0 ? uint64_t(used) : 1;
    if (process_is_live(caller) && current_process == &caller) {
        // Back to its own code, unless the call gave it a new one (F$Chain, F$RTE).
        if ((m68k_get_reg(M68K_REG_PC) & MEM_ADDRESS_MASK) == TRAP_ADDRESS + 4)
            m68k_set_reg(M68K_REG_PC, home);
        if (!(m68k_get_reg(M68K_REG_SR) & 1)) {
            remember(m68k_get_reg(M68K_REG_D0));
            remember(m68k_get_reg(M68K_REG_D1));
            remember(m68k_get_reg(M68K_REG_A0));
        }
        m68k_save_context(caller.context.get());
    }
    current_process = nullptr;
    check_path_uses();
}

bool step_call(FuzzedDataProvider& in)
{
    if (!find_caller())
        return false;
    uint16_t code = choose_code(in);
    execute_call(*run.caller, code, [&] { set_call_registers(in, code); });
    return true;
}

// A name for a call, zero-terminated at SCRATCH_ADDRESS.
void put_scratch_text(const char* text)
{
    for (size_t i = 0; i <= std::strlen(text); ++i)
        mem_put_byte(SCRATCH_ADDRESS + uint32_t(i), uint8_t(text[i]));
}

// The boot process opens what a game keeps open (paths 3 to 8): the devices,
// a data file, an NVRAM file and a real-time file for CD play.
void open_boot_paths(ProcessDescriptor& boot)
{
    struct BootPath {
        uint16_t code;
        const char* name;
        uint8_t mode;
    };
    static const BootPath paths[BOOT_PATH_COUNT - PATH_TERMINAL_COUNT] = {
        {0x84, "/video", 3}, {0x84, "/audio", 3},    {0x84, "/ptr", 3},
        {0x84, "data", 1},   {0x83, "/nvr/save", 3}, {0x84, "/cd/movie", 1},
    };
    for (const BootPath& path : paths) {
        put_scratch_text(path.name);
        execute_call(boot, path.code, [&] {
            m68k_set_reg(M68K_REG_A0, SCRATCH_ADDRESS);
            m68k_set_reg(M68K_REG_D0, path.mode);
            m68k_set_reg(M68K_REG_D1, 0);
        });
        if (m68k_get_reg(M68K_REG_SR) & 1)
            finding("the boot process cannot open its paths");
    }
}

void fork_busy_children(ProcessDescriptor& boot)
{
    for (const char* name : {"demo_picture", "demo_music"}) {
        put_scratch_text(name);
        execute_call(boot, 0x03, [&] {
            m68k_set_reg(M68K_REG_A0, SCRATCH_ADDRESS);
            m68k_set_reg(M68K_REG_D3, PATH_TERMINAL_COUNT);
        });
        if (m68k_get_reg(M68K_REG_SR) & 1)
            finding("the boot process cannot fork the demo's picture and music");
    }
}

// The busy machine, booted once: the boot process forks the demo's picture
// and music, and time passes until the picture is on the display and the
// music plays. That takes millions of cycles, too many to repeat for every
// input, which restores this state instead.
void prepare_busy_state()
{
    if (!boot_machine(false))
        finding("the fuzz disc does not boot");
    fork_busy_children(process_table[0]);
    int fields_after_display = 0;
    for (int field = 0; field < BUSY_SETUP_FIELDS_MAX && fields_after_display < BUSY_FIELDS_SHOWN; ++field) {
        run_until(cycle_count() + field_period_cycles());
        if (exec_fct[0] >= 0 || exec_fct[1] >= 0)
            ++fields_after_display;
    }
    current_process = nullptr;
    if (fields_after_display == 0)
        finding("the demo's picture never reaches the display");
    host.busy_state = state_capture();
    make_busy_ram();
}

void step_poke_bytes(FuzzedDataProvider& in)
{
    uint32_t address = choose_address(in);
    size_t length = in.ConsumeIntegralInRange<size_t>(1, 64);
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(length);
    for (size_t i = 0; i < bytes.size(); ++i)
        mem_put_byte(address + uint32_t(i), bytes[i]);
}

// A text from the list, maybe with a suffix, and its terminating zero (or,
// sometimes, none: the text then runs on into whatever follows).
void step_poke_text(FuzzedDataProvider& in)
{
    uint32_t address = choose_address(in);
    std::string text = TEXTS[in.ConsumeIntegral<uint8_t>() % TEXT_COUNT];
    uint8_t form = in.ConsumeIntegral<uint8_t>();
    if (form & 1)
        text += in.ConsumeRandomLengthString(80);
    if (form & 2)
        text = std::string(in.ConsumeIntegralInRange<size_t>(1, 300), form & 4 ? ' ' : 'n') + text;
    for (size_t i = 0; i < text.size(); ++i)
        mem_put_byte(address + uint32_t(i), uint8_t(text[i]));
    if (!(form & 8))
        mem_put_byte(address + uint32_t(text.size()), 0);
}

bool step_advance(FuzzedDataProvider& in)
{
    // Cycles: one instruction, a time slice, a field, three fields.
    const uint64_t spans[] = {1, time_slice_cycles(), field_period_cycles(), 3 * field_period_cycles()};
    return advance(spans[in.ConsumeIntegral<uint8_t>() % 4]);
}

void step_switch(FuzzedDataProvider& in)
{
    ProcessDescriptor* next = active_process_from(in.ConsumeIntegral<uint8_t>());
    if (next)
        run.caller = next;
}

// A call on the name at SCRATCH_ADDRESS with the mode in D0; true when it
// succeeded, with D0.w (a new path number) remembered.
bool call_on_name(uint16_t code, const std::string& name, uint8_t mode)
{
    put_scratch_text(name.c_str());
    execute_call(*run.caller, code, [&] {
        m68k_set_reg(M68K_REG_A0, SCRATCH_ADDRESS);
        m68k_set_reg(M68K_REG_D0, mode);
        m68k_set_reg(M68K_REG_D1, 0);
    });
    if (m68k_get_reg(M68K_REG_SR) & 1)
        return false;
    remember(m68k_get_reg(M68K_REG_D0) & 0xFFFF);
    return true;
}

// A transfer call (seek, read, write) on the path number in the pool's newest
// value, with a chosen buffer and `value` in D1 (a count or a position).
void call_on_newest_path(FuzzedDataProvider& in, uint16_t code, uint32_t value)
{
    uint32_t path = run.pool[(run.pool_next + POOL_SIZE - 1) % POOL_SIZE];
    uint32_t address = choose_address(in);
    execute_call(*run.caller, code, [&] {
        m68k_set_reg(M68K_REG_D0, path);
        m68k_set_reg(M68K_REG_A0, address);
        m68k_set_reg(M68K_REG_D1, value);
    });
}

// Folders inside folders in the NVRAM, one letter each, and a file in the
// deepest one, created or opened, written with up to twice the NVRAM's
// capacity. The file's path stays open for later steps.
bool step_nvram_tree(FuzzedDataProvider& in)
{
    std::string name = "/nvr";
    int depth = in.ConsumeIntegralInRange<int>(1, NVRAM_TREE_DEPTH_MAX);
    for (int level = 0; level < depth; ++level) {
        if (!find_caller())
            return false;
        name += '/';
        name += char('a' + in.ConsumeIntegral<uint8_t>() % 3);
        call_on_name(CODE_MAKDIR, name, 0);
    }
    if (!find_caller())
        return false;
    if (call_on_name(in.ConsumeBool() ? CODE_CREATE : CODE_OPEN, name + "/f", 3))
        call_on_newest_path(in, CODE_WRITE, in.ConsumeIntegralInRange<uint32_t>(0, 2 * NVR_CAPACITY));
    return true;
}

// Many paths on one disc file, each read after a seek to a chosen position.
bool step_paths_on_one_file(FuzzedDataProvider& in)
{
    const char* file =
        SHARED_FILES[in.ConsumeIntegral<uint8_t>() % (sizeof SHARED_FILES / sizeof SHARED_FILES[0])];
    int count = in.ConsumeIntegralInRange<int>(1, PATHS_ON_ONE_FILE_MAX);
    for (int i = 0; i < count; ++i) {
        if (!find_caller())
            return false;
        if (!call_on_name(CODE_OPEN, file, 1))
            continue;
        call_on_newest_path(in, CODE_SEEK, choose_value(in));
        if (process_is_live(*run.caller))
            call_on_newest_path(in, CODE_READ, choose_value(in));
    }
    return true;
}

void play_script(FuzzedDataProvider& in)
{
    for (int step = 0; step < MAX_STEPS && in.remaining_bytes() > 0; ++step) {
        bool go_on = true;
        switch (in.ConsumeIntegral<uint8_t>() % STEP_CHOICES) {
        case STEP_POKE_BYTES:
            step_poke_bytes(in);
            break;
        case STEP_POKE_TEXT:
            step_poke_text(in);
            break;
        case STEP_ADVANCE:
            go_on = step_advance(in);
            break;
        case STEP_SWITCH:
            step_switch(in);
            break;
        case STEP_NVRAM_TREE:
            go_on = step_nvram_tree(in);
            break;
        case STEP_PATHS_ON_ONE_FILE:
            go_on = step_paths_on_one_file(in);
            break;
        default: // calls are the point: half the steps
            go_on = step_call(in);
            break;
        }
        if (!go_on)
            return;
    }
}

// The NVRAM folder lives in a fresh temporary folder, in memory when the
// host offers /dev/shm: NVRAM calls touch the file system all the time.
void make_host_folders()
{
    char path[64];
    std::snprintf(path, sizeof path, "%s/vantrel-syscall-fuzz-XXXXXX",
                  access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(path))
        finding("cannot create a temporary folder");
    host.root = path;
    host.work = host.root + "/work";
    host.nvram = host.work + "/nvram";
    fs::create_directory(host.work);
    fs::create_directory(host.nvram);
}

void remove_host_folders()
{
    std::error_code error;
    fs::remove_all(host.root, error);
}

} // namespace

// A fatal stop calls exit(): within an input it lands back in the fuzzer.
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status)
{
    if (!run.active)
        __real_exit(status);
    if (run.trap0_depth > 0)
        finding("fatal stop inside a system call");
    std::longjmp(run.stopped, 1);
}

// The host file operations of the machine, checked (linked with --wrap).
extern "C" FILE* __real_fopen(const char* path, const char* mode);
extern "C" FILE* __wrap_fopen(const char* path, const char* mode)
{
    check_host_path("fopen", path);
    return __real_fopen(path, mode);
}

#define FS_CREATE_DIRECTORY _ZNSt10filesystem16create_directoryERKNS_7__cxx114pathERSt10error_code
#define FS_CREATE_DIRECTORIES _ZNSt10filesystem18create_directoriesERKNS_7__cxx114pathERSt10error_code
#define FS_REMOVE _ZNSt10filesystem6removeERKNS_7__cxx114pathERSt10error_code
#define FS_RESIZE_FILE _ZNSt10filesystem11resize_fileERKNS_7__cxx114pathEmRSt10error_code
#define WRAPPED(name) WRAPPED_(__wrap_, name)
#define REAL(name) WRAPPED_(__real_, name)
#define WRAPPED_(prefix, name) WRAPPED__(prefix, name)
#define WRAPPED__(prefix, name) prefix##name

extern "C" bool REAL(FS_CREATE_DIRECTORY)(const fs::path& path, std::error_code& error);
extern "C" bool WRAPPED(FS_CREATE_DIRECTORY)(const fs::path& path, std::error_code& error)
{
    check_host_path("create_directory", path);
    return REAL(FS_CREATE_DIRECTORY)(path, error);
}
extern "C" bool REAL(FS_CREATE_DIRECTORIES)(const fs::path& path, std::error_code& error);
extern "C" bool WRAPPED(FS_CREATE_DIRECTORIES)(const fs::path& path, std::error_code& error)
{
    check_host_path("create_directories", path);
    return REAL(FS_CREATE_DIRECTORIES)(path, error);
}
extern "C" bool REAL(FS_REMOVE)(const fs::path& path, std::error_code& error);
extern "C" bool WRAPPED(FS_REMOVE)(const fs::path& path, std::error_code& error)
{
    check_host_path("remove", path);
    return REAL(FS_REMOVE)(path, error);
}
extern "C" void REAL(FS_RESIZE_FILE)(const fs::path& path, uintmax_t size, std::error_code& error);
extern "C" void WRAPPED(FS_RESIZE_FILE)(const fs::path& path, uintmax_t size, std::error_code& error)
{
    check_host_path("resize_file", path);
    REAL(FS_RESIZE_FILE)(path, size, error);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // VANTREL_FUZZ_TRACE=1 writes the trace to stderr, to see what an input does.
    const char* trace = std::getenv("VANTREL_FUZZ_TRACE");
    host.trace_stream = trace && trace[0] == '1' ? stderr : std::fopen("/dev/null", "w");
    make_host_folders();
    std::atexit(remove_host_folders);
    host.working_folder_names = folder_names(".");
    // The fuzz disc lies beside the program, unless VANTREL_FUZZ_DISC names
    // it. The open image is a copy, which a build writing the disc again
    // cannot change; its name goes at once, so that no run leaves it behind.
    const char* disc = std::getenv("VANTREL_FUZZ_DISC");
    fs::path built = disc ? fs::path(disc) : fs::path((*argv)[0]).parent_path() / "syscall_fuzz.bin";
    std::string copy = host.root + "/disc.bin";
    std::error_code error;
    fs::copy_file(built, copy, error);
    bool opened = !error && disc_open(copy.c_str());
    fs::remove(copy, error);
    if (!opened) {
        std::fprintf(stderr, "syscall fuzzer: cannot open the fuzz disc %s\n", built.c_str());
        std::abort();
    }
    prepare_busy_state();
    (void)argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    run = FuzzRun{};
    uint8_t options = in.ConsumeIntegral<uint8_t>();
    set_host_options(options);
    if (!boot_machine(busy_machine(options)))
        finding("the fuzz disc does not boot");
    run.caller = process_table;
    run.active = true;
    if (setjmp(run.stopped) == 0) {
        open_boot_paths(*run.caller);
        play_script(in);
    }
    run.active = false;
    current_process = nullptr;
    // Everything the input allocated goes back now, not at the next boot:
    // libFuzzer runs an input again to look for leaks when its mallocs and
    // frees differ. The paths close the NVRAM files before the folder check.
    path_init();
    kernel_reset();
    video_reset();
    soundmap_reset();
    check_host_folders();
    check_nvram_capacity();
    return 0;
}
