/*
 * Steps a choice to the next and wraps; a pace between steps also moves on: 80 gives 50.
 */
#include "app/window/choices.h"

#include <cstring>

const char* next_scale_mode(const char* mode)
{
    if (std::strcmp(mode, "sharp") == 0)
        return "nearest";
    if (std::strcmp(mode, "nearest") == 0)
        return "linear";
    return "sharp";
}

int next_planet_pace(int pace)
{
    if (pace >= 100)
        return 70;
    if (pace >= 70)
        return 50;
    return 100;
}
