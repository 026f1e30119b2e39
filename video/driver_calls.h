// The video driver's status calls on /video: display control (I$SetStt 0x56)
// and the hardware cursor (I$SetStt 0x52). Both read their arguments from the
// caller's registers (sub-code in D2.w, arguments in D3-D7 and A0) and take
// the caller's D0 by reference: a creation call returns the new id there.
// Each call costs the caller VT_UCM_BASE cycles of its time slice, and every
// instruction it moves VT_UCM_ENTRY more.
#pragma once

#include <cstdint>

// OS-9 error codes of the video driver.
constexpr int VIDEO_ERROR_BAD_ID = 201;     // bad path number: a bad table id or index
constexpr int VIDEO_ERROR_TABLE_FULL = 207; // memory full: all 64 tables in use

int video_display_call(uint32_t& d0); // 0 or an OS-9 error code
int video_cursor_call(uint32_t& d0);  // always 0
