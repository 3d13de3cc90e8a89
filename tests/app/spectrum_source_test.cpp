// The model viewer and the spectrum source on the engine road: both load with the
// configuration that names them, and the spectrum source put in a slot renders there.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/slots.h"
#include "core/timing.h"
#include "sources/model3d/spectrum.h"
#include "tests/app/shell_fixture.h"

namespace {

// On the core thread once the road runs: slot 1 takes the spectrum source, with a spectrum
// of one line that its renders copy into the slot's bins.
void spectrum_into_slot1() {
    slot_assign(1, MODULE_ROW_SPECTRUM);
    spectrum_bins[1][5] = 0.0f;
    spectrum_data[5] = 0.5f;
}

TEST(SpectrumSourceRun, LoadsWhenNamedAndRendersInASlot) {
    ShellRunSetup setup;
    setup.frames = 8;
    setup.step_ms = 40;
    setup.extra_lines = {"source_spectrum", "source_mk-3d"};
    setup.real_sources = true;
    setup.at_scene = spectrum_into_slot1;
    const ShellRunResult run = run_shell(setup);
    EXPECT_EQ(run.exit_code, 0);
    auto logged = [&](const std::string& text) {
        return std::any_of(run.log.begin(), run.log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("> spectrum < loading"));
    EXPECT_TRUE(logged("> mk-3d < loading"));
    EXPECT_FALSE(logged("spectrum < skipping"));
    EXPECT_FALSE(logged("mk-3d < skipping"));
    EXPECT_EQ(spectrum_bins[1][5], 0.5f);
    spectrum_data[5] = 0.0f;
}

}  // namespace
