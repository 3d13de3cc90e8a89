// The spectrum strings on spectra written straight into spectrum_data: the curves' shapes,
// the history, the parameter lines, the shader asked for, the mesh grid and golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"
#include "sources/video/strings.h"
#include "tests/sources/picture_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {
class StringsTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
        glshaders_apply_request();  // nothing left over from another test
        glshader_state.current = 0;
        fast_gpu = 1;
    }
    void TearDown() override {
        fast_gpu = 1;
        glshader_state.current = 0;
        PictureSourceTest::TearDown();
    }
    StringsState fresh() {
        call(strings_source, MSG_DEFAULTS, 0, nullptr);
        return strings_defaults;
    }
    void parse(StringsState& s, const std::string& line) { call(strings_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    std::vector<uint32_t> render(StringsState& s, int slot = 0) {
        std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1), 0x00ABCDEFu);
        call(strings_source, MSG_RENDER, slot, &s, frame.data());
        frame.resize(size_t(screen_width) * screen_height);
        return frame;
    }
    static size_t lit(const std::vector<uint32_t>& f) {
        return size_t(std::count_if(f.begin(), f.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
    }
};

TEST_F(StringsTest, SilenceLeavesEveryStringStraight) {
    StringsState s = fresh();
    render(s);
    for (int r = 0; r < STRINGS_ROWS; ++r) {
        const StringCurve& c = s.curves[r];
        EXPECT_EQ(c.point_count, 193);
        EXPECT_EQ(c.segment_count, 95.0f);
        for (int i = 0; i <= 190; ++i) EXPECT_FLOAT_EQ(c.points[i].x, -100.0f + 50.0f * r) << r << " " << i;
        EXPECT_FLOAT_EQ(c.points[0].y, -100.0f);
        EXPECT_FLOAT_EQ(c.points[0].z, 60.0f);
        EXPECT_FLOAT_EQ(c.points[190].y, 855.0f);
        EXPECT_FLOAT_EQ(c.points[190].z, 1588.0f);
        // The chain rises steadily: each stored point lies beyond the previous one.
        for (int i = 1; i <= 190; ++i) EXPECT_GT(c.points[i].z, c.points[i - 1].z) << i;
    }
    parse(s, "type,1");
    render(s);
    const StringCurve& one = s.curves[0];
    EXPECT_FLOAT_EQ(one.points[0].x, -30.0f);
    EXPECT_FLOAT_EQ(one.points[0].y, -7.0f);
    EXPECT_FLOAT_EQ(one.points[0].z, 10.0f);
    EXPECT_FLOAT_EQ(one.points[190].x, 447.5f);
    EXPECT_FLOAT_EQ(one.points[190].y, 88.5f);
    EXPECT_FLOAT_EQ(one.points[190].z, 296.5f);
}

TEST_F(StringsTest, ABinOfOneHalfBendsByTheWholeAmplitude) {
    struct Case {
        float value, bend;  // bend as a share of the amplitude
    } cases[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}, {0.25f, 0.70710678f}};
    for (const Case& c : cases) {
        float row[STRINGS_ROW_SIZE] = {};
        std::fill(row, row + STRINGS_ROW_SIZE, c.value);
        StringCurve curve{};
        strings_build_curve(curve, 10.0f, 0.0f, row, 0.3f, 0);  // A = 30
        EXPECT_NEAR(curve.points[0].x, 10.0f + 30.0f * c.bend, 1e-4) << c.value;
        EXPECT_NEAR(curve.points[0].y, -100.0f + 30.0f * c.bend, 1e-4) << c.value;
        strings_build_curve(curve, -30.0f, -7.0f, row, 0.2f, 1);  // A = 20
        EXPECT_NEAR(curve.points[1].x, -25.0f + 20.0f * c.bend, 1e-4) << c.value;
        EXPECT_NEAR(curve.points[1].y, -6.0f + 20.0f * c.bend, 1e-4) << c.value;
        EXPECT_FLOAT_EQ(curve.points[1].z, 13.0f);
    }
    // Row values drive the chain in the layout's order: x from value i / 2, y from value i.
    float row[STRINGS_ROW_SIZE] = {};
    row[3] = 0.5f;  // P3's y and no x (P3 reads value 1 for x); P6 and P7 read value 3 for x
    StringCurve curve{};
    strings_build_curve(curve, 0.0f, 0.0f, row, 1.0f, 0);
    EXPECT_NEAR(curve.points[5].y, -70.0f + 100.0f, 1e-3);  // point 5 is P3
    EXPECT_NEAR(curve.points[5].x, 0.0f, 1e-3);
    EXPECT_NEAR(curve.points[11].x, 100.0f, 1e-3);  // point 11 is P6
    EXPECT_NEAR(curve.points[13].x, 100.0f, 1e-3);  // point 13 is P7
}

TEST_F(StringsTest, HistoryMovesOnOneFramePerRender) {
    StringsState s = fresh();
    for (int k = 0; k < 20; ++k) spectrum_data[k] = 0.01f * float(k + 1);
    render(s);
    for (int k = 0; k < 20; ++k) spectrum_data[k] = 0.5f;
    render(s);
    for (int r = 0; r < STRINGS_ROWS; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(s.history[r][k], 0.5f) << r;
            EXPECT_FLOAT_EQ(s.history[r][4 + k], 0.01f * float(4 * r + k + 1)) << r;
            EXPECT_EQ(s.history[r][8 + k], 0.0f) << r;
        }
    // One string: eight smoothed bins a frame in row 0, rows 1..4 left alone; row 0's
    // five-string values are read as eight-bin frames.
    const StringsState before = s;
    parse(s, "type,2");
    for (int k = 0; k < 8; ++k) spectrum_data[k] = 1.0f;
    render(s);
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(s.history[0][k], 0.3f + 0.7f * before.history[0][k]) << k;
        EXPECT_FLOAT_EQ(s.history[0][8 + k], before.history[0][k]) << k;
    }
    for (int r = 1; r < STRINGS_ROWS; ++r)
        for (int k = 0; k < STRINGS_ROW_SIZE; ++k) ASSERT_EQ(s.history[r][k], before.history[r][k]);
}

TEST_F(StringsTest, ParameterLines) {
    struct Case {
        const char* line;
        int32_t type, fade;
        bool restarts;
    } cases[] = {
        {"type,1", 1, 0, true},   {"type,-5", -5, 0, true}, {"type,abc", 0, 0, true}, {"type", 0, 0, true},
        {"type, 7 ", 7, 0, true}, {"fade,3", 9, 3, false},  {"fade,x", 9, 0, false},  {"other,4", 9, 5, false},
        {"", 9, 5, false},
    };
    for (const Case& c : cases) {
        time_now = 1000;
        StringsState s = fresh();
        s.type = 9, s.fade = 5;
        time_now = 4321;
        parse(s, c.line);
        EXPECT_EQ(s.type, c.type) << c.line;
        if (std::string(c.line).rfind("fade", 0) == 0) EXPECT_EQ(s.fade, c.fade) << c.line;
        else EXPECT_EQ(s.fade, 5) << c.line;
        EXPECT_EQ(s.type_time, c.restarts ? 4321 : 1000) << c.line;
    }
    // Defaults: type 0 at the clock's time, no settings saved.
    time_now = 777;
    StringsState d = fresh();
    EXPECT_EQ(d.type, 0);
    EXPECT_EQ(d.fade, 0);
    EXPECT_EQ(d.type_time, 777);
    EXPECT_TRUE(save_lines(strings_source, &d).empty());
}

TEST_F(StringsTest, FiveStringFramesAskForTheGpuShaderEveryFrame) {
    struct Case {
        uint8_t fast;
        int32_t row;
    } cases[] = {{1, 2}, {0, 4}};
    for (const Case& c : cases) {
        fast_gpu = c.fast;
        StringsState s = fresh();
        for (int frame = 0; frame < 2; ++frame) {
            glshader_state.current = 7;  // chosen elsewhere between frames
            render(s, 2);
            glshaders_apply_request();
            EXPECT_EQ(glshader_state.current, c.row) << int(c.fast) << " frame " << frame;
        }
    }
    // One string never asks: the shader chosen stays.
    StringsState s = fresh();
    parse(s, "type,1");
    glshader_state.current = 7;
    render(s);
    glshaders_apply_request();
    EXPECT_EQ(glshader_state.current, 7);
}

TEST_F(StringsTest, MeshGridEndsAtTheLastMultipleOf32BelowTheSide) {
    EXPECT_EQ(strings_mesh_last(1280), 1248);
    EXPECT_EQ(strings_mesh_last(720), 704);
    EXPECT_EQ(strings_mesh_last(640), 608);
    EXPECT_EQ(strings_mesh_last(33), 32);
    EXPECT_EQ(strings_mesh_last(32), 0);
    EXPECT_EQ(strings_mesh_last(1), 0);
}

// Golden frames at 640 x 480: the same state, spectrum and clock give the same picture, and
// the picture is what each mode draws (white on black, strings in view).
TEST_F(StringsTest, GoldenFramesOfBothModes) {
    reset(640, 480);
    struct Case {
        const char* name;
        const char* lines[2];
        int frames;
        uint64_t print;
        size_t lit_min, lit_max;
    } cases[] = {
        {"five strings", {"type,0", nullptr}, 6, 0x5ca74b4bf249ada8ull, 15000, 40000},
        {"one string, sweep", {"type,1", "fade,0"}, 6, 0xfb49384225182689ull, 5000, 20000},
        {"one string, grow", {"type,1", "fade,1"}, 6, 0x63df40750c94ef69ull, 5000, 20000},
    };
    for (const Case& c : cases) {
        time_now = 5000;
        StringsState s = fresh();
        for (const char* line : c.lines)
            if (line) parse(s, line);
        std::vector<uint32_t> f;
        for (int n = 0; n < c.frames; ++n) {
            for (int k = 0; k < 20; ++k) spectrum_data[k] = 0.5f * std::fabs(std::sin(0.7f * float(k + n)));
            time_now = 5000 + 200 * n;
            f = render(s, 1);
        }
        const size_t count = lit(f);
        EXPECT_GE(count, c.lit_min) << c.name;
        EXPECT_LE(count, c.lit_max) << c.name;
        // Only greys: every string, ring and mesh line is white over black.
        for (uint32_t p : f) {
            const uint32_t b = p & 255, g = p >> 8 & 255, r = p >> 16 & 255;
            ASSERT_TRUE(b == g && g == r) << c.name;
        }
        if (c.print) { EXPECT_EQ(frame_print(f), c.print) << c.name; }
    }
}

TEST_F(StringsTest, PanelIsOnePageFrame) {
    ModuleCall call{};
    strings_source(MSG_GUI, &call);
    ASSERT_EQ(call.gui_page, &strings_panel);
    EXPECT_EQ(call.state_block, &strings_defaults);
    EXPECT_EQ(call.state_size, int32_t(sizeof(StringsState)));
    ASSERT_NE(strings_panel.widgets, nullptr);
    const auto* frame = static_cast<const GuiCanvasDesc*>(strings_panel.widgets->descriptor);
    EXPECT_EQ(frame->pixel_draw, panel_frame_descriptor().pixel_draw);
    EXPECT_EQ(frame->cell_draw, panel_frame_descriptor().cell_draw);
    strings_source(MSG_GUI, &call);  // built again, not added to
    int widgets = 0;
    for (GuiWidget* w = strings_panel.widgets; w; w = w->next) ++widgets;
    EXPECT_EQ(widgets, 1);
    page_reset(strings_panel);
}
}  // namespace
