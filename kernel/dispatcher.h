// The system call dispatcher: every TRAP the game executes arrives here. A
// call's arguments and results are the caller's registers; success clears the
// carry flag, failure sets it and puts the OS-9 error code in D1.w.
#pragma once

#include <cstdint>

// OS-9 error codes.
constexpr int E_EVENT_EXISTS = 0xA4;
constexpr int E_EVENT_SIGNALLED = 0xA6;
constexpr int E_EVENT_NOT_FOUND = 0xA7;
constexpr int E_BAD_PATH = 0xC9;
constexpr int E_BAD_MODE = 0xCB;
constexpr int E_MEMORY_FULL = 0xCF;
constexpr int E_UNKNOWN_SERVICE = 0xD0;
constexpr int E_END_OF_FILE = 0xD3;
constexpr int E_BAD_NAME = 0xD7;
constexpr int E_PATH_NOT_FOUND = 0xD8;
constexpr int E_FILE_EXISTS = 0xDA;
constexpr int E_MODULE_NOT_FOUND = 0xDD;
constexpr int E_UNKNOWN_PROCESS = 0xE0;
constexpr int E_NO_CHILDREN = 0xE2;
constexpr int E_MODULE_EXISTS = 0xE7;
constexpr int E_NAMES_DIFFER = 0xEB;
constexpr int E_DEVICE_NOT_READY = 0xF6;
constexpr int E_MEDIUM_FULL = 0xF8;

// Serves TRAP #trap_number for the current process. Returns true when handled.
bool dispatch_trap(int trap_number);

// The trace name of a function code ("F$Fork", "I$Open", "F$2a" ...); `buffer`
// holds the formatted name of codes without a fixed one.
const char* call_name(uint32_t code, char buffer[16]);

// Register helpers for the services, acting on the core (the caller's context).
uint32_t call_reg(int reg); // M68kRegister
void call_set_reg(int reg, uint32_t value);
void call_set_word(int reg, uint32_t value); // low 16 bits only
void call_succeed();                         // carry clear
void call_fail(int code);                    // carry set, D1.w = code
// The answer to a call the system does not implement: logs the registers and
// " UNIMPLEMENTED", fails with 0xD0.
void call_unimplemented();
