// The crawling curves: paths from the rand sequence, the tick's phase and wrap, the drawn
// piece's samples, and the page.
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/curves.h"
#include "sources/page_builder.h"
#include "tests/sources/picture_fixture.h"

namespace {
class CurvesTest : public PictureSourceTest {
protected:
    // MSG_DEFAULTS fills the program-wide curve_paths, not the block in the call, so a dummy goes
    // in and the result is copied out; tests can then change phases without touching the global.
    std::vector<CurvePath> fresh() {
        CurvePath unused[CURVE_PATHS]{};
        call(curves_source, MSG_DEFAULTS, 0, unused);
        return std::vector<CurvePath>(curve_paths, curve_paths + CURVE_PATHS);
    }
};

TEST_F(CurvesTest, PathsComeFromTheRandSequenceAndAreSmooth) {
    reset(640, 480);
    crt_srand(11);
    // One value more than 32 paths times 64 draws: if the source drew too few or too many, the
    // next crt_rand after it would not be seq[2048].
    std::vector<int> seq(2049);
    for (int& v : seq) v = crt_rand();
    crt_srand(11);
    const std::vector<CurvePath> p = fresh();
    EXPECT_EQ(crt_rand(), seq[2048]) << "2048 draws, 64 per path";
    for (int i = 0; i < CURVE_PATHS; ++i) {
        SCOPED_TRACE("path " + std::to_string(i));
        const CurvePath& c = p[i];
        EXPECT_EQ(c.n_points, 61);
        EXPECT_EQ(c.phase, 0.0f);
        EXPECT_EQ(c.length, 29.0f);
        EXPECT_EQ(c.window, 0.3f);
        const int* r = &seq[size_t(i) * 64];
        // Coordinates span twice the screen, shifted back by half of it: at 640 columns a draw of
        // 1300 gives 1300 % 1280 - 320 = -300.
        EXPECT_EQ(c.points[0][0], float(r[0] % 1280 - 320));
        EXPECT_EQ(c.points[0][1], float(r[1] % 960 - 240));
        EXPECT_EQ(c.points[1][0], float(r[2] % 1280 - 320));
        EXPECT_EQ(c.points[60][0], c.points[0][0]);
        EXPECT_EQ(c.points[60][1], c.points[0][1]);
        // Even points 2 to 56 are the midpoints of their odd neighbours, so each lies on a line
        // with them, which keeps the joins smooth.
        for (int k = 1; k <= 28; ++k)
            for (int a = 0; a < 2; ++a)
                EXPECT_EQ(c.points[2 * k][a], (c.points[2 * k - 1][a] + c.points[2 * k + 1][a]) * 0.5f);
        for (int k = 0; k < 61; ++k) {
            // Point 59 alone is let off the range check.
            if (k == 59) continue;
            EXPECT_TRUE(c.points[k][0] >= -320 && c.points[k][0] < 960);
            EXPECT_TRUE(c.points[k][1] >= -240 && c.points[k][1] < 720);
        }
        for (int k = 61; k < 64; ++k) EXPECT_EQ(c.points[k][0], 0.0f);
    }
}

TEST_F(CurvesTest, TickMovesThePieceAndWrapsPastTheEnd) {
    std::vector<CurvePath> p = fresh();
    call(curves_source, MSG_TICK, 0, p.data(), nullptr, nullptr, 255);
    for (const CurvePath& c : p) EXPECT_FLOAT_EQ(c.phase, 0.51f);
    p[0].phase = 29.0f;
    p[1].phase = 28.9f;
    curves_advance(p.data(), 0);
    EXPECT_EQ(p[0].phase, 29.0f) << "equal to the length: no wrap";
    // 100 steps add 0.2: 29.0 becomes 29.2 and wraps to 0.2, 28.9 becomes 29.1 and wraps to 0.1,
    // so the excess is carried over, not dropped.
    curves_advance(p.data(), 100);
    EXPECT_NEAR(p[0].phase, 0.2f, 1e-5f);
    EXPECT_NEAR(p[1].phase, 0.1f, 1e-5f);
    // An idle path (never reset) stays as it is; a phase far past the end comes back.
    p[2] = CurvePath{};
    // At this size a float does not change when 29 is taken off, so wrapping by repeated
    // subtraction would never end; only the range of the result is checked.
    p[3].phase = 1.0e30f;
    curves_advance(p.data(), 50);
    EXPECT_EQ(p[2].phase, 0.0f);
    EXPECT_TRUE(p[3].phase >= 0.0f && p[3].phase <= 29.0f);
}

TEST_F(CurvesTest, PieceLinesByPhase) {
    std::vector<CurvePath> p = fresh();
    std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT);
    struct Case {
        float phase;
        int32_t lines;
    };
    // The 0.3 window is cut at length 29, not wrapped to the start: from 28.9 only 0.1 is left,
    // enough for one line of the five, and from 28.95 for none.
    for (const Case& c : {Case{0.0f, 5}, Case{28.9f, 1}, Case{29.0f, 0}, Case{28.95f, 0}}) {
        p[0].phase = c.phase;
        EXPECT_EQ(curves_draw_path(p[0], frame.data()), c.lines) << "phase " << c.phase;
    }
    EXPECT_EQ(curves_draw_path(CurvePath{}, frame.data()), 0);
}

TEST_F(CurvesTest, RenderClearsAndDrawsCyanOnly) {
    reset(320, 240);
    std::vector<CurvePath> p = fresh();
    // Red beforehand, so that a pixel the render did not clear shows up in the loop.
    std::vector<uint32_t> frame(size_t(320) * 240, 0x00FF0000u);
    call(curves_source, MSG_RENDER, 0, p.data(), frame.data());
    int lit = 0;
    for (uint32_t px : frame) {
        EXPECT_EQ(px & 0xFF0000, 0u);
        if (px & 0xFF0000) break;
        lit += (px & 0xFFFF) != 0;
        if (px & 0xFFFF) { EXPECT_EQ(px & 0xFF, (px >> 8) & 0xFF) << "green and blue alike"; }
    }
    EXPECT_GT(lit, 0);
}

TEST_F(CurvesTest, ParameterLinesChangeNothingAndThePageIsTheFrame) {
    std::vector<CurvePath> p = fresh();
    const std::vector<CurvePath> before = p;
    for (const char* line : {"phase,3", "length,0", "", "x", ",,,"})
        call(curves_source, MSG_PARSE, 0, p.data(), nullptr, line);
    call(curves_source, MSG_PARSE, 0, p.data(), nullptr, nullptr);
    EXPECT_EQ(std::memcmp(p.data(), before.data(), sizeof(CurvePath) * CURVE_PATHS), 0);
    ModuleCall c;
    curves_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &curves_panel);
    // The page is handed the program-wide array as one block, not the copy made above.
    EXPECT_EQ(c.state_block, curve_paths);
    EXPECT_EQ(c.state_size, int32_t(sizeof(CurvePath) * CURVE_PATHS));
    EXPECT_STREQ(curves_panel.title, "BLACK");
    ASSERT_NE(curves_panel.widgets, nullptr);
    EXPECT_EQ(curves_panel.widgets->type, GUI_WIDGET_CANVAS);
    EXPECT_EQ(curves_panel.widgets->next, nullptr);
    EXPECT_FALSE(curves_panel.bound);
    page_reset(curves_panel);
}
}  // namespace
