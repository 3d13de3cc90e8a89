// The random-line noise: frames as a function of the seed, the seed's period, the three
// parameter lines and the two bound pages.
#include <vector>

#include "core/engine.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"
#include "sources/oldschool/trombel.h"
#include "tests/sources/page_rows.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Drives the trombel handler through its messages and judges it by the frames it draws and the
// state it leaves. Defaults are picked up from the module's own block, then rendered, ticked or
// parsed as a separate state, so a test can compare frames of one state before and after a change.
// The tests cover the seed, the parameter lines and the two control pages.
class TrombelTest : public PictureSourceTest {
protected:
    TrombelState fresh() {
        TrombelState unused{};
        call(trombel_source, MSG_DEFAULTS, 0, &unused);
        return trombel_state;
    }
    // Renders a copy, so the caller's state stays as it was. The frame starts as 0xABCDEF, whose
    // three bytes differ, so a pixel the handler left unwritten would fail the grey check.
    std::vector<uint32_t> render(const TrombelState& s) {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0xABCDEFu);
        TrombelState copy = s;
        call(trombel_source, MSG_RENDER, 0, &copy, frame.data());
        return frame;
    }
};

TEST_F(TrombelTest, EqualSeedsGiveEqualFramesAndTheRendererTakes128Numbers) {
    reset(320, 240);
    TrombelState s = fresh();
    s.seed = 1234;
    crt_srand(5);
    const std::vector<uint32_t> a = render(s);
    crt_srand(77);
    EXPECT_EQ(render(s), a) << "the thread's earlier state does not matter";
    // Puts the generator where a render with seed 1234 should leave it: 128 numbers are drawn and
    // the 129th is kept. The render that follows must then be followed by that same number.
    crt_srand(1234);
    for (int i = 0; i < 128; ++i) crt_rand();
    const int next = crt_rand();
    render(s);
    EXPECT_EQ(crt_rand(), next);
    s.seed = 1235;
    EXPECT_NE(render(s), a);
    int lit = 0;
    for (uint32_t p : a) {
        lit += p != 0;
        if (p) { EXPECT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF)) << "grey"; }
        // Leaves the loop at the first pixel whose low two bytes differ, so a coloured frame does
        // not log a failure for thousands of pixels.
        if (p && !((p & 0xFF) == ((p >> 8) & 0xFF))) break;
    }
    EXPECT_GT(lit, 200);
}

TEST_F(TrombelTest, SeedTurnsEveryThreeSeconds) {
    TrombelState s = fresh();
    EXPECT_EQ(s.seed, 0);
    EXPECT_EQ(s.seed_period, 3000);
    const std::vector<uint32_t> start = render(s);
    int32_t total = 0;
    std::vector<uint32_t> previous = start;
    int changes = 0;
    while (total < 3000) {
        call(trombel_source, MSG_TICK, 0, &s, nullptr, nullptr, 40);
        total += 40;
        // The tick that reaches 3000 is left out, because its frame is the starting one again. Of
        // 3000 / 40 = 75 ticks, 74 are compared, and each must differ from the frame before.
        if (total < 3000) {
            const std::vector<uint32_t> f = render(s);
            changes += f != previous;
            previous = f;
        }
    }
    EXPECT_EQ(s.seed, 0);
    EXPECT_EQ(render(s), start);
    EXPECT_EQ(changes, 3000 / 40 - 1);
    s.seed = 2999;
    // 2999 + 2 = 3001, which wraps at 3000 to 1.
    trombel_advance(s, 2);
    EXPECT_EQ(s.seed, 1);
    trombel_advance(s, 0);
    EXPECT_EQ(s.seed, 1) << "a paused slot keeps its lines";
    TrombelState never{};
    never.seed = 7;
    trombel_advance(never, 40);
    EXPECT_EQ(never.seed, 0) << "period 0 acts as 1";
}

TEST_F(TrombelTest, ParameterLines) {
    TrombelState s = fresh();
    EXPECT_EQ(save_lines(trombel_source, &s), (std::vector<std::string>{"v1,0", "v2,0", "v3,0"}));
    struct Case {
        const char* line;
        int32_t v1, v2, v3;
    };
    // The cases run in order on one state, so values carry over: 300 is held to 255 and v2 keeps
    // that to the end. A key without a number gives 0, and "12abc" gives 12.
    const Case cases[] = {
        {"v2,300", 0, 255, 0}, {"v3,-4", 0, 255, 0}, {"  V1 , 17", 17, 255, 0}, {"v4,9", 17, 255, 0},
        {"seed,5", 17, 255, 0}, {"v1", 0, 255, 0},   {"v3,12abc", 0, 255, 12},
    };
    for (const Case& c : cases) {
        call(trombel_source, MSG_PARSE, 0, &s, nullptr, c.line);
        EXPECT_EQ(s.v1, c.v1) << c.line;
        EXPECT_EQ(s.v2, c.v2) << c.line;
        EXPECT_EQ(s.v3, c.v3) << c.line;
        EXPECT_EQ(s.seed, 0) << c.line;
        EXPECT_EQ(s.seed_period, 3000) << c.line;
    }
    EXPECT_EQ(save_lines(trombel_source, &s), (std::vector<std::string>{"v1,0", "v2,255", "v3,12"}));
}

TEST_F(TrombelTest, TwoBoundPagesOfThreeFaders) {
    ModuleCall c;
    trombel_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &trombel_panels[0]);
    ASSERT_EQ(c.gui_page2, &trombel_panels[1]);
    EXPECT_EQ(c.state_block, &trombel_state);
    EXPECT_EQ(c.state_size, int32_t(sizeof(TrombelState)));
    for (GuiWindow& page : trombel_panels) {
        EXPECT_STREQ(page.title, "BLACK");
        EXPECT_TRUE(page.bound);
        // The bound copies point at the module's own fields.
        const std::vector<PageRow> expected = {
            {GUI_WIDGET_FADER, 1, 0, "-1-", &trombel_state.v1, 0, 255},
            {GUI_WIDGET_FADER, 7, 0, "-2-", &trombel_state.v2, 0, 255},
            {GUI_WIDGET_FADER, 13, 0, "-3-", &trombel_state.v3, 0, 255},
        };
        EXPECT_EQ(page_rows(page), expected);
        for (GuiWidget* w = page.widgets->next; w; w = w->next) {
            // The cast holds only for faders; the walk starts at the second widget.
            const auto* d = static_cast<const GuiFaderDesc*>(w->descriptor);
            EXPECT_EQ(d->width, 5);
            EXPECT_EQ(d->height, 8);
        }
        page_reset(page);
    }
}
}  // namespace
