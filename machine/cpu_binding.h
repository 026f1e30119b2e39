// The system's side of the processor core: the exception vectors and their
// ILLEGAL stubs, the TRAP hook and the illegal-instruction handler, and the
// exception report that ends the program.
#pragma once

#include <cstdint>

// Vector n (at 4n) points at stub n (at 0x400 + 2n); every stub is ILLEGAL,
// so an exception the system does not serve ends in the illegal-instruction
// handler, which knows the vector from the stub's address.
constexpr uint32_t CPU_STUB_BASE = 0x000400;
constexpr unsigned CPU_VECTOR_COUNT = 256;
constexpr uint16_t CPU_ILLEGAL_OPCODE = 0x4AFC;

// Writes the vectors and stubs into emulated memory (which must exist),
// initialises and resets the core and installs the two hooks.
void cpu_binding_init();

// Writes the report of a fatal condition at the previous PC to stderr (its
// headline also to the problem hook), and a short line to the trace file
// when the trace is a file. Does not stop.
void exception_report(const char* cause);
