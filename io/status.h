// The device status calls I$GetStt and I$SetStt, given a path table index and
// the function code; results go to the caller's registers or memory.
#pragma once

#include <cstdint>

int status_get(int path_index, uint32_t code); // 0 or an OS-9 error code
int status_set(int path_index, uint32_t code);
