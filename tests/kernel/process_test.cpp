/*
 * Follows processes from fork or boot through memory growth, waiting and chaining to their exit.
 * Some tests call fork_process() and exit_process() directly, others go through system_call() with
 * arguments in the registers, as a program would. A process that is not current keeps its
 * registers in its saved context, so the tests restore that context into the core before reading
 * them. The tests share the process table, the path use counts and the general region's free list,
 * and use these to show that failed or finished operations gave back what they took. Addresses are
 * exact because allocation is first fit from 0x200000 on a fresh machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/signals.h"
#include "kernel_test_support.h"

using namespace kernel_test;

namespace {

using Processes = KernelTest;

// Places a text in memory no region hands out, for name and parameter arguments.
uint32_t put_text(uint32_t address, const std::string& text)
{
    // The loop runs one step past the text to write the terminator. Bytes go through
    // mem_put_byte() like any other guest data.
    for (size_t i = 0; i <= text.size(); ++i)
        mem_put_byte(address + uint32_t(i), i < text.size() ? uint8_t(text[i]) : 0);
    return address;
}

TEST_F(Processes, BootProcessStartsAsProcessOne)
{
    int index = place_module({.name = "boot", .code = {BRA_SELF}, .data_size = 0x20, .stack_size = 0x100});
    // Clearing the link that place_module() set lets the check below show that booting takes a
    // link of its own.
    module_directory[index].links = 0;
    ASSERT_TRUE(boot_process("BOOT"));
    ProcessDescriptor& process = process_table[0];
    EXPECT_EQ(process.state, PROC_ACTIVE);
    EXPECT_EQ(process.pid, 1u);
    EXPECT_EQ(process.parent_pid, 0u);
    EXPECT_EQ(process.priority, 128u);
    EXPECT_EQ(module_directory[index].links, 1);
    EXPECT_EQ(process.paths[0], 0);
    EXPECT_EQ(process.paths[1], 1);
    EXPECT_EQ(process.paths[2], 2);
    EXPECT_EQ(process.paths[3], -1);

    // A new process has its start registers only in its saved context; reg() reads the core, so
    // the context has to be loaded first.
    m68k_restore_context(process.context.get());
    EXPECT_EQ(reg(M68K_REG_D0), 1u);
    EXPECT_EQ(reg(M68K_REG_D2), 128u);
    EXPECT_EQ(reg(M68K_REG_D3), 3u);
    EXPECT_EQ(reg(M68K_REG_D5), 1u);
    // The area is data 0x20, stack 0x100 and the parameters, here a single carriage return rounded
    // up to 0x10.
    EXPECT_EQ(reg(M68K_REG_D6), 0x20u + 0x100 + 0x10);
    uint32_t parameters = reg(M68K_REG_A7);
    // The parameters lie directly above the stack, so their address is also the initial stack
    // pointer: 0x20 + 0x100 puts them at offset 0x120, and A1 marks the end of the area at 0x130.
    EXPECT_EQ(reg(M68K_REG_A5), parameters);
    EXPECT_EQ(mem_read_byte(parameters), 0x0Du);
    EXPECT_EQ(parameters, process.data_base + 0x120);
    EXPECT_EQ(reg(M68K_REG_A1), process.data_base + 0x130);
    EXPECT_EQ(reg(M68K_REG_A3), module_directory[index].address);
    EXPECT_EQ(reg(M68K_REG_PC), entry_of(index));
    // Processes start in supervisor state with all condition flags clear.
    EXPECT_EQ(reg(M68K_REG_SR), 0x2000u);
}

TEST_F(Processes, BootFailureNamesModuleAndError)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(boot_process("cdi_launcher"));
    // The error number is printed in hexadecimal; d8 is the code for a path that was not found, as
    // neither memory nor a disc offers the module.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot load cdi_launcher: error d8\n");
}

TEST_F(Processes, ForkImageLayout)
{
    int index = place_module({.name = "child", .code = {BRA_SELF}, .data_size = 0x100, .stack_size = 0x1000});
    uint32_t parameters = put_text(0x8100, "hello");
    std::string trace;
    int32_t pid = 0;
    trace = capture_trace([&] { pid = fork_process(index, 0, parameters, 5, 0, 0); });
    ProcessDescriptor& child = *find_process(uint32_t(pid));
    EXPECT_EQ(child.data_base, 0x200000u);
    EXPECT_EQ(child.data_size, 0x1110u);
    // The size in use is 0x100 + 0x1000 + 0x10 for the five parameter bytes. The capacity adds
    // 0x40000 of head room, which F$Mem can later hand out without moving the area.
    EXPECT_EQ(child.data_capacity, 0x41110u);
    EXPECT_EQ(child.priority, 128u);
    EXPECT_EQ(mem_alloc_general(1), 0x241110u); // exactly the capacity was taken
    m68k_restore_context(child.context.get());
    EXPECT_EQ(reg(M68K_REG_A5), 0x201100u);
    EXPECT_EQ(reg(M68K_REG_A7), 0x201100u);
    // A6 points 0x8000 past the start of the data area, not at the start itself.
    EXPECT_EQ(reg(M68K_REG_A6), 0x208000u);
    EXPECT_EQ(reg(M68K_REG_D5), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem_ram + 0x201100), 5), "hello");
    EXPECT_EQ(trace, "        child: data 200000-201110 a6=208000 stack top 201100 params 5 bytes\n");
}

TEST_F(Processes, InitialisedDataAndReferences)
{
    // At 0x4A the initialised data record (4 bytes for data offset 0x10); at
    // 0x56 the references: a code reference at data offset 0x10 and a data
    // reference at 0x20.
    std::vector<uint8_t> extra = {0, 0,    0, 0x10, 0, 0, 0, 4, 0, 0, 0, 0x50, 0, 0, 0, 1,
                                  0, 0x10, 0, 0,    0, 0, 0, 0, 0, 1, 0, 0x20, 0, 0, 0, 0};
    int index = place_module({.name = "init", .code = {BRA_SELF}, .extra = extra});
    uint32_t module = module_directory[index].address;
    // module_bytes() leaves both header fields at zero, so they are filled in after placement and
    // before the fork that reads them.
    mem_put_long(module + MODULE_OFFSET_INIT_DATA, 0x4A);
    mem_put_long(module + MODULE_OFFSET_INIT_REFS, 0x56);
    ProcessDescriptor& process = fork(index);
    // A code reference adds the module's address to the long already there, so the copy of 0x50
    // must come first. The data reference at 0x20 starts from zero and becomes the data area's own
    // address.
    EXPECT_EQ(mem_get_long(process.data_base + 0x10), module + 0x50);
    EXPECT_EQ(mem_get_long(process.data_base + 0x20), process.data_base);
}

// A references offset that wraps around 4 GiB must not start the walk in
// memory below the module.
TEST_F(Processes, ReferencesOffsetNeverWrapsBelowTheModule)
{
    int index = place_module({.name = "wrap", .code = {BRA_SELF}});
    uint32_t module = module_directory[index].address;
    const uint16_t list[] = {0, 1, 0x10, 0, 0, 0, 0}; // one code reference at data offset 0x10
    for (size_t i = 0; i < std::size(list); ++i)
        mem_put_word(0x9000 + 2 * uint32_t(i), list[i]);
    // With the module at 0x10000 the stored offset is 0xFFFF9000, and adding the two in 32 bits
    // gives 0x9000, where the list above waits.
    mem_put_long(module + MODULE_OFFSET_INIT_REFS, 0x9000 - module); // wraps to 0x9000
    ProcessDescriptor& process = fork(index);
    // Following the list would have added the module's address here; zero shows that it was never
    // read.
    EXPECT_EQ(mem_get_long(process.data_base + 0x10), 0u);
}

// A damaged record may claim any count: the copy stops at the data area's end.
TEST_F(Processes, InitialisedDataStaysInsideTheDataArea)
{
    // The record asks for 0xFFFFFFFF bytes at data offset 0x10F0, which is past the 0x1000 bytes
    // in use but still within the capacity of 0x41000.
    std::vector<uint8_t> extra = {0, 0, 0x10, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF};
    int index = place_module(
        {.name = "spill", .code = {BRA_SELF}, .data_size = 0, .stack_size = 0x1000, .extra = extra});
    mem_put_long(module_directory[index].address + MODULE_OFFSET_INIT_DATA, 0x4A);
    uint32_t guard = 0x200000 + 0x41000; // first byte past the data area's capacity
    mem_put_byte(guard, 0x5A);
    ProcessDescriptor& process = fork(index);
    // The guard's address was worked out before the fork; if the area's layout changes, this stops
    // the test before the guard check loses its meaning.
    ASSERT_EQ(process.data_base + process.data_capacity, guard);
    EXPECT_EQ(mem_read_byte(guard), 0x5Au);
}

// The data area's size comes from the module header and the caller's D2:
// sums that would wrap in 32 bits must fail, not allocate a small block and
// copy past it; the slot and the parent's paths go back as they were.
TEST_F(Processes, HugeSizesFailInsteadOfWrapping)
{
    ProcessDescriptor& parent = fork(place_module({.name = "parent", .code = {BRA_SELF}}));
    int big_stack =
        place_module({.name = "bigstack", .code = {BRA_SELF}, .data_size = 0x10, .stack_size = 0xFFFFFF00});
    int small = place_module({.name = "small", .code = {BRA_SELF}});
    // With one process forked, the general region has a single free block, the tail after the
    // parent's area. Block 0 is therefore enough for the comparison.
    MemFreeBlock general_before = mem_free_block(1, 0);
    int32_t terminal_uses = path_table[1].uses;
    struct Case {
        int module;
        uint32_t parameter_size;
    };
    // In 32 bits the stack of 0xFFFFFF00 plus data 0x10 and head room 0x40000 would wrap to
    // 0x3FF10, and the parameter size 0xFFFFFFF8 plus 0x1100 to 0x10F8. Either would look like a
    // small request that can be met.
    for (Case c : {Case{big_stack, 0}, Case{small, 0xFFFFFFF8}}) {
        EXPECT_EQ(fork_process(c.module, parent.pid, 0x8000, c.parameter_size, 3, 0), -1);
        EXPECT_EQ(process_table[1].state, uint32_t(PROC_FREE));
        // The child would have inherited three paths, so an unchanged count shows that the
        // duplicates were closed again.
        EXPECT_EQ(path_table[1].uses, terminal_uses);
        EXPECT_EQ(mem_free_block_count(1), 1);
        EXPECT_EQ(mem_free_block(1, 0).start, general_before.start);
    }
}

// A game's F$Fork that asks for more memory than there is gets 207 (memory
// full); a chain that cannot build its new image after giving up the old one
// ends the caller with that status. The player goes on in both cases.
TEST_F(Processes, ForkAndChainWithoutRoomForTheDataArea)
{
    int parent_module = place_module({.name = "parent", .code = {BRA_SELF}});
    // The stack alone, 0xF00000 bytes, is larger than the whole general region of 0x800000.
    place_module({.name = "huge", .code = {BRA_SELF}, .stack_size = 0x00F00000});
    ProcessDescriptor& parent = fork(parent_module);
    make_current(parent);
    m68k_set_reg(M68K_REG_A0, put_text(0x8100, "huge"));
    system_call(F_FORK);
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, uint32_t(E_MEMORY_FULL));
    EXPECT_EQ(process_table[1].state, uint32_t(PROC_FREE));
    EXPECT_EQ(current_process, &parent);
    // The link the fork took while looking up the module was dropped again, leaving the one from
    // place_module().
    EXPECT_EQ(module_directory[module_find("huge")].links, 1);

    ProcessDescriptor& child = fork(parent_module, parent.pid); // id 3: the failed fork used 2
    // Marked as waiting by hand so that the child's exit hands its status over at once instead of
    // leaving a dead entry in the table.
    parent.state = PROC_WAITING;
    make_current(child);
    m68k_set_reg(M68K_REG_A0, put_text(0x8100, "huge"));
    m68k_set_reg(M68K_REG_D2, 0);
    std::string trace = capture_trace([&] { system_call(F_CHAIN); });
    // The status is logged twice, as cf in hexadecimal and as 207 in decimal. The exit line
    // already carries the name huge: by the time the new image fails, the process has taken on its
    // new module.
    EXPECT_NE(trace.find("        -> error cf\n        process 3 (huge) exits, status 207\n"),
              std::string::npos)
        << trace;
    EXPECT_EQ(child.state, uint32_t(PROC_FREE)); // collected by the waiting parent
    EXPECT_EQ(parent.state, uint32_t(PROC_ACTIVE));
    EXPECT_EQ(last_exit_status, E_MEMORY_FULL);
    EXPECT_EQ(mem_free_block_count(1), 1); // the child's area and the parameter copy went back
    // The child's registers are in the core during the exit, so the parent's result was put into
    // its saved context and only shows after this restore.
    m68k_restore_context(parent.context.get());
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 3u);
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, uint32_t(E_MEMORY_FULL));
}

TEST_F(Processes, SeventeenthProcessIsRefused)
{
    int index = place_module({.name = "loop", .code = {BRA_SELF}});
    for (int i = 0; i < PROCESS_TABLE_SIZE; ++i)
        ASSERT_EQ(fork_process(index, 0, 0, 0, 0, 0), i + 1);
    EXPECT_EQ(fork_process(index, 0, 0, 0, 0, 0), -1);
    // A refusal for want of a slot uses up no process id, unlike a fork that fails later for want
    // of memory.
    EXPECT_EQ(next_pid, 17u);

    make_current(process_table[0]);
    put_text(0x8100, "loop");
    m68k_set_reg(M68K_REG_A0, 0x8100);
    ASSERT_TRUE(system_call(F_FORK));
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, uint32_t(E_MEMORY_FULL));
    EXPECT_EQ(next_pid, 17u);
    EXPECT_EQ(module_directory[index].links, 1); // the refused fork keeps no link
}

TEST_F(Processes, ForkCallPassesPathsParametersAndPriority)
{
    int parent_module = place_module({.name = "parent", .code = {BRA_SELF}});
    place_module({.name = "kid", .code = {BRA_SELF}});
    ProcessDescriptor& parent = fork(parent_module);
    parent.paths[5] = 1;
    // Setting paths[5] by hand adds a second user of path 1, so the use count has to be raised to
    // match; otherwise it would fall too far when the paths are closed.
    path_dup(1);
    make_current(parent);
    put_text(0x8100, "  kid  rest");
    put_text(0x8200, "abc\x01");
    m68k_set_reg(M68K_REG_A0, 0x8100);
    m68k_set_reg(M68K_REG_A1, 0x8200);
    m68k_set_reg(M68K_REG_D1, 0x40);
    m68k_set_reg(M68K_REG_D2, 4);
    m68k_set_reg(M68K_REG_D3, 0xABCD0028); // 40 paths asked: 32 passed on
    m68k_set_reg(M68K_REG_D4, 0x12340000); // priority 0: 128
    m68k_set_reg(M68K_REG_D0, 0x77770000);
    std::string trace = capture_trace([&] { ASSERT_TRUE(system_call(F_FORK)); });
    EXPECT_FALSE(carry());
    EXPECT_EQ(reg(M68K_REG_D0), 0x77770002u);
    EXPECT_EQ(reg(M68K_REG_A0), 0x8107u); // past the name and its spaces
    // The unprintable byte 01 appears as a dot, addmem is hexadecimal and the path count decimal.
    // The child's area starts where the parent's capacity of 0x41100 ends. Its size is 0x100 +
    // 0x1000 + 0x10 for the four parameter bytes; the 0x40 asked for in D1 adds nothing to it.
    EXPECT_EQ(trace, "[1 parent] a70000 F$Fork    \"kid\" params \"abc.\" (4) addmem 40 paths 40 prio 0\n"
                     "        kid: data 241100-242210 a6=249100 stack top 242200 params 4 bytes\n"
                     "        -> child process 2\n");
    ProcessDescriptor& child = *find_process(2);
    EXPECT_EQ(child.parent_pid, 1u);
    EXPECT_EQ(child.priority, 128u);
    EXPECT_EQ(child.paths[0], 0);
    EXPECT_EQ(child.paths[5], 1);
    // The parent has nothing open at number 6, so the child's entry is empty too, although 32
    // numbers were passed on.
    EXPECT_EQ(child.paths[6], -1);
    EXPECT_EQ(path_table[1].uses, 1000 + 3); // parent's paths 1 and 5 and the child's two
    // The caller's registers came back after the child was built.
    EXPECT_EQ(current_process, &parent);
    EXPECT_EQ(reg(M68K_REG_D2), 4u);
}

TEST_F(Processes, ForkOfAnUnknownModuleFails)
{
    ProcessDescriptor& parent = fork(place_module({.name = "parent", .code = {BRA_SELF}}));
    make_current(parent);
    m68k_set_reg(M68K_REG_A0, put_text(0x8100, "nowhere"));
    std::string trace = capture_trace([&] { system_call(F_FORK); });
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, uint32_t(E_PATH_NOT_FOUND));
    EXPECT_NE(trace.find("        -> error d8\n"), std::string::npos);
}

TEST_F(Processes, WaitCollectsDeadChildrenInSlotOrder)
{
    int parent_module = place_module({.name = "parent", .code = {BRA_SELF}});
    int child_module = place_module({.name = "kid", .code = {BRA_SELF}});
    ProcessDescriptor& parent = fork(parent_module);
    ProcessDescriptor& first = fork(child_module, parent.pid);
    ProcessDescriptor& second = fork(child_module, parent.pid);
    // The children exit in reverse order on purpose: collecting the first one first, below, shows
    // that the table slot decides and not the time of death.
    exit_process(second, 4);
    exit_process(first, 3);
    EXPECT_EQ(first.state, PROC_DEAD); // the parent is running, not waiting
    make_current(parent);
    m68k_set_reg(M68K_REG_D1, 0xAAAA0000);
    std::string trace = capture_trace([&] { system_call(F_WAIT); });
    EXPECT_FALSE(carry());
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 2u);
    // The status goes into the low word of D1 only; the caller's high word stays.
    EXPECT_EQ(reg(M68K_REG_D1), 0xAAAA0003u);
    EXPECT_EQ(first.state, PROC_FREE);
    EXPECT_NE(trace.find(" -> child 2 status 3\n"), std::string::npos);
    system_call(F_WAIT);
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 3u);
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 4u);
    // Both children are collected and their slots are free, so a third wait must fail at once;
    // blocking would leave the parent asleep for good.
    trace = capture_trace([&] { system_call(F_WAIT); });
    EXPECT_TRUE(carry());
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, uint32_t(E_NO_CHILDREN));
    EXPECT_NE(trace.find(" -> no children\n"), std::string::npos);
}

TEST_F(Processes, ChildExitWakesTheWaitingParent)
{
    int parent_module = place_module({.name = "parent", .code = {BRA_SELF}});
    ProcessDescriptor& parent = fork(parent_module);
    ProcessDescriptor& child = fork(place_module({.name = "kid", .code = {BRA_SELF}}), parent.pid);
    make_current(parent);
    std::string trace = capture_trace([&] { system_call(F_WAIT); });
    EXPECT_NE(trace.find(" (blocking)\n"), std::string::npos);
    EXPECT_EQ(parent.state, PROC_WAITING);
    // No scheduler runs here, so the parent's registers are saved by hand before the child is
    // loaded. The exit writes the child's id and status into this saved copy.
    m68k_save_context(parent.context.get());

    // The child exits while its own context is in the core.
    make_current(child);
    m68k_set_reg(M68K_REG_D1, 3);
    m68k_set_reg(M68K_REG_D5, 0x5555);
    trace = capture_trace([&] { system_call(F_EXIT); });
    EXPECT_EQ(trace.substr(trace.find("F$Exit")),
              "F$Exit    status 3\n        process 2 (kid) exits, status 3\n"
              "        module kid removed from memory\n");
    EXPECT_EQ(child.state, PROC_FREE);
    EXPECT_EQ(parent.state, PROC_ACTIVE);
    EXPECT_EQ(last_exit_status, 3);
    // Delivering the result to the parent must not disturb the core, so a value only the child had
    // is checked afterwards.
    EXPECT_EQ(reg(M68K_REG_D5), 0x5555u); // the core still holds the child's registers
    m68k_restore_context(parent.context.get());
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 2u);
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 3u);
    EXPECT_FALSE(carry());
}

TEST_F(Processes, ExitReleasesDataPathsAndOrphans)
{
    int index = place_module({.name = "solo", .code = {BRA_SELF}});
    ProcessDescriptor& process = fork(index);
    uint32_t base = process.data_base;
    EXPECT_EQ(path_table[1].uses, 1000); // terminal paths are not duplicated for a parentless fork
    exit_process(process, 9);
    EXPECT_EQ(process.state, PROC_FREE); // no parent: freed at once
    // First fit returns the lowest free address, so getting the old base back shows that the data
    // area was freed.
    EXPECT_EQ(mem_alloc_general(16), base);
    EXPECT_EQ(module_directory[index].address, 0u);
}

TEST_F(Processes, MemGrowsWithinTheHeadRoomOnly)
{
    ProcessDescriptor& process = fork(place_module({.name = "mem", .code = {BRA_SELF}}));
    make_current(process);
    struct Case {
        uint32_t request;
        bool fails;
        // The cases run in order on one process. Zero only asks for the size, a smaller request
        // does not shrink the area, and 0x2001 is rounded up to 0x2010. The limit is the capacity,
        // 0x1100 + 0x40000 = 0x41100: one byte more fails and leaves the size alone, while exactly
        // that much is granted.
        uint32_t size;
    } cases[] = {
        {0, false, 0x1100},      {0x1200, false, 0x1200}, {0x1000, false, 0x1200},
        {0x2001, false, 0x2010}, {0x41101, true, 0x2010}, {0x41100, false, 0x41100},
    };
    for (const Case& c : cases) {
        m68k_set_reg(M68K_REG_D0, c.request);
        system_call(F_MEM);
        EXPECT_EQ(carry(), c.fails) << std::hex << c.request;
        EXPECT_EQ(process.data_size, c.size) << std::hex << c.request;
        if (!c.fails) {
            EXPECT_EQ(reg(M68K_REG_D0), c.size);
            // A1 returns the end of the area, the first address past the memory in use.
            EXPECT_EQ(reg(M68K_REG_A1), process.data_base + c.size);
        }
    }
}

TEST_F(Processes, IdReportsIdAndPriority)
{
    ProcessDescriptor& process = fork(place_module({.name = "who", .code = {BRA_SELF}}), 0, 7);
    make_current(process);
    m68k_set_reg(M68K_REG_D1, 0xFFFFFFFF);
    m68k_set_reg(M68K_REG_D2, 0xABCD0000);
    std::string trace = capture_trace([&] { system_call(F_ID); });
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 1u);
    EXPECT_EQ(reg(M68K_REG_D1), 0u);
    // The priority replaces the low word of D2 only, whereas D1 is cleared as a whole.
    EXPECT_EQ(reg(M68K_REG_D2), 0xABCD0007u);
    EXPECT_NE(trace.find("F$ID      -> 1\n"), std::string::npos);
}

TEST_F(Processes, ChainRestartsTheCallerInTheNewModule)
{
    int old_module = place_module({.name = "first", .code = {BRA_SELF}});
    int new_module = place_module({.name = "second", .code = {NOP, BRA_SELF}, .data_size = 0x40});
    ProcessDescriptor& process = fork(old_module);
    // Stands for a signal routine inside the old module. The chain must clear it, since that code
    // is gone afterwards.
    process.intercept_routine = 0x1234;
    make_current(process);
    m68k_set_reg(M68K_REG_A0, put_text(0x8100, "second"));
    m68k_set_reg(M68K_REG_A1, put_text(0x8200, "xy"));
    m68k_set_reg(M68K_REG_D2, 2);
    m68k_set_reg(M68K_REG_D3, 3);
    m68k_set_reg(M68K_REG_D7, 0x77);
    system_call(F_CHAIN);
    // A chain keeps the process, with its id and its open paths, and replaces the module, the data
    // area and the registers.
    EXPECT_EQ(process.pid, 1u);
    EXPECT_STREQ(process.name, "second");
    EXPECT_EQ(process.module_index, new_module);
    EXPECT_EQ(process.intercept_routine, 0u);
    EXPECT_EQ(process.paths[1], 1);
    EXPECT_EQ(module_directory[old_module].address, 0u); // its last user left it
    EXPECT_EQ(reg(M68K_REG_PC), entry_of(new_module));
    // The new start registers are already in the core when the call returns; nothing the old
    // program left, such as 0x77, may show through.
    EXPECT_EQ(reg(M68K_REG_D7), 0u);
    EXPECT_EQ(reg(M68K_REG_D5), 2u);
    EXPECT_EQ(reg(M68K_REG_D3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem_ram + reg(M68K_REG_A5)), 2), "xy");
    EXPECT_EQ(process.data_size, 0x40u + 0x1000 + 0x10);
    // Old data area, the temporary parameter copy and the new area: nothing leaked.
    EXPECT_EQ(mem_free_block_count(1), 1);
    // The only free block starts directly after the new area's capacity, so the new area reused
    // the space of the old one and lies at the bottom of the region.
    EXPECT_EQ(mem_free_block(1, 0).start, process.data_base + process.data_capacity);
}

TEST_F(Processes, SkippedForkExitsAtOnceAndSetsTheLauncherByte)
{
    ProcessDescriptor& parent = fork(place_module({.name = "launcher", .code = {BRA_SELF}}));
    int resource = place_module({.name = "cdi_launch.res",
                                 .code = {0, 0, 0, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777,
                                          0x8888, 0x9999, 0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xEEEE},
                                 .type = MODULE_TYPE_DATA});
    int game = place_module({.name = "cdi_game", .code = {BRA_SELF}});
    // The name is given in capitals although the module's is in small letters, so the match
    // ignores case. SetUp clears these options again for the next test.
    process_skip_module("CDI_GAME");
    process_set_launcher_state(0x1A, 7);
    make_current(parent);
    m68k_set_reg(M68K_REG_A0, put_text(0x8100, "cdi_game"));
    std::string trace = capture_trace([&] { system_call(F_FORK); });
    EXPECT_FALSE(carry());
    // The caller sees an ordinary successful fork with a child id, although that child has already
    // exited by the time the call returns.
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 2u);
    uint32_t data = module_exec_address(resource);
    EXPECT_EQ(mem_read_byte(data + 0x1A), 7u);
    EXPECT_NE(trace.find("        --skip: cdi_game exits immediately\n"
                         "        --res-byte: cdi_launch.res+1a = 7 (was 187)\n"
                         "        process 2 (cdi_game) exits, status 0\n"),
              std::string::npos)
        << trace;
    EXPECT_EQ(module_directory[game].links, 1); // the fork's link went with the exit
    // The skipped child stays in the table as dead until it is collected, so the parent's usual
    // wait finds it with status 0.
    system_call(F_WAIT);
    EXPECT_EQ(reg(M68K_REG_D0) & 0xFFFF, 2u);
    EXPECT_EQ(reg(M68K_REG_D1) & 0xFFFF, 0u);
}

TEST_F(Processes, ModuleRunningIsCaseSensitiveAndIgnoresTheDead)
{
    ProcessDescriptor& parent = fork(place_module({.name = "parent", .code = {BRA_SELF}}));
    ProcessDescriptor& space = fork(place_module({.name = "cdi_space", .code = {BRA_SELF}}), parent.pid);
    EXPECT_TRUE(is_module_running("cdi_space"));
    // The comparison is exact here, unlike module_find(), which ignores case.
    EXPECT_FALSE(is_module_running("CDI_SPACE"));
    exit_process(space, 0);
    // The parent is not waiting, so the entry and its module name remain in the table. The state
    // has to be checked as well as the name, or a finished program would still count as running.
    EXPECT_EQ(space.state, PROC_DEAD);
    EXPECT_FALSE(is_module_running("cdi_space"));
}

} // namespace
