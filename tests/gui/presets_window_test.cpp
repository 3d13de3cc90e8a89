// The presets window: its widgets bound to the panel's and the mixer's fields, the MIDI note
// texts, the automatic change's restart, the grid's cells and a bank change's full redraw,
// and a click on a cell through the GUI input.
#include "gui/panels/presets_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/launcher/launcher.h"
#include "core/gui_shared.h"
#include "core/mixer_state.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/presets.h"
#include "guikit/core/gui_core.h"
#include "mixer/mixer.h"
#include "tests/control/commands_fixture.h"
#include "tests/guikit/core/test_screen.h"

namespace {

// These colours carry no top byte: fill adds 0xFF there and at() masks it off again, so a check
// compares the lower 24 bits alone.
constexpr uint32_t BACKDROP = 0x123456;
constexpr uint32_t NOICON = 0x112233, MARK = 0xFFE000, THUMB = 0x00A0FF;

// Each test draws into the fixture's own 1920 x 1080 target and reads pixels back from it. The
// panel, launcher and mixer state are globals that outlive a test, so both SetUp and TearDown
// clear the launcher, and TearDown also resets the window and the panel's fields before the base
// class finishes.
class PresetsWindow : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        launcher_clear();
        gui_test_screen(1920, 1080, target);
        presets_bank = 0;
        presets_window_build();
        // Pictures of plain colours in place of the pack's, so that each is told apart.
        fill(presets_pic_noicon, 40, 40, NOICON);
        fill(presets_pic_mark, 40, 40, 0x808080);
        // Only row 0 has the mark's colour; the other 39 rows stay grey 0x808080. A marked cell
        // can then be checked at two points: its top edge must show MARK, while its centre must
        // still show the picture below.
        for (int32_t i = 0; i < 40; ++i) pixel(presets_pic_mark, i, 0) = 0xFF000000u | MARK;  // top row
        std::filesystem::create_directories(folder.path() / "dat" / "state");
    }
    void TearDown() override {
        launcher_clear();
        presets_window_reset_for_test();
        presets_state_defaults();
        gui_core_reset_for_test();
        Commands::TearDown();
    }
    static void fill(Picture& pic, int32_t w, int32_t h, uint32_t colour) {
        ASSERT_EQ(pic_alloc32(pic, w, h), 1);
        for (int32_t i = 0; i < w * h; ++i) reinterpret_cast<uint32_t*>(pic.pixels)[i] = 0xFF000000u | colour;
    }
    // Rows are taken as packed, pic.width pixels each with no padding, and nothing checks the
    // range, so x and y must lie inside a 32-bit picture that is already allocated.
    static uint32_t& pixel(Picture& pic, int32_t x, int32_t y) {
        return reinterpret_cast<uint32_t*>(pic.pixels)[y * pic.width + x];
    }
    // Adds the same file again and again until the launcher reports (bank, index) as used, so the
    // free entries before it end up holding that file too. The order of calls matters: asking for
    // (0, 1) first would fill entry 0 as well, and a later call for (0, 0) would then add nothing.
    // A refused add ends the loop through the assertion.
    void preset_at(int32_t bank, int32_t index, const std::string& name) {
        write_bytes((folder.path() / "dat" / "state" / name).string(), bytes_of("x\r\n"));
        const std::string path = "state\\" + name;
        while (!launcher_entry_used(bank, index)) ASSERT_EQ(launcher_add_preset(path.c_str(), 0), 0);
    }
    // The row length 1920 must match the width given to gui_test_screen in SetUp.
    uint32_t at(int32_t x, int32_t y) const { return target[size_t(y) * 1920 + x] & 0xFFFFFF; }
    // Top-left pixel of grid cell i: the window at cell (129, 5), the grid two rows lower,
    // 6 pixels in, cells 46 apart.
    static int32_t cell_x(int32_t i) { return 8 * 129 + 6 + 46 * (i % 8); }
    // Worked for cell 9, which is column 1 of row 1: x = 1032 + 6 + 46 = 1084 and y = 56 + 46 =
    // 102.
    static int32_t cell_y(int32_t i) { return 8 * 7 + 46 * (i / 8); }
    std::vector<uint32_t> target;
};

TEST_F(PresetsWindow, NoteTextsAndTheStoredNote) {
    // The note name comes from the value modulo 12 and the octave from value / 12 - 2: 60 is 5 *
    // 12 + 0, so "c" in octave 3, and 127 is 10 * 12 + 7, so "g" in octave 8. The value 128 lies
    // past the notes and stands for none.
    struct Case {
        int32_t value;
        const char* text;
        int32_t stored;  // in the mixer block after setting the value
    } cases[] = {
        {60, "c  3", 60}, {0, "c -2", 0}, {127, "g  8", 127}, {1, "c##-2", 1}, {70, "a## 3", 70}, {128, "none", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(presets_midi_note_text(c.value), c.text);
        presets_midi_note_set(c.value);
        EXPECT_EQ(mixer_state.midi_note, c.stored);
        // The getter must undo the setter's mapping: 128 is stored as 255 and has to come back as
        // 128, or the list would have no entry to show.
        EXPECT_EQ(presets_midi_note_get(), c.value);
    }
    // Outside the list's values nothing is stored.
    presets_midi_note_set(200);
    // The 255 is what the last case of the table left behind, so this check relies on the "none"
    // case staying last.
    EXPECT_EQ(mixer_state.midi_note, 255);
}

// Walks the window's widget list in step with a table of expected rows. Each row's check receives
// the widget's untyped descriptor, casts it to the type that belongs to the row and compares what
// it points at with the engine's own fields.
TEST_F(PresetsWindow, LayoutRowsBindTheirEngineFieldsWithinRange) {
    using Check = std::function<void(void*)>;
    struct Row {
        int32_t type, x, y;
        Check check;
    };
    // Sets every value from count - 1 down to 0 and reads it back twice, through the getter and
    // from the field itself. Counting down leaves the field at 0, so after the bank list's check
    // the panel is on bank 0 again. The field comes as a function so that fields of different
    // integer types fit one check.
    auto choice_moves = [](GuiGetter get, GuiSetter set, int32_t count, const std::function<int32_t()>& field) {
        for (int32_t v = count - 1; v >= 0; --v) {
            set(v);
            EXPECT_EQ(get(), v);
            EXPECT_EQ(field(), v);
        }
    };
    // The returned check outlives this call, so it captures the pointer by value. Besides the
    // bounds it tests the field's present value, since a default outside 15 to 59999 would start
    // the editor out of its own range.
    auto time_field = [](int32_t* field) {
        return [field](void* d) {
            auto* t = static_cast<GuiTimeEditDesc*>(d);
            EXPECT_EQ(t->value, field);
            EXPECT_EQ(t->min, 15);
            EXPECT_EQ(t->max, 59999);
            EXPECT_GE(*field, 15);
            EXPECT_LE(*field, 59999);
        };
    };
    // Compares addresses, not values: the widget must switch the very byte the panel reads, and a
    // copy with an equal value would not pass.
    auto toggle = [](uint8_t* flag) { return [flag](void* d) { EXPECT_EQ(static_cast<GuiToggleDesc*>(d)->flag, flag); }; };
    const Row rows[] = {
        {GUI_WIDGET_CANVAS, 0, 0,
         [](void* d) { EXPECT_EQ(static_cast<GuiCanvasDesc*>(d)->pixel_draw, presets_frame_draw); }},
        {GUI_WIDGET_THUMB_GRID, 0, 2,
         [](void* d) {
             auto* g = static_cast<GuiThumbGridDesc*>(d);
             // Columns times rows must equal the bank size, so that each entry of a bank has one
             // cell and no cell points past the bank.
             EXPECT_EQ(g->columns * g->rows, LAUNCHER_BANK_SIZE);
             EXPECT_EQ(g->exists, presets_cell_used);
         }},
        {GUI_WIDGET_CHOICE, 1, 49,
         [&](void* d) {
             auto* c = static_cast<GuiChoiceDesc*>(d);
             EXPECT_EQ(c->count, 2);
             choice_moves(c->getter, c->setter, 2, [] { return int32_t(preset_autochange.on); });
         }},
        {GUI_WIDGET_TIME_EDIT, 15, 49, time_field(&preset_autochange.step_time)},
        {GUI_WIDGET_GET_CHOICE, 28, 49,
         [&](void* d) {
             auto* c = static_cast<GuiGetChoiceDesc*>(d);
             EXPECT_EQ(c->count, 4);
             choice_moves(c->getter, c->setter, 4, [] { return preset_autochange.mode; });
         }},
        {GUI_WIDGET_GET_CHOICE, 36, 49,
         [&](void* d) {
             auto* c = static_cast<GuiGetChoiceDesc*>(d);
             EXPECT_EQ(c->count, LAUNCHER_BANKS);
             choice_moves(c->getter, c->setter, LAUNCHER_BANKS, [] { return presets_bank; });
         }},
        {GUI_WIDGET_TOGGLE, 1, 52, toggle(&presets_state.timeline_mode)},
        {GUI_WIDGET_BUTTON, 18, 52,
         [](void* d) { EXPECT_EQ(static_cast<GuiButtonDesc*>(d)->callback, presets_replace_last); }},
        {GUI_WIDGET_BUTTON, 28, 52,
         [](void* d) { EXPECT_EQ(static_cast<GuiButtonDesc*>(d)->callback, presets_update_last); }},
        {GUI_WIDGET_TEXT, 1, 51, [](void*) {}},
        {GUI_WIDGET_PICTURE, 6, 51,
         [](void* d) {
             Picture* p = static_cast<GuiPictureDesc*>(d)->picture;
             EXPECT_EQ(p, &presets_state.info_pic);
             EXPECT_EQ(p->width, 246);
             EXPECT_EQ(p->height, 8);
             EXPECT_NE(p->pixels, nullptr);
         }},
        {GUI_WIDGET_TOGGLE, 1, 50, toggle(&presets_state.fade_on)},
        {GUI_WIDGET_TIME_EDIT, 10, 50, time_field(&presets_state.fade_time)},
        {GUI_WIDGET_SPINNER, 23, 50,
         [](void* d) {
             auto* s = static_cast<GuiSpinnerDesc*>(d);
             EXPECT_EQ(s->index, &presets_state.fade_type);
             EXPECT_EQ(s->count, 7);  // the banner is not offered
         }},
        {GUI_WIDGET_TEXT, 39, 51, [](void*) {}},
        {GUI_WIDGET_FN_CHOICE, 37, 52,
         [&](void* d) {
             auto* c = static_cast<GuiFnChoiceDesc*>(d);
             EXPECT_EQ(c->count, 129);
             // Stops at 128 of the 129 values on purpose: the last one, 128, is stored as 255, so
             // comparing the field with the value would fail for it.
             choice_moves(c->getter, c->setter, 128, [] { return int32_t(mixer_state.midi_note); });
         }},
    };
    EXPECT_STREQ(presets_window.title, "PRESETS");
    EXPECT_EQ(presets_window.x, 129);
    EXPECT_EQ(presets_window.y, 5);
    EXPECT_EQ(presets_window.visible, 1);
    const GuiWidget* w = presets_window.widgets;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "row at " << r.x << "," << r.y);
        // Stops the test when the list is shorter than the table, before the null widget is read.
        // The check after the loop covers the opposite case, a widget too many.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->type, r.type);
        EXPECT_EQ(w->x, r.x);
        EXPECT_EQ(w->y, r.y);
        r.check(w->descriptor);
        w = w->next;
    }
    EXPECT_EQ(w, nullptr);
}

TEST_F(PresetsWindow, SwitchingTheAutomaticChangeOnRestartsItsCycle) {
    // Both starting states are tried because setting 1 must restart the cycle even when the change
    // was on already.
    for (uint8_t was_on : {0, 1}) {
        SCOPED_TRACE(int(was_on));
        preset_autochange.on = was_on;
        preset_autochange.elapsed = 700;
        preset_autochange.last_step = 5;
        presets_autochange_set(1);
        EXPECT_EQ(preset_autochange.on, 1);
        EXPECT_EQ(preset_autochange.elapsed, 0);
        EXPECT_EQ(preset_autochange.last_step, -1);
    }
    // The loop above left elapsed at 0, so it is set to 700 again; otherwise an unwanted reset by
    // switching off could not be seen.
    preset_autochange.elapsed = 700;
    presets_autochange_set(0);
    EXPECT_EQ(preset_autochange.on, 0);
    EXPECT_EQ(preset_autochange.elapsed, 700);  // switching off keeps where it was
}

TEST_F(PresetsWindow, CellsShowThumbnailNoIconMarkHoverAndEmptyPattern) {
    preset_at(0, 0, "plain.crs");
    preset_at(0, 1, "shot.crs");
    // Only entry 1 gets a thumbnail. Entry 0 stays without one and has to show the no-icon
    // picture.
    fill(launcher_banks[0].entries[1].thumb, 40, 40, THUMB);
    struct Case {
        const char* what;
        int32_t index, used, marked, hovered;
        // The three points tell the layers apart: the centre shows the picture, the top edge the
        // mark's coloured row or the white outline, and the point one pixel in from the corner the
        // black line inside that outline.
        uint32_t centre, top, corner_in;  // pixels at (x + 20, y + 20), (x + 20, y), (x + 1, y + 1)
    } cases[] = {
        {"no thumbnail: the stand-in", 0, 1, 0, 0, NOICON, NOICON, NOICON},
        {"thumbnail", 1, 1, 0, 0, THUMB, THUMB, THUMB},
        {"marked: the mark over it, its grey left out", 1, 1, 1, 0, THUMB, MARK, THUMB},
        {"hovered: white outline, black inside", 1, 1, 0, 1, THUMB, 0xFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(target.begin(), target.end(), BACKDROP);
        // The mark is kept in the launcher, not passed to the drawing call, so it is written for
        // every case; without that, entry 1 would still be marked in the hover case.
        launcher_entry_set_marked(0, c.index, uint8_t(c.marked));
        presets_cell_draw(c.index, c.used, 100, 100, c.hovered);
        EXPECT_EQ(at(120, 120), c.centre);
        EXPECT_EQ(at(120, 100), c.top);
        EXPECT_EQ(at(101, 101), c.corner_in);
        EXPECT_EQ(at(140, 120), BACKDROP);  // 40 pixels wide
        EXPECT_EQ(at(120, 140), BACKDROP);
    }
    // An unused entry: the square filled from fill pattern 10.
    ASSERT_EQ(pic_alloc32(tgt_patterns, 512, 16), 1);
    // Patterns lie side by side, 16 pixels wide, so pattern 10 starts at x = 10 * 16 = 160.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) pixel(tgt_patterns, 160 + x, y) = 0xFF000000u | 0x445566;
    std::fill(target.begin(), target.end(), BACKDROP);
    // Hovered is passed as 1, yet the corner must show the pattern and not white: an unused cell
    // gets no outline.
    presets_cell_draw(5, 0, 100, 100, 1);
    EXPECT_EQ(at(100, 100), 0x445566u);
    EXPECT_EQ(at(139, 139), 0x445566u);
    EXPECT_EQ(at(140, 139), BACKDROP);
}

TEST_F(PresetsWindow, ABankChangeRedrawsEveryCellAndAClickLaunchesFromTheShownBank) {
    preset_at(1, 9, "b1.crs");
    fill(launcher_banks[1].entries[9].thumb, 40, 40, THUMB);
    gui_refresh_windows();
    gui_refresh_windows();  // the first drawing, on both frame buffers
    EXPECT_NE(at(cell_x(9) + 20, cell_y(9) + 20), THUMB);  // bank 0 shown: cell 9 unused
    presets_bank_set(1);
    // The bank change has to restart the grid's countdown, because the two refreshes before it
    // have already drawn the cells and the new bank's pictures would otherwise not appear.
    EXPECT_EQ(presets_grid.countdown, gui_redraw_count);
    gui_refresh_windows();
    EXPECT_EQ(at(cell_x(9) + 20, cell_y(9) + 20), THUMB);
    // A left press on the cell launches entry (1, 9).
    launcher_pending = LauncherPending{};
    gui_event_kind = GUI_EVENT_POINTER;
    // Ten pixels in from the corner falls well inside the 40-pixel picture; cells are 46 apart, so
    // 6 pixels between neighbours belong to neither.
    gui_mouse_x = cell_x(9) + 10, gui_mouse_y = cell_y(9) + 10;
    gui_mouse_left = gui_mouse_click = 1;
    gui_input();
    // The mouse state is global, so the press is released here to keep later input from seeing it.
    gui_mouse_left = gui_mouse_click = 0;
    EXPECT_TRUE(launcher_pending.text.has_value());
    EXPECT_STREQ(presets_last.name, "state\\b1.crs");
    // The name alone would not prove the entry, as preset_at gave the same file to those before
    // it; bank and index do.
    EXPECT_EQ(presets_last.bank, 1);
    EXPECT_EQ(presets_last.index, 9);
    // A page outside the banks is refused.
    presets_bank_set(8);
    EXPECT_EQ(presets_bank, 1);
}

}  // namespace
