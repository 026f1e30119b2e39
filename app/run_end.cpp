#include "app/run_end.h"

#include "app/wav_writer.h"
#include "input/recording.h"
#include "machine/log.h"

void finish_run_files()
{
    wav_finish();
    recording_close();
    log_flush();
}

void finish_run_files_on_fatal_stop()
{
    log_set_fatal_hook(finish_run_files);
}
