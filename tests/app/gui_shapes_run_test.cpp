// The GUI font's shapes where the texts print codes 128-255: the engine started with every
// module that needs no device and the VJ GUI on its font from the pack, each registered panel
// window and each module page drawn alone on an empty grid and rendered. Every cell of such a
// code holds the shape the GUI means by it, pixel for pixel in the cell's colours, and never the
// console font's letter of that code; a code a text prints without a shape fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/fonts/bitmap_fonts.h"
#include "gfx/target.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/vj_gui.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "tests/app/headless_engine_fixture.h"
#include "tools-host/gui_shapes.h"

namespace {

using Rows = std::array<uint8_t, 8>;

// The rows a code must draw with, or false when the GUI gives it no shape.
bool expected_rows(uint8_t code, Rows& rows) {
    for (const GuiShape& s : gui_shapes)
        if (s.code == code) {
            rows = gui_shape_bytes(s);
            return true;
        }
    for (const GuiConsoleShape& s : gui_console_shapes)
        if (s.code == code) {
            std::memcpy(rows.data(), bitmap_fonts[2].data + size_t(code) * 8, 8);
            return true;
        }
    return false;
}

Rows console_rows(uint8_t code) {
    Rows rows{};
    std::memcpy(rows.data(), bitmap_fonts[2].data + size_t(code) * 8, 8);
    return rows;
}

class GuiShapesRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> lines;
        for (int r = 0; r < MODULE_COUNT; ++r) {
            const ModuleEntry& e = module_registry[size_t(r)];
            if (!e.name || !std::strcmp(e.name, "capture") || !std::strcmp(e.name, "launchpad")) continue;
            lines.push_back(std::string((e.kind & MODULE_TOOL) ? "tool_" : "source_") + e.name);
        }
        ASSERT_TRUE(headless_engine_start(1280, 720, false, 1, lines));
        // The fixture gives both displays the output: this run has the GUI on one of them.
        ini_remove("display_primary");
        ini_add_line("display_primary=gui");
        engine_options.gui_present = 1;
        ASSERT_TRUE(gui_vj_start());
        target.assign(size_t(gui_width) * size_t(gui_height), 0);
        tgt_pixels = target.data();
        tgt_pitch = gui_width * 4;
        tgt_clip_left = tgt_clip_top = 0;
        tgt_clip_right = gui_width - 1;
        tgt_clip_bottom = gui_height - 1;
    }
    void TearDown() override {
        gui_vj_stop();
        gui_windows_reset_for_test();
        for (int32_t slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) slot_assign(slot, -1);
        tgt_pixels = nullptr;
        headless_engine_stop();
    }

    // Draws `window` alone on an empty grid, renders every cell into `cells` and checks each
    // cell of a code 128-254; the codes met are added to `met` with the window's name.
    void check_alone(GuiWindow* window, const std::string& name) {
        for (size_t i = 0; GuiWindow* w = gui_window_registered(i); ++i) w->visible = 0;
        gui_grid_clear_rect(0, 0, gui_grid_cols, gui_grid_rows);
        gui_window_show(window);
        gui_refresh_windows();
        gui_refresh_windows();
        gui_grid_invalidate(0, 0, gui_grid_cols, gui_grid_rows);
        cells.assign(size_t(gui_grid_cols) * 8 * size_t(gui_grid_rows) * 8, 0xDEADBEEF);
        gui_grid_render(cells.data(), gui_grid_cols * 8 * 4);
        for (int32_t cy = 0; cy < gui_grid_rows; ++cy)
            for (int32_t cx = 0; cx < gui_grid_cols; ++cx) {
                const int32_t i = cy * gui_grid_cols + cx;
                const uint8_t code = gui_grid_chars[i];
                if (code < 128 || code == GUI_CELL_EMPTY) continue;
                met[code].insert(name);
                Rows rows{};
                if (!expected_rows(code, rows)) {
                    if (reported.insert({code, name}).second)
                        ADD_FAILURE() << name << " prints code " << int(code) << " at cell " << cx << ", "
                                      << cy << ", which has no GUI shape";
                    continue;
                }
                const uint8_t colour = gui_grid_colours[i];
                const uint32_t fg = gui_fg_colours[colour & 15] & 0xFFFFFF,
                               bg = gui_bg_colours[colour >> 4] & 0xFFFFFF;
                const bool see_through = gui_grid_attrs[i] & GUI_ATTR_SEE_THROUGH;
                int32_t wrong = 0;
                for (int32_t r = 0; r < 8; ++r)
                    for (int32_t c = 0; c < 8; ++c) {
                        const uint32_t px =
                            cells[size_t(cy * 8 + r) * size_t(gui_grid_cols) * 8 + size_t(cx * 8 + c)] &
                            0xFFFFFF;
                        if (rows[size_t(r)] & (0x80 >> c))
                            wrong += px != fg;
                        else if (!see_through)
                            wrong += px != bg;
                    }
                // One line for each code of a window is enough to read the fault.
                if (wrong != 0 && reported.insert({code, name}).second)
                    ADD_FAILURE() << name << ": code " << int(code) << " at cell " << cx << ", " << cy
                                  << " has " << wrong << " pixels off its shape";
            }
    }

    std::vector<uint32_t> target, cells;
    std::map<uint8_t, std::set<std::string>> met;  // code -> windows that print it
    std::set<std::pair<uint8_t, std::string>> reported;
};

TEST_F(GuiShapesRun, EveryPanelAndModulePageDrawsTheShapesItsTextsMeanNotLetters) {
    // A held slot shows its title's rule and the module's name line.
    slot_assign(0, MODULE_ROW_ROTOZOOM);
    std::vector<std::pair<GuiWindow*, std::string>> windows;
    for (size_t i = 0; GuiWindow* w = gui_window_registered(i); ++i)
        windows.emplace_back(w, std::string("window ") + (w->title ? w->title : "?"));
    size_t pages = 0;
    for (int r = 0; r < MODULE_COUNT; ++r) {
        const ModuleEntry& e = module_registry[size_t(r)];
        for (GuiWindow* page : {e.gui_page, e.gui_page2}) {
            if (!page ||
                std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.first == page; }))
                continue;
            // Shown as the SOURCE window's sub-window shows it: below the window's head rows.
            page->x = 81;
            page->y = 72;
            page->w = 46;
            page->h = 22;
            windows.emplace_back(page, std::string("page of ") + e.name);
            ++pages;
        }
    }
    EXPECT_GT(pages, 40u);
    for (const auto& [window, name] : windows) {
        SCOPED_TRACE(name);
        check_alone(window, name);
    }
    // The posteffects window's other pages: SET 2, SET 3, PIPELINE and COMBO.
    GuiWindow* effects = gui_window_find("POSTEFFECTS 1");
    ASSERT_NE(effects, nullptr);
    for (int32_t page = 1; page < 5; ++page) {
        const std::string name = "POSTEFFECTS 1 page " + std::to_string(page + 1);
        SCOPED_TRACE(name);
        pe_gui_page_select(page);
        check_alone(effects, name);
    }
    pe_gui_page_select(0);
    // Each own shape reads apart from the console font's letter of its code.
    for (const GuiShape& s : gui_shapes) EXPECT_NE(gui_shape_bytes(s), console_rows(s.code)) << int(s.code);
    // The codes the panels are known for were met, so the walk reached them.
    for (int code : {132, 134, 160, 161, 162, 163, 166, 169, 170, 175, 182})
        EXPECT_TRUE(met.count(uint8_t(code))) << code;
    std::string table;
    for (const auto& [code, names] : met) {
        table += std::to_string(code) + ":";
        for (const std::string& n : names) table += " [" + n + "]";
        table += "\n";
    }
    RecordProperty("codes", table);
}

}  // namespace
