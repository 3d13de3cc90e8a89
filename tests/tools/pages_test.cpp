// Every tool page: built with its title and both page outputs, and released whole (ASan's
// leak check).
#include <gtest/gtest.h>

#include <string>

#include "guikit/core/window.h"
#include "tests/core/module_fixture.h"
#include "tools/browser.h"
#include "tools/clipboard.h"
#include "tools/colors.h"
#include "tools/generators.h"
#include "tools/gifmaker.h"
#include "tools/mapping.h"
#include "tools/painter.h"
#include "tools/shaders.h"

namespace {

// Sends MSG_GUI to each tool in a table and checks the page, the optional second page and the
// state block that come back in the ModuleCall. The pages live in globals, so they are freed by
// hand at the end, before the window and engine resets.
TEST(ToolPagesTest, BuildWithTitles) {
    engine_test_reset(320, 200);
    gui_windows_reset_for_test();
    const struct {
        const char* title;
        ModuleProc proc;
        bool two_pages;
    } tools[] = {
        {"CLIPBOARD", clipboard_tool, true}, {"GENERATORS", generators_tool, true},
        {"MK-COLORS", colors_tool, true},    {"MK-COLORS", painter_tool, true},
        {"GIFMAKER", gifmaker_tool, true},   {"MAPPING", mapping_tool, false},
        {"BROWSER", browser_tool, true},     {"SHADERS", shaders_tool, true},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.title);
        ModuleCall call;
        t.proc(MSG_GUI, &call);
        // Stops here on null, since the title and widgets are read through this pointer next.
        ASSERT_NE(call.gui_page, nullptr);
        EXPECT_STREQ(call.gui_page->title, t.title);
        EXPECT_NE(call.gui_page->widgets, nullptr);
        // Checked both ways: a missing second page and an unexpected one both fail.
        EXPECT_EQ(call.gui_page2 != nullptr, t.two_pages);
        EXPECT_NE(call.state_block, nullptr);
        EXPECT_GT(call.state_size, 0);
    }
    for (GuiWindow* pages : {clipboard_pages, generators_pages, colors_pages, painter_pages, gifmaker_pages, browser_pages,
                              shaders_pages})
        for (int n = 0; n < 2; ++n) gui_window_free_for_test(&pages[n]);
    // Mapping has a single window, not an array of two, so it stays out of the loop above.
    gui_window_free_for_test(&mapping_page);
    gui_windows_reset_for_test();
    engine_test_reset();
}

}  // namespace
