// The SDL front end: the window, its sound output and its input, as the
// start-up uses them.
#pragma once

#include "app/startup.h"

// The host services of the program: SDL's per-user data folder and the window.
extern const HostFrontEnd sdl_front_end;
