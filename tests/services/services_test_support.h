// The kernel test machine, plus what the service tests share: call codes,
// texts placed in emulated memory, and register set-up in one line.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "tests/kernel/kernel_test_support.h"

namespace services_test {

using namespace kernel_test;

constexpr uint16_t F_LINK = 0x00, F_LOAD = 0x01, F_UNLINK = 0x02, F_SEND = 0x08, F_ICPT = 0x09,
                   F_PRSNAM = 0x10, F_CMPNAM = 0x11, F_TIME = 0x15, F_CRC = 0x17, F_UNLOAD = 0x1D,
                   F_RTE = 0x1E, F_DATMOD = 0x25, F_SETSYS = 0x27, F_SRQMEM = 0x28, F_SRTMEM = 0x29,
                   F_EVENT = 0x53, F_ALARM = 0x56, F_SRQCMEM = 0x5C, I_GETSTT = 0x8D, I_SETSTT = 0x8E;

constexpr uint32_t CARRY = 1;
constexpr uint32_t TEXT_AREA = 0x9000; // below every allocator region, so nothing hands it out

class ServicesTest : public KernelTest {
  protected:
    // A running process of a module that only spins.
    ProcessDescriptor& start(const char* name)
    {
        ProcessDescriptor& process = fork(place_module({.name = name, .code = {BRA_SELF}}));
        make_current(process);
        return process;
    }

    // Writes `text` and a terminating zero at `address`; returns the address.
    static uint32_t put_text(const std::string& text, uint32_t address = TEXT_AREA)
    {
        for (size_t i = 0; i <= text.size(); ++i)
            mem_put_byte(address + uint32_t(i), i < text.size() ? uint8_t(text[i]) : 0);
        return address;
    }

    static void set_regs(std::initializer_list<std::pair<M68kRegister, uint32_t>> values)
    {
        for (const auto& [r, value] : values)
            m68k_set_reg(r, value);
    }

    // Serves `code` and returns the trace line's detail text (after the
    // padded call name) and any further lines.
    std::string traced_call(uint16_t code)
    {
        std::string trace = capture_trace([&] { system_call(code); });
        size_t offset_start = trace.find("] ");
        if (offset_start == std::string::npos)
            return trace;
        size_t offset_end = trace.find(' ', offset_start + 2); // the offset is 6 or more digits
        return trace.substr(offset_end + 1 + 9);
    }

    // A register of a process that is not loaded in the core.
    static uint32_t saved_reg(const ProcessDescriptor& process, M68kRegister r)
    {
        std::unique_ptr<uint8_t[]> core(new uint8_t[m68k_context_size()]);
        m68k_save_context(core.get());
        m68k_restore_context(process.context.get());
        uint32_t value = m68k_get_reg(r);
        m68k_restore_context(core.get());
        return value;
    }

    // Keeps the running process's registers as the scheduler does after a slice.
    static void save_current() { m68k_save_context(current_process->context.get()); }
};

} // namespace services_test
