// The show player: cursor scaling, the start without a scene, Escape, the step clock.
#include <gtest/gtest.h>

#include "core/input.h"
#include "show/scene/scene.h"

namespace {
struct CountingPart : Prototype_Part {
    int renders = 0, inits = 0;
    float last_show_time = 0;
    void render_at(int32_t, float show_time, float, float, float, float, float) override {
        ++renders;
        last_show_time = show_time;
    }
    void render_step(const double*, void*) override {}
    void init(ShowPlayer&) override { ++inits; }
};
}  // namespace

TEST(ShowPlayer, StartNeedsAScene) {
    ShowPlayer player;
    show_player_reset(player);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(show_player_start(player));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PROTOTYPE NOT SET!!\n");
    CountingPart part;
    player.scene = &part;
    player.elapsed = 5;
    EXPECT_TRUE(show_player_start(player));
    EXPECT_EQ(part.inits, 1);
    EXPECT_EQ(player.elapsed, 0.0f);
}

TEST(ShowPlayer, FrameStepRendersAndCountsAndEscapeShutsDown) {
    ShowPlayer player;
    show_player_reset(player);
    CountingPart part;
    player.scene = &part;
    show_player_set_size(player, 1280, 720);
    EXPECT_EQ(player.width, 1280);
    show_player_frame(player, 0, 12.5f, 1.0f, 0, 0, 0, 0);
    show_player_frame(player, 0, 13.0f, 1.5f, 0, 0, 0, 0);
    EXPECT_EQ(part.renders, 2);
    EXPECT_EQ(part.last_show_time, 13.0f);
    EXPECT_EQ(player.frame_count, 2);
    EXPECT_GE(player.elapsed, 0.0f);
    app_state = 0;
    player.keys[27] = 1;
    show_player_frame(player, 0, 14.0f, 2.0f, 0, 0, 0, 0);
    EXPECT_EQ(app_state.load(), 2);
    EXPECT_EQ(part.renders, 2);  // no render after Escape
    app_state = 0;
}

TEST(ShowPlayer, TimerRunsForward) {
    const double a = show_timer_seconds();
    const double b = show_timer_seconds();
    EXPECT_GT(a, 0.0);
    EXPECT_GE(b, a);
}
