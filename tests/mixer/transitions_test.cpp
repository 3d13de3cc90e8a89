// The fader transitions' kernels against their rules written out per byte or per pixel,
// with their fetches, their input keys and the state they keep; the keying operations.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "data/picture.h"
#include "gfx/tables.h"
#include "mixer/transitions_local.h"
#include "platform/crt_rand.h"
#include "tests/core/module_fixture.h"
#include "tests/mixer/mixer_fixture.h"
#include "tests/gfx/blend_stand_in.h"

namespace {
uint32_t* frame_a = nullptr;
uint32_t* frame_b = nullptr;
int fetched_a = 0, fetched_b = 0;
uint32_t* fetch_a() {
    ++fetched_a;
    return frame_a;
}
uint32_t* fetch_b() {
    ++fetched_b;
    return frame_b;
}

int floor_div(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
int byte_of(uint32_t p, int c) { return int(p >> (8 * c)) & 255; }
int sum_of(uint32_t p) { return byte_of(p, 0) + byte_of(p, 1) + byte_of(p, 2); }
uint32_t grey(int v) { return uint32_t(v) * 0x010101u; }
// A pixel whose brightness sum is s (0..765), filled blue first.
uint32_t with_sum(int s) {
    const int b = std::min(s, 255), g = std::min(std::max(s - 255, 0), 255), r = s - b - g;
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

class TransitionsTest : public ::testing::Test {
protected:
    void SetUp() override { use_screen(32, 24); }
    void TearDown() override {
        blend_table = saved_table_;
        mixer_test_reset(32, 16);
    }

    // Engine frames, channel buffers, the fallback map and a blend table of rows k: x * k / 127.
    void use_screen(int w, int h) {
        mixer_test_reset(w, h);
        ASSERT_TRUE(frame_buffers_alloc());
        frame_current = frame_main;
        faders_init();
        mixer_reset();
        table_ = blend_table_stand_in();
        saved_table_ = blend_table;
        blend_table = table_.data();
        frame_a = frame_current;
        frame_b = channel_buffers[1];
        fader_fetch_a = fetch_a;
        fader_fetch_b = fetch_b;
    }
    static size_t pixels() { return size_t(screen_width) * size_t(screen_height); }
    template <class F>
    static void fill(uint32_t* frame, F f) {
        for (size_t i = 0; i < pixels(); ++i) frame[i] = f(i);
    }
    static void fill_random(uint32_t* frame, uint32_t seed) {
        std::mt19937 random(seed);
        fill(frame, [&](size_t) { return uint32_t(random()); });
    }
    static std::vector<uint32_t> copy(const uint32_t* frame) { return {frame, frame + pixels()}; }
    static void render(const char* name, int32_t v, const char* param = "", uint8_t fader = 1) {
        const int32_t row = fader_find(name);
        ASSERT_GE(row, 0) << name;
        FaderState state{};
        state.value = v;
        mixer_copy_text(state.param, sizeof state.param, param);
        state.fader = fader;
        fetched_a = fetched_b = 0;
        fader_transitions[row].kernel(FADER_OP_RENDER, &state);
    }
    static uint8_t row_at(int k, int x) { return blend_table[k * 256 + x]; }

    std::vector<uint8_t> table_;
    uint8_t* saved_table_ = nullptr;
};

// ---- blend transitions ----

using ByteRule = int (*)(int a, int b, int v);
struct BlendRule {
    const char* name;
    ByteRule rule;
};
const BlendRule blend_rules[] = {
    {"cross", [](int a, int b, int v) { return a + floor_div((b - a) * v, 256); }},
    {"add",
     [](int a, int b, int v) {
         const int s = v < 127 ? a + b * v / 128 : b + a * (255 - v) / 128;
         return s <= 255 ? s : 511 - s;
     }},
    {"addsatur",
     [](int a, int b, int v) { return std::min(255, v < 128 ? a + b * v / 128 : b + a * (255 - v) / 128); }},
    {"dif",
     [](int a, int b, int v) {
         const int s = v < 127 ? a - b * v / 128 : a * (255 - v) / 128 - b;
         return s >= 0 ? s : -s - 1;
     }},
    {"colorize",
     [](int a, int b, int v) {
         const int m = a * b / 256;
         return v < 128 ? a + floor_div((m - a) * 2 * v, 256) : m + floor_div((b - m) * (2 * v - 256), 256);
     }},
};

TEST_F(TransitionsTest, BlendRowsFollowTheirRuleOnEveryByte) {
    for (const BlendRule& r : blend_rules) {
        for (const int32_t v : {1, 64, 126, 127, 128, 129, 200, 254}) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(v));
            fill_random(frame_a, 1);
            fill_random(frame_b, 2);
            const std::vector<uint32_t> a = copy(frame_a), b = copy(frame_b);
            render(r.name, v);
            EXPECT_EQ(fetched_a, 1);
            EXPECT_EQ(fetched_b, 1);
            for (size_t i = 0; i < pixels(); ++i)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(byte_of(frame_a[i], c), r.rule(byte_of(a[i], c), byte_of(b[i], c), v)) << i << " " << c;
            EXPECT_EQ(copy(frame_b), b);
        }
        // The ends fetch one side alone and leave it be.
        fill_random(frame_a, 3);
        const std::vector<uint32_t> a = copy(frame_a);
        render(r.name, 0);
        EXPECT_EQ(fetched_a + 10 * fetched_b, 1) << r.name;
        render(r.name, 255);
        EXPECT_EQ(fetched_a + 10 * fetched_b, 10) << r.name;
        EXPECT_EQ(copy(frame_a), a) << r.name;
    }
}

TEST_F(TransitionsTest, BlendRowsAtTheirWorkedValues) {
    struct Case {
        const char* name;
        int32_t v;
        int a, b, result;
    };
    const Case cases[] = {
        {"cross", 128, 0, 255, 127},   {"cross", 128, 255, 0, 127},   {"add", 127, 200, 100, 211},
        {"add", 1, 0, 255, 1},         {"addsatur", 127, 200, 100, 255}, {"dif", 127, 100, 150, 49},
        {"dif", 127, 150, 100, 50},    {"colorize", 128, 255, 255, 254}, {"colorize", 127, 255, 0, 1},
    };
    for (const Case& c : cases) {
        fill(frame_a, [&](size_t) { return grey(c.a); });
        fill(frame_b, [&](size_t) { return grey(c.b); });
        render(c.name, c.v);
        EXPECT_EQ(frame_a[5] & 0xFFFFFF, grey(c.result)) << c.name << " " << c.v;
    }
}

TEST_F(TransitionsTest, AlfaLaysBOverAByItsOwnAlphaEvenAt255) {
    for (const int32_t v : {1, 128, 255}) {
        SCOPED_TRACE(v);
        fill_random(frame_a, 4);
        fill_random(frame_b, 5);
        frame_b[0] &= 0x00FFFFFF;  // alpha 0
        const std::vector<uint32_t> a = copy(frame_a), b = copy(frame_b);
        render("alfa", v);
        EXPECT_EQ(fetched_a, 1);
        EXPECT_EQ(fetched_b, 1);
        for (size_t i = 0; i < pixels(); ++i) {
            const int r = byte_of(b[i], 3) * v / 512;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(byte_of(frame_a[i], c),
                          uint8_t(row_at(127 - r, byte_of(a[i], c)) + row_at(r, byte_of(b[i], c))));
            ASSERT_EQ(byte_of(frame_a[i], 3), byte_of(a[i], 3));
        }
        // Where B's alpha is 0, A's colours stay (row 127 at A, row 0 at B).
        EXPECT_EQ(frame_a[0] & 0xFFFFFF, a[0] & 0xFFFFFF);
    }
    render("alfa", 0);
    EXPECT_EQ(fetched_b, 0);
}

// ---- shift and offset ----

TEST_F(TransitionsTest, ShiftsBuildTheirRowsApartAndHandThemOver) {
    use_screen(4, 720);
    fill(frame_b, [](size_t i) { return 0x10000u | uint32_t(i / 4); });  // B's row number, marked
    struct Case {
        const char* name;
        int32_t v;
        int32_t split;                  // first row of the lower part
        bool upper_b, lower_b;          // which input each part comes from
        int32_t upper_from, lower_from;  // the source rows of the parts' first rows
    };
    const Case cases[] = {
        {"shift1", 64, 358, false, true, 362, 0},  // A moves up, B follows from below
        {"shift1", 127, 0, false, true, 0, 0},     // all of B
        {"shift1", 128, 0, true, false, 0, 0},     // all of A again
        {"shift1", 192, 363, true, false, 357, 0},  // s = 357: B comes down over A
        {"shift2", 128, 361, true, false, 359, 0},  // B slides down from the top
        {"shift2", 0, 0, true, false, 0, 0},        // all of A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.v));
        frame_a = frame_current;
        fill(frame_a, [](size_t i) { return uint32_t(i / 4); });  // A's row number
        uint32_t* result_before = frame_current;
        uint32_t* scratch_before = frame_scratch[0];
        render(c.name, c.v);
        EXPECT_EQ(fetched_a, 1);
        EXPECT_EQ(fetched_b, 1);
        ASSERT_EQ(frame_current, scratch_before);  // handed over, nothing copied back
        ASSERT_EQ(frame_scratch[0], result_before);
        for (int32_t y = 0; y < 720; ++y) {
            const bool upper = y < c.split;
            const bool from_b = upper ? c.upper_b : c.lower_b;
            const uint32_t row = uint32_t(upper ? c.upper_from + y : c.lower_from + y - c.split);
            ASSERT_EQ(frame_current[size_t(y) * 4 + 3], (from_b ? 0x10000u : 0u) | row) << y;
        }
        // The inputs are left as they were.
        EXPECT_EQ(frame_scratch[0][4 * 100], 100u);
        EXPECT_EQ(frame_b[4 * 100], 0x10000u | 100u);
    }
}

TEST_F(TransitionsTest, OffsetDisplacesAByBThenAddsBIn) {
    // A: every pixel knows its place; B: bright at the left half, black at the right.
    fill(frame_a, [](size_t i) { return uint32_t(i); });
    fill(frame_b, [](size_t i) { return i % 32 < 16 ? 0x00FFFFFFu : 0u; });
    const std::vector<uint32_t> a = copy(frame_a), b = copy(frame_b);
    const int32_t W = 32, H = 24;
    for (const int32_t v : {64, 127, 128, 191, 192, 254}) {
        SCOPED_TRACE(v);
        frame_a = frame_current;
        std::memcpy(frame_a, a.data(), a.size() * 4);
        render("offset", v);
        const int amount = v < 128 ? v : 255 - v, level = 2 * v - 256;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint32_t p = b[size_t(y) * W + x];
                const int dx = (byte_of(p, 0) + byte_of(p, 1)) * amount / 512;
                const int dy = (byte_of(p, 1) + byte_of(p, 2)) * amount / 512;
                uint32_t expected = a[size_t(std::min(y + dy, H - 1)) * W + std::min(x + dx, W - 1)];
                if (v >= 128) {
                    uint32_t mixed = 0;
                    for (int c = 0; c < 4; ++c) {
                        const int s = byte_of(expected, c), q = byte_of(p, c);
                        const int out = std::min(255, level < 128 ? s + q * level / 128 : q + s * (255 - level) / 128);
                        mixed |= uint32_t(out) << (8 * c);
                    }
                    expected = mixed;
                }
                ASSERT_EQ(frame_current[size_t(y) * W + x], expected) << x << "," << y;
            }
    }
    // Over black B, A passes unchanged up to 191.
    fill(frame_b, [](size_t) { return 0u; });
    frame_a = frame_current;
    std::memcpy(frame_a, a.data(), a.size() * 4);
    render("offset", 191);
    EXPECT_EQ(copy(frame_current), a);
    // The ends fetch one side and build nothing.
    uint32_t* before = frame_current;
    render("offset", 0);
    EXPECT_EQ(fetched_a + 10 * fetched_b, 1);
    render("offset", 255);
    EXPECT_EQ(fetched_a + 10 * fetched_b, 10);
    EXPECT_EQ(frame_current, before);
}

TEST_F(TransitionsTest, OffsetOnFaderThreeAfterTheMasterStageLeavesItsResultInTheOutput) {
    fader_fetch_a = mixer_fetch_output;
    fill(frame_output, [](size_t i) { return uint32_t(i); });
    fill(frame_b, [](size_t) { return 0u; });
    uint32_t* output = frame_output;
    uint32_t* current = frame_current;
    render("offset", 100);
    EXPECT_NE(frame_output, output);
    EXPECT_EQ(frame_current, current);
    EXPECT_EQ(frame_output[77], 77u);
}

// ---- flash and strobo ----

// Which input a render showed: 'A' when only A was fetched, 'B' when B was fetched and copied
// into A's frame.
char shown(const uint32_t* frame) {
    if (fetched_a == 1 && fetched_b == 0) return 'A';
    if (fetched_a == 0 && fetched_b == 1 && frame[0] == 0xB) return 'B';
    return '?';
}

TEST_F(TransitionsTest, FlashAlternatesFromWhereTheFaderLeftItsEnd) {
    for (const int32_t start : {0, 255}) {
        std::string seen;
        fill(frame_a, [](size_t) { return 0xAu; });
        fill(frame_b, [](size_t) { return 0xBu; });
        render("flash", start);
        for (const int32_t v : {128, 1, 254, 128, 128, 7}) {
            fill(frame_a, [](size_t) { return 0xAu; });
            render("flash", v);
            seen += shown(frame_a);
        }
        EXPECT_EQ(seen, start == 0 ? "ABABAB" : "BABABA");
    }
    // Faders 1 and 2 share scratch index 1, fader 3 keeps its own phase.
    render("flash", 0, "", 1);
    render("flash", 0, "", 2);
    render("flash", 128, "", 1);
    EXPECT_EQ(flash_phase[1], 1);
    EXPECT_EQ(flash_phase[2], 0);
}

TEST_F(TransitionsTest, StroboShowsBWhenTheRandomNumberIsAtMostTheValue) {
    for (const int32_t v : {1, 254}) {
        crt_srand(99);
        std::string seen;
        for (int frame = 0; frame < 600; ++frame) {
            fill(frame_a, [](size_t) { return 0xAu; });
            fill(frame_b, [](size_t) { return 0xBu; });
            render("strobo", v);
            seen += shown(frame_a);
        }
        crt_srand(99);
        std::string expected;
        for (int frame = 0; frame < 600; ++frame) expected += crt_rand() % 256 > v ? 'A' : 'B';
        EXPECT_EQ(seen, expected) << v;
    }
}

// ---- colour key ----

void key_down(uint8_t key, bool left_ctrl = true) {
    input_event = InputEvent{};
    input_event.event_type = INPUT_KEY_DOWN;
    input_event.key = key;
    input_event.lctrl = left_ctrl;
    input_event.rctrl = !left_ctrl;
    input_event.ctrl = 1;
    fader1_input();
}

void click(int32_t x, int32_t y) {
    input_event = InputEvent{};
    input_event.event_type = INPUT_MOUSE;
    input_event.view_x[1] = x;
    input_event.view_y[1] = y;
    input_event.view_button0[1] = 1;
    fader1_input();
}

TEST_F(TransitionsTest, ColourKeyPicksByCtrlXAndAClick) {
    fader1_select("colorkey");
    // B: dark pixels (all bytes below 4) in the left half, colours elsewhere.
    fill(frame_a, [](size_t) { return 0xAAAAAAu; });
    fill(frame_b, [](size_t i) { return i % 32 < 16 ? uint32_t(i % 4) * 0x010101u : 0x00804020u + uint32_t(i); });
    const std::vector<uint32_t> b = copy(frame_b);

    // Before any pick B shows everywhere, whatever the value.
    render("colorkey", 0);
    EXPECT_EQ(copy(frame_a), b);
    EXPECT_EQ(fetched_a + fetched_b, 2);

    click(3, 3);  // not picking yet
    key_down('X');
    EXPECT_EQ(pointer_marker, 1);
    click(5, 2);  // B there is a dark pixel
    fill(frame_a, [](size_t) { return 0xAAAAAAu; });
    render("colorkey", 200);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame_a[i], i % 32 < 16 ? 0xAAAAAAu : b[i]) << i;

    // Ctrl+C clears the set; Ctrl+Z ends picking, so a click picks nothing.
    key_down('C');
    key_down('Z');
    EXPECT_EQ(pointer_marker, 0);
    click(5, 2);
    fill(frame_a, [](size_t) { return 0xAAAAAAu; });
    render("colorkey", 128);
    EXPECT_EQ(copy(frame_a), b);
    // The right Control key alone does nothing.
    key_down('X', false);
    EXPECT_EQ(colorkey_pick_mode, 0);
}

TEST_F(TransitionsTest, AColourPickOutsideTheFramePicksNothing) {
    fader1_select("colorkey");
    fill(frame_b, [](size_t i) { return uint32_t(i); });
    const std::vector<uint32_t> b = copy(frame_b);
    key_down('X');
    log_reset_for_test();
    for (const auto& [x, y] : {std::pair{32, 0}, std::pair{0, 24}, std::pair{-1, 5}, std::pair{5000, 90000}}) {
        click(x, y);
        fill(frame_a, [](size_t) { return 0xAAAAAAu; });
        render("colorkey", 128);
        EXPECT_EQ(copy(frame_a), b) << x << "," << y;
        EXPECT_EQ(colorkey_pick_x, -1);
        EXPECT_EQ(colorkey_pick_y, -1);
    }
    EXPECT_TRUE(log_has("> faders < colour pick at 5000,90000 is outside the frame, nothing picked"));
    // Leaving the transition ends picking.
    fader1_select("cross");
    EXPECT_EQ(colorkey_pick_mode, 0);
    EXPECT_EQ(pointer_marker, 0);
}

// A click pushed through the mouse input onto the preview of fader 1's view reaches the
// transition as a mouse event and picks the frame pixel under it.
TEST_F(TransitionsTest, AClickOnThePreviewPicksTheFramePixelUnderIt) {
    fader1_select("colorkey");
    fill(frame_b, [](size_t i) { return uint32_t(i) * 0x040404u; });
    key_down('X');
    input_reset();
    engine_hooks.control.fader_input_by_index = [](int view) {
        if (view == 1) fader1_input();
    };
    screen_mode = 5;  // the preview shows view 1, fader 1's
    gui_preview_column = 0;
    // 32 x 24 fills the 640 x 480 preview: GUI (320, 240) is frame pixel (16, 12).
    mouse_state = MouseState{320, 240, 0, 1, 0, 0};
    input_mouse();
    EXPECT_EQ(colorkey_pick_x, 16);
    EXPECT_EQ(colorkey_pick_y, 12);
    fill(frame_a, [](size_t) { return 0xAAAAAAu; });
    render("colorkey", 128);
    const size_t picked = 12 * 32 + 16;
    EXPECT_EQ(frame_a[picked], 0xAAAAAAu) << "the picked colour is keyed out";
    EXPECT_EQ(frame_a[picked + 1], frame_b[picked + 1]);
    mouse_state = MouseState{};
    input_reset();
    screen_mode = 0;
    engine_hooks_reset();
}

// ---- luma cut and the keying operations ----

// B of pixel i has the brightness sum i (0..765), then 765.
void sums_into(uint32_t* frame, size_t n) {
    for (size_t i = 0; i < n; ++i) frame[i] = with_sum(int(std::min<size_t>(i, 765)));
}

TEST_F(TransitionsTest, LumaCutThresholds) {
    sums_into(frame_b, pixels());
    struct Case {
        const char* name;
        int32_t v;
        int lowest, highest;  // sums of B that show
    };
    const Case cases[] = {
        {"lumacut", 1, 763, 765},
        {"lumacut", 254, 4, 765},
        {"lumacutinv", 1, 0, 2},
        {"lumacutinv", 254, 0, 761},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.v));
        fill(frame_a, [](size_t) { return 0xFF000001u; });
        render(c.name, c.v, "luma");
        for (size_t i = 0; i < pixels(); ++i) {
            const int s = sum_of(frame_b[i]);
            ASSERT_EQ(frame_a[i], s >= c.lowest && s <= c.highest ? frame_b[i] : 0xFF000001u) << s;
        }
    }
}

TEST_F(TransitionsTest, LumaCutPassesByMixAndText) {
    // With "fader_mix" 0 and "rgb" both passes run: whole pixels above 465, then bytes above 155.
    mixer_state.fader_mix = 0;
    fill(frame_b, [](size_t i) { return uint32_t(i * 2654435761u) & 0x00FFFFFF; });
    fill(frame_a, [](size_t) { return 0x01020304u; });
    render("lumacut", 100, "rgb");
    EXPECT_EQ(fetched_a, 2);
    EXPECT_EQ(fetched_b, 2);
    for (size_t i = 0; i < pixels(); ++i) {
        const uint32_t bp = frame_b[i];
        uint32_t expected = sum_of(bp) > 465 ? bp : 0x01020304u;
        for (int c = 0; c < 3; ++c)
            if (byte_of(bp, c) > 155) expected = (expected & ~(0xFFu << (8 * c))) | (bp & (0xFFu << (8 * c)));
        ASSERT_EQ(frame_a[i], expected) << i;
    }
    // With "fader_mix" 1: "rgb" runs the byte pass alone, "luma" both.
    mixer_state.fader_mix = 1;
    render("lumacut", 100, "rgb");
    EXPECT_EQ(fetched_a + fetched_b, 2);
    render("lumacut", 100, "luma");
    EXPECT_EQ(fetched_a + fetched_b, 4);
    render("lumacutinv", 100, "lumacut");  // a word only "lumacut" takes
    EXPECT_EQ(fetched_a + fetched_b, 2);
}

TEST_F(TransitionsTest, KeyingOperationsAtTheirEnds) {
    std::vector<uint32_t> src(pixels()), dst;
    sums_into(src.data(), src.size());
    struct Case {
        const char* name;
        void (*op)(uint32_t*, const uint32_t*, int32_t);
        int32_t t;
        int lowest, highest;
    };
    const Case cases[] = {
        {"bright, t = 0", frame_key_bright, 0, 766, 766},  // nothing exceeds 765
        {"bright, t = 255", frame_key_bright, 255, 1, 765},
        {"dark, t = 0", frame_key_dark, 0, 0, 764},  // all but pure white
    };
    for (const Case& c : cases) {
        dst.assign(pixels(), 0xDEADBEEF);
        c.op(dst.data(), src.data(), c.t);
        for (size_t i = 0; i < pixels(); ++i) {
            const int s = sum_of(src[i]);
            ASSERT_EQ(dst[i], s >= c.lowest && s <= c.highest ? src[i] : 0xDEADBEEF) << c.name << " " << s;
        }
    }
}

TEST_F(TransitionsTest, OutlinesRunThroughMemoryOverTheInnerPixels) {
    // One bright source pixel at a time; the outline marks its four neighbours, wrapping at
    // the row ends, and never the outer first row, the first pixel of row 1 or the last W + 1.
    const int32_t W = 32, H = 24;
    std::vector<uint32_t> src(pixels(), 0), dst(pixels(), 0);
    const int64_t first = W + 1, last = int64_t{H - 1} * W - 2;
    for (const int64_t bright : {int64_t{0}, int64_t{W}, int64_t{2 * W - 1}, int64_t{2 * W}, int64_t{H * W - 1}, int64_t{5 * W + 7}}) {
        std::fill(src.begin(), src.end(), 0u);
        std::fill(dst.begin(), dst.end(), 0u);
        src[size_t(bright)] = 0xFFFFFF;
        frame_outline_bright(dst.data(), src.data(), 255, 0x123456);
        for (int64_t i = 0; i < W * H; ++i) {
            const bool neighbour = i == bright - 1 || i == bright + 1 || i == bright - W || i == bright + W;
            ASSERT_EQ(dst[size_t(i)], neighbour && i >= first && i <= last ? 0x123456u : 0u) << bright << " " << i;
        }
    }
    // Column 0 of row 2 takes the last pixel of row 1 as its left neighbour.
    std::fill(src.begin(), src.end(), 0xFFFFFFu);
    std::fill(dst.begin(), dst.end(), 0u);
    src[size_t(2 * W - 1)] = 0;
    frame_outline_dark(dst.data(), src.data(), 0, 7);
    EXPECT_EQ(dst[size_t(2 * W)], 7u);
    EXPECT_EQ(dst[size_t(2 * W + 1)], 0u);
}

// Bands of rows, run last first, each finding the mask as other calls left it, against the
// outline and key over the whole frame: a band's outline needs the mask of the rows either
// side of it. One pixel in seven is bright; the others sum to 15 at most.
TEST_F(TransitionsTest, OutlineAndKeyInBandsMatchTheWholeFrame) {
    const struct {
        int32_t w, h;
    } sizes[] = {{32, 24}, {7, 3}, {5, 1}};
    const std::vector<int32_t> cuts[] = {{0, 1, 2, 3, 1000}, {0, 11, 12, 13, 1000}, {-2, 5, 6, 1000}};
    for (const auto& size : sizes)
        for (const auto& bounds : cuts) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << ", cut at " << bounds[1]);
            use_screen(size.w, size.h);
            std::vector<uint32_t> src(pixels()), before(pixels());
            std::mt19937 random(uint32_t(size.w * 31 + bounds[1]));
            for (uint32_t& p : src) p = random() % 7 == 0 ? 0xFFFFFFu : with_sum(int(random() % 16));
            for (uint32_t& p : before) p = uint32_t(random());
            std::vector<uint32_t> whole = before, banded = before;
            frame_outline_bright(whole.data(), src.data(), 250, 0x00ABCDEFu);
            frame_key_bright(whole.data(), src.data(), 250);
            for (size_t k = bounds.size() - 1; k > 0; --k) {
                std::memset(fader_mask(), 1, pixels());
                frame_outline_bright_rows(banded.data(), src.data(), 250, 0x00ABCDEFu, bounds[k - 1], bounds[k]);
                frame_key_bright_rows(banded.data(), src.data(), 250, bounds[k - 1], bounds[k]);
            }
            EXPECT_EQ(banded, whole);
        }
}

// ---- luma key and luma shade ----

TEST_F(TransitionsTest, LumaKeyIsAHardEdgeAtKeyLevel127) {
    mixer_state.fader_key_level = 127;
    sums_into(frame_b, pixels());
    for (size_t i = 0; i < pixels(); ++i) frame_b[i] |= 0xFF000000u;
    fill(frame_a, [](size_t) { return 0x00000000u; });
    render("lumakey", 128, "luma");
    // Position 256 + s / 3: A up to 383, weight 127 at 384, B (weight 255) from 385.
    for (size_t i = 0; i < pixels(); ++i) {
        const int s = sum_of(frame_b[i]), position = 256 + s / 3;
        const int w = position <= 383 ? 0 : position == 384 ? 127 : 255;
        for (int c = 0; c < 4; ++c) ASSERT_EQ(byte_of(frame_a[i], c), byte_of(frame_b[i], c) * w / 256) << s;
    }
    // The fader's own block was built with its key level.
    const KeyRampBlock built = key_ramps[5];
    fader_build_key_ramp(5, 127);
    EXPECT_EQ(std::memcmp(&built, &key_ramps[5], sizeof built), 0);
}

TEST_F(TransitionsTest, LumaKeyByteModeAndItsEnds) {
    mixer_state.fader_key_level = 0;
    fill_random(frame_a, 6);
    fill_random(frame_b, 7);
    const std::vector<uint32_t> a = copy(frame_a), b = copy(frame_b);
    render("lumakey", 100, "rgb");
    fader_build_key_ramp(6, 0);
    for (size_t i = 0; i < pixels(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const int k = int(key_ramps[6].channel_rows[200 + byte_of(b[i], c)] / 256);
            ASSERT_EQ(byte_of(frame_a[i], c), uint8_t(row_at(127 - k, byte_of(a[i], c)) + row_at(k, byte_of(b[i], c))));
        }
        ASSERT_EQ(byte_of(frame_a[i], 3), byte_of(a[i], 3));
    }
    // Another text: neither fetch, nothing changed; value 0 A alone, 255 B alone.
    const std::vector<uint32_t> now = copy(frame_a);
    render("lumakey", 100, "other");
    EXPECT_EQ(fetched_a + fetched_b, 0);
    EXPECT_EQ(copy(frame_a), now);
    render("lumakey", 0, "luma");
    EXPECT_EQ(fetched_a + 10 * fetched_b, 1);
    render("lumakey", 255, "rgb");
    EXPECT_EQ(fetched_a + 10 * fetched_b, 10);
}

TEST_F(TransitionsTest, KeyLevelsAndModesByCtrlKeys) {
    fader1_select("lumashade");
    EXPECT_STREQ(mixer_state.fader_param, "luma");
    key_down('L');
    EXPECT_EQ(mixer_state.fader_key_level, 127);
    key_down('A');
    EXPECT_EQ(mixer_state.fader_key_level, 0);
    key_down('J');
    EXPECT_EQ(mixer_state.fader_key_level, 96);
    key_down('L', false);  // the right Control key alone
    EXPECT_EQ(mixer_state.fader_key_level, 96);
    key_down('X');
    EXPECT_STREQ(mixer_state.fader_param, "rgb");
    key_down('Z');
    EXPECT_STREQ(mixer_state.fader_param, "luma");
}

TEST_F(TransitionsTest, LumaShadeDarkensAByB) {
    mixer_state.fader_key_level = 0;
    mixer_state.fader_mix = 0;
    sums_into(frame_b, pixels());
    fill(frame_a, [](size_t) { return 0x80C0E0F0u; });
    render("lumashade", 254, "luma");
    EXPECT_EQ(fetched_a + fetched_b, 2);
    // Position 508 + s / 3 reaches B (row 127 of the key, row 0 of the shade) from s = 12.
    for (size_t i = 0; i < pixels(); ++i) {
        if (sum_of(frame_b[i]) >= 12) {
            ASSERT_EQ(frame_a[i], 0x80000000u) << sum_of(frame_b[i]);
        }
    }
    // frame_lumashade on a block of threshold 0: level 0 takes row 127 at each byte, level
    // 255 row 0 except where src's sum is below 6 (row 1).
    fader_build_key_ramp(0, 0);
    std::vector<uint32_t> dst(pixels(), 0x80C0E0F0u);
    frame_lumashade(0, dst.data(), frame_b, 0);
    for (size_t i = 0; i < pixels(); ++i)
        ASSERT_EQ(dst[i], 0x80000000u | uint32_t(row_at(127, 0xC0)) << 16 | uint32_t(row_at(127, 0xE0)) << 8 |
                              row_at(127, 0xF0));
    dst.assign(pixels(), 0x80C0E0F0u);
    frame_lumashade(0, dst.data(), frame_b, 255);
    for (size_t i = 0; i < pixels(); ++i) {
        const int k = sum_of(frame_b[i]) < 6 ? 1 : 0;
        ASSERT_EQ(dst[i], 0x80000000u | uint32_t(row_at(k, 0xC0)) << 16 | uint32_t(row_at(k, 0xE0)) << 8 |
                              row_at(k, 0xF0))
            << i;
    }
}

// ---- map transitions ----

TEST_F(TransitionsTest, MapShowsBWhereTheLevelIsInTheSet) {
    ASSERT_GE(fader_map_count, 1);
    uint8_t* map = fader_maps[0].map.pixels;
    for (size_t i = 0; i < pixels(); ++i) map[i] = uint8_t(i);
    mixer_state.fader_map = 0;
    fill(frame_b, [](size_t i) { return 0xB0000000u | uint32_t(i); });
    struct Case {
        int32_t v, p;
        std::vector<int> levels;  // levels that show B
    };
    std::vector<int> all_but_0;
    for (int l = 1; l < 256; ++l) all_but_0.push_back(l);
    const Case cases[] = {{254, 0, all_but_0}, {1, 10, {8, 9}}, {1, 0, {254, 255}}};
    for (const Case& c : cases) {
        mixer_state.fader_rotate_pos = c.p;
        fill(frame_a, [](size_t) { return 0xAu; });
        render("map", c.v);
        for (size_t i = 0; i < pixels(); ++i) {
            const bool in = std::find(c.levels.begin(), c.levels.end(), map[i]) != c.levels.end();
            ASSERT_EQ(frame_a[i], in ? frame_b[i] : 0xAu) << c.v << " " << c.p << " level " << int(map[i]);
        }
    }
    // With the outline on, the pixels beside the B region take the outline colour.
    mixer_state.fader_rotate_pos = 0;
    mixer_state.fader_outline = 1;
    mixer_frame.outline_rgb[0][0] = 0x11, mixer_frame.outline_rgb[0][1] = 0x22, mixer_frame.outline_rgb[0][2] = 0x33;
    fill(frame_a, [](size_t) { return 0xAu; });
    render("map", 1);  // levels 254, 255 show B: pixels 254, 255, 510, 511, ...
    EXPECT_EQ(frame_a[253], 0x112233u);
    EXPECT_EQ(frame_a[254], frame_b[254]);
    EXPECT_EQ(frame_a[256], 0x112233u);
    EXPECT_EQ(frame_a[254 + 32], 0x112233u);
    EXPECT_EQ(frame_a[100], 0xAu);
}

TEST_F(TransitionsTest, MapAlfaWeightsEachLevel) {
    uint8_t* map = fader_maps[0].map.pixels;
    for (size_t i = 0; i < pixels(); ++i) map[i] = uint8_t(i * 7);
    mixer_state.fader_map = 0;
    mixer_state.fader_rotate_pos = 0;
    struct Case {
        const char* name;
        int32_t v;
        int (*weight)(int level);
    };
    const Case cases[] = {
        {"mapalfa", 127, [](int l) { return std::max(l - 1, 0); }},
        {"mapalfa", 128, [](int l) { return l; }},
        {"mapalfa", 129, [](int l) { return std::min(l + 2, 255); }},
        {"mapalfarot", 128, [](int l) { return l < 128 ? 2 * l : 2 * (255 - l); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.v));
        fill_random(frame_a, 8);
        fill_random(frame_b, 9);
        const std::vector<uint32_t> a = copy(frame_a), b = copy(frame_b);
        render(c.name, c.v);
        for (int l = 0; l < 256; ++l) ASSERT_EQ(fader_level_tables[1][l], c.weight(l)) << l;
        for (size_t i = 0; i < pixels(); ++i)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(byte_of(frame_a[i], k),
                          byte_of(a[i], k) + floor_div((byte_of(b[i], k) - byte_of(a[i], k)) * c.weight(map[i]), 256));
    }
    EXPECT_EQ(fader_level_tables[1][0], 0);
    EXPECT_EQ(fader_level_tables[1][127], 254);
    EXPECT_EQ(fader_level_tables[1][255], 0);
}

// ---- stripes and the box ----

const uint8_t OUTLINE[3] = {0x12, 0x34, 0x56};

TEST_F(TransitionsTest, StripeRunsAreFramedByOneLineAboveAndBelow) {
    use_screen(1280, 720);
    mixer_state.fader_outline = 1;
    std::memcpy(mixer_frame.outline_rgb[0], OUTLINE, 3);
    fill(frame_a, [](size_t) { return 0xAu; });
    fill(frame_b, [](size_t) { return 0xBu; });
    crt_srand(5);
    render("stripe", 128, "48");
    crt_srand(5);
    std::vector<bool> taken;
    for (int y = 0; y < 720; y += 48) taken.push_back(crt_rand() % 256 <= 128);
    const uint32_t line = 0x123456;
    int runs = 0;
    for (int y = 0; y < 720; ++y) {
        const size_t k = size_t(y / 48);
        uint32_t expected = taken[k] ? 0xBu : 0xAu;
        const bool before_run = k + 1 < taken.size() && !taken[k] && taken[k + 1] && y == int(k + 1) * 48 - 1;
        const bool after_run = taken[k] == false && k > 0 && taken[k - 1] && y == int(k) * 48;
        if (before_run || after_run) expected = line;
        if (before_run) ++runs;
        for (int x = 0; x < 1280; x += 97) ASSERT_EQ(frame_a[size_t(y) * 1280 + x], expected) << y;
    }
    EXPECT_GT(runs, 1);
    // A height of 1 draws no lines.
    fill(frame_a, [](size_t) { return 0xAu; });
    render("stripe", 128, "1");
    for (size_t i = 0; i < pixels(); i += 101) ASSERT_NE(frame_a[i], line);
}

TEST_F(TransitionsTest, StripeHeightsByKeysAndUnusableTexts) {
    use_screen(32, 720);
    fader1_select("stripe");
    key_down('B');
    EXPECT_STREQ(mixer_state.fader_param, "16");
    key_down('L');
    EXPECT_STREQ(mixer_state.fader_param, "17");
    mixer_copy_text(mixer_state.fader_param, MIXER_NAME_SIZE, "719");
    key_down('L');
    EXPECT_STREQ(mixer_state.fader_param, "719");
    // A height that is not positive acts as 1 and is logged.
    log_reset_for_test();
    fill(frame_a, [](size_t) { return 0xAu; });
    fill(frame_b, [](size_t) { return 0xBu; });
    crt_srand(3);
    render("stripe", 254, "-5");
    crt_srand(3);
    for (int y = 0; y < 720; ++y) ASSERT_EQ(frame_a[size_t(y) * 32], crt_rand() % 256 <= 254 ? 0xBu : 0xAu) << y;
    EXPECT_TRUE(log_has("> faders < stripe height \"-5\" is not positive, 1 used"));
}

TEST_F(TransitionsTest, MoveboxOpensAroundTheMouse) {
    use_screen(1280, 720);
    fill(frame_a, [](size_t) { return 0xAu; });
    fill(frame_b, [](size_t) { return 0xBu; });
    input_event.pointer_x = 0;
    input_event.pointer_y = 0;
    render("movebox", 128);
    for (int y = 0; y < 720; y += 7)
        for (int x = 0; x < 1280; x += 3) {
            const bool inside = x <= 642 && y <= 360;
            ASSERT_EQ(frame_a[size_t(y) * 1280 + x], inside ? 0xBu : 0xAu) << x << "," << y;
        }
    EXPECT_EQ(frame_a[360 * 1280 + 642], 0xBu);
    EXPECT_EQ(frame_a[361 * 1280 + 642], 0xAu);
    EXPECT_EQ(frame_a[360 * 1280 + 643], 0xAu);
    // The outline frames the box one pixel outside it; off the screen the box is empty.
    mixer_state.fader_outline = 1;
    std::memcpy(mixer_frame.outline_rgb[0], OUTLINE, 3);
    fill(frame_a, [](size_t) { return 0xAu; });
    render("movebox", 128);
    EXPECT_EQ(frame_a[361 * 1280 + 100], 0x123456u);
    EXPECT_EQ(frame_a[100 * 1280 + 643], 0x123456u);
    input_event.pointer_x = 5000;
    fill(frame_a, [](size_t) { return 0xAu; });
    render("movebox", 128);
    for (size_t i = 0; i < pixels(); i += 13) ASSERT_EQ(frame_a[i], 0xAu);
}

TEST_F(TransitionsTest, BandsCopyWholeRowsAndColumns) {
    use_screen(64, 48);
    struct Case {
        const char* name;
        int32_t v;
        bool rows;
    };
    for (const Case& c : {Case{"1hstripe", 100, true}, Case{"hstripes", 200, true}, Case{"fatstripe", 128, true},
                          Case{"1vstripe", 100, false}, Case{"vstripes", 200, false}}) {
        fill(frame_a, [](size_t) { return 0xAu; });
        fill(frame_b, [](size_t) { return 0xBu; });
        crt_srand(11);
        render(c.name, c.v);
        int from_b = 0;
        // Every row (or column) is all A or all B.
        for (int i = 0; i < (c.rows ? 48 : 64); ++i) {
            const uint32_t first = c.rows ? frame_a[size_t(i) * 64] : frame_a[size_t(i)];
            for (int j = 0; j < (c.rows ? 64 : 48); ++j)
                ASSERT_EQ(c.rows ? frame_a[size_t(i) * 64 + j] : frame_a[size_t(j) * 64 + i], first) << c.name << " " << i;
            from_b += first == 0xBu;
        }
        EXPECT_GT(from_b, 0) << c.name;
    }
    // At 1 on 240 rows "hstripes" has no rows to share out and "1hstripe" a band of none.
    use_screen(8, 240);
    fill(frame_a, [](size_t) { return 0xAu; });
    fill(frame_b, [](size_t) { return 0xBu; });
    render("hstripes", 1);
    EXPECT_EQ(copy(frame_a), std::vector<uint32_t>(pixels(), 0xAu));
    render("1hstripe", 1);
    int rows_b = 0;
    for (int y = 0; y < 240; ++y) rows_b += frame_a[size_t(y) * 8] == 0xBu;
    EXPECT_EQ(rows_b, 0);  // h = 1 * 239 / 255 = 0
}
}  // namespace

namespace {
// Through the real composition: kernels that blend at 255 still have A to blend with.
TEST(TransitionsComposeTest, AlfaAndColourKeyKeepAAt255WithAndWithoutRenderThreads) {
    constexpr uint32_t C0 = 0x00204060, C1 = 0x00A0C0E0;  // B's alpha byte is 0
    std::vector<uint8_t> table(BLEND_TABLE_BYTES);
    for (int k = 0; k < 128; ++k)
        for (int x = 0; x < 256; ++x) table[k * 256 + x] = uint8_t(x * k / 127);
    uint8_t* saved = blend_table;
    for (const char* name : {"alfa", "colorkey"}) {
        for (const bool threads : {false, true}) {
            SCOPED_TRACE(std::string(name) + (threads ? " with render threads" : " inline"));
            mixer_test_reset(32, 16);
            blend_table = table.data();
            const uint32_t colours[4] = {C0, C1, 0x00010203, 0x00F0F0F0};
            ASSERT_TRUE(mixer_test_start(colours));
            fader1_select(name);
            colorkey_set[(0xE0 >> 2) | (0xC0 >> 2) << 6 | (0xA0 >> 2) << 12] = 1;  // B's colour keyed out
            const int32_t renders_before = mixer_test_renders(1);
            mixer_test_begin_frame(threads);
            mixer_frame.fader_effective[0] = 255;
            mixer_frame.fader_effective[1] = mixer_frame.fader_effective[2] = 0;
            mixer_render_frame(20);
            EXPECT_TRUE(frame_colour_is(frame_output, C0)) << std::hex << frame_output[0];
            EXPECT_EQ(mixer_test_renders(1), renders_before + 1);
        }
    }
    blend_table = saved;
    mixer_test_reset(32, 16);
}
}  // namespace
