#include "video/driver_calls.h"

#include "cpu/m68k.h"
#include "machine/log.h"

// No display tables exist yet: every request is logged and succeeds, so the
// game goes on without a picture.
int video_display_call(uint32_t&)
{
    log_line("        video: dc %02x: d3=%x d4=%x d5=%x d6=%x d7=%x a0=%06x (no display tables yet)\n",
             m68k_get_reg(M68K_REG_D2) & 0xFFFF, m68k_get_reg(M68K_REG_D3) & 0xFFFF,
             m68k_get_reg(M68K_REG_D4) & 0xFFFF, m68k_get_reg(M68K_REG_D5), m68k_get_reg(M68K_REG_D6),
             m68k_get_reg(M68K_REG_D7) & 0xFFFF, m68k_get_reg(M68K_REG_A0) & 0xFFFFFF);
    return 0;
}

int video_cursor_call(uint32_t&)
{
    log_line("        video: cursor %02x d3=%x (no cursor yet)\n", m68k_get_reg(M68K_REG_D2) & 0xFFFF,
             m68k_get_reg(M68K_REG_D3));
    return 0;
}
