#include "video/render.h"

uint32_t field_picture[FIELD_LINES * FIELD_WIDTH];
int rendered_fields = 0;
RenderState render_state;

// Until the display programs are executed, every field is opaque black.
int render_field()
{
    for (uint32_t& pixel : field_picture)
        pixel = 0xFF000000;
    ++rendered_fields;
    return 0;
}
