// A machine for video tests: the kernel test machine with a fresh video state
// and default tuning, display-control calls made with their arguments in one
// line, and instructions placed in emulated memory.
#pragma once

#include <vector>

#include "machine/tuning.h"
#include "tests/services/services_test_support.h"
#include "video/display_regs.h"
#include "video/display_tables.h"
#include "video/driver_calls.h"
#include "video/render.h"

namespace video_test {

using namespace services_test;

constexpr uint32_t BUFFER = 0x300000; // general memory that no test hands out

struct Args {
    uint32_t d3 = 0, d4 = 0, d5 = 0, d6 = 0, d7 = 0, a0 = 0;
};

// Sets the call registers: sub-code in D2, arguments in D3-D7 and A0.
inline void set_args(uint32_t sub_code, const Args& args)
{
    m68k_set_reg(M68K_REG_D2, sub_code);
    m68k_set_reg(M68K_REG_D3, args.d3);
    m68k_set_reg(M68K_REG_D4, args.d4);
    m68k_set_reg(M68K_REG_D5, args.d5);
    m68k_set_reg(M68K_REG_D6, args.d6);
    m68k_set_reg(M68K_REG_D7, args.d7);
    m68k_set_reg(M68K_REG_A0, args.a0);
}

class VideoTest : public ServicesTest {
  protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        device_tuning = DeviceTuning{};
        video_options = VideoOptions{};
        video_reset();
        rendered_fields = 0;
        start("video_user");
    }

    // A display-control call; `d0` is the caller's D0 as the driver leaves it.
    static int dc(uint32_t sub_code, const Args& args = {}, uint32_t* d0 = nullptr)
    {
        set_args(sub_code, args);
        uint32_t scratch = 0x5A5A5A5A;
        return video_display_call(d0 ? *d0 : scratch);
    }

    static int cursor(uint32_t sub_code, const Args& args = {})
    {
        set_args(sub_code, args);
        uint32_t d0 = 0;
        return video_cursor_call(d0);
    }

    // Creates a table and returns its id.
    static int create_fct(uint32_t instructions)
    {
        uint32_t id = 0xFFFF;
        EXPECT_EQ(dc(0x00, {.d4 = instructions}, &id), 0);
        return int(id);
    }
    static int create_lct(uint32_t lines)
    {
        uint32_t id = 0xFFFF;
        EXPECT_EQ(dc(0x06, {.d4 = lines}, &id), 0);
        return int(id);
    }

    // An FCT holding `instructions`, its line program starting at `lct` row `row`.
    static int make_fct(const std::vector<uint32_t>& instructions, int lct = -1, int row = 0)
    {
        int id = create_fct(uint32_t(instructions.size()));
        for (size_t i = 0; i < instructions.size(); ++i)
            EXPECT_EQ(dc(0x04, {.d3 = uint32_t(id), .d4 = uint32_t(i), .d5 = instructions[i]}), 0);
        if (lct >= 0) {
            EXPECT_EQ(dc(0x0C, {.d3 = uint32_t(id), .d4 = uint32_t(lct), .d5 = uint32_t(2 * row)}), 0);
        }
        return id;
    }
    // An LCT of `rows` rows of no-ops.
    static int make_lct(int rows) { return create_lct(uint32_t(2 * rows)); }
    static void set_row(int lct, int row, const std::vector<uint32_t>& instructions)
    {
        for (size_t column = 0; column < instructions.size(); ++column)
            EXPECT_EQ(dc(0x0A, {.d3 = uint32_t(lct),
                                .d4 = uint32_t(2 * row),
                                .d5 = uint32_t(column),
                                .d6 = instructions[column]}),
                      0);
    }
    static void link_row(int lct, int row, int target_lct, int target_row)
    {
        EXPECT_EQ(dc(0x0D, {.d3 = uint32_t(lct),
                            .d4 = uint32_t(2 * row),
                            .d5 = uint32_t(target_lct),
                            .d6 = uint32_t(2 * target_row)}),
                  0);
    }
    static void execute(int fct_a, int fct_b = -1)
    {
        EXPECT_EQ(dc(0x0E, {.d3 = uint32_t(fct_a), .d4 = uint32_t(fct_b)}), 0);
    }

    static uint32_t pixel(int x, int y) { return field_picture[y * FIELD_WIDTH + x]; }

    static void put_words(uint32_t address, const std::vector<uint32_t>& words)
    {
        for (size_t i = 0; i < words.size(); ++i)
            mem_put_long(address + 4 * uint32_t(i), words[i]);
    }
};

} // namespace video_test
