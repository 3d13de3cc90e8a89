// The live capture source on a device of the test's own: the feed set up for a reported
// format, frames handed to the receiver directly. Ring and delays, dropped frames, the
// conversions, the display paths and tables, the finishing options, keys, lines, the load's
// failures, the cache picture and the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/capture.h"
#include "gfx/image_cache.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/video/capture.h"
#include "tests/sources/picture_fixture.h"

namespace {
class CaptureTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        engine_hooks.sources.capture_frame_receiver = capture_frame_receiver;
    }
    void TearDown() override {
        capture_release_for_test();
        PictureSourceTest::TearDown();
    }
    // The screen, the configuration lines and a device of this format, set up.
    bool setup(int32_t screen_w, int32_t screen_h, int32_t w, int32_t h, int32_t bits, int32_t format,
               const std::vector<std::string>& lines = {}) {
        reset(screen_w, screen_h);
        engine_hooks.sources.capture_frame_receiver = capture_frame_receiver;
        for (const std::string& line : lines) ini_add_line(line.c_str());
        return capture_setup_feed(w, h, bits, format);
    }
    // A new slot instance's state (one more user).
    CaptureState fresh() {
        CaptureState s{};
        call(capture_source, MSG_DEFAULTS, 0, &s);
        return capture_defaults;
    }
    std::vector<uint32_t> render(CaptureState& s, int slot = 0, InputEvent* input = nullptr) {
        std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1), 0x11223344u);
        call(capture_source, MSG_RENDER, slot, &s, frame.data(), nullptr, 0, input);
        frame.resize(size_t(screen_width) * screen_height);
        return frame;
    }
    // A 32-bit RGB frame of the feed's size, every pixel `value`.
    static std::vector<uint8_t> solid32(uint32_t value) {
        std::vector<uint32_t> px(size_t(capture_feed.frame_pixels), value);
        std::vector<uint8_t> bytes(px.size() * 4);
        std::memcpy(bytes.data(), px.data(), bytes.size());
        return bytes;
    }
    static void feed(const std::vector<uint8_t>& bytes) { capture_frame_receiver(bytes.data(), bytes.size()); }
    // A 32-bit frame whose stored pixel (x, r) is r << 12 | x.
    static std::vector<uint8_t> numbered32() {
        const int32_t w = capture_feed.frame_width, h = capture_feed.frame_height;
        std::vector<uint8_t> bytes(size_t(w) * h * 4);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = uint32_t(r) << 12 | uint32_t(x);
                std::memcpy(&bytes[(size_t(r) * w + x) * 4], &v, 4);
            }
        return bytes;
    }
    void press(CaptureState& s, uint8_t key, bool lctrl = false, bool rctrl = false) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = key;
        e.lctrl = lctrl;
        e.rctrl = rctrl;
        e.ctrl = lctrl || rctrl;
        call(capture_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    }
    void wheel(CaptureState& s, int32_t steps) {
        InputEvent e{};
        e.event_type = INPUT_MOUSE;
        e.wheel = steps;
        call(capture_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    }
    static uint32_t rgb(uint32_t p) { return p & 0xFFFFFFu; }
};

TEST_F(CaptureTest, DelaysPickEntriesBackFromTheNewestAndWrapAroundTheRing) {
    struct Case {
        int32_t ring, delay, shown;  // the frame number shown after frames 1..20
    } cases[] = {
        {16, 0, 20}, {16, 3, 17}, {16, 15, 5}, {16, 16, 20}, {16, 32, 20}, {16, -1, 5},
        {1, 0, 20},  {1, 5, 20},  {3, 1, 19},  {3, 4, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("N " + std::to_string(c.ring) + " delay " + std::to_string(c.delay));
        ASSERT_TRUE(setup(64, 48, 64, 48, 32, CAPFMT_RGB, {"capture_buffer_size=" + std::to_string(c.ring)}));
        CaptureState s = fresh();
        EXPECT_EQ(rgb(render(s)[0]), 0u) << "before any frame the ring is black";
        for (uint32_t n = 1; n <= 20; ++n) feed(solid32(n));
        s.frame_delay = c.delay;
        EXPECT_EQ(rgb(render(s)[100]), uint32_t(c.shown));
        capture_release_for_test();
    }
    // The size is held to 1..128; a text without a number reads as 0 and is held to 1.
    for (auto [line, size] : {std::pair{"capture_buffer_size=500", 128}, {"capture_buffer_size=0", 1},
                              {"capture_buffer_size=abc", 1}}) {
        ASSERT_TRUE(setup(64, 48, 64, 48, 32, CAPFMT_RGB, {line}));
        EXPECT_EQ(capture_feed.ring_size, size) << line;
        capture_release_for_test();
    }
}

TEST_F(CaptureTest, FramesAreDroppedWhileHeldWithoutUsersOrWhenShort) {
    ASSERT_TRUE(setup(64, 48, 64, 48, 32, CAPFMT_RGB));
    feed(solid32(7));
    EXPECT_EQ(capture_feed.ring_index.load(), 0) << "no slot instance yet";
    CaptureState s = fresh();
    feed(solid32(8));
    EXPECT_EQ(capture_feed.ring_index.load(), 1) << "the first frame goes into entry 1";
    // A buffer one byte short of a whole frame is dropped.
    std::vector<uint8_t> shorter = solid32(9);
    shorter.pop_back();
    feed(shorter);
    capture_frame_receiver(nullptr, 1 << 20);
    EXPECT_EQ(capture_feed.ring_index.load(), 1);
    // 'C' holds the ring for every slot and starts stepping from the newest entry.
    press(s, 'C');
    EXPECT_EQ(capture_feed.hold_frames.load(), 1);
    EXPECT_EQ(s.step_position, 1);
    feed(solid32(10));
    EXPECT_EQ(capture_feed.ring_index.load(), 1);
    EXPECT_EQ(rgb(render(s)[0]), 8u);
    press(s, 'C');
    feed(solid32(11));
    EXPECT_EQ(rgb(render(s)[0]), 11u);
    // The last instance leaves: frames are dropped again.
    call(capture_source, MSG_CLOSE, 0, &s);
    feed(solid32(12));
    EXPECT_EQ(capture_feed.ring_index.load(), 2);
}

TEST_F(CaptureTest, RgbFramesConvertByTheirBitCount) {
    struct Case {
        int32_t bits;
        std::vector<uint8_t> pixel;
        uint32_t stored;  // ring pixel, fourth byte included
    } cases[] = {
        {16, {0xFF, 0x7F}, 0x00F8F8F8u},          // 5-5-5 white: 248 each, no low bits
        {16, {0x1F, 0x00}, 0x000000F8u},          // blue only
        {16, {0xE0, 0x83}, 0x0000F800u},          // green only (bit 15 ignored)
        {24, {1, 2, 3}, 0x00030201u},
        {32, {1, 2, 3, 4}, 0x04030201u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        ASSERT_TRUE(setup(64, 48, 4, 2, c.bits, CAPFMT_RGB, {"capture_buffer_size=1"}));
        fresh();
        std::vector<uint8_t> frame;
        for (int i = 0; i < 8; ++i) frame.insert(frame.end(), c.pixel.begin(), c.pixel.end());
        feed(frame);
        EXPECT_EQ(capture_feed.capture_ring[0][5], c.stored);
        capture_release_for_test();
    }
    // YUY2 and UYVY keep the device's row order, I420 turns it; odd sizes convert whole pairs.
    ASSERT_TRUE(setup(64, 48, 7, 5, 16, CAPFMT_YUY2, {"capture_buffer_size=1"}));
    CaptureState s = fresh();
    EXPECT_EQ(capture_frame_bytes(), 70u);
    feed(std::vector<uint8_t>(70, 128));
    EXPECT_EQ(capture_feed.capture_ring[0][0], 0x00828282u);
    EXPECT_EQ(capture_feed.capture_ring[0][6], 0u) << "the odd last column stays as allocated";
    capture_release_for_test();
    ASSERT_TRUE(setup(64, 48, 6, 4, 12, CAPFMT_I420, {"capture_buffer_size=1"}));
    s = fresh();
    EXPECT_EQ(capture_frame_bytes(), 36u);
    std::vector<uint8_t> i420(36, 128);
    for (int x = 0; x < 6; ++x) i420[size_t(x)] = 235;  // the top row white
    feed(i420);
    EXPECT_EQ(rgb(capture_feed.capture_ring[0][3 * 6 + 2]), 0xFEFEFEu) << "the top row is the last stored row";
    EXPECT_EQ(rgb(capture_feed.capture_ring[0][2]), 0x828282u);
}

TEST_F(CaptureTest, DoublingPathsDrawTheFourModesAtScreenSize) {
    ASSERT_TRUE(setup(640, 480, 320, 240, 32, CAPFMT_RGB, {"capture_buffer_size=1"}));
    EXPECT_EQ(capture_feed.display_path, CAPPATH_DOUBLE);
    EXPECT_EQ(capture_feed.scale_table, nullptr);
    CaptureState s = fresh();
    feed(numbered32());
    auto px = [](int32_t x, int32_t stored_row) { return uint32_t(stored_row) << 12 | uint32_t(x); };
    // Screen (X, Y) for each mode, from the source pixels of the stored rows 239 downward.
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        s.display_mode = mode;
        const std::vector<uint32_t> f = render(s);
        for (int32_t Y : {0, 1, 2, 3, 6, 241, 478, 479})
            for (int32_t X : {0, 1, 2, 3, 4, 5, 6, 7, 318, 639}) {
                const uint32_t got = rgb(f[size_t(Y) * 640 + X]);
                uint32_t want = 0;
                if (mode == 0) want = px(X / 2, 239 - Y / 2);
                if (mode == 2) {
                    const int32_t k = X / 4, c = X % 4, row = 239 - Y / 2;
                    const bool upper = Y % 2 == 0;
                    const int32_t pick = upper ? (c == 0 || c == 3 ? 0 : 1) : (c == 0 || c == 3 ? 1 : 0);
                    want = px(2 * k + pick, row);
                }
                if (mode == 3) {
                    const int32_t j = Y / 4, k = X / 4, hi = 239 - 2 * j, lo = hi - 1;
                    const uint32_t P = px(2 * k, hi), Q = px(2 * k + 1, hi), R = px(2 * k, lo), S = px(2 * k + 1, lo);
                    const uint32_t rows[4][4] = {{P, R, Q, S}, {Q, S, P, R}, {R, P, S, Q}, {S, Q, R, P}};
                    want = rows[Y % 4][X % 4];
                }
                if (mode == 1) {
                    // Smooth: every even row at an even column is a source pixel as it is.
                    if (Y % 2 || X % 2) continue;
                    want = px(X / 2, 239 - Y / 2) & 0xFFFFFF;
                    EXPECT_EQ(got & 0xFEFEFE, want & 0xFEFEFE) << X << "," << Y;
                    continue;
                }
                EXPECT_EQ(got, want) << X << "," << Y;
            }
    }
    // The mode is saved whatever path the capture takes.
    s.display_mode = 2;
    s.frame_delay = 5;
    EXPECT_EQ(save_lines(capture_source, &s), (std::vector<std::string>{"320240_display_mesh2x2", "frame_delay,5"}));
}

TEST_F(CaptureTest, TablesAndNoScaleFollowTheScreenAndCaptureSizes) {
    struct Case {
        int32_t sw, sh, w, h;
        uint8_t path;
        bool scale, crop;
    } cases[] = {
        {640, 480, 640, 480, CAPPATH_DIRECT, false, false}, {800, 600, 320, 240, CAPPATH_TABLE, true, false},
        {640, 480, 1280, 720, CAPPATH_TABLE, true, true},   {1280, 720, 320, 240, CAPPATH_TABLE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " on " + std::to_string(c.sw));
        ASSERT_TRUE(setup(c.sw, c.sh, c.w, c.h, 32, CAPFMT_RGB, {"capture_buffer_size=1"}));
        EXPECT_EQ(capture_feed.display_path, c.path);
        EXPECT_EQ(capture_feed.scale_table != nullptr, c.scale);
        EXPECT_EQ(capture_feed.crop_table != nullptr, c.crop);
        CaptureState s = fresh();
        feed(numbered32());
        const std::vector<uint32_t> f = render(s);
        const int32_t W = c.sw, H = c.sh;
        // The corners: the top screen row shows the last stored row, the right edge the last column.
        EXPECT_EQ(rgb(f[0]), uint32_t(c.h - 1) << 12);
        EXPECT_EQ(rgb(f[size_t(H - 1) * W + W - 1]), uint32_t(c.w - 1));
        capture_release_for_test();
    }
    // 1:1 and centred: 320 x 240 on 800 x 600 at columns 240..559, rows 180..419, stored row 0
    // on top; black around.
    ASSERT_TRUE(setup(800, 600, 320, 240, 32, CAPFMT_RGB, {"capture_buffer_size=1", "capture_no_scale"}));
    CaptureState s = fresh();
    feed(numbered32());
    std::vector<uint32_t> f = render(s);
    EXPECT_EQ(rgb(f[180 * 800 + 240]), 0u);  // stored pixel (0, 0) is 0: look one further
    EXPECT_EQ(rgb(f[181 * 800 + 241]), 1u << 12 | 1u);
    EXPECT_EQ(rgb(f[419 * 800 + 559]), 239u << 12 | 319u);
    for (auto [x, y] : {std::pair{239, 300}, {560, 300}, {400, 179}, {400, 420}})
        EXPECT_EQ(rgb(f[size_t(y) * 800 + x]), 0u) << x << "," << y;
    capture_release_for_test();
    // 1280 x 720 on 800 x 600 with no_scale shows its central 800 x 600.
    ASSERT_TRUE(setup(800, 600, 1280, 720, 32, CAPFMT_RGB, {"capture_buffer_size=1", "capture_no_scale"}));
    s = fresh();
    feed(numbered32());
    f = render(s);
    EXPECT_EQ(rgb(f[0]), 60u << 12 | 240u);
    EXPECT_EQ(rgb(f[599 * 800 + 799]), 659u << 12 | 1039u);
}

TEST_F(CaptureTest, PanCropFollowsTheMouseHeldInsideTheView) {
    ASSERT_TRUE(setup(64, 48, 100, 80, 32, CAPFMT_RGB, {"capture_buffer_size=1"}));
    CaptureState s = fresh();
    feed(numbered32());
    press(s, 'Z');
    ASSERT_EQ(s.pan_crop, 1);
    struct Case {
        int32_t mx, my;
        uint32_t top_left;  // stored (x, row) shown at the screen's top left
    } cases[] = {
        {0, 0, 79u << 12 | 0u},          // the picture's top left
        {63, 47, 47u << 12 | 36u},       // its bottom right corner: the last column, stored row 0 at the bottom
        {-500, -500, 79u << 12 | 0u},    // outside the view: held at its edge
        {9999, 9999, 47u << 12 | 36u},
    };
    for (const Case& c : cases) {
        InputEvent e{};
        e.pointer_x = c.mx;
        e.pointer_y = c.my;
        const std::vector<uint32_t> f = render(s, 0, &e);
        EXPECT_EQ(rgb(f[0]), c.top_left) << c.mx << "," << c.my;
        if (c.mx > 0) { EXPECT_EQ(rgb(f[47 * 64 + 63]), 99u) << "bottom right of the capture"; }
    }
    // A capture smaller than the screen never pans.
    capture_release_for_test();
    ASSERT_TRUE(setup(64, 48, 32, 24, 32, CAPFMT_RGB));
    CaptureState small = fresh();
    press(small, 'Z');
    EXPECT_EQ(small.pan_crop, 0);
}

TEST_F(CaptureTest, FinishingOptionsAreLaidOutFromTheScreenSize) {
    for (auto [W, H] : {std::pair{640, 480}, {1280, 720}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        ASSERT_TRUE(setup(W, H, W, H, 32, CAPFMT_RGB, {"capture_buffer_size=1", "capture_16:9"}));
        CaptureState s = fresh();
        feed(solid32(0x00C0C0C0u));
        std::vector<uint32_t> f = render(s);
        const int32_t band = H / 8;  // 60 rows at 480
        EXPECT_EQ(rgb(f[size_t(band - 1) * W + W / 2]), 0u);
        EXPECT_EQ(rgb(f[size_t(band) * W + W / 2]), 0xC0C0C0u);
        EXPECT_EQ(rgb(f[size_t(H - band - 1) * W + 7]), 0xC0C0C0u);
        EXPECT_EQ(rgb(f[size_t(H - band) * W + 7]), 0u);
        // With both, the zoom enlarges the centre of the letterboxed frame: exactly its picture.
        press(s, 'Q');
        f = render(s);
        for (int32_t y : {0, band, H / 2, H - 1}) EXPECT_GE(f[size_t(y) * W + W / 2] & 0xFF, 0xBCu) << "row " << y;
        // The zoom alone takes the centre three quarters: a frame whose border is dark and
        // centre light shows light to its edges.
        press(s, 'W');
        std::vector<uint8_t> framed = solid32(0x00101010u);
        for (int32_t y = H / 8; y < H - H / 8; ++y)
            for (int32_t x = W / 8; x < W - W / 8; ++x) std::memset(&framed[(size_t(y) * W + x) * 4], 0xC0, 3);
        feed(framed);
        f = render(s);
        EXPECT_GE(f[0] & 0xFF, 0xBCu);
        EXPECT_GE(f[size_t(H - 1) * W + W - 1] & 0xFF, 0xBCu);
        capture_release_for_test();
    }
    // The flip turns the finished frame upside down (YUY2's row order upright).
    ASSERT_TRUE(setup(64, 48, 64, 48, 32, CAPFMT_RGB, {"capture_buffer_size=1", "capture_flip_vert"}));
    CaptureState s = fresh();
    feed(numbered32());
    EXPECT_EQ(rgb(render(s)[0]), 0u) << "stored row 0 on top";
    press(s, 'V');
    EXPECT_EQ(rgb(render(s)[0]), 47u << 12);
}

TEST_F(CaptureTest, KeysWheelAndParameterLines) {
    ASSERT_TRUE(setup(64, 48, 64, 48, 32, CAPFMT_RGB));
    CaptureState s = fresh();
    EXPECT_EQ(s.display_mode, 1);
    const int32_t delays[10] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 32};
    for (int d = 0; d < 10; ++d) {
        press(s, uint8_t('0' + d), true);
        EXPECT_EQ(s.frame_delay, delays[d]) << "left Ctrl " << d;
    }
    press(s, '2', false, true);
    EXPECT_EQ(s.frame_delay, 32) << "right Ctrl digits do nothing";
    press(s, 'R', true);
    EXPECT_EQ(s.random_frame, 0) << "Ctrl letters do nothing";
    // Any mouse event brings the delay back into the ring; the wheel moves it inside.
    wheel(s, 0);
    EXPECT_EQ(s.frame_delay, 15);
    wheel(s, 4);
    EXPECT_EQ(s.frame_delay, 11);
    wheel(s, 100);
    EXPECT_EQ(s.frame_delay, 0);
    wheel(s, -3);
    EXPECT_EQ(s.frame_delay, 3);
    // One stepping mode at a time.
    press(s, 'R');
    press(s, 'B');
    EXPECT_EQ(s.random_frame, 0);
    EXPECT_EQ(s.step_back, 1);
    press(s, 'F');
    EXPECT_EQ(s.step_back, 0);
    EXPECT_EQ(s.step_forward, 1);
    press(s, 'F');
    EXPECT_EQ(s.step_forward, 0);
    for (int m = 0; m < 4; ++m) {
        press(s, uint8_t('1' + m));
        EXPECT_EQ(s.display_mode, m);
    }
    struct Line {
        const char* text;
        int32_t mode, delay;
    } lines[] = {
        {"320240_display_norm", 0, 3},  {"320240_display_mesh4x4", 3, 3}, {"frame_delay,-40", 3, -40},
        {"frame_delay,7x", 3, 7},        {"frame_delay,abc", 3, 0},        {"frame_delayx,9", 3, 0},
        {"320240_display_smooth,1", 1, 0}, {"", 1, 0},
    };
    for (const Line& l : lines) {
        call(capture_source, MSG_PARSE, 0, &s, nullptr, l.text);
        EXPECT_EQ(s.display_mode, l.mode) << l.text;
        EXPECT_EQ(s.frame_delay, l.delay) << l.text;
    }
    CaptureState back = fresh();
    for (const std::string& line : save_lines(capture_source, &s)) call(capture_source, MSG_PARSE, 0, &back, nullptr, line.c_str());
    EXPECT_EQ(save_lines(capture_source, &back), save_lines(capture_source, &s));
}

TEST_F(CaptureTest, RefusedFormatsAndFailedAllocationsFailTheLoad) {
    struct Case {
        int32_t bits, format;
    } refused[] = {{8, CAPFMT_RGB}, {12, CAPFMT_RGB}, {24, CAPFMT_UNKNOWN}, {16, 7}};
    for (const Case& c : refused) {
        EXPECT_FALSE(setup(64, 48, 64, 48, c.bits, c.format)) << c.bits << " " << c.format;
        EXPECT_TRUE(log_has("capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes."));
        EXPECT_EQ(capture_feed.feed_ready.load(), 0);
    }
    // Each allocation of the setup in turn fails: the load fails and nothing stays half made.
    for (int n = 1; n <= 5; ++n) {
        reset(64, 48);
        ini_add_line("capture_buffer_size=2");
        const int64_t before = mem_counter.load();
        alloc_mem_fail_nth(n);
        const bool ok = capture_setup_feed(100, 80, 32, CAPFMT_RGB);
        alloc_mem_fail_nth(0);
        SCOPED_TRACE("allocation " + std::to_string(n));
        if (n <= 5) { EXPECT_FALSE(ok); }
        EXPECT_EQ(capture_feed.feed_ready.load(), 0);
        CaptureState s = fresh();
        EXPECT_EQ(rgb(render(s)[0]), 0u) << "a failed feed shows black";
        capture_release_for_test();
        EXPECT_LE(mem_counter.load(), before + 64 * 48 * 4);
    }
    // Without a device the real setup fails the load.
    reset(64, 48);
    ModuleCall c;
    EXPECT_FALSE(capture_setup(&c));
    EXPECT_EQ(c.load_failed, 1);
}

TEST_F(CaptureTest, TheCachePictureHoldsTheFirstFinishedFrameOfEachEngineFrame) {
    ASSERT_TRUE(setup(64, 48, 64, 48, 32, CAPFMT_RGB, {"capture_buffer_size=2"}));
    Picture* shared = img_cache_find("<live-capture>");
    ASSERT_EQ(shared, &capture_picture);
    CaptureState a = fresh(), b = fresh();
    feed(solid32(0x00000005u));
    feed(solid32(0x00000006u));
    b.frame_delay = 1;
    time_now = 1000;
    render(a);
    render(b);
    const auto* pixels = reinterpret_cast<const uint32_t*>(capture_picture.pixels);
    EXPECT_EQ(pixels[10], 0xFF000006u) << "the first render of the frame, fourth byte 255";
    time_now = 1040;
    const std::vector<uint32_t> f = render(b);
    EXPECT_EQ(pixels[10], 0xFF000005u);
    EXPECT_EQ(f[10] >> 24, 0u) << "the slot's frame keeps its own fourth bytes";
}

TEST_F(CaptureTest, ThePanelRendersIntoItsOwnFrameAndShowsTheSlotsThumbnail) {
    ASSERT_TRUE(setup(160, 120, 160, 120, 32, CAPFMT_RGB, {"capture_buffer_size=1", "capture_16:9"}));
    ModuleCall gui;
    capture_source(MSG_GUI, &gui);
    ASSERT_EQ(gui.gui_page, &capture_panel);
    for (const Picture& t : capture_thumbs) {
        ASSERT_NE(t.pixels, nullptr);
        EXPECT_EQ(t.width, 80);
        EXPECT_EQ(t.height, 60);
    }
    // Slot 2 shows the source through the registry, as the refresh renders it from there.
    CaptureState s = fresh();
    feed(solid32(0x00336699u));
    const ModuleProc saved_proc = module_registry[MODULE_ROW_CAPTURE].proc;
    module_registry[MODULE_ROW_CAPTURE].proc = capture_source;
    source_slots[2].module = MODULE_ROW_CAPTURE;
    uint8_t* const saved_state = source_slots[2].state;
    source_slots[2].state = reinterpret_cast<uint8_t*>(&s);
    source_page_panel = 0;
    source_page_slot[0] = 2;
    // The work frames keep their buffers and contents: the letterbox of the panel's render
    // never trades its frame for them.
    uint32_t* const work = frame_current;
    uint32_t* const scratch = frame_scratch[2];
    std::fill(scratch, scratch + size_t(screen_width) * screen_height, 0x00ABCDEFu);
    GuiMsgFnDesc* refresh = nullptr;
    GuiPictureDesc* picture = nullptr;
    for (GuiWidget* w = capture_panel.widgets; w; w = w->next) {
        if (w->type == GUI_WIDGET_MSG_FN) refresh = static_cast<GuiMsgFnDesc*>(w->descriptor);
        if (w->type == GUI_WIDGET_PICTURE) picture = static_cast<GuiPictureDesc*>(w->descriptor);
    }
    ASSERT_NE(refresh, nullptr);
    ASSERT_NE(picture, nullptr);
    refresh->callback(GUI_MSG_REFRESH);
    EXPECT_EQ(picture->picture, &capture_thumbs[2]);
    const auto* thumb = reinterpret_cast<const uint32_t*>(capture_thumbs[2].pixels);
    EXPECT_EQ(thumb[30 * 80 + 40] & 0xFFFFFF, 0x336699u) << "the thumbnail of the slot's own render";
    EXPECT_EQ(thumb[0] & 0xFFFFFF, 0u) << "with its letterbox band";
    EXPECT_EQ(capture_thumb_fresh[2].load(), 0);
    EXPECT_EQ(frame_current, work);
    EXPECT_EQ(frame_scratch[2], scratch);
    EXPECT_EQ(scratch[100], 0x00ABCDEFu);
    source_slots[2].module = -1;
    source_slots[2].state = saved_state;
    module_registry[MODULE_ROW_CAPTURE].proc = saved_proc;
}
}  // namespace
