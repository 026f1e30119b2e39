#include <cstdio>
#include <vector>

#include "app/boot.h"
#include "app/options.h"
#include "io/disc_image.h"
#include "kernel/scheduler.h"
#include "machine/state_file.h"
#include "named_runs.h"

namespace {

class BootAgain : public NamedRuns {};

// The window's Reset boots through the start-up's own boot: after two
// seconds of play, the machine booted again is exactly the freshly started
// one, every table and byte of memory alike.
TEST_F(BootAgain, IsTheMachineOfAFreshStart)
{
    ASSERT_TRUE(disc_open((std::string(VANTREL_BINARY_DIR) + "/discs/state.cue").c_str()));
    RunOptions options;
    std::snprintf(options.nvram_folder, sizeof options.nvram_folder, "%s", (dir / "nvram").c_str());
    ASSERT_TRUE(boot_disc(options, nullptr));
    std::vector<uint8_t> fresh = state_capture();

    ASSERT_EQ(run_until(2 * scheduler_clock.cycles_per_second), 1);
    ASSERT_NE(state_capture(), fresh);
    ASSERT_TRUE(boot_disc(options, nullptr));
    std::vector<uint8_t> again = state_capture();

    ASSERT_EQ(again.size(), fresh.size());
    size_t first_difference = 0;
    while (first_difference < fresh.size() && again[first_difference] == fresh[first_difference])
        ++first_difference;
    EXPECT_EQ(first_difference, fresh.size()) << "the states differ from byte " << first_difference;
    disc_close();
}

} // namespace
