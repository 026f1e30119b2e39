#include "input/pointer.h"

#include "cpu/m68k.h"
#include "machine/log.h"

// No pointer state exists yet: every request is the answer to a sub-code the
// device does not serve, logged and successful with the registers unchanged.
int pointer_get_status(uint32_t sub_code)
{
    log_line("        pointer: GetStt sub %d not implemented\n", int(sub_code));
    return 0;
}

int pointer_set_status(uint32_t sub_code)
{
    log_line("        pointer: SetStt sub %d (d3=%x) ignored\n", int(sub_code), m68k_get_reg(M68K_REG_D3));
    return 0;
}
