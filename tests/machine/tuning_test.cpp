#include <gtest/gtest.h>

#include <cstdlib>

#include "machine/tuning.h"

namespace {

// A negative charge would give time slices back and let a game that polls a
// device keep the slice for ever; a huge one is cut to a second or so.
TEST(Tuning, DeviceChargesStayBetweenZeroAndTheirLimit)
{
    struct Case {
        const char* text;
        int charge;
    } cases[] = {{"50000", 50000}, {"0", 0}, {"-1", 0}, {"-2000000000", 0}, {"99999999", TUNING_CHARGE_MAX}};
    for (const Case& c : cases) {
        setenv("VT_UCM_BASE", c.text, 1);
        setenv("VT_UCM_ENTRY", c.text, 1);
        tuning_read_environment();
        EXPECT_EQ(device_tuning.ucm_base, c.charge) << c.text;
        EXPECT_EQ(device_tuning.ucm_entry, c.charge) << c.text;
    }
    unsetenv("VT_UCM_BASE");
    unsetenv("VT_UCM_ENTRY");
}

} // namespace
