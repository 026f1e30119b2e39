/*
 * Passes a front end's calls on to the scheduler, mixer, pointer, recording, renderer and log, and
 * reads a few of their globals for it. Most functions forward one call and keep nothing of their
 * own. Two join subsystems: pulling sound also feeds the WAV writer, and changing the planet pace
 * also enters it in the recording.
 */
#include "app/machine_interface.h"

#include "app/wav_writer.h"

#include "audio/mixer.h"
#include "input/pointer.h"
#include "input/recording.h"
#include "io/disc_image.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/log.h"
#include "video/render.h"

// The header repeats these numbers so that a front end needs no renderer or scheduler header; the
// build stops if the two sets ever differ.
static_assert(MACHINE_FIELD_WIDTH == FIELD_WIDTH && MACHINE_FIELD_LINES == FIELD_LINES);
static_assert(MACHINE_FATAL_STOP == RUN_FATAL_STOP);

bool machine_disc_open(const char* path)
{
    return disc_open(path);
}

int machine_run_until(uint64_t target_cycle)
{
    return run_until(target_cycle);
}

uint64_t machine_cycle_count()
{
    return cycle_count();
}

uint64_t machine_clock_hz()
{
    return scheduler_clock.cycles_per_second;
}

uint64_t machine_cycles_per_field()
{
    return field_period_cycles();
}

int machine_rendered_fields()
{
    return rendered_fields;
}

void machine_compose_every_field()
{
    video_options.compose_from_field = 0;
}

const uint32_t* machine_field_picture()
{
    return field_picture;
}

bool machine_bumper_animation_live()
{
    return is_module_running("cdi_bumperanim");
}

int machine_audio_pull(int16_t* frames, int max_frames)
{
    // The oldest frame in the ring is this frame of the sound stream.
    uint64_t first = frames_settled - audio_ring_held();
    // The position is worked out before frames are taken: with 1000 settled and 300 still held,
    // the first one delivered is frame 700.
    int count = audio_pull(frames, max_frames);
    wav_add(frames, count, first); // the window's --wav file holds all the sound produced
    return count;
}

int machine_planet_pace()
{
    return planet_pace;
}

// Change the pace through here while recording: the entry carries the current cycle count, which a
// replay needs to change pace at the same moment.
void machine_set_planet_pace(int pace)
{
    planet_pace = pace;
    recording_pace(cycle_count(), pace);
}

void machine_pointer_mouse_motion(double rel_x, double rel_y, int window_width, int window_height)
{
    pointer_apply_mouse_motion(rel_x, rel_y, window_width, window_height);
}

void machine_pointer_host_pass(const HostInput& input, double seconds)
{
    pointer_apply_host_input(input, seconds);
}

void machine_recording_step()
{
    recording_step(cycle_count());
}

const char* machine_recording_path()
{
    // The path can still be set after a recording is closed, so the active check decides.
    return recording_active() ? recording_state.path : nullptr;
}

void machine_end_run()
{
    recording_close();
    log_flush();
}

void machine_set_fatal_stop_returns()
{
    log_set_fatal_stop_returns(true);
}

bool machine_fatal_stopped()
{
    return fatal_stopped();
}

const char* machine_fatal_message()
{
    return fatal_stop_message();
}

void machine_set_problem_hook(void (*hook)(const char* line))
{
    log_set_problem_hook(hook);
}
