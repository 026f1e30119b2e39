#include "video/display_regs.h"

DisplayRegisters display_regs;
