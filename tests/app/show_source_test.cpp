// The show's source on the engine road: the core thread makes the show scene on the GL
// window, and "orvek" in slot 0 has it render every frame.
#include <gtest/gtest.h>

#include "tests/app/shell_fixture.h"

TEST(ShowSourceRun, OrvekInSlotZeroRendersTheSceneEveryFrame) {
    ShellRunSetup setup;
    setup.show_in_slot0 = true;
    setup.frames = 6;
    setup.step_ms = 40;
    const ShellRunResult run = run_shell(setup);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.show_scene_result, 1);
    EXPECT_GE(run.frames_begun, 5);
    EXPECT_EQ(run.show_frames, run.frames_begun);
    EXPECT_GT(run.show_lit_pixels, 1280 * 720 / 2);
    for (const std::string& line : run.log) EXPECT_EQ(line.find("orvek < skipping"), std::string::npos) << line;
}

TEST(ShowSourceRun, AFailedSceneStartEndsTheRunWithItsExitCode) {
    ShellRunSetup setup;
    setup.scene_exit_code = 12;
    const ShellRunResult run = run_shell(setup);
    EXPECT_EQ(run.exit_code, 12);
    EXPECT_EQ(run.frames_begun, 0);
}
