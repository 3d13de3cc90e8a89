// The Flash host over the fake player: set-up, the drawing rule, transport, the movie path
// rules, unloading; and over this system's backend, which has no player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/log.h"
#include "data/flash_host.h"
#include "tests/data/flash_fake_player.h"

namespace {
class FlashHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_reset_for_test();
        fake_flash_install();
    }
    void TearDown() override {
        flash_shutdown();
        flash_player_install(nullptr);
        log_reset_for_test();
    }
    static bool called(const std::string& what) {
        return std::find(fake_flash.calls.begin(), fake_flash.calls.end(), what) != fake_flash.calls.end();
    }
};

TEST_F(FlashHostTest, NoPlayerOnThisSystemFailsWithoutAsking) {
    flash_player_install(nullptr);
    uint32_t installed = 99;
    EXPECT_EQ(flash_init(0x40000, 64, 48, &installed), 0);
    EXPECT_EQ(installed, 0u);
    bool named = false;
    for (const std::string& line : log_recent_text(8))
        named = named || (line.find(flash_player_none().name) != std::string::npos && line.find("4.00") != std::string::npos);
    EXPECT_TRUE(named);
    EXPECT_EQ(flash_frame_bits(0), nullptr);
    EXPECT_EQ(flash_load_movie(0, "intro.swf"), 0);
    flash_render(0);  // nothing set up: nothing happens
    flash_transport(0, 0);
    // Too old a player fails the same way.
    fake_flash_install();
    fake_flash.version = 0x30005;
    EXPECT_EQ(flash_init(0x40000, 64, 48, &installed), 0);
    EXPECT_EQ(installed, 0x30005u);
    EXPECT_EQ(fake_flash.made, 0);
}

TEST_F(FlashHostTest, SetUpCountsEveryPlayer) {
    ASSERT_EQ(flash_init(0x40000, 64, 48, nullptr), 1);
    for (int n = 0; n < FLASH_SLOT_COUNT; ++n) {
        ASSERT_NE(flash_frame_bits(n), nullptr);
        EXPECT_EQ(flash_slots[n].width, 64);
        EXPECT_EQ(flash_slots[n].draw_bottom, 48);
    }
    EXPECT_EQ(flash_frame_bits(4), nullptr);
    flash_shutdown();
    fake_flash_install();
    fake_flash.make_count = 3;  // the fourth player can't be made
    EXPECT_EQ(flash_init(0x40000, 64, 48, nullptr), 0);
    EXPECT_EQ(flash_frame_bits(3), nullptr);
}

TEST_F(FlashHostTest, DrawsOnlyWhenTheFrameMovesOrTheSlotIsDirty) {
    ASSERT_EQ(flash_init(0x40000, 8, 4, nullptr), 1);
    ASSERT_EQ(flash_load_movie(1, "/movies/a.swf"), 1);
    FakeFlashPlayer& p = fake_flash.players[1];
    flash_render(1);
    flash_render(1);
    EXPECT_EQ(p.draws, 1);  // two renders, one frame: one draw
    EXPECT_EQ(flash_frame_bits(1)[0], 1u);
    EXPECT_EQ(flash_frame_bits(1)[8 * 3], 4u);  // rows stay bottom-up
    EXPECT_EQ(flash_mouse_move(1, 3, 2, 1), 7);
    EXPECT_TRUE(called("1:mouse 3 2 1"));
    flash_render(1);
    EXPECT_EQ(p.draws, 2);  // the mouse made it dirty
    flash_render(1);
    EXPECT_EQ(p.draws, 2);
    p.frame = 5;
    flash_render(1);
    EXPECT_EQ(p.draws, 3);
    EXPECT_EQ(flash_frame_bits(1)[0], 1u | 5u << 8);
    flash_unload(1);
    EXPECT_TRUE(called("1:unload"));
    flash_render(1);
    EXPECT_EQ(p.draws, 4);  // same frame, but unloading forces the next drawing
    EXPECT_EQ(fake_flash.players[0].draws, 0);
}

TEST_F(FlashHostTest, TransportZoomPanAndBackground) {
    ASSERT_EQ(flash_init(0x40000, 8, 4, nullptr), 1);
    struct Case {
        int command;
        int32_t frame;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 3, {"2:play"}},
        {1, 3, {"2:stop"}},
        {2, 0, {"2:goto -1", "2:stop"}},  // frame 0: the player is asked for -1
        {3, 9, {"2:goto 10", "2:stop"}},
        {7, 3, {}},
    };
    for (const Case& c : cases) {
        fake_flash.calls.clear();
        fake_flash.players[2].frame = c.frame;
        flash_transport(2, c.command);
        EXPECT_EQ(fake_flash.calls, c.calls) << c.command;
    }
    fake_flash.calls.clear();
    flash_zoom(2, 150);
    flash_pan(2, -4, 16);
    flash_set_background(2, 0x1a2b3c);
    EXPECT_EQ(fake_flash.calls, (std::vector<std::string>{"2:zoom 0", "2:zoom 150", "2:pan -4 16", "2:bg 1715004"}));
    EXPECT_EQ(flash_total_frames(2), 10);
}

TEST_F(FlashHostTest, MoviePathRules) {
    std::string why;
    struct Case {
        const char* path;
        const char* folder;
        std::string expected;
    } cases[] = {
        {"./intro.swf", "/home/show", "/home/show/./intro.swf"},  // "." kept behind the separator
        {"./intro.swf", "/home/show/", "/home/show/./intro.swf"},
        {"../up.swf", "/w", "/w/../up.swf"},  // begins with "." too: the same rule
        {"file:///w/dat/swfplay/a.swf", "/x", "/w/dat/swfplay/a.swf"},
        {"/abs/b.swf", "/x", "/abs/b.swf"},
        {"http://example.invalid/c.swf", "/x", ""},
        {"ftp://example.invalid/c.swf", "/x", ""},
        {"file://", "/x", ""},
        {"", "/x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(flash_movie_path(c.path, c.folder, why), c.expected) << c.path;
    EXPECT_EQ(flash_movie_path("/" + std::string(256, 'a'), "/x", why), "");
    EXPECT_EQ(flash_movie_path("/" + std::string(255, 'a'), "/x", why).size(), 256u);

    // Through the host: the player gets the local path, the current folder for ".".
    ASSERT_EQ(flash_init(0x40000, 8, 4, nullptr), 1);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(flash_load_movie(0, "./m.swf"), 1);
    EXPECT_EQ(fake_flash.players[0].movie, std::string(cwd) + "/./m.swf");
    fake_flash.calls.clear();
    EXPECT_EQ(flash_load_movie(0, "http://example.invalid/x.swf"), 0);
    EXPECT_TRUE(fake_flash.calls.empty());  // never reaches the player
    // The player's failure is reported, not a success.
    fake_flash.refuse_load = true;
    EXPECT_EQ(flash_load_movie(0, "/m.swf"), 0);
}
}  // namespace
