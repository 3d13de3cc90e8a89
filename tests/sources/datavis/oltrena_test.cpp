// The layered paintings: the tick's steps and wrap, the keys and "fx" line, and where the
// layers are drawn.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/datapack_writer.h"
#include "sources/datavis/oltrena.h"
#include "sources/page_builder.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
class OltrenaTest : public PictureSourceTest {
protected:
    // The module lets go of its pictures before the pack folder and then the base fixture go away.
    void TearDown() override {
        oltrena_unload();
        pack.reset();
        PictureSourceTest::TearDown();
    }
    // Layer i as a 32-bit picture of this size and colour; alpha 255 in rows below `opaque_from`.
    static DatapackInput layer(const char* name, int32_t w, int32_t h, uint32_t colour, int32_t opaque_from = 0) {
        // An `opaque_from` beyond the height, such as 9999 for 500 rows, leaves the whole layer
        // transparent.
        return {name, tga_bytes(w, h, 2, [=](int32_t, int32_t y) { return colour | (y >= opaque_from ? 0xFF000000u : 0u); }),
                false};
    }
    // The old folder is destroyed first; a plain assignment would build the new one while the old
    // one still existed.
    void load(std::vector<DatapackInput> entries) {
        pack.reset();
        pack = std::make_unique<PackFolder>(entries);
        ModuleCall c;
        oltrena_source(MSG_LOAD, &c);
    }
    // The handler's defaults are read back from the global oltrena_state; the local state only
    // gives the call something to point at.
    OltrenaState fresh() {
        OltrenaState s{};
        call(oltrena_source, MSG_DEFAULTS, 0, &s);
        return oltrena_state;
    }
    // A right-hand modifier sets the general flag as well as its own, so the event looks like a
    // real key press with that key held.
    void press(OltrenaState& s, uint8_t code, bool rctrl = false, bool ralt = false) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = code;
        e.ctrl = e.rctrl = rctrl;
        e.alt = e.ralt = ralt;
        call(oltrena_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    }
    std::unique_ptr<PackFolder> pack;
};

TEST_F(OltrenaTest, TickStepsWrapAndDrift) {
    time_now.store(5000);
    OltrenaState s = fresh();
    EXPECT_EQ(s.start_time, 5000);
    EXPECT_EQ(std::vector<int32_t>(s.layer_base_y, s.layer_base_y + 6), (std::vector<int32_t>{0, 0, 0, -420, -440, -400}));
    EXPECT_FLOAT_EQ(s.fx_level, 96.0f);
    // One tick of 255 steps: layer 0 moves 0.015 a step, so 255 * 0.015 = 3.825 to the left, while
    // layer 5 moves 0.075 a step.
    call(oltrena_source, MSG_TICK, 0, &s, nullptr, nullptr, 255);
    const float moved[6] = {3.825f, 0.1275f, 1.275f, 6.375f, 12.75f, 19.125f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s.layer_x[i], -moved[i], 1e-5f) << "layer " << i;
    EXPECT_NEAR(s.layer_y[0], -0.51f, 1e-6f);
    EXPECT_NEAR(s.layer_y[2], -0.51f, 1e-6f);
    EXPECT_NEAR(s.layer_y[5], -0.255f, 1e-6f);
    EXPECT_EQ(s.layer_y[1], 0.0f);
    EXPECT_LT(s.countdown[0], 5300.0f);

    // Both layers are put just short of their wrap. Two steps take layer 0 to -1900.02, which must
    // come back as -0.02: the wrap adds the width of 1900 and keeps the remainder instead of
    // jumping to 0. Layer 5 wraps at 2300 in the same way, from -2300.14 to -0.14.
    s.layer_x[0] = -1899.99f;
    s.layer_x[5] = -2299.99f;
    call(oltrena_source, MSG_TICK, 0, &s, nullptr, nullptr, 2);
    EXPECT_NEAR(s.layer_x[0], -0.02f, 1e-3f);
    EXPECT_NEAR(s.layer_x[5], -0.14f, 1e-3f);
    // 800 ticks of 255 are 204000 steps. At 0.002 a step layer 0 would rise about 408 and so
    // reaches its stop at -400; layer 5, at 0.001, would rise about 204 and stops at -40.
    for (int k = 0; k < 800; ++k) call(oltrena_source, MSG_TICK, 0, &s, nullptr, nullptr, 255);
    EXPECT_EQ(s.layer_y[0], -400.0f);
    EXPECT_EQ(s.layer_y[5], -40.0f);
    EXPECT_LT(s.layer_y[2], -400.0f) << "the moon rises without a limit";
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(s.layer_x[i] <= 0 && s.layer_x[i] >= -2300);
}

TEST_F(OltrenaTest, KeysAndFxLine) {
    OltrenaState s = fresh();
    // Digit keys count from 1 and the mode from 0, so '3' selects mode 2.
    press(s, '3');
    EXPECT_EQ(s.fx_mode, 2);
    press(s, '1', true);
    EXPECT_EQ(s.fx_mode, 2) << "right Ctrl held";
    press(s, '1', false, true);
    EXPECT_EQ(s.fx_mode, 2) << "right Alt held";
    press(s, '1');
    EXPECT_EQ(s.fx_mode, 0);
    // The stars are copied as one flat run of three 32-bit values each, to compare the whole table
    // before and after.
    const std::vector<int32_t> before(&oltrena_stars[0].x, &oltrena_stars[0].x + 3 * OLTRENA_STARS);
    // The upper-case key is accepted, the number counts from 1 as the digits do, and setting the
    // mode also scatters the stars anew.
    call(oltrena_source, MSG_PARSE, 0, &s, nullptr, "FX,11");
    EXPECT_EQ(s.fx_mode, 10);
    EXPECT_NE(std::vector<int32_t>(&oltrena_stars[0].x, &oltrena_stars[0].x + 3 * OLTRENA_STARS), before);
    for (const OltrenaStar& star : oltrena_stars) {
        EXPECT_GE(star.x, 32);
        EXPECT_LT(star.x, WIDTH);
        EXPECT_LT(star.kind, 5);
    }
    // The whole state is compared byte by byte, so a change to any field would show.
    const OltrenaState kept = s;
    call(oltrena_source, MSG_PARSE, 0, &s, nullptr, "speed,4");
    EXPECT_EQ(std::memcmp(&kept, &s, sizeof s), 0) << "an unknown key changes nothing";
    EXPECT_TRUE(save_lines(oltrena_source, &s).empty());
}

TEST_F(OltrenaTest, LayersDrawAtTheirPlacesAndMissingSkyClears) {
    // Sky red, opaque; mountains green from row 430 of their picture (drawn from row -420):
    // screen rows 10 on; village and rock transparent.
    load({layer("oltrena\\00-obloha.tga", 1900, HEIGHT, 0x00FF0000u),
          layer("oltrena\\03-hory.tga", 1900, 470, 0x0000FF00u, 430),
          layer("oltrena\\04-dedina.tga", 1900, 500, 0x000000FFu, 9999)});
    OltrenaState s = fresh();
    // The fill colour is none of the layers' colours, so a pixel that was not drawn can be told
    // from a drawn one.
    std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0x123456u);
    call(oltrena_source, MSG_RENDER, 0, &s, frame.data());
    // Row 5 lies above the first opaque mountain row, 430 - 420 = 10, so the sky shows through
    // there.
    EXPECT_EQ(frame[5 * WIDTH + 3] & 0xFFFFFF, 0xFF0000u) << "the sky";
    EXPECT_EQ(frame[10 * WIDTH + 3] & 0xFFFFFF, 0x00FF00u) << "the mountains from row 10";
    EXPECT_EQ(frame[9 * WIDTH + 3] & 0xFFFFFF, 0xFF0000u);
    // The pad's offsets shift every layer left and up.
    s.view_offset_y = 4;
    // With the offset the mountains begin at 430 - 420 - 4 = 6, so row 6 turns from red to green.
    call(oltrena_source, MSG_RENDER, 0, &s, frame.data());
    EXPECT_EQ(frame[6 * WIDTH + 3] & 0xFFFFFF, 0x00FF00u);

    // Without this unload the sky of the first load could still be there to draw.
    oltrena_unload();
    load({layer("oltrena\\03-hory.tga", 1900, 470, 0x0000FF00u, 430)});
    EXPECT_TRUE(log_has("Datapack picture not found: oltrena\\00-obloha.tga"));
    // Wipes the red sky of the earlier render, so a zero at row 5 can only come from this one
    // clearing the frame.
    std::fill(frame.begin(), frame.end(), 0x123456u);
    s = fresh();
    call(oltrena_source, MSG_RENDER, 0, &s, frame.data());
    EXPECT_EQ(frame[5 * WIDTH + 3] & 0xFFFFFF, 0u) << "no sky: cleared, not the old picture";
    EXPECT_EQ(frame[20 * WIDTH + 3] & 0xFFFFFF, 0x00FF00u);
}
}  // namespace

namespace {
TEST_F(OltrenaTest, PanelIsTheFrameAndTheViewPad) {
    ModuleCall c;
    oltrena_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &oltrena_panel);
    EXPECT_STREQ(oltrena_panel.title, "BLACK");
    EXPECT_FALSE(oltrena_panel.bound);
    ASSERT_NE(oltrena_panel.widgets, nullptr);
    EXPECT_EQ(oltrena_panel.widgets->type, GUI_WIDGET_CANVAS);
    // The widgets form a linked list, and the pad is expected right after the canvas.
    const GuiWidget* pad = oltrena_panel.widgets->next;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->type, GUI_WIDGET_XY_PAD);
    EXPECT_EQ(pad->x, 1);
    const auto* d = static_cast<const GuiXyPadDesc*>(pad->descriptor);
    EXPECT_EQ(d->width, 65);
    EXPECT_EQ(d->x_max, 640);
    EXPECT_EQ(d->y_max, 360);
    // The pad points straight at the fields of the global state, so the addresses are compared,
    // not the values.
    EXPECT_EQ(d->x_value, &oltrena_state.view_offset_x);
    EXPECT_EQ(d->y_value, &oltrena_state.view_offset_y);
    // Empties the page, which is global and would otherwise keep its widgets after this test.
    page_reset(oltrena_panel);
}
}  // namespace
