// The MC68000 processor core. One core with one global state, used only on
// the main thread. Every memory access goes through the accessors of
// machine/memory.h; the disassembler uses the two disassembly reads.
#pragma once

#include <cstddef>
#include <cstdint>

enum M68kRegister {
    M68K_REG_D0,
    M68K_REG_D1,
    M68K_REG_D2,
    M68K_REG_D3,
    M68K_REG_D4,
    M68K_REG_D5,
    M68K_REG_D6,
    M68K_REG_D7,
    M68K_REG_A0,
    M68K_REG_A1,
    M68K_REG_A2,
    M68K_REG_A3,
    M68K_REG_A4,
    M68K_REG_A5,
    M68K_REG_A6,
    M68K_REG_A7,
    M68K_REG_PC,
    M68K_REG_SR,  // the whole 16-bit status register; setting S swaps stacks
    M68K_REG_SP,  // the current stack pointer (same as A7)
    M68K_REG_USP, // user stack pointer, whichever mode is current
    M68K_REG_SSP, // supervisor stack pointer, whichever mode is current
    M68K_REG_PPC, // address of the instruction being executed, or last executed
};

// Called on TRAP #n (0-15) after the opcode word is fetched. Returns true when
// the system handled it: the instruction then ends with the registers as the
// hook left them and only TRAP's base cycles charged. False takes the TRAP
// exception (vector 32 + n).
using M68kTrapHook = bool (*)(int trap_number);

// Called for ILLEGAL and every opcode the 68000 does not define, instead of
// the illegal-instruction exception. The system's handler does not return; if
// a handler does return, the instruction ends with PC past the opcode word.
using M68kIllegalHandler = void (*)(uint16_t opcode);

void m68k_init();
void m68k_set_cpu_type_68000();
// Supervisor stack from vector 0, PC from vector 1, supervisor mode, mask 7.
void m68k_pulse_reset();

// Runs whole instructions until the budget is used or the slice is ended;
// returns the cycles used (including consumed cycles).
int m68k_execute(int cycle_budget);
void m68k_end_timeslice();
// Lowers the running execute's remaining budget; the cycles count in its result.
void m68k_consume_cycles(int cycles);
// True while a STOP instruction holds the processor (cleared by reset or by
// setting SR/PC through set_reg or restore_context).
bool m68k_is_stopped();

uint32_t m68k_get_reg(M68kRegister reg);
void m68k_set_reg(M68kRegister reg, uint32_t value);

size_t m68k_context_size();
void m68k_save_context(void* block);
void m68k_restore_context(const void* block);

void m68k_set_trap_hook(M68kTrapHook hook);
void m68k_set_illegal_handler(M68kIllegalHandler handler);

// Disassembles one instruction at address into text (Motorola syntax, for
// example "move.l  (a0)+,d1"); returns the instruction's length in bytes.
unsigned m68k_disassemble(char* text, size_t text_size, uint32_t address);
