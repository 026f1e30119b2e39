#include "video/video_state.h"

#include "machine/state.h"
#include "video/render.h"

void video_state_save(StateWriter& writer)
{
    writer.begin_section("VIDE");
    writer.i32(rendered_fields);
    writer.words(field_picture, FIELD_LINES * FIELD_WIDTH);
    writer.end_section();
}

void video_state_load(StateReader& reader)
{
    if (!reader.open_section("VIDE"))
        return;
    rendered_fields = reader.i32();
    reader.words(field_picture, FIELD_LINES * FIELD_WIDTH);
}
