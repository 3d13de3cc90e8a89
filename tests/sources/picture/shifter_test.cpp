// The shifter source: its passes over what the slot frame holds, its keys, drag and lines.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/generator.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "data/datapack.h"
#include "gfx/tables.h"
#include "sources/picture/shifter.h"
#include "tests/sources/picture/slot_frame_fixture.h"

namespace {
// Drives the shifter source through its message handler and checks the picture it leaves in slot
// 0's frame. A test takes a fresh state, changes it by text lines, keys or input events, fills the
// frame from a pixel function and compares the render with values worked out by hand. The place
// pattern gives a pixel its own coordinates as colour, so a moved pixel tells where it came from,
// while the dot pattern lights one pixel that can be followed. The fader, the touch pad, the maps
// and the drag flag live outside the state, so they are put back after a test.
uint32_t place(int32_t x, int32_t y) { return uint32_t(x) | uint32_t(y) << 8 | 0x00800000u | 0x11000000u; }
uint32_t dot(int32_t x, int32_t y) { return x == 3 && y == 2 ? 0x00FFFFFFu : 0u; }

class ShifterTest : public SlotFrameTest {
protected:
    // The fader and the touch pad are process-wide, so a value left here would change the fades or
    // shifts of a later test. They are put back before the base class takes down the rest.
    void TearDown() override {
        shifter_reset_for_test();
        mixer_state.cross_fade = 0;
        midi_touchpad_state.on.store(0);
        SlotFrameTest::TearDown();
    }
    // The defaults are read from shifter_block after the call; the local state only fills the
    // call's state argument. The result is a copy, so later edits to it leave the block alone.
    ShifterState fresh() {
        ShifterState s{};
        call(shifter_source, MSG_DEFAULTS, 0, &s);
        return shifter_block;
    }
    void parse(ShifterState& s, const std::string& line) { call(shifter_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    // The maps are looked up in the open pack, so open_pack() has to come before this call.
    void load() {
        ModuleCall c;
        c.module_name = "shifter";
        shifter_source(MSG_LOAD, &c);
    }
    void event(ShifterState& s, InputEvent e) { call(shifter_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e); }
    // Refills slot 0 before the render, so repeated passes do not build on one another's picture.
    // The state is taken by reference and does carry over, which is what the countdown tests count
    // on.
    std::vector<uint32_t> pass(ShifterState& s, uint32_t (*pixel)(int32_t, int32_t)) {
        fill_slot(0, pixel);
        return render_slot(shifter_source, &s);
    }
    // Uses the same row order and the current screen size as fill_slot(), so comparing with it
    // means "the pass changed nothing".
    std::vector<uint32_t> picture_of(uint32_t (*pixel)(int32_t, int32_t)) {
        std::vector<uint32_t> out(pixels());
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x) out[size_t(y) * screen_width + x] = pixel(x, y);
        return out;
    }
};

TEST_F(ShifterTest, DefaultsAndRowOneTwentySevenLeaveTheFrame) {
    ShifterState s = fresh();
    EXPECT_EQ(pass(s, place), picture_of(place));
    parse(s, "fade_speed,120");
    // 120 and 7 add up to 127, the same row as the defaults 127 and 0, so the picture must again
    // come through unchanged.
    parse(s, "fade_satur,7");
    EXPECT_EQ(pass(s, place), picture_of(place));
    // Rows outside the blend table are held at its ends: row 383 and row 0.
    for (const auto& [line, row] : {std::pair{"fade_speed,100000", 383}, std::pair{"fade_speed,-100000", 0}}) {
        // fade_satur is still 7 here, which makes no difference: both sums lie far outside the
        // table.
        parse(s, line);
        const std::vector<uint32_t> got = pass(s, place);
        const uint32_t p = place(5, 6);
        const uint8_t* r = blend_row(row);
        // The three colour bytes go through the row one by one and the top byte is kept. For (5,
        // 6) the bytes looked up are 5, 6 and 0x80, and 0x11 stays on top.
        EXPECT_EQ(got[6 * WIDTH + 5], uint32_t(r[p & 255]) | uint32_t(r[(p >> 8) & 255]) << 8 |
                                          uint32_t(r[(p >> 16) & 255]) << 16 | (p & 0xFF000000u))
            << line;
    }
    // "hold" fades only while the first fader is away from 0.
    parse(s, "fade_speed,60");
    parse(s, "hold");
    EXPECT_EQ(pass(s, place), picture_of(place));
    // Only the fader differs from the pass before, so a changed picture can only come from "hold"
    // letting the fade through.
    mixer_state.cross_fade = 10;
    EXPECT_NE(pass(s, place), picture_of(place));
}

// A shift and a position run opposite ways vertically: shift_y 1 moves the dot down one row, pos_y
// 5 moves it up five. With smooth at 32 a shift_x of 3 moves one pixel, and with smooth at 64 a
// shift_x of 30 moves none.
TEST_F(ShifterTest, ShiftsMoveThePictureAndWrap) {
    const struct {
        std::vector<std::string> lines;
        int32_t smooth;
        int32_t dx, dy;  // where the dot at (3, 2) goes
    } cases[] = {
        {{"shift_x,1"}, 0, 1, 0},    {{"shift_y,1"}, 0, 0, 1},   {{"shift_x,-4"}, 0, -4, 0},
        {{"shift_x,3"}, 32, 1, 0},   {{"shift_x,30"}, 64, 0, 0}, {{"pos_x,10", "pos_y,5"}, 0, 10, -5},
        {{"shift_y,-3"}, 0, 0, -3},
    };
    for (const auto& c : cases) {
        ShifterState s = fresh();
        s.smooth = c.smooth;
        for (const std::string& line : c.lines) parse(s, line);
        const std::vector<uint32_t> got = pass(s, dot);
        // The size is added before the remainder because % keeps a negative sign in C++. For
        // shift_x -4 the column is 3 - 4 + WIDTH, the last one; for pos_y 5 the row is 2 - 5 +
        // HEIGHT, the third from the bottom.
        const int32_t x = (3 + c.dx + WIDTH) % WIDTH, y = (2 + c.dy + HEIGHT) % HEIGHT;
        EXPECT_EQ(got[size_t(y) * WIDTH + x], 0x00FFFFFFu) << c.lines[0];
        // Exactly one lit pixel means the dot was neither left behind at its old place nor doubled
        // at the wrapped edge.
        EXPECT_EQ(std::count(got.begin(), got.end(), 0x00FFFFFFu), 1) << c.lines[0];
    }
}

TEST_F(ShifterTest, PositionsWrapByOneLessThanTheSize) {
    reset(640, 4);
    // The period is 639 on a screen 640 wide: -1 + 639 = 638 and 640 - 639 = 1. A position inside
    // the range, such as 100, is untouched.
    for (const auto& [from, to] : {std::pair{-1.0f, 638.0f}, std::pair{640.0f, 1.0f}, std::pair{100.0f, 100.0f}}) {
        ShifterState s = fresh();
        s.pos_x = from;
        // The render writes the wrapped position back into the state, so the state is checked and
        // the returned picture is ignored.
        render_slot(shifter_source, &s);
        EXPECT_EQ(s.pos_x, to) << from;
    }
    ShifterState s = fresh();
    parse(s, "step_x,2.5");
    call(shifter_source, MSG_TICK, 0, &s, nullptr, nullptr, 9);
    // Two ticks of 9 steps give 2 x 2.5 = 5; scaling by the steps would give 45.
    call(shifter_source, MSG_TICK, 0, &s, nullptr, nullptr, 9);
    EXPECT_EQ(s.pos_x, 5.0f);  // once a tick, whatever the steps
}

TEST_F(ShifterTest, ClearsOnRequestAndOnCountdown) {
    // The place pattern has 0x11 in its top byte, so no source pixel is 0 and an all-zero frame
    // can only be a cleared one.
    auto cleared = [&](ShifterState& s) {
        const std::vector<uint32_t> got = pass(s, place);
        return std::all_of(got.begin(), got.end(), [](uint32_t p) { return p == 0; });
    };
    // Takes the state by value, so the renders counted here do not advance the caller's countdown
    // and a second call starts from the same state.
    auto pattern = [&](ShifterState s, int renders) {
        std::string out;
        for (int i = 0; i < renders; ++i) out += cleared(s) ? 'C' : '.';
        return out;
    };
    ShifterState s = fresh();
    parse(s, "clear_count,3");
    // A parsed count clears on the first render and then on every third one, whereas the key '3'
    // below first waits three renders.
    EXPECT_EQ(pattern(s, 7), "C..C..C");
    s = fresh();
    key(shifter_source, 0, &s, '3');
    EXPECT_EQ(pattern(s, 7), "...C..C");
    s = fresh();
    for (uint8_t k : {'1', '2'}) key(shifter_source, 0, &s, k);
    // By the pattern of '3', a count of 2 would clear on the third render; three dots show that
    // '1' and '2' start no such count.
    EXPECT_EQ(pattern(s, 3), "...");
    key(shifter_source, 0, &s, 'I');
    EXPECT_EQ(pattern(s, 3), "C..");
}

TEST_F(ShifterTest, FireRisesAndNeedsFourRows) {
    ShifterState s = fresh();
    parse(s, "fire,0");
    // The value after the name is not read as a number: "fire,0" switches the flag on.
    EXPECT_EQ(s.fire, 1);
    // 0xFC is 252, and a quarter of it is 63, or 0x3F, the value expected in the four cells that
    // have the lit pixel among their sources.
    const std::vector<uint32_t> got = pass(s, [](int32_t x, int32_t y) { return x == 10 && y == 20 ? 0x11FCFCFCu : 0u; });
    // Each colour byte takes a quarter of the pixels below it: (x, y+1), (x-1, y+2), (x+1, y+2), (x, y+3).
    const struct {
        int32_t x, y;
        uint32_t want;
    } cells[] = {{10, 19, 0x003F3F3F}, {11, 18, 0x003F3F3F}, {9, 18, 0x003F3F3F}, {10, 17, 0x003F3F3F},
                 {10, 20, 0x11000000}, {10, 18, 0}};
    // The 0 at (10, 18) matters: that cell has (10, 19) as a source, so it would light up if the
    // pass read back what it had just written there. The lit pixel itself loses its colour but
    // keeps its top byte 0x11.
    for (const auto& c : cells) EXPECT_EQ(got[size_t(c.y) * WIDTH + c.x], c.want) << c.x << "," << c.y;
    reset(16, 3);
    // slot_frame() allocates only when the pointer is null, so it is dropped here to get a buffer
    // of the new screen size. With three rows there is no row y + 3 to read, and the fire leaves
    // the picture alone.
    slot_frames[0] = nullptr;
    EXPECT_EQ(pass(s, place), picture_of(place));
}

TEST_F(ShifterTest, DragMovesByEighthsAndTheTouchPadSetsShifts) {
    ShifterState s = fresh();
    InputEvent e{};
    e.event_type = INPUT_MOUSE;
    e.button1 = 1;
    e.pointer_x = 100, e.pointer_y = 50;
    s.pos_x = 33;
    event(s, e);  // the drag starts: position 0
    EXPECT_EQ(s.pos_x, 0.0f);
    // 7 is less than one eighth-step, so the position stays at 0. The next move brings the total
    // to 15 across, still one whole step, and 16 down, two steps with the sign turned.
    e.pointer_x += 7;
    event(s, e);
    EXPECT_EQ(s.pos_x, 0.0f);
    e.pointer_x += 8, e.pointer_y += 16;
    event(s, e);
    EXPECT_EQ(s.pos_x, 1.0f);
    EXPECT_EQ(s.pos_y, -2.0f);
    e.button1 = 0;
    event(s, e);
    EXPECT_FALSE(shifter_dragging);

    midi_touchpad_state.on.store(1);
    midi_touchpad_state.channel.store(0);
    InputEvent m{};
    m.event_type = INPUT_MIDI_CC;
    // The middle of the pad is a dead zone: 63 and 64 give no shift, then 66 gives 1 and 127 gives
    // 62. The vertical axis is inverted, so the low value 10 gives a positive 53.
    for (const auto& [x, want] : {std::pair{63, 0}, std::pair{64, 0}, std::pair{0, -61}, std::pair{127, 62}, std::pair{66, 1}}) {
        midi_touchpad_state.x.store(x);
        midi_touchpad_state.y.store(10);
        event(s, m);
        EXPECT_EQ(s.shift_x, want) << x;
        EXPECT_EQ(s.shift_y, 53);
    }
    // The relative controllers of the slot's group: step x, step y (inverted), fade.
    m.midi_relative[0][0] = {3, 1};
    m.midi_relative[0][1] = {2, 1};
    m.midi_relative[0][2] = {-100, 1};
    m.lctrl = 1;
    s.step_x = s.step_y = 0;
    // With the left Ctrl held, a step counts four times: 3 gives 12 and 2 gives -8. The fade
    // starts at 127 and is held at 0 instead of going negative.
    event(s, m);
    EXPECT_EQ(s.step_x, 12.0f);
    EXPECT_EQ(s.step_y, -8.0f);
    EXPECT_EQ(s.fade_speed, 0);
}

TEST_F(ShifterTest, KeyTables) {
    ShifterState s = fresh();
    const struct {
        uint8_t key;
        bool lctrl;
        std::function<bool(const ShifterState&)> holds;
    } keys[] = {
        {'W', false, [](const ShifterState& k) { return k.shift_x == 1; }},
        {'Z', false, [](const ShifterState& k) { return k.shift_y == 1; }},
        {'R', false, [](const ShifterState& k) { return k.step_x == 0.25f; }},
        {'D', false, [](const ShifterState& k) { return k.step_y == -0.25f; }},
        {'O', false, [](const ShifterState& k) { return k.shift_x == 0 && k.step_x == 0; }},
        {'U', false, [](const ShifterState& k) { return k.pulse_x == 1 && k.pulse_y == -1; }},
        {'B', false, [](const ShifterState& k) { return k.pulse_x == -1 && k.pulse_y == 1; }},
        {'Z', true, [](const ShifterState& k) { return k.twirl == 1 && k.shift_y == 1; }},
        {'X', true, [](const ShifterState& k) { return k.shift == 1; }},
        {'K', true, [](const ShifterState& k) { return k.twirl_hold == 1; }},
        {'C', true, [](const ShifterState& k) { return k.fire == 1 && k.step_y == -0.25f; }},
        {'7', true, [](const ShifterState& k) { return k.fade_satur == 7 && k.clear_count == 0; }},
    };
    // One state runs through the whole table, so the rows depend on their order: 'O' has to undo
    // what 'W' and 'R' did, and the Ctrl rows check that the plain keys' values still stand. The
    // last row also shows that Ctrl with a digit sets fade_satur without starting a clear count.
    for (const auto& k : keys) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = k.key;
        e.ctrl = e.lctrl = k.lctrl ? 1 : 0;
        event(s, e);
        EXPECT_TRUE(k.holds(s)) << k.key << " " << k.lctrl;
    }
    InputEvent right{};
    right.event_type = INPUT_KEY_DOWN, right.key = 'X', right.ctrl = right.rctrl = 1;
    // shift is already 1 from the left Ctrl row for 'X', so the check is that the right Ctrl
    // leaves it there.
    event(s, right);
    EXPECT_EQ(s.shift, 1);  // only the left Ctrl has a table
}

TEST_F(ShifterTest, LinesRoundTripAndOnlySwitchFlagsOn) {
    ShifterState s = fresh();
    EXPECT_EQ(save_lines(shifter_source, &s),
              (std::vector<std::string>{"pos_x,0.000000", "pos_y,0.000000", "shift_x,0", "shift_y,0", "step_x,0.000000",
                                        "step_y,0.000000", "pulse_x,0", "pulse_y,0", "fade_speed,127", "fade_satur,0",
                                        "wrap"}));
    for (const char* line : {"pos_x,12.5", "step_y,-0.75", "shift_x,-3", "pulse_y,1", "clear_count,4", "twirl", "shift,0",
                             "fire,off", "hold"})
        parse(s, line);
    const std::vector<std::string> lines = save_lines(shifter_source, &s);
    // The lines come out in the handler's own order: "hold" was parsed last and is saved first.
    // "shift,0" and "fire,off" appear as bare names because a flag line only switches on.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string>{"hold", "clear_count,4", "twirl", "shift", "fire"}));
    ShifterState copy = fresh();
    for (const std::string& line : lines) parse(copy, line);
    // The states are compared by their saved text, so this covers the fields that are written out
    // and no others.
    EXPECT_EQ(save_lines(shifter_source, &copy), lines);
}

TEST_F(ShifterTest, MapsDriveTwirlAndShiftAndMissingOnesSwitchTheirPassOff) {
    // twirl_x 160 (5 right - 4 = 1 right), twirl_y 64 (2 rows down); shift map all 1.
    open_pack({{"shifter\\twirl_x.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t, int32_t) { return 160u; })},
               {"shifter\\twirl_y.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t, int32_t) { return 64u; })},
               {"shifter\\shift.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t, int32_t) { return 1u; })}});
    load();
    ASSERT_EQ(shifter_twirl_map.size(), pixels());
    // An entry is the absolute index of the pixel to read, not an offset: pixel 0 reads column 1
    // of row 2. The last pixel would point beyond the frame and is held at the last index.
    EXPECT_EQ(shifter_twirl_map[0], 2 * WIDTH + 1);
    EXPECT_EQ(shifter_twirl_map[size_t(HEIGHT - 1) * WIDTH + WIDTH - 1], (HEIGHT - 1) * WIDTH + WIDTH - 1);
    ShifterState s = fresh();
    parse(s, "twirl");
    std::vector<uint32_t> got = pass(s, place);
    // Pixel (7, 5) shows what stood at (8, 7), one right and two down.
    EXPECT_EQ(got[5 * WIDTH + 7], place(8, 7));
    s = fresh();
    parse(s, "shift");
    got = pass(s, place);
    // A map value of 1 reads one pixel earlier in the frame, so (7, 5) shows (6, 5).
    EXPECT_EQ(got[5 * WIDTH + 7], place(6, 5));
    EXPECT_EQ(got[0], place(WIDTH - 1, HEIGHT - 1));  // the first pixel wraps round to the last

    // A grey map of the wrong size and a missing one: their passes stay off, with a line each.
    shifter_reset_for_test();
    datapack_close();
    open_pack({{"shifter\\twirl_x.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_COLOR, place)},
               {"shifter\\twirl_y.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t, int32_t) { return 64u; })}});
    load();
    // twirl_x is a colour picture here and is refused for its format. The twirl needs both maps,
    // so the good twirl_y alone still leaves the table empty.
    EXPECT_TRUE(shifter_twirl_map.empty());
    EXPECT_TRUE(log_has("Shifter: map shifter\\twirl_x.tga is not an 8-bit picture of the screen's size"));
    EXPECT_TRUE(log_has("Shifter: map shifter\\shift.tga is not an 8-bit picture of the screen's size"));
    s = fresh();
    parse(s, "twirl");
    parse(s, "shift");
    EXPECT_EQ(pass(s, place), picture_of(place));
}

TEST_F(ShifterTest, GoldenFrames) {
    open_pack({{"shifter\\twirl_x.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t x, int32_t y) { return uint32_t(x * 37 + y * 11); })},
               {"shifter\\twirl_y.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t x, int32_t y) { return uint32_t(x * 5 ^ y * 19); })},
               {"shifter\\shift.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_GREY, [](int32_t x, int32_t y) { return uint32_t(x * y); })}});
    load();
    const std::vector<std::vector<std::string>> states = {
        {"fade_speed,100", "fade_satur,3"}, {"pos_x,7.5", "step_y,1.25", "shift_y,2"}, {"twirl"}, {"shift"}, {"fire"},
        {"twirl", "shift", "fire", "fade_speed,120", "shift_x,1"}};
    static const uint64_t golden[] = {2134506341502121453ull,  16533272279472327811ull, 9442931185554549169ull,
                                      17955209230298090085ull, 6904235286636038142ull,  17111807596031231644ull};
    // golden[i] belongs to states[i], so a state added or moved needs its hash at the same place.
    for (size_t i = 0; i < states.size(); ++i) {
        ShifterState s = fresh();
        for (const std::string& line : states[i]) parse(s, line);
        // Filled once before the loop, unlike in pass(): the four renders work on one another's
        // output, so passes that feed back are covered too. The unsigned products wrap modulo
        // 2^32, which is well defined.
        fill_slot(0, [](int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u); });
        std::vector<uint32_t> got;
        for (int frame = 0; frame < 4; ++frame) {
            // The tick moves the positions before the render, so step_y 1.25 has added 5 by the
            // fourth frame.
            call(shifter_source, MSG_TICK, 0, &s);
            got = render_slot(shifter_source, &s);
        }
        EXPECT_EQ(hash_of(got), golden[i]) << i;
    }
}
}  // namespace
