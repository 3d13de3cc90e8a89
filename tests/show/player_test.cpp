// The show player: cursor scaling, the start without a scene, Escape, the step clock.
#include <gtest/gtest.h>

#include "core/input.h"
#include "core/log.h"
#include "platform/gl_context.h"
#include "show/scene/scene.h"

namespace {
// Stands in for a scene and draws nothing: it counts the calls that reach it and keeps the last
// show time, so the tests can see what the player passes on.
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
    // A clock left at 5 shows that the start itself sets elapsed back to zero.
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
    // app_state is shared by the whole process. It is cleared first so that the 2 read below comes
    // from this frame, and again at the end so that later tests don't find a shutdown under way.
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
    // Two readings may fall on the same tick, so equal values pass.
    EXPECT_GE(b, a);
}

TEST(ShowPlayer, FirstStepTakesTheWindowAndTheCursorScales) {
    GlWindow* kept = gl_published_window();
    GlWindow first, second;  // records without a window: the cursor stays where it was
    gl_publish_window(&first);
    ShowPlayer player;
    show_player_reset(player);
    // The expected values spread 14 units over 800 by 600, with y centred on zero: x = 400 gives
    // 400 * 14 / 800 = 7, and y = 0 gives 0 - 7 = -7.
    struct Case {
        float x, y;
        double mouse_x, mouse_y;
    } cases[] = {{400, 300, 7.0, 0.0}, {0, 0, 0.0, -7.0}, {800, 600, 14.0, 7.0}};
    for (const Case& c : cases) {
        player.cursor_x = c.x;
        player.cursor_y = c.y;
        show_player_frame(player, 0, 1, 1, 0, 0, 0, 0);
        EXPECT_DOUBLE_EQ(player.mouse_x, c.mouse_x);
        EXPECT_DOUBLE_EQ(player.mouse_y, c.mouse_y);
        // From the second frame on another window is published, yet the player must keep the one
        // its first frame took.
        gl_publish_window(&second);
    }
    EXPECT_EQ(player.window, &first);
    EXPECT_EQ(player.frame_count, 3);
    // The two records die with this test, so the published pointer must not stay on them.
    gl_publish_window(kept);
}

TEST(ShowPlayer, NoGlWindowMakesNoSceneAndStartsTheRun) {
    GlWindow* kept = gl_published_window();
    Prototype_Part* part = show_player.current_part;
    gl_publish_window(nullptr);
    // The call reports 1 although no scene was made, so the result alone does not tell a caller
    // that there is one.
    EXPECT_EQ(create_show_scene(), 1);
    EXPECT_EQ(show_player.current_part, part);
    bool logged = false;
    for (const std::string& line : log_recent_text(8)) logged |= line.find("no GL window") != std::string::npos;
    EXPECT_TRUE(logged);
    gl_publish_window(kept);
}
