// A whole machine inside the test process: a disc of the build booted as the
// player boots it, its trace in the scratch folder, run field by field.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/soundmap.h"
#include "input/pointer.h"
#include "io/disc_image.h"
#include "io/nvram.h"
#include "io/paths.h"
#include "kernel/allocator.h"
#include "kernel/process.h"
#include "kernel/scheduler.h"
#include "machine/cpu_binding.h"
#include "machine/log.h"
#include "machine/memory.h"
#include "machine/state_file.h"
#include "tests/support/run_program.h"
#include "video/display_tables.h"
#include "video/render.h"

class MachineTest : public ProgramTest {
  protected:
    void TearDown() override
    {
        log_set_stream(nullptr);
        if (trace_file)
            std::fclose(trace_file);
        ProgramTest::TearDown();
    }

    static std::string disc_path(const char* name)
    {
        return std::string(VANTREL_BINARY_DIR) + "/discs/" + name + ".cue";
    }

    // Opens the disc and boots its cdi_launcher with NVRAM in `nvram` (a
    // folder of the scratch folder).
    void boot(const char* disc, const char* nvram = "nvram")
    {
        if (!trace_file) {
            trace_file = std::fopen((dir / "trace.txt").c_str(), "w+");
            log_set_stream(trace_file);
        }
        ASSERT_TRUE(disc_open(disc_path(disc).c_str()));
        mem_init();
        mem_alloc_init();
        cpu_binding_init();
        path_init();
        nvr_set_folder((dir / nvram).c_str());
        nvr_prepare();
        scheduler_set_clock(15000000, 50);
        kernel_reset();
        video_reset();
        pointer_reset();
        audio_reset();
        soundmap_reset();
        ASSERT_TRUE(boot_process("cdi_launcher"));
    }

    static void run_fields(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(run_until(cycle_count() + field_period_cycles()), RUN_TARGET_REACHED);
    }

    // Everything the trace received after the mark (the log flushed first).
    long trace_mark()
    {
        log_flush();
        return std::ftell(trace_file);
    }
    std::string trace_since(long mark)
    {
        log_flush();
        std::string text = read_file_text(dir / "trace.txt");
        return text.substr(size_t(mark));
    }

    static std::vector<uint32_t> picture()
    {
        return std::vector<uint32_t>(field_picture, field_picture + FIELD_LINES * FIELD_WIDTH);
    }

    FILE* trace_file = nullptr;
};
