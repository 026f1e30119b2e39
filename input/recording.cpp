#include "input/recording.h"

void recording_step(uint64_t) {}
