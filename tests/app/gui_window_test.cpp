// Windowed picture: creation, whole and dirty copies.
#include "app/gui_window.h"

#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/input.h"
#include "display_fixture.h"

namespace {
using Rects = std::vector<std::vector<int32_t>>;

TEST(GuiWindow, CreateSizesThePictureToTheScreenOrReportsFailure) {
    for (bool fails : {false, true}) {
        DisplayTestScope scope(48, 20);
        // Set to a wrong size first, so the 48 and 20 below can only come from the create call.
        // They are expected after a failure too, when the run goes on in full screen.
        gui_width = gui_height = 1;
        scope.fake.picture_fails = fails;
        EXPECT_EQ(gui_window_create(3), !fails);
        EXPECT_EQ(gui_width, 48);
        EXPECT_EQ(gui_height, 20);
        EXPECT_EQ(gui_surface.ready, fails ? 0 : 1);
        EXPECT_EQ(scope.fake.count("box Failed to start windowed GUI! Running full-screen.. / "
                                   "Pellorind by Quimbo + Orvek / Rundoga 2019 /"),
                  fails ? 1 : 0);
        EXPECT_EQ(scope.log_lines("> gui windowed <"), fails ? 0 : 1);
        if (!fails) {
            EXPECT_EQ(gui_surface.width, 48);
            EXPECT_EQ(gui_surface.height, 20);
            for (int32_t i = 0; i < 48 * 20; ++i) ASSERT_EQ(gui_surface.pixels[i], 0u);  // cleared
        }
    }
}

TEST(GuiWindow, PresentsCopyTheWholePictureOrTheDirtyRectangles) {
    DisplayTestScope scope(48, 20);
    // Each pixel differs from the others and from the cleared 0, so a pixel that was missed or
    // copied to another place is noticed.
    for (int32_t i = 0; i < 48 * 20; ++i) scope.frame[i] = 0x10000u + i;
    ASSERT_TRUE(gui_window_create(3));

    gui_window_present_full();
    EXPECT_EQ(scope.fake.copies, (Rects{{0, 0, 48, 20}}));
    for (int32_t i = 0; i < 48 * 20; ++i) ASSERT_EQ(gui_surface.pixels[i], 0x10000u + i);

    // Dirty copies in list order, clipped to the picture.
    scope.fake.copies.clear();
    // Empties the list, so only the rectangles added below can lead to copies.
    gui_dirty.dirty_count = 0;
    // Reaches from 40 to 56 in a picture 48 wide, so 8 of its 16 columns are left: {40, 0, 8, 4}.
    gui_dirty_add(40, 0, 16, 4);
    gui_dirty_add(0, 8, 8, 8);
    gui_dirty_add(60, 0, 8, 8);  // outside: nothing to copy
    gui_window_present_dirty();
    EXPECT_EQ(scope.fake.copies, (Rects{{40, 0, 8, 4}, {0, 8, 8, 8}}));

    // A full redraw copies everything once and is then done.
    scope.fake.copies.clear();
    // No rectangle was added since the last present, so the whole copy comes from this flag alone.
    // The present must clear it, or each later one would copy everything again.
    gui_dirty.full_redraw = 1;
    gui_window_present_dirty();
    EXPECT_EQ(scope.fake.copies, (Rects{{0, 0, 48, 20}}));
    EXPECT_EQ(gui_dirty.full_redraw.load(), 0);
}

TEST(GuiWindow, APictureNobodySeesIsNotCopiedUntilItIsSeenAgain) {
    DisplayTestScope scope(16, 8);
    for (int32_t i = 0; i < 16 * 8; ++i) scope.frame[i] = 0x20000u + i;
    ASSERT_TRUE(gui_window_create(3));
    scope.fake.picture_shown = false;  // minimized, hidden or headless
    gui_window_present_full();
    EXPECT_TRUE(scope.fake.copies.empty());
    EXPECT_EQ(scope.fake.count("show"), 0);
    // Still the cleared value; a copy would have left 0x20005 here.
    EXPECT_EQ(gui_surface.pixels[5], 0u);

    // The same picture is used again without a new create: the next present after it is shown
    // brings the whole content up to date.
    scope.fake.picture_shown = true;
    gui_window_present_full();
    EXPECT_EQ(scope.fake.copies, (Rects{{0, 0, 16, 8}}));
    EXPECT_EQ(scope.fake.count("show"), 1);
    for (int32_t i = 0; i < 16 * 8; ++i) ASSERT_EQ(gui_surface.pixels[i], 0x20000u + i);
}
}  // namespace
