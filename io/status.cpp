#include "io/status.h"

#include "machine/log.h"

// No device answers yet: every request succeeds without effect.
int status_get(int, uint32_t code)
{
    log_line("        status get %02x: no device yet\n", code);
    return 0;
}

int status_set(int, uint32_t code)
{
    log_line("        status set %02x: no device yet\n", code);
    return 0;
}
