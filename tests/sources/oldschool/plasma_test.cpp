// The plasma: its twenty parameter lines, the tables' values, the moving windows, the colour
// ramp, the rebuild requests and the page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "control/commands.h"
#include "core/memory.h"
#include "core/slots.h"
#include "core/timing.h"
#include "sources/page_builder.h"
#include "sources/oldschool/plasma.h"
#include "tests/sources/page_rows.h"
#include "tests/sources/picture_fixture.h"

namespace {
class PlasmaTest : public PictureSourceTest {
protected:
    // The tables are globals that outlive a test, so they are freed here, before the base class
    // cleans up; the next test then starts without them.
    void TearDown() override {
        plasma_tables_free();
        PictureSourceTest::TearDown();
    }
    // MSG_DEFAULTS writes to the module's own plasma_state, so the result is read from there and
    // the block passed in is only a placeholder. Fields that the defaults leave alone come back as
    // the previous code left them.
    PlasmaState fresh() {
        PlasmaState unused{};
        call(plasma_source, MSG_DEFAULTS, 0, &unused);
        return plasma_state;
    }
    // Builds both tables for the current screen size, so a test that needs a certain size calls
    // reset first.
    bool load() {
        ModuleCall c;
        plasma_source(MSG_LOAD, &c);
        return !c.load_failed;
    }
};

TEST_F(PlasmaTest, DefaultsSaveTwentyLinesInOrder) {
    // MSG_DEFAULTS leaves colour1 as it finds it, so the zeros checked below come from this reset,
    // while the 255 values of colour2 come from the defaults.
    plasma_state = PlasmaState{};
    const PlasmaState s = fresh();
    // Floats are saved with six decimals and periods as plain integers. The text is shorter than
    // the value in memory: 1.570796 here stands for 1.5707964f, which is checked separately below.
    // Colours and rebuild requests are not saved.
    const std::vector<std::string> expected = {
        "plasma1_s1x,1.570796", "plasma1_s2x,3.141593", "plasma1_s1y,0.785398", "plasma1_s2y,4.712389",
        "plasma1_p1x,0.016000", "plasma1_p2x,0.010000", "plasma1_p1y,0.001300", "plasma1_p2y,0.015000",
        "plasma2_s1x,2.094395", "plasma2_s2x,3.723369", "plasma2_s1y,0.910607", "plasma2_s2y,1.751177",
        "plasma2_p1x,0.013300", "plasma2_p2x,0.011100", "plasma2_p1y,0.000230", "plasma2_p2y,0.010050",
        "plasma1_tx,3000",      "plasma1_ty,4000",      "plasma2_tx,2000",      "plasma2_ty,5000",
    };
    PlasmaState copy = s;
    EXPECT_EQ(save_lines(plasma_source, &copy), expected);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(s.colour1[ch], 0);
        EXPECT_EQ(s.colour2[ch], 255);
    }
    EXPECT_EQ(s.plasma1.s1x, 1.5707964f);
    // Defaults keep the page's colour 1 and a pending request.
    plasma_state.colour1[2] = 200;
    // A request that is still waiting must survive, or a reset between the button press and the
    // next render would lose it.
    plasma_state.gen2 = 1;
    const PlasmaState again = fresh();
    EXPECT_EQ(again.colour1[2], 200);
    EXPECT_EQ(again.gen2, 1);
    // Clears the colour and the request again, because a later MSG_DEFAULTS would keep them.
    plasma_state = PlasmaState{};
}

TEST_F(PlasmaTest, ParameterLines) {
    PlasmaState s = fresh();
    // Names match without regard to case, and spaces around the name and the value are ignored.
    call(plasma_source, MSG_PARSE, 0, &s, nullptr, "  PLASMA1_TX  ,  500");
    EXPECT_EQ(s.plasma1_tx, 500);
    // A name without a value stores 0, as does text that is not a number, such as abc below; the
    // old value is not kept.
    call(plasma_source, MSG_PARSE, 0, &s, nullptr, "plasma1_s1x");
    EXPECT_EQ(s.plasma1.s1x, 0.0f);
    call(plasma_source, MSG_PARSE, 0, &s, nullptr, "plasma2_p2y,0.25");
    EXPECT_EQ(s.plasma2.p2y, 0.25f);
    call(plasma_source, MSG_PARSE, 0, &s, nullptr, "plasma2_ty,-70000");
    EXPECT_EQ(s.plasma2_ty, -70000) << "no range check";
    call(plasma_source, MSG_PARSE, 0, &s, nullptr, "plasma2_tx,abc");
    EXPECT_EQ(s.plasma2_tx, 0);
    const PlasmaState before = s;
    // The whole name has to match: plasma1_s1x2 begins with a valid name and is still refused.
    // Colours and requests cannot be set by a line. The byte compare after the loop shows that
    // none of these lines changed a field.
    for (const char* line : {"plasma3_s1x,2", "colour1,5", "gen1,1", "", "plasma1_s1x2,4"})
        call(plasma_source, MSG_PARSE, 0, &s, nullptr, line);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(PlasmaTest, TableValuesStayInRangeAndZeroStepsGiveAConstant) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(plasma_table1 && plasma_table2);
    for (const PlasmaTableRef& t : {plasma_table1, plasma_table2}) {
        EXPECT_EQ(t->cells.width, 1920);
        EXPECT_EQ(t->cells.height, 1920);
        const uint8_t* p = t->cells.pixels;
        const auto [lo, hi] = std::minmax_element(p, p + size_t(1920) * 1920);
        EXPECT_GE(*lo, 0);
        // A cell is 64 plus four waves of at most 16 each way, so it lies between 64 - 64 = 0 and
        // 64 + 64 = 128. Two tables added together therefore never exceed 256.
        EXPECT_LE(*hi, 128);
        EXPECT_GT(*hi - *lo, 60) << "the waves move";
    }
    // The load-time waves, cell (r 3, c 5) of table 1, by the formula.
    const double v = 64 + 16 * std::sin(double(1.520796f + 0.02f + 0.02f + 0.02f + 0.02f + 0.02f)) +
                     16 * std::sin(double(3.141593f + 0.011f + 0.011f + 0.011f + 0.011f + 0.011f)) +
                     16 * double(std::sin(0.785398f + 0.009f + 0.009f + 0.009f)) +
                     16 * double(std::sin(4.86239f + 0.019f + 0.019f + 0.019f));
    EXPECT_EQ(plasma_table1->cells.pixels[3 * 1920 + 5], uint8_t(v));

    // 0xEE is 238, above the highest value a cell can have, so a cell the build leaves out is
    // noticed.
    std::vector<uint8_t> cells(64 * 64, 0xEE);
    plasma_table_build(cells.data(), 64, 1.0f, 2.0f, 0.5f, 3.0f, 0, 0, 0, 0);
    // With all steps 0 each cell gets the same sum: 64 + 28.01 + 7.67 + 2.26 = 101.94, cut to 101.
    const uint8_t k = uint8_t(64 + 16 * (std::sin(1.0) + std::sin(2.0)) + 16 * double(std::sin(0.5f)) +
                              16 * double(std::sin(3.0f)));
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [&](uint8_t c) { return c == k; }));
    // Waves that are not numbers give cells of 0, not an undefined conversion.
    plasma_table_build(cells.data(), 64, NAN, INFINITY, 0, 0, 1e30f, 0, 0, 0);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](uint8_t c) { return c <= 128; }));
}

TEST_F(PlasmaTest, WindowsMoveWithinTheFarHalfOfTheMargin) {
    PlasmaState s = fresh();
    // The step of 37 ms shares no factor with the periods, so the samples fall on many different
    // phases of each one, and the start below zero covers a negative clock.
    for (int32_t now = -5000; now < 40000; now += 37) {
        const PlasmaOffsets o = plasma_offsets(s, 1920, 1280, 720, now);
        // The margin is the table's side less the screen's: 1920 - 1280 = 640 across and 1920 -
        // 720 = 1200 down. Each offset stays between half the margin and all of it, so a window
        // never reaches past the table.
        ASSERT_TRUE(o.x1 >= 320 && o.x1 <= 640 && o.x2 >= 320 && o.x2 <= 640) << now;
        ASSERT_TRUE(o.y1 >= 600 && o.y1 <= 1200 && o.y2 >= 600 && o.y2 <= 1200) << now;
    }
    // 60000 is a multiple of all four periods (3000, 4000, 2000 and 5000), so each angle is 0.
    // There x1 and y2 stand at three quarters of their margin, 480 and 900, and y1 and x2 at the
    // full margin, 1200 and 640.
    const PlasmaOffsets at0 = plasma_offsets(s, 1920, 1280, 720, 60000);
    EXPECT_EQ(at0.x1, 480);
    EXPECT_EQ(at0.y1, 1200);
    EXPECT_EQ(at0.x2, 640);
    EXPECT_EQ(at0.y2, 900);
    // A screen as large as the table leaves no margin, so the windows cannot move. The four values
    // joined with OR are 0 only if each of them is 0.
    const PlasmaOffsets still = plasma_offsets(s, 1920, 1920, 1920, 1234);
    EXPECT_EQ(still.x1 | still.y1 | still.x2 | still.y2, 0);
    // Periods of 0 and 1 stand at angle 0; a period of -1 leaves no remainder either.
    s.plasma1_tx = 0, s.plasma1_ty = 1, s.plasma2_tx = -1, s.plasma2_ty = INT32_MIN;
    const PlasmaOffsets p = plasma_offsets(s, 1920, 1280, 720, INT32_MIN);
    EXPECT_EQ(p.x1, 480);
    EXPECT_EQ(p.y1, 1200);
    EXPECT_EQ(p.x2, 640);
    EXPECT_EQ(p.y2, 900);
}

TEST_F(PlasmaTest, PaletteRamps) {
    PlasmaState s = fresh();
    // 257 entries, because the index is the sum of two cells of up to 128 each and can be 256.
    uint32_t pal[257];
    plasma_palette(s, pal);
    EXPECT_EQ(pal[0], 0u);
    // The ramp starts one entry late: entries 0 and 1 are both black, entry 2 is 0x010101 and
    // entry 255 is 0xFEFEFE, which entry 256 repeats.
    for (uint32_t i = 1; i < 256; ++i) ASSERT_EQ(pal[i], (i - 1) * 0x010101u) << i;
    EXPECT_EQ(pal[256], pal[255]);
    s.colour1[0] = 10, s.colour1[1] = 20, s.colour1[2] = 30;  // blue, green, red
    s.colour2[0] = 10, s.colour2[1] = 20, s.colour2[2] = 30;
    plasma_palette(s, pal);
    // Channel 0 goes to the low byte: blue 10 is 0x0A, green 20 is 0x14 and red 30 is 0x1E. Equal
    // end colours give one flat colour in every entry.
    EXPECT_TRUE(std::all_of(pal, pal + 257, [](uint32_t c) { return c == 0x1E140Au; }));
    s.colour2[2] = 0;  // red falls to 0: entry 255 reaches it
    plasma_palette(s, pal);
    EXPECT_EQ(pal[255] >> 16, 0u);
}

TEST_F(PlasmaTest, RenderReadsTheTablesAndServesARequestOnce) {
    reset(1280, 720);
    ASSERT_TRUE(load());
    PlasmaState s = fresh();
    std::vector<uint32_t> frame(size_t(1280) * 720, 0xDEADBEEFu);
    time_now.store(60000);
    call(plasma_source, MSG_RENDER, 0, &s, frame.data());
    const PlasmaOffsets o = plasma_offsets(s, 1920, 1280, 720, 60000);
    // Two opposite corners and one inner point; the last corner shows that the window's far row
    // and column are read from the right place.
    for (auto [r, c] : {std::pair{0, 0}, std::pair{719, 1279}, std::pair{300, 700}}) {
        const int v = plasma_table1->cells.pixels[size_t(o.y1 + r) * 1920 + o.x1 + c] +
                      plasma_table2->cells.pixels[size_t(o.y2 + r) * 1920 + o.x2 + c];
        // Palette entry v is the grey v - 1, and the max keeps a sum of 0 at black, as entry 0 is.
        EXPECT_EQ(frame[size_t(r) * 1280 + c], uint32_t(std::max(v - 1, 0)) * 0x010101u) << r << "," << c;
    }
    // A request: all steps 0 make table 1 constant; served by one render, then cleared.
    const PlasmaTableRef old1 = plasma_table1, old2 = plasma_table2;
    s.plasma1.p1x = s.plasma1.p2x = s.plasma1.p1y = s.plasma1.p2y = 0;
    // The request is set in the state passed to the render, and that is where it must be cleared.
    // gen1 concerns the first table only, so the second must remain the same one.
    s.gen1 = 1;
    call(plasma_source, MSG_RENDER, 0, &s, frame.data());
    EXPECT_EQ(s.gen1, 0);
    ASSERT_NE(plasma_table1, old1);
    EXPECT_EQ(plasma_table2, old2);
    const uint8_t* t = plasma_table1->cells.pixels;
    EXPECT_TRUE(std::all_of(t, t + size_t(1920) * 1920, [&](uint8_t c) { return c == t[0]; }));
    const PlasmaTableRef built = plasma_table1;
    call(plasma_source, MSG_RENDER, 0, &s, frame.data());
    EXPECT_EQ(plasma_table1, built) << "no second rebuild";
    // The button sets the module's own request.
    plasma_gen_button(1);
    EXPECT_EQ(plasma_state.gen2, 1);
    // Only the numbers of the two buttons count; 5 belongs to none and must leave the requests as
    // they are.
    plasma_gen_button(5);
    EXPECT_EQ(plasma_state.gen1, 0);
    // Taken back by hand, since MSG_DEFAULTS keeps a request and the next test would inherit it.
    plasma_state.gen2 = 0;
}

TEST_F(PlasmaTest, WithoutTablesTheLoadFailsAndTheFrameIsBlack) {
    reset(320, 240);
    // Makes the next allocation fail. One failure is enough for the load to fail, and afterwards
    // neither table may be left.
    alloc_mem_fail_next(1);
    EXPECT_FALSE(load());
    EXPECT_TRUE(log_has("plasma: no memory for its tables"));
    EXPECT_FALSE(plasma_table1);
    EXPECT_FALSE(plasma_table2);
    PlasmaState s = fresh();
    // The fill is not black, so the render has to paint the frame itself even though it has no
    // tables to read.
    std::vector<uint32_t> frame(size_t(320) * 240, 0xFFu);
    call(plasma_source, MSG_RENDER, 0, &s, frame.data());
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0; }));
    // Tables made for a smaller screen are not read past their end.
    ASSERT_TRUE(load());
    // The screen becomes wider than the side of 1920 that the tables got at the load, so a window
    // of 2400 columns would not fit. The render answers with black until a new load.
    reset(2400, 16);
    std::vector<uint32_t> wide(size_t(2400) * 16, 0xFFu);
    call(plasma_source, MSG_RENDER, 0, &s, wide.data());
    EXPECT_TRUE(std::all_of(wide.begin(), wide.end(), [](uint32_t p) { return p == 0; }));
    // A wide screen's own tables grow to its side.
    ASSERT_TRUE(load());
    EXPECT_EQ(plasma_table1->cells.width, 2400);
    call(plasma_source, MSG_RENDER, 0, &s, wide.data());
    EXPECT_FALSE(std::all_of(wide.begin(), wide.end(), [](uint32_t p) { return p == 0; }));
}

TEST_F(PlasmaTest, UnboundPageOfTheTable) {
    ModuleCall c;
    plasma_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &plasma_window);
    EXPECT_STREQ(plasma_window.title, "BLACK");
    EXPECT_FALSE(plasma_window.bound);
    PlasmaState& s = plasma_state;
    // The rows follow the order in which the page adds its widgets, as the whole list is compared:
    // colours, faders, float fields, then the buttons. The colour widgets are given the addresses
    // of red and green, entries 2 and 1 of their colour.
    std::vector<PageRow> expected = {
        {GUI_WIDGET_COLOUR, 1, 1, "", &s.colour1[2], 0, 0, &s.colour1[1]},
        {GUI_WIDGET_COLOUR, 10, 1, "", &s.colour2[2], 0, 0, &s.colour2[1]},
        {GUI_WIDGET_FADER, 1, 10, "tx", &s.plasma1_tx, 200, 20000},
        {GUI_WIDGET_FADER, 4, 10, "ty", &s.plasma1_ty, 200, 20000},
        {GUI_WIDGET_FADER, 10, 10, "tx", &s.plasma2_tx, 200, 20000},
        {GUI_WIDGET_FADER, 14, 10, "ty", &s.plasma2_ty, 200, 20000},
    };
    // The eight fields of the first table stand at column 18 and those of the second at column 28,
    // both in rows 1 to 8. Their value pointers are checked in the loop further down.
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 8; ++k) expected.push_back({GUI_WIDGET_FLOAT, t ? 28 : 18, 1 + k, "", nullptr, 0, 0});
    expected.push_back({GUI_WIDGET_BUTTON_ROW, 18, 10, "#09#~133~gen1~134~|#09#~133~gen2~134~", nullptr, 0, 0});
    EXPECT_EQ(page_rows(plasma_window), expected);
    // The float fields: labels, fields and ranges from the key table.
    const char* names[8] = {"s1x", "s2x", "s1y", "s2y", "p1x", "p2x", "p1y", "p2y"};
    int n = 0;
    for (const GuiWidget* w = plasma_window.widgets; w; w = w->next) {
        if (w->type != GUI_WIDGET_FLOAT) continue;
        const auto* d = static_cast<const GuiFloatDesc*>(w->descriptor);
        // The widgets come table by table, so the first eight floats belong to plasma1 and the
        // rest to plasma2, and n % 8 picks the field.
        const PlasmaParams& p = n < 8 ? s.plasma1 : s.plasma2;
        const float* fields[8] = {&p.s1x, &p.s2x, &p.s1y, &p.s2y, &p.p1x, &p.p2x, &p.p1y, &p.p2y};
        EXPECT_EQ(std::string(d->label), std::string("#02#~169~") + names[n % 8]);
        EXPECT_EQ(d->value, fields[n % 8]);
        // The first four fields are starting angles, up to a full turn of 2 pi in steps of 0.01.
        // The other four are the steps from cell to cell, which need the finer 0.001.
        EXPECT_EQ(d->min, n % 8 < 4 ? 0.1f : 0.001f);
        EXPECT_EQ(d->max, n % 8 < 4 ? 6.2831855f : 1.0f);
        EXPECT_EQ(d->step, n % 8 < 4 ? 0.01f : 0.001f);
        ++n;
    }
    EXPECT_EQ(n, 16);
    // Entry 0 of the button row is gen1. The press only sets the request in the module's block; no
    // table is built here.
    EXPECT_TRUE(page_press(plasma_window, "#09#~133~gen1~134~|#09#~133~gen2~134~", 0));
    EXPECT_EQ(plasma_state.gen1, 1);
    plasma_state.gen1 = 0;
    page_reset(plasma_window);
}

// As the engine serves the page of slot 2: the slot's copy restored into the module's block,
// the widgets' edits, the copy backed up again; the slot's next render shows them.
TEST_F(PlasmaTest, PageEditsLandInTheSlotCopyAndGenRebuildsAtTheNextFrame) {
    reset(320, 240);
    ASSERT_TRUE(load());
    ModuleCall c;
    plasma_source(MSG_DEFAULTS, &c);
    // The slot's copy is held in 64-bit words so that it is aligned for PlasmaState; the size is
    // rounded up to whole words.
    std::vector<uint64_t> copy((sizeof(PlasmaState) + 7) / 8);
    std::memcpy(copy.data(), &plasma_state, sizeof(PlasmaState));
    auto& slot_state = *reinterpret_cast<PlasmaState*>(copy.data());
    // The slot functions find the module's block and its size through the registry row, so row and
    // slot are filled in before the restore and backup below. Their old values are kept for the
    // last lines.
    ModuleEntry& row = module_registry[MODULE_ROW_PLASMA];
    const ModuleEntry kept_row = row;
    const int32_t kept_module = source_slots[2].module, kept_max = max_state_size;
    uint8_t* const kept_state = source_slots[2].state;
    row.default_block = &plasma_state, row.block_size = int32_t(sizeof(PlasmaState));
    max_state_size = std::max<int32_t>(max_state_size, int32_t(sizeof(PlasmaState)));
    source_slots[2].module = MODULE_ROW_PLASMA;
    source_slots[2].state = reinterpret_cast<uint8_t*>(copy.data());
    plasma_source(MSG_GUI, &c);
    plasma_state = PlasmaState{};  // another slot's page edits were in the block meanwhile

    std::vector<uint32_t> before(size_t(320) * 240), after(before.size()), later(before.size());
    time_now.store(1000);
    // The block was just zeroed, so this frame depends on the slot's copy alone. It is the
    // reference for the two later frames at the same time.
    call(plasma_source, MSG_RENDER, 2, copy.data(), before.data());
    const PlasmaTableRef old = plasma_table1;
    // The widgets point into plasma_state, so the slot's values must be copied there before the
    // page is read or edited.
    slot_state_restore(2);
    GuiFaderDesc* tx = nullptr;
    GuiFloatDesc* p1x = nullptr;
    for (GuiWidget* w = plasma_window.widgets; w; w = w->next) {
        // The first fader on the page is the tx of table 1, so later faders are passed over. The
        // float field is found by the address it edits, because both tables have fields with the
        // same label.
        if (w->type == GUI_WIDGET_FADER && !tx) tx = static_cast<GuiFaderDesc*>(w->descriptor);
        if (w->type == GUI_WIDGET_FLOAT && static_cast<GuiFloatDesc*>(w->descriptor)->value == &plasma_state.plasma1.p1x)
            p1x = static_cast<GuiFloatDesc*>(w->descriptor);
    }
    ASSERT_TRUE(tx && p1x);
    EXPECT_EQ(*tx->value, 3000) << "the page shows the slot's copy";
    *tx->value = 800;
    *p1x->value = 0.2f;
    ASSERT_TRUE(page_press(plasma_window, "#09#~133~gen1~134~|#09#~133~gen2~134~", 0));
    // Until this copy back the edits and the request exist only in the module's block, where the
    // slot's render would not see them.
    slot_state_backup(2);
    EXPECT_EQ(slot_state.plasma1_tx, 800);
    EXPECT_EQ(slot_state.plasma1.p1x, 0.2f);
    EXPECT_EQ(slot_state.gen1, 1);
    EXPECT_EQ(plasma_table1, old) << "nothing is rebuilt before the slot renders";
    call(plasma_source, MSG_RENDER, 2, copy.data(), after.data());
    EXPECT_NE(plasma_table1, old);
    // The render clears the request in the slot's copy, so the next frame does not build the table
    // again.
    EXPECT_EQ(slot_state.gen1, 0);
    EXPECT_NE(after, before);
    // The new waves, not only the new period: at the same offsets the old table gave `before`.
    slot_state.plasma1_tx = 3000;
    call(plasma_source, MSG_RENDER, 2, copy.data(), later.data());
    EXPECT_NE(later, before);

    // Takes down the page and then puts back the registry row, the slot, the size limit and the
    // module's block, which other tests share.
    page_reset(plasma_window);
    row = kept_row;
    source_slots[2].module = kept_module;
    source_slots[2].state = kept_state;
    max_state_size = kept_max;
    plasma_state = PlasmaState{};
}
}  // namespace
