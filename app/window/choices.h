// The window's choices that a key steps through in turn.
#pragma once

// The scale mode after `mode`: sharp, nearest, linear, then sharp again;
// any other text goes to sharp.
const char* next_scale_mode(const char* mode);

// The planet pace after `pace` percent: 100, 70, 50, then 100 again.
int next_planet_pace(int pace);
