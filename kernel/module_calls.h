// The module, memory, name, clock, CRC and system-global calls. Each
// completes the trace line the dispatcher began and sets the result registers.
#pragma once

#include <cstdint>

void call_link();                  // F$Link
void call_load();                  // F$Load
void call_unlink();                // F$UnLink
void call_unload();                // F$UnLoad
void call_data_module();           // F$DatMod
void call_parse_name();            // F$PrsNam
void call_compare_names();         // F$CmpNam
void call_time();                  // F$Time
void call_crc();                   // F$CRC
void call_set_system();            // F$SetSys
void call_request_memory();        // F$SRqMem
void call_return_memory();         // F$SRtMem
void call_request_colour_memory(); // F$SRqCMem

// The Julian day number of a Gregorian date (month 1-12), as F$Time's Julian
// form reports it.
uint32_t julian_day_number(int year, int month, int day);
