// The panel layout: which windows a full redraw shows for the panel flags, the posteffect
// layer and the two source pages' slots.
#include "gui/panels/layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/gui_shared.h"
#include "gui/panels/source_pages.h"
#include "guikit/core/frame.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Fills the window registry with bare one-cell windows under the real titles, so gui_panels_show
// can be tested without building any panel. The flags, layer and slots it reads are globals, which
// TearDown sets back.
class Layout : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Each side builds its own source and tool windows, the left side first.
        for (const char* t : {"MIXER ALL", "UPBAR", "PRESETS", "TIMELINE", "INFOVIEW", "MENU", "STRUCTURE", "ABOUT",
                              "POSTEFFECTS 1", "POSTEFFECTS 2", "POSTEFFECTS 3", "MASTER POSTEFFECTS", "VIEWBAR",
                              "FOCUS"})
            add(t, "");
        for (const char* side : {"left", "right"})
            for (const char* t : {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL"}) add(t, side);
    }
    void TearDown() override {
        // The registered windows are members of this fixture, so they are freed before it goes
        // away.
        for (GuiWindow& w : windows) gui_window_free_for_test(&w);
        presets_window_shown = timeline_window_shown = 1;
        std::fill(std::begin(gui_popup_open), std::end(gui_popup_open), 0);
        pe_gui_channel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
        GuiTest::TearDown();
    }
    void add(const char* title, const char* side) {
        // The registry is given this element's address and the map uses it as key, so the windows
        // sit in a fixed array that never moves. The 14 single windows and 5 for each side fill
        // its 24 places.
        GuiWindow& w = windows[count++];
        gui_window_init(&w, title, 0, 0, 1, 1);
        gui_window_register(&w);
        // Both sides use the same titles, so the side is added to the name here and the lookup
        // goes by address, not by title.
        names[&w] = std::string(title) + (*side ? std::string(" ") + side : "");
    }
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i)
            if (windows[i].visible) out.push_back(names[&windows[i]]);
        return out;
    }
    GuiWindow windows[24];
    int32_t count = 0;
    std::map<const GuiWindow*, std::string> names;
};

TEST_F(Layout, ShowsTheWindowsOfTheFlagsLayerAndPages) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        uint8_t presets, timeline;
        uint8_t popup;  // 0 none, 1 menu, 2 structure, 3 about
        // Layers 0 to 2 show "POSTEFFECTS 1" to "POSTEFFECTS 3" and 3 shows the master window; 4
        // and -1 show none.
        int32_t pe;
        // Slots 0 to 2 stand for "SOURCE 1" to "SOURCE 3" and 3 for "SOURCE M". The tool window
        // comes from slot 4 on the left and slot 5 on the right; -1 on either side, or 6 on the
        // left, shows nothing.
        int32_t left, right;
        Names extra;  // shown besides "MIXER ALL", "UPBAR", "INFOVIEW", "VIEWBAR" and "FOCUS"
    } cases[] = {
        {"start", 1, 1, 0, 0, 0, 1, {"PRESETS", "TIMELINE", "POSTEFFECTS 1", "SOURCE 1 left", "SOURCE 2 right"}},
        {"tool on the left, slot 2 on the right", 1, 1, 0, 3, 4, 2,
         {"PRESETS", "TIMELINE", "MASTER POSTEFFECTS", "SOURCE 3 right", "TOOL left"}},
        {"right tool slot, no left page", 0, 1, 0, 1, -1, 5, {"TIMELINE", "POSTEFFECTS 2", "TOOL right"}},
        {"layer 4 and no pages: none of them", 1, 0, 2, 4, -1, -1, {"PRESETS", "STRUCTURE"}},
        {"layer -1, about open, the master page on both", 0, 0, 3, -1, 3, 3,
         {"ABOUT", "SOURCE M left", "SOURCE M right"}},
        {"menu open", 0, 0, 1, 2, 6, 0, {"MENU", "POSTEFFECTS 3", "SOURCE 1 right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that a window left visible by the previous case cannot pass for one shown by
        // this call.
        for (int32_t i = 0; i < count; ++i) windows[i].visible = 0;
        presets_window_shown = c.presets;
        timeline_window_shown = c.timeline;
        std::fill(std::begin(gui_popup_open), std::end(gui_popup_open), 0);
        if (c.popup) gui_popup_open[c.popup - 1] = 1;
        pe_gui_channel = c.pe;
        source_page_slot[0] = c.left;
        source_page_slot[1] = c.right;
        // Two different values, neither of them the one expected below, so the check proves that
        // both entries were written.
        source_page_cache[0] = 3, source_page_cache[1] = -1;
        gui_panels_show();
        Names want = {"MIXER ALL", "UPBAR", "INFOVIEW", "VIEWBAR", "FOCUS"};
        want.insert(want.end(), c.extra.begin(), c.extra.end());
        Names got = shown();
        // The wanted list starts with the fixed windows while shown() follows registration order,
        // so both are sorted before they are compared.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        // Both source pages build again at their next pass.
        EXPECT_EQ(source_page_cache[0], -30584);
        EXPECT_EQ(source_page_cache[1], -30584);
    }
}

}  // namespace
