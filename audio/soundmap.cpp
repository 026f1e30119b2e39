#include "audio/soundmap.h"

#include "cpu/m68k.h"
#include "machine/log.h"

// No soundmap voice exists yet: every request is the answer to a sub-code the
// device does not serve, logged and successful.
int soundmap_call(uint32_t sub_code)
{
    log_line("        soundmap: SetStt sub %d (d3=%x a0=%06x) not implemented\n", int(sub_code),
             m68k_get_reg(M68K_REG_D3), m68k_get_reg(M68K_REG_A0) & 0xFFFFFF);
    return 0;
}

int soundmap_query(uint32_t sub_code)
{
    log_line("        soundmap: GetStt sub %d not implemented\n", int(sub_code));
    return 0;
}
