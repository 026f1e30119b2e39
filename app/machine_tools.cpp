#include "app/machine_tools.h"

#include <cstdio>

#include "app/png_writer.h"
#include "input/recording.h"
#include "io/io_state.h"
#include "machine/rewind.h"
#include "machine/state_file.h"
#include "video/render.h"

static_assert(MACHINE_MESSAGE_MAX == STATE_MESSAGE_MAX);

namespace {

// A recording goes on in emulated time; after a jump back its lines would go
// back in time, and no replay could follow them. The message comes once the
// file is closed under its name, so whoever reads it finds the file whole.
void stop_recording_at_jump()
{
    if (!recording_active())
        return;
    recording_close();
    std::fprintf(stderr, "recording %s stopped: a state was loaded\n", recording_state.path);
}

} // namespace

bool machine_state_save(const char* path, char* message)
{
    return state_save_file(path, message);
}

bool machine_state_load(const char* path, char* message)
{
    if (!state_load_file(path, message))
        return false;
    stop_recording_at_jump();
    return true;
}

uint64_t machine_disc_identity()
{
    return disc_identity();
}

void machine_rewind_capture()
{
    rewind_capture();
}

bool machine_rewind_step_back()
{
    if (!rewind_step_back())
        return false;
    stop_recording_at_jump();
    return true;
}

void machine_rewind_reset()
{
    rewind_reset();
}

size_t machine_rewind_memory_bytes()
{
    return rewind_memory_bytes();
}

bool machine_screenshot(const char* path)
{
    return png_write_snapshot(path, field_picture);
}
