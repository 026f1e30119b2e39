#include "video/compose.h"

#include "video/render.h"

void compose_line(int y, bool pixels)
{
    if (!pixels)
        return;
    for (int x = 0; x < FIELD_WIDTH; ++x)
        field_picture[y * FIELD_WIDTH + x] = 0xFF000000;
}
