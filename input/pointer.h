// The pointer device's status calls (code 0x59 on any stub device; the game
// uses /ptr). The sub-code is the low word of D2; results go to the caller's
// registers.
#pragma once

#include <cstdint>

int pointer_get_status(uint32_t sub_code); // 0 or an OS-9 error code
int pointer_set_status(uint32_t sub_code);
