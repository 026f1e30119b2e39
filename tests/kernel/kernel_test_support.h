// A fresh machine for kernel tests: RAM, allocator regions, processor binding,
// terminal paths and a kernel reset; modules written by hand into the system
// region; system calls served directly through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cpu/m68k.h"
#include "io/paths.h"
#include "kernel/allocator.h"
#include "kernel/dispatcher.h"
#include "kernel/module_format.h"
#include "kernel/modules.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/cpu_binding.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "tests/support/trace_capture.h"

// Modules are described with designated initializers that name only the
// fields a test cares about; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kernel_test {

// A few 68000 instruction words for hand-made programs.
constexpr uint16_t TRAP0 = 0x4E40;
constexpr uint16_t TRAP1 = 0x4E41;
constexpr uint16_t BRA_SELF = 0x60FE;
constexpr uint16_t NOP = 0x4E71;
inline uint16_t moveq(int value, int data_register)
{
    return uint16_t(0x7000 | data_register << 9 | (value & 0xFF));
}
// move.l #value,Dn
inline std::vector<uint16_t> move_long(uint32_t value, int data_register)
{
    return {uint16_t(0x203C | data_register << 9), uint16_t(value >> 16), uint16_t(value)};
}

constexpr uint16_t F_FORK = 0x03, F_WAIT = 0x04, F_CHAIN = 0x05, F_EXIT = 0x06, F_MEM = 0x07, F_SLEEP = 0x0A,
                   F_ID = 0x0C;

struct ModuleRecipe {
    std::string name;
    std::vector<uint16_t> code; // placed right after the 0x48-byte header
    uint32_t data_size = 0x100;
    uint32_t stack_size = 0x1000;
    uint8_t type = MODULE_TYPE_PROGRAM;
    std::vector<uint8_t> extra; // bytes after the code (initialised data records ...)
};

// The bytes of a module as a file would hold it.
inline std::vector<uint8_t> module_bytes(const ModuleRecipe& recipe)
{
    std::vector<uint8_t> bytes(MODULE_PROGRAM_HEADER_SIZE, 0);
    for (uint16_t word : recipe.code) {
        bytes.push_back(uint8_t(word >> 8));
        bytes.push_back(uint8_t(word));
    }
    bytes.insert(bytes.end(), recipe.extra.begin(), recipe.extra.end());
    uint32_t name_offset = uint32_t(bytes.size());
    bytes.insert(bytes.end(), recipe.name.begin(), recipe.name.end());
    bytes.push_back(0);
    bytes.resize((bytes.size() + MODULE_CRC_BYTES + 1) & ~size_t(1), 0);
    auto put32 = [&](uint32_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
    };
    bytes[0] = 0x4A;
    bytes[1] = 0xFC;
    put32(MODULE_OFFSET_SIZE, uint32_t(bytes.size()));
    put32(MODULE_OFFSET_NAME, name_offset);
    bytes[MODULE_OFFSET_TYPE] = recipe.type;
    bytes[MODULE_OFFSET_LANGUAGE] = MODULE_LANGUAGE_OBJECT;
    put32(MODULE_OFFSET_EXEC, MODULE_PROGRAM_HEADER_SIZE);
    put32(MODULE_OFFSET_DATA_SIZE, recipe.data_size);
    put32(MODULE_OFFSET_STACK_SIZE, recipe.stack_size);
    return bytes;
}

// Places the module in the system region and enters it with one link.
inline int place_module(const ModuleRecipe& recipe)
{
    std::vector<uint8_t> bytes = module_bytes(recipe);
    uint32_t address = mem_alloc_system(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        mem_put_byte(address + uint32_t(i), bytes[i]);
    int index = module_add(address);
    module_directory[index].links = 1;
    return index;
}

inline uint32_t entry_of(int module_index)
{
    return module_exec_address(module_index);
}

inline uint32_t reg(M68kRegister r)
{
    return m68k_get_reg(r);
}
inline bool carry()
{
    return (m68k_get_reg(M68K_REG_SR) & 1) != 0;
}

class KernelTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        log_set_stream(nullptr);
        mem_init();
        mem_alloc_init();
        cpu_binding_init();
        path_init();
        process_clear_debug_options();
        planet_pace = 100;
        scheduler_set_clock(15000000, 50);
        kernel_reset();
        next_pid = 1; // ids are never reused within a run; each test is a run
    }

    // Forks a process of a placed module (parent 0: terminal paths).
    ProcessDescriptor& fork(int module_index, uint32_t parent = 0, uint32_t priority = 0)
    {
        int32_t pid = fork_process(module_index, parent, 0, 0, 3, priority);
        return *find_process(uint32_t(pid));
    }

    // Loads `process` into the core as the running process.
    void make_current(ProcessDescriptor& process)
    {
        current_process = &process;
        m68k_restore_context(process.context.get());
    }

    // Serves the system call `code` for the current process, as if a TRAP #0
    // at TRAP_ADDRESS (memory that no region hands out) had just been fetched.
    static constexpr uint32_t TRAP_ADDRESS = 0xA80000; // between the colour banks
    bool system_call(uint16_t code)
    {
        uint32_t trap = TRAP_ADDRESS;
        mem_put_word(trap, TRAP0);
        mem_put_word(trap + 2, code);
        m68k_set_reg(M68K_REG_PC, trap + 2);
        return dispatch_trap(0);
    }
};

} // namespace kernel_test
