#include "app/machine_tools.h"

#include <cstdio>

#include "app/boot.h"
#include "app/png_writer.h"
#include "app/wav_writer.h"
#include "input/recording.h"
#include "io/disc_image.h"
#include "io/io_state.h"
#include "machine/log.h"
#include "machine/rewind.h"
#include "machine/state_file.h"
#include "video/render.h"

static_assert(MACHINE_MESSAGE_MAX == STATE_MESSAGE_MAX);

namespace {

// A recording goes on in emulated time; after a jump its lines would go back
// in time, and no replay could follow them. The message comes once the file
// is closed under its name, so whoever reads it finds the file whole. The
// window's WAV file ends there too, for the same reason.
void stop_recording_at_jump(const char* why)
{
    wav_finish();
    if (!recording_active())
        return;
    recording_close();
    report_problem("recording %s stopped: %s", recording_state.path, why);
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
    stop_recording_at_jump("a state was loaded");
    return true;
}

bool machine_state_file_cycles(const char* path, uint64_t* cycles)
{
    return state_file_cycle_count(path, cycles);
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
    stop_recording_at_jump("the game was rewound");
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

bool machine_reset(const RunOptions& options)
{
    stop_recording_at_jump("the game was reset");
    rewind_reset();
    return boot_disc(options, nullptr);
}

DiscSwitch machine_switch_disc(const char* path, const char* current_path, const RunOptions& options)
{
    if (!disc_open(path))
        return disc_open(current_path) ? DISC_REFUSED : DISC_LOST;
    stop_recording_at_jump("another disc was opened");
    rewind_reset();
    return boot_disc(options, nullptr) ? DISC_SWITCHED : DISC_NOT_BOOTED;
}
