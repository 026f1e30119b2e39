/*
 * Owns the RAM block and the write watch, and logs the writes that the inline accessors pass on.
 */
#include "machine/memory.h"

#include <cstdlib>
#include <cstring>

#include "cpu/m68k.h"
#include "machine/log.h"

uint8_t* mem_ram = nullptr;
WriteWatch mem_write_watch;

void mem_init()
{
    // Clearing in place keeps the block's address, so host pointers into it stay valid.
    if (!mem_ram)
        mem_ram = static_cast<uint8_t*>(std::calloc(MEM_SIZE + MEM_SPARE, 1));
    else
        std::memset(mem_ram, 0, MEM_SIZE + MEM_SPARE);
}

namespace detail {

void mem_report_write(uint32_t address)
{
    if (!log_enabled())
        return;
    uint32_t pc = m68k_get_reg(M68K_REG_PPC) & MEM_ADDRESS_MASK;
    // Both tests can hold: a watched address below MEM_LOW_LIMIT logs two lines.
    if (address >= mem_write_watch.start && address < mem_write_watch.end)
        log_line("        !! watch: write %06x by %s pc %06x\n", address, log_current_process_name(), pc);
    if (address < MEM_LOW_LIMIT)
        log_line("        !! write to low memory %06x (pc %06x)\n", address, pc);
}

} // namespace detail
