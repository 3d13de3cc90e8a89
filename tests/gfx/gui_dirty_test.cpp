// The GUI target's dirty-rectangle list.
#include "gfx/gui_dirty.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Rects = std::vector<std::vector<int32_t>>;

// Copies just the first dirty_count entries, in list order, so one EXPECT_EQ checks count, order
// and all four fields; slots past the count may hold stale rectangles.
Rects dirty_list() {
    Rects out;
    for (int32_t i = 0; i < gui_dirty.dirty_count; ++i) {
        const GuiDirtyRect& r = gui_dirty.dirty[i];
        out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

TEST(GuiDirty, DirtyListMergesRunsOfCellsOnOneRow) {
    struct Call {
        bool merge;
        int32_t x, y, w, h;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        Rects want;
    };
    // A merge widens the last rectangle only when the new x equals its x + w and both y and h
    // match. Three cells grow 8 to 16 to 24, while in the gap case 0 + 8 is not 16, so a second
    // entry starts.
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
        // The list is global and a set full_redraw suppresses adds, so both are reset before each
        // case.
        gui_dirty.full_redraw = 0;
        gui_dirty.dirty_count = 0;
        for (const Call& call : c.calls) {
            if (call.merge) {
                gui_dirty_add_merge(call.x, call.y, call.w, call.h);
            } else {
                gui_dirty_add(call.x, call.y, call.w, call.h);
            }
        }
        EXPECT_EQ(dirty_list(), c.want);
    }
    gui_dirty.dirty_count = 0;
}

TEST(GuiDirty, FullRedrawOrAFullListRecordsNothing) {
    gui_dirty.dirty_count = 0;
    gui_dirty.full_redraw = 1;
    gui_dirty_add(0, 0, 1, 1);
    gui_dirty_add_merge(0, 0, 1, 1);
    EXPECT_EQ(gui_dirty.dirty_count, 0);

    gui_dirty.full_redraw = 0;
    // These rectangles touch, but plain adds don't merge, so each takes its own slot.
    for (int32_t i = 0; i < GUI_DIRTY_MAX; ++i) gui_dirty_add(i, 0, 1, 1);
    ASSERT_EQ(gui_dirty.dirty_count, GUI_DIRTY_MAX);
    gui_dirty_add(1, 1, 1, 1);                    // the 16385th is dropped
    gui_dirty_add_merge(GUI_DIRTY_MAX, 0, 1, 1);  // even one that would merge
    EXPECT_EQ(gui_dirty.dirty_count, GUI_DIRTY_MAX);
    // A merge into the full list would have widened this last entry to 2.
    EXPECT_EQ(gui_dirty.dirty[GUI_DIRTY_MAX - 1].x, GUI_DIRTY_MAX - 1);
    EXPECT_EQ(gui_dirty.dirty[GUI_DIRTY_MAX - 1].w, 1);
    gui_dirty.dirty_count = 0;
}

TEST(GuiDirty, ClearEmptiesTheListAndDropsAPendingFullRedraw) {
    gui_dirty_add(1, 2, 3, 4);
    // Set after the add, which would otherwise record nothing and leave clear no entry to remove.
    gui_dirty.full_redraw = 1;
    gui_dirty_clear();
    EXPECT_EQ(gui_dirty.dirty_count, 0);
    EXPECT_EQ(gui_dirty.full_redraw.load(), 0);
    // Recorded only if clear really dropped the flag.
    gui_dirty_add(1, 2, 3, 4);
    EXPECT_EQ(dirty_list(), (Rects{{1, 2, 3, 4}}));
    gui_dirty_clear();
}
}  // namespace
