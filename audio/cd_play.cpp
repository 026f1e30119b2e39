#include "audio/cd_play.h"

// No play slots exist yet: nothing is ever playing.
bool cd_play_any()
{
    return false;
}
void cd_play_tick(int) {}
void cd_play_abort(uint32_t) {}
void cd_play_stop_all() {}
