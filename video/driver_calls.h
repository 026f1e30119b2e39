// The video driver's status calls on /video: display control (I$SetStt 0x56)
// and the hardware cursor (I$SetStt 0x52). Both read their arguments from the
// caller's registers (sub-code in D2.w, arguments in D3-D7 and A0) and take
// the caller's D0 by reference: a creation call returns the new id there.
#pragma once

#include <cstdint>

int video_display_call(uint32_t& d0); // 0 or an OS-9 error code
int video_cursor_call(uint32_t& d0);
