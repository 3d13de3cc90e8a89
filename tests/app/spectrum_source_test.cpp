// The model viewer and the spectrum source on the engine road: both load with the
// configuration that names them, and the run ends cleanly.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/shell_fixture.h"

TEST(SpectrumSourceRun, LoadsWhenTheConfigurationNamesIt) {
    ShellRunSetup setup;
    setup.frames = 6;
    setup.step_ms = 40;
    setup.extra_lines = {"source_spectrum", "source_mk-3d"};
    setup.real_sources = true;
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
}
