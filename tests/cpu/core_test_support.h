// A small fixture for the processor core tests: fresh RAM, reset vectors
// pointing at CODE_ADDRESS with the supervisor stack at STACK_TOP, no hooks.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "cpu/m68k.h"
#include "machine/memory.h"

constexpr uint32_t CODE_ADDRESS = 0x001000;
constexpr uint32_t STACK_TOP = 0x008000;
constexpr uint16_t OP_NOP = 0x4E71;

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mem_init();
        m68k_init();
        m68k_set_cpu_type_68000();
        m68k_set_trap_hook(nullptr);
        m68k_set_illegal_handler(nullptr);
        mem_put_long(0, STACK_TOP);
        mem_put_long(4, CODE_ADDRESS);
        m68k_pulse_reset();
    }

    void TearDown() override
    {
        m68k_set_trap_hook(nullptr);
        m68k_set_illegal_handler(nullptr);
    }

    static void put_code(std::initializer_list<uint16_t> words, uint32_t address = CODE_ADDRESS)
    {
        for (uint16_t word : words) {
            mem_put_word(address, word);
            address += 2;
        }
    }

    static uint32_t reg(M68kRegister r) { return m68k_get_reg(r); }

    // Checks the group 1/2 exception frame on the supervisor stack and the
    // jump through the vector, whose handler address the test put there.
    static void expect_exception_frame(uint32_t handler, uint32_t stacked_sr, uint32_t stacked_pc)
    {
        EXPECT_EQ(reg(M68K_REG_PC), handler);
        EXPECT_EQ(reg(M68K_REG_SSP), STACK_TOP - 6);
        EXPECT_EQ(mem_get_word(STACK_TOP - 6), stacked_sr);
        EXPECT_EQ(mem_get_long(STACK_TOP - 4), stacked_pc);
        EXPECT_TRUE(reg(M68K_REG_SR) & 0x2000);
    }
};
