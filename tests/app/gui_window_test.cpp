// Windowed picture: creation, whole and dirty copies, the dirty-rectangle list.
#include "app/gui_window.h"

#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/input.h"
#include "display_fixture.h"

namespace {
using Rects = std::vector<std::vector<int32_t>>;

Rects dirty_list() {
    Rects out;
    for (int32_t i = 0; i < gui_window.dirty_count; ++i) {
        const GuiDirtyRect& r = gui_window.dirty[i];
        out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

TEST(GuiWindow, DirtyListMergesRunsOfCellsOnOneRow) {
    struct Call {
        bool merge;
        int32_t x, y, w, h;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        Rects want;
    };
    const Case cases[] = {
        {"three cells in a row",
         {{true, 0, 0, 8, 8}, {true, 8, 0, 8, 8}, {true, 16, 0, 8, 8}},
         {{0, 0, 24, 8}}},
        {"next row starts a new rectangle",
         {{true, 0, 0, 8, 8}, {true, 8, 8, 8, 8}},
         {{0, 0, 8, 8}, {8, 8, 8, 8}}},
        {"a gap starts a new rectangle",
         {{true, 0, 0, 8, 8}, {true, 16, 0, 8, 8}},
         {{0, 0, 8, 8}, {16, 0, 8, 8}}},
        {"another height starts a new one",
         {{true, 0, 0, 8, 8}, {true, 8, 0, 8, 16}},
         {{0, 0, 8, 8}, {8, 0, 8, 16}}},
        {"plain adds never merge", {{false, 0, 0, 8, 8}, {false, 8, 0, 8, 8}}, {{0, 0, 8, 8}, {8, 0, 8, 8}}},
        {"a merge continues a plain add", {{false, 0, 0, 8, 8}, {true, 8, 0, 4, 8}}, {{0, 0, 12, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui_window.full_redraw = 0;
        gui_window.dirty_count = 0;
        for (const Call& call : c.calls) {
            if (call.merge) {
                gui_dirty_add_merge(call.x, call.y, call.w, call.h);
            } else {
                gui_dirty_add(call.x, call.y, call.w, call.h);
            }
        }
        EXPECT_EQ(dirty_list(), c.want);
    }
    gui_window.dirty_count = 0;
}

TEST(GuiWindow, FullRedrawOrAFullListRecordsNothing) {
    gui_window.dirty_count = 0;
    gui_window.full_redraw = 1;
    gui_dirty_add(0, 0, 1, 1);
    gui_dirty_add_merge(0, 0, 1, 1);
    EXPECT_EQ(gui_window.dirty_count, 0);

    gui_window.full_redraw = 0;
    for (int32_t i = 0; i < GUI_DIRTY_MAX; ++i) gui_dirty_add(i, 0, 1, 1);
    ASSERT_EQ(gui_window.dirty_count, GUI_DIRTY_MAX);
    gui_dirty_add(1, 1, 1, 1);                    // the 16385th is dropped
    gui_dirty_add_merge(GUI_DIRTY_MAX, 0, 1, 1);  // even one that would merge
    EXPECT_EQ(gui_window.dirty_count, GUI_DIRTY_MAX);
    EXPECT_EQ(gui_window.dirty[GUI_DIRTY_MAX - 1].x, GUI_DIRTY_MAX - 1);
    EXPECT_EQ(gui_window.dirty[GUI_DIRTY_MAX - 1].w, 1);
    gui_window.dirty_count = 0;
}

TEST(GuiWindow, CreateSizesThePictureToTheScreenOrReportsFailure) {
    for (bool fails : {false, true}) {
        DisplayTestScope scope(48, 20);
        gui_width = gui_height = 1;
        scope.fake.picture_fails = fails;
        EXPECT_EQ(gui_window_create(3), !fails);
        EXPECT_EQ(gui_width, 48);
        EXPECT_EQ(gui_height, 20);
        EXPECT_EQ(gui_window.ready, fails ? 0 : 1);
        EXPECT_EQ(scope.fake.count("box Failed to start windowed GUI! Running full-screen.. / "
                                   "Pellorind by Quimbo + Orvek / Rundoga 2019 /"),
                  fails ? 1 : 0);
        EXPECT_EQ(scope.log_lines("> gui windowed <"), fails ? 0 : 1);
        if (!fails) {
            EXPECT_EQ(gui_window.width, 48);
            EXPECT_EQ(gui_window.height, 20);
            for (int32_t i = 0; i < 48 * 20; ++i) ASSERT_EQ(gui_window.pixels[i], 0u);  // cleared
        }
    }
}

TEST(GuiWindow, PresentsCopyTheWholePictureOrTheDirtyRectangles) {
    DisplayTestScope scope(48, 20);
    for (int32_t i = 0; i < 48 * 20; ++i) scope.frame[i] = 0x10000u + i;
    ASSERT_TRUE(gui_window_create(3));

    gui_window_present_full();
    EXPECT_EQ(scope.fake.copies, (Rects{{0, 0, 48, 20}}));
    for (int32_t i = 0; i < 48 * 20; ++i) ASSERT_EQ(gui_window.pixels[i], 0x10000u + i);

    // Dirty copies in list order, clipped to the picture.
    scope.fake.copies.clear();
    gui_window.dirty_count = 0;
    gui_dirty_add(40, 0, 16, 4);
    gui_dirty_add(0, 8, 8, 8);
    gui_dirty_add(60, 0, 8, 8);  // outside: nothing to copy
    gui_window_present_dirty();
    EXPECT_EQ(scope.fake.copies, (Rects{{40, 0, 8, 4}, {0, 8, 8, 8}}));

    // A full redraw copies everything once and is then done.
    scope.fake.copies.clear();
    gui_window.full_redraw = 1;
    gui_window_present_dirty();
    EXPECT_EQ(scope.fake.copies, (Rects{{0, 0, 48, 20}}));
    EXPECT_EQ(gui_window.full_redraw.load(), 0);
}
}  // namespace
