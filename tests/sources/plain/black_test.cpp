// The solid colour source: levels from lines, keys and relative controllers; the MIDI marks.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "sources/plain/black.h"
#include "sources/page_builder.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Sends lines, keys and MIDI events to the solid colour source and checks the three levels in its
// state and the frame they fill. Input changes the state, and a render turns it into pixels but
// also writes back: it clamps the levels and uses up the controller bars. The order of input and
// render calls is therefore part of what is tested. Helpers build the events, so each test states
// only numbers and values.
class BlackTest : public PictureSourceTest {
protected:
    BlackState fresh() {
        BlackState s{};
        // Makes the passed block differ from the defaults. The tests work on a copy of the shared
        // black_state, whose levels they expect to be 0.
        s.red_level = 9;
        call(black_source, MSG_DEFAULTS, 0, &s);
        return black_state;
    }
    void parse(BlackState& s, const std::string& line) { call(black_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    std::vector<uint32_t> render(BlackState& s) {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00ABCDEFu);
        call(black_source, MSG_RENDER, 0, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    // The event is taken by non-const reference, so callers must hold it in a variable.
    void input(BlackState& s, InputEvent& e, int slot = 0) { call(black_source, MSG_INPUT, slot, &s, nullptr, nullptr, 0, &e); }
    static InputEvent controller(uint8_t number, uint8_t value) {
        InputEvent e{};
        e.event_type = INPUT_MIDI_CC;
        e.midi_controllers.seen[number] = 1;
        e.midi_controllers.values[number] = value;
        return e;
    }
    static InputEvent note(uint8_t number, uint8_t second) {
        InputEvent e{};
        e.event_type = INPUT_MIDI_NOTE;
        e.midi_controllers.last_note = number;
        // A second value of 0 stands for the note's release, as in MIDI itself.
        e.midi_controllers.last_velocity = second;
        return e;
    }
    // Packs the levels as 0xRRGGBB. This holds only for levels from 0 to 255; a level such as 290
    // would spill into its neighbour's bits.
    static uint32_t colour(const BlackState& s) {
        return uint32_t(s.red_level) << 16 | uint32_t(s.green_level) << 8 | uint32_t(s.blue_level);
    }
};

TEST_F(BlackTest, ParameterLinesClampAndSaveBackEqual) {
    struct Case {
        const char* line;
        int32_t red, green, blue;
    } cases[] = {
        {"red_level,300", 255, 0, 0}, {"green,-5", 0, 0, 0},   {"blue_level", 0, 0, 0},
        {"blue,77", 0, 0, 77},        {"other,9", 0, 0, 0},
    };
    for (const Case& c : cases) {
        BlackState s = fresh();
        // The line without a value starts from 40, so that the 0 it must store differs from what
        // was there.
        s.blue_level = c.line == std::string("blue_level") ? 40 : 0;
        parse(s, c.line);
        EXPECT_EQ(s.red_level, c.red) << c.line;
        EXPECT_EQ(s.green_level, c.green) << c.line;
        EXPECT_EQ(s.blue_level, c.blue) << c.line;
    }
    BlackState s = fresh();
    parse(s, "red,12");
    parse(s, "green_level,34");
    parse(s, "blue,56");
    const std::vector<std::string> lines = save_lines(black_source, &s);
    // Saving uses the long names, even for levels that were set by the short ones; parsing takes
    // both.
    EXPECT_EQ(lines, (std::vector<std::string>{"red_level,12", "green_level,34", "blue_level,56"}));
    BlackState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(black_source, &back), lines);
}

TEST_F(BlackTest, LetterRowsSetTheLevelsAndCtrlBlocksThem) {
    struct Case {
        const char* keys;
        bool ctrl;
        uint32_t expected;
    } cases[] = {
        {"TGB", false, 0xFFFFFFu}, {"QAZ", false, 0u},        {"EDC", false, 0x808080u},
        {"WSX", false, 0x404040u}, {"RFV", false, 0xC0C0C0u}, {"TGB", true, 0x0A0B0Cu},
        {"PLM1", false, 0x0A0B0Cu},
    };
    for (const Case& c : cases) {
        BlackState s = fresh();
        // Together these levels read 0x0A0B0C, the colour expected when Ctrl is held or the keys
        // mean nothing to the source.
        s.red_level = 10, s.green_level = 11, s.blue_level = 12;
        for (const char* k = c.keys; *k; ++k) key(black_source, 0, &s, static_cast<uint8_t>(*k), c.ctrl);
        EXPECT_EQ(colour(s), c.expected) << c.keys << (c.ctrl ? " with Ctrl" : "");
        EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, c.expected)) << c.keys;
    }
}

TEST_F(BlackTest, RelativeControllersNudgeTheLevelsUntilARenderClampsThem) {
    BlackState s = fresh();
    s.red_level = 250;
    s.green_level = 100;
    for (int i = 0; i < 5; ++i) {
        InputEvent e{};
        e.event_type = INPUT_MIDI_CC;
        // Indexed by slot, then by control, with the movement first and a changed flag second.
        e.midi_relative[1][0] = {1, 1};
        e.midi_relative[2][1] = {1, 1};  // another slot's group
        input(s, e, 1);
    }
    // Without Ctrl one unit moves a level by 8: 250 + 5 * 8 = 290. The state may pass 255 between
    // renders. Green stays at 100 because its movement was in slot 2's group while the input went
    // to slot 1.
    EXPECT_EQ(s.red_level, 290);
    EXPECT_EQ(s.green_level, 100);
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    e.lctrl = e.ctrl = 1;
    e.midi_relative[1][1] = {-2, 1};
    e.midi_relative[1][2] = {5, 0};  // not changed this time
    input(s, e, 1);
    // With Ctrl one unit counts 16, so -2 takes off 32. Blue keeps its 0, since its movement of 5
    // is not flagged as changed.
    EXPECT_EQ(s.green_level, 100 - 32);
    EXPECT_EQ(s.blue_level, 0);
    render(s);
    // The clamp is stored in the state, not only applied to the drawn colour.
    EXPECT_EQ(s.red_level, 255);
    EXPECT_EQ(s.green_level, 68);
}

TEST_F(BlackTest, ControllerBarsLastOneFrameAndNoteSquaresUntilTheirNoteOff) {
    // The frame must be tall enough for the bar, which covers 301 rows. The width of 200 is
    // repeated in the pixel lookup below, so the two have to change together.
    reset(200, 320);
    BlackState s = fresh();
    InputEvent cc = controller(2, 100);
    input(s, cc);
    InputEvent high_cc = controller(200, 90);  // no bar for numbers above 127
    input(s, high_cc);
    InputEvent on = note(10, 50);
    input(s, on);
    InputEvent high_note = note(140, 50);
    input(s, high_note);

    auto white = [](const std::vector<uint32_t>& f, int32_t x, int32_t y) { return f[size_t(y) * 200 + x] == 0xFFFFFFu; };
    const std::vector<uint32_t> first = render(s);
    // The bar: x 64, y0 = (320 - 300) / 2 = 10 to 310.
    EXPECT_FALSE(white(first, 64, 9));
    EXPECT_TRUE(white(first, 64, 10));
    EXPECT_TRUE(white(first, 64, 310));
    EXPECT_FALSE(white(first, 64, 311));
    EXPECT_FALSE(white(first, 65, 100));
    // The square: (80, 200) to (160, 280), both corners included.
    EXPECT_TRUE(white(first, 80, 200));
    EXPECT_TRUE(white(first, 160, 280));
    EXPECT_FALSE(white(first, 161, 280));
    EXPECT_FALSE(white(first, 79, 200));
    EXPECT_FALSE(white(first, 120, 199));
    size_t lit = 0;
    for (uint32_t p : first) lit += p == 0xFFFFFFu;
    // The square has 81 pixels a side because both corners count, and the bar has 310 - 10 + 1 =
    // 301. They do not overlap, as 64 lies left of 80. The exact total also shows that controller
    // 200 and note 140 drew nothing.
    EXPECT_EQ(lit, size_t(81 * 81 + 301));

    // No input comes between the two renders, so the first one alone has used up the bar.
    const std::vector<uint32_t> second = render(s);
    EXPECT_FALSE(white(second, 64, 100));
    EXPECT_TRUE(white(second, 120, 240));
    InputEvent off = note(10, 0);
    input(s, off);
    // With the square released and all levels at 0, the whole frame is black.
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(200) * 320, 0u));
}
}  // namespace

namespace {
TEST_F(BlackTest, TwoBoundPagesOfThreeFaders) {
    ModuleCall c;
    black_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &black_pages[0]);
    ASSERT_EQ(c.gui_page2, &black_pages[1]);
    for (GuiWindow& page : black_pages) {
        EXPECT_STREQ(page.title, "BLACK");
        std::vector<std::pair<int32_t, const char*>> faders;
        for (GuiWidget* w = page.widgets; w; w = w->next)
            if (w->type == GUI_WIDGET_FADER) faders.emplace_back(w->x, static_cast<const GuiFaderDesc*>(w->descriptor)->label);
        // Stops the test if a fader is missing, since the second and third are indexed next.
        ASSERT_EQ(faders.size(), 3u);
        EXPECT_EQ(faders[1].first, 7);
        EXPECT_STREQ(faders[2].second, "  b");
        EXPECT_EQ(page.bound, 1);
    }
    // The pages are shared globals, so they are reset for the tests that follow.
    for (GuiWindow& page : black_pages) page_reset(page);
}
}  // namespace
