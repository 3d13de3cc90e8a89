// Output callbacks (1:1, letterbox, band, aspect crop), the GUI copy, the present step and
// its recreation timing.
#include "gfx/gfxlib_init.h"
#include "app/output.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/display.h"
#include "app/frame_sink.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/timing.h"
#include "display_fixture.h"
#include "gfx/gui_dirty.h"

namespace {
// Marks surface pixels the callback has not written. The largest value fill_frame makes for 1280 x
// 720 is 719 << 12 | 1279 = 0x2CF4FF, so no copied frame pixel can equal it.
constexpr uint32_t UNTOUCHED = 0xfeedface;

// Each frame pixel tells where it came from: row << 12 | column.
void fill_frame(DisplayTestScope& scope, int32_t w, int32_t h) {
    // The column has the low 12 bits to itself, so values stay distinct for widths up to 4096. Row
    // 100, column 5 gives 100 << 12 | 5 = 0x64005.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) scope.frame[size_t(y) * w + x] = uint32_t(y) << 12 | uint32_t(x);
}

// The arguments of the last scaler call. Pointers are kept as pixel offsets, so the expected
// values can be plain constants in a table although the surface's address changes with each case.
struct ScaleCall {
    int calls = 0;
    int64_t dst_offset = 0;  // pixels from the surface start
    int32_t dw = 0, dh = 0;
    int64_t src_offset = 0;  // pixels from frame_output
    int32_t sw = 0, sh = 0, src_pitch = 0, dst_pitch = 0;
};
ScaleCall scale_call;
// The base that dst_offset is measured from. It has to be set before the callback runs, because
// the scaler receives a pointer that may already be moved down past the top margin.
uint32_t* surface_start = nullptr;

// Takes the scaler's place and writes no pixels, so a case that uses it checks the chosen regions
// and pitches, not the picture.
void recording_scaler(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                      int32_t src_pitch, int32_t dst_pitch) {
    ++scale_call.calls;
    scale_call.dst_offset = dst - surface_start;
    scale_call.dw = dw;
    scale_call.dh = dh;
    scale_call.src_offset = src - frame_output;
    scale_call.sw = sw;
    scale_call.sh = sh;
    scale_call.src_pitch = src_pitch;
    scale_call.dst_pitch = dst_pitch;
}

TEST(Output, ModesChooseCopyOrScaledRegion) {
    struct Case {
        const char* name;
        int32_t W, H;
        bool nostretch, keep_aspect;
        // The margin is cut from both sides: 190 leaves 1280 - 2 * 190 = 900 columns, starting at
        // 190. first and last are both inclusive, so 100 and 199 make a band of 100 rows.
        int32_t margin, first, last;
        bool want_scaled;
        // In the letterbox cases the picture keeps the whole frame's shape: 1280 columns need 720
        // rows, and (1024 - 720) / 2 = 152 rows stay free above it. A band is stretched to those
        // same 720 rows. On a 600-row display the 720 rows do not fit, so the offset is 0 and the
        // full height is used.
        int64_t dst_offset;
        int32_t dw, dh;
        // Cropping moves the source start by columns and a band moves it by whole rows: margin 190
        // gives 190, first row 100 gives 100 * 1280 = 128000.
        int64_t src_offset;
        int32_t sw, sh;
    };
    // Frame 1280 x 720.
    const Case cases[] = {
        {"same size copies whatever the flags say", 1280, 720, true, true, 50, 0, 719, false, 0, 0, 0, 0, 0,
         0},
        {"letterbox on 1280x1024: 152 rows down", 1280, 1024, true, false, 0, 0, 719, true, 152 * 1280, 1280,
         720, 0, 1280, 720},
        {"letterbox on a wider display fills it", 1280, 600, true, false, 0, 0, 719, true, 0, 1280, 600, 0,
         1280, 720},
        {"letterbox of a band", 1280, 1024, true, false, 0, 100, 199, true, 152 * 1280, 1280, 720, 100 * 1280,
         1280, 100},
        {"band rows 0..99 to the whole display", 1280, 1024, false, false, 0, 0, 99, true, 0, 1280, 1024, 0,
         1280, 100},
        {"aspect crop uses columns 190..1089", 1280, 1024, false, true, 190, 0, 719, true, 0, 1280, 1024, 190,
         900, 720},
        {"negative margin crops nothing", 1920, 720, false, true, -300, 0, 719, true, 0, 1920, 720, 0, 1280,
         720},
        {"plain scale", 1920, 1080, false, false, 0, 0, 719, true, 0, 1920, 1080, 0, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayTestScope scope(1280, 720);
        fill_frame(scope, 1280, 720);
        engine_options.output_width = c.W;
        engine_options.output_height = c.H;
        engine_options.output_nostretch = c.nostretch;
        engine_options.output_keep_aspect = c.keep_aspect;
        engine_options.output_aspect_margin = c.margin;
        engine_options.output_scanline_first = c.first;
        engine_options.output_scanline_last = c.last;
        output_scaler = recording_scaler;
        // Cleared for every case, so that the call count and the arguments belong to this callback
        // alone.
        scale_call = ScaleCall{};
        std::vector<uint32_t> surface(size_t(c.W) * c.H, UNTOUCHED);
        surface_start = surface.data();
        // The callback takes its pitch in bytes, while the scaler is given pitches in pixels. For
        // a 1920-pixel surface 7680 goes in and dst_pitch must come out as 1920.
        output_frame_callback(surface.data(), c.W * 4);
        // Equal sizes take the plain copy, so the scaler must stay idle and the surface must match
        // the frame pixel for pixel, even with both flags and a margin of 50 set.
        if (!c.want_scaled) {
            EXPECT_EQ(scale_call.calls, 0);
            EXPECT_EQ(surface, std::vector<uint32_t>(scope.frame.begin(), scope.frame.begin() + 1280 * 720));
            continue;
        }
        // Fatal, since the recorded fields mean nothing unless exactly one call filled them.
        ASSERT_EQ(scale_call.calls, 1);
        EXPECT_EQ(scale_call.dst_offset, c.dst_offset);
        EXPECT_EQ(scale_call.dw, c.dw);
        EXPECT_EQ(scale_call.dh, c.dh);
        EXPECT_EQ(scale_call.src_offset, c.src_offset);
        EXPECT_EQ(scale_call.sw, c.sw);
        EXPECT_EQ(scale_call.sh, c.sh);
        // The source pitch stays the full frame width even when sw is 900: a crop skips the cut
        // columns but must still step over them from row to row.
        EXPECT_EQ(scale_call.src_pitch, 1280);
        EXPECT_EQ(scale_call.dst_pitch, c.W);
    }
}

TEST(Output, LetterboxWritesRows152To871AndLeavesTheMarginsUntouched) {
    DisplayTestScope scope(1280, 720);
    fill_frame(scope, 1280, 720);
    engine_options.output_width = 1280;
    engine_options.output_height = 1024;
    engine_options.output_nostretch = 1;
    std::vector<uint32_t> surface(size_t(1280) * 1024, UNTOUCHED);
    // This test runs the real bilinear scaler instead of the recorder, so its weights are prepared
    // before the callback.
    gfx_bilinear_weights_build();
    output_frame_callback(surface.data(), 1280 * 4);  // the default scaler: the library's bilinear one
    for (int32_t y = 0; y < 1024; ++y) {
        // The picture's last row is 152 + 720 - 1 = 871, which leaves 1024 - 872 = 152 rows below
        // it, as many as above.
        const bool picture = y >= 152 && y <= 871;
        // The left edge, the middle and the right edge of each row, enough to show a row that was
        // filled only partly.
        for (int32_t x : {0, 639, 1279}) {
            // The scaler writes blue, green and red and keeps the surface's fourth byte.
            const uint32_t got = surface[size_t(y) * 1280 + x];
            if (picture)
                ASSERT_NE(got & 0xFFFFFF, UNTOUCHED & 0xFFFFFF) << "row " << y << " column " << x;
            else
                ASSERT_EQ(got, UNTOUCHED) << "row " << y << " column " << x;
        }
    }
    // Its first pixel is the bilinear sample of frame pixel (0, 0), which is 0.
    EXPECT_EQ(surface[size_t(152) * 1280], UNTOUCHED & 0xFF000000u);
}

TEST(Output, ABackBufferNoScreenShowsGetsNoCopyButTheLogoStillReachesTheFrame) {
    DisplayTestScope scope(64, 32);
    fill_frame(scope, 64, 32);
    engine_options.output_width = 64;
    engine_options.output_height = 32;
    scope.fake.shown = false;  // headless: nothing reads the back buffer
    std::vector<uint32_t> surface(size_t(64) * 32, UNTOUCHED);
    output_frame_callback(surface.data(), 64 * 4);
    EXPECT_EQ(surface, std::vector<uint32_t>(surface.size(), UNTOUCHED));

    // The shutdown logo still goes into frame_output, which the frame sink takes: a 2 x 2
    // logo added at the centre.
    std::vector<uint32_t> logo(4, 0x00101010u);
    output_logo_c.kind = PICTURE_COLOR;
    output_logo_c.width = output_logo_c.height = 2;
    output_logo_c.pixels = reinterpret_cast<uint8_t*>(logo.data());
    // The top left pixel of the centred logo: column (64 - 2) / 2 = 31, row (32 - 2) / 2 = 15. It
    // is read before the second callback, which changes frame_output in place.
    const uint32_t before = frame_output[15 * 64 + 31];
    app_state = 2;
    output_frame_callback(surface.data(), 64 * 4);
    app_state = 0;
    // The picture points into the local vector, so it is emptied before that memory goes away.
    output_logo_c = Picture{};
    EXPECT_NE(frame_output[15 * 64 + 31], before);
    EXPECT_EQ(surface, std::vector<uint32_t>(surface.size(), UNTOUCHED));
}

TEST(Output, GuiCopyIsClippedToTheSmallerSize) {
    struct Case {
        int32_t gui_w, gui_h;  // the GUI display's mode
        int32_t pitch_pixels;  // the surface's row
    };
    // A surface equal to the 64 x 32 frame, one smaller both ways, and one larger with 28 padding
    // pixels per row. In the last, columns 64 to 127 and rows 32 to 49 must stay untouched.
    const Case cases[] = {{64, 32, 64}, {40, 20, 40}, {100, 50, 128}};
    for (const Case& c : cases) {
        DisplayTestScope scope(64, 32);
        fill_frame(scope, 64, 32);
        gui_width = c.gui_w;
        gui_height = c.gui_h;
        std::vector<uint32_t> surface(size_t(c.pitch_pixels) * c.gui_h, UNTOUCHED);
        gui_frame_callback(surface.data(), c.pitch_pixels * 4);
        for (int32_t y = 0; y < c.gui_h; ++y)
            for (int32_t x = 0; x < c.pitch_pixels; ++x) {
                const bool copied = x < std::min(64, c.gui_w) && y < std::min(32, c.gui_h);
                ASSERT_EQ(surface[size_t(y) * c.pitch_pixels + x],
                          copied ? (uint32_t(y) << 12 | uint32_t(x)) : UNTOUCHED)
                    << c.gui_w << "x" << c.gui_h << " at " << x << "," << y;
            }
    }
}

// Output presents failing every 20 ms frame: reopened at once the first time, then not
// again within 251 ms.
TEST(Output, FailingOutputPresentsRecreateAtMostEvery251Ms) {
    struct Case {
        const char* name;
        int32_t start;
        bool windowed_gui;
        std::vector<int32_t> want_times;
    };
    const Case cases[] = {
        {"first failure after a quiet period acts at once", 300, false, {300, 560, 820, 1080}},
        {"start value -1: a failure at 0 ms waits for 251 ms", 0, false, {260, 520, 780}},
        {"the windowed GUI flag only moves the time", 300, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayTestScope scope(64, 32);
        ASSERT_EQ(displays_init(), 0);
        ASSERT_EQ(engine_options.display_role_primary, DISPLAY_OUTPUT);
        tgt_dirty_on = c.windowed_gui;
        // Set after displays_init, so the display opens normally and the failures begin with the
        // first present.
        scope.fake.lock_fails = true;
        std::vector<int32_t> recreated;
        // Times are multiples of 20 ms, so the first step past a 251 ms wait comes 260 ms after
        // the last recreation: 300, 560, 820, 1080. From the start value -1, the step at 240 has
        // waited 241 ms and the one at 260 has waited 261, hence 260, 520, 780.
        for (int32_t t = c.start; t <= c.start + 800; t += 20) {
            time_now = t;
            // Cleared at every step, so a "surfaces" call found afterwards was made by this
            // present and dates the recreation.
            scope.fake.calls.clear();
            displays_present();
            if (scope.fake.count("surfaces") > 0) recreated.push_back(t);
        }
        EXPECT_EQ(recreated, c.want_times);
        EXPECT_EQ(scope.log_lines("recreate output"), static_cast<int>(c.want_times.size()));
        if (c.windowed_gui) {
            // The time moves at 300, 560, 820 and 1080 although nothing is reopened, and 1080 is
            // the start plus 780.
            EXPECT_EQ(output_recreate_time, c.start + 780);  // renewed every 260 ms from the first failure
        }
    }
}

TEST(Output, PresentStepGoesSecondaryFirstAndCountsOnlyOutputFailures) {
    DisplayTestScope scope(64, 32);
    scope.fake.reported = {0, 1};
    engine_options.display_role_primary = DISPLAY_GUI;
    engine_options.display_role_secondary = DISPLAY_OUTPUT;
    ASSERT_EQ(displays_init(), 0);
    time_now = 1000;
    scope.fake.calls.clear();
    displays_present();
    EXPECT_EQ(scope.fake.flips, 2);
    EXPECT_EQ(scope.fake.count("flip"), 2);

    // A GUI display that fails is left alone; no recreation.
    scope.fake.lock_fails = true;
    // With these roles display 1 is the output; the fake reports its creation as "create 1" and
    // the GUI's as "create -1".
    display_close(display_find(display_list, 1));  // the output display goes away too...
    scope.fake.calls.clear();
    displays_present();
    EXPECT_EQ(scope.log_lines("recreate output"), 1);  // ...and only its failure reopens it
    EXPECT_EQ(scope.fake.count("create 1"), 1);
    EXPECT_EQ(scope.fake.count("create -1"), 0);

    // While released, the GUI display is not presented at all.
    scope.fake.lock_fails = false;
    displays_released = 1;
    time_now = 1100;
    scope.fake.calls.clear();
    displays_present();
    // The one lock belongs to the output, which was reopened above; a GUI present would add a
    // second.
    EXPECT_EQ(scope.fake.count("lock"), 1);
}

TEST(Output, RecreateCommandsReopenByRole) {
    DisplayTestScope scope(64, 32);
    scope.fake.reported = {0, 1};
    engine_options.display_role_primary = DISPLAY_GUI;
    engine_options.display_role_secondary = DISPLAY_OUTPUT;
    ASSERT_EQ(displays_init(), 0);
    scope.fake.calls.clear();
    output_recreate();
    EXPECT_EQ(scope.fake.count("create 1"), 1);
    EXPECT_EQ(scope.fake.count("create -1"), 0);
    EXPECT_EQ(scope.log_lines("recreate output"), 1);

    scope.fake.calls.clear();
    gui_redraw_count = 2;
    // The flag and the input fields below start out nonzero, so the zeros expected after the call
    // prove that it reset them.
    displays_released = 1;
    input_event.ctrl = input_event.ralt = input_event.shift = 1;
    input_event.modifiers = MOD_CTRL | MOD_ALT;
    gui_displays_recreate();
    EXPECT_EQ(scope.fake.count("create -1"), 1);
    EXPECT_EQ(scope.fake.count("create 1"), 0);
    EXPECT_EQ(scope.fake.count("cursor off"), 1);
    EXPECT_EQ(scope.fake.count("capture 3"), 1);
    EXPECT_EQ(scope.log_lines("d recreate"), 1);
    EXPECT_EQ(displays_released.load(), 0);
    EXPECT_EQ(gui_rebuild, 2);
    // The OR is 0 only if all four fields are 0, so no held modifier outlives the recreation.
    EXPECT_EQ(input_event.ctrl | input_event.ralt | input_event.shift | input_event.modifiers, 0);
}
}  // namespace

namespace {
// The reset key's three calls, in its order: every display that has a role is open again
// afterwards, the GUI as the only display included (nothing else would be left to take keys).
TEST(Output, TheResetKeysCallsReopenEveryDisplayTheyReleased) {
    struct Case {
        const char* name;
        std::vector<int> monitors;
        int8_t primary, secondary;
    };
    const Case cases[] = {
        {"the GUI alone", {0}, DISPLAY_GUI, DISPLAY_OUTPUT},
        {"GUI and output", {0, 1}, DISPLAY_GUI, DISPLAY_OUTPUT},
        {"output and GUI", {0, 1}, DISPLAY_OUTPUT, DISPLAY_GUI},
        {"the output alone", {0}, DISPLAY_OUTPUT, DISPLAY_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayTestScope scope(64, 32);
        scope.fake.reported = c.monitors;
        engine_options.display_role_primary = c.primary;
        engine_options.display_role_secondary = c.secondary;
        ASSERT_EQ(displays_init(), 0);
        // Read back after displays_init instead of from the case, because the first case asks for
        // two roles with a single monitor. The checks below follow the role that is left in the
        // options.
        const bool two = engine_options.display_role_secondary != DISPLAY_NONE;
        // Having one monitor is not enough: the last case has one too, but its primary role is the
        // output, so the flag must be 0.
        ASSERT_EQ(engine_options.gui_single_display,
                  c.monitors.size() == 1 && c.primary == DISPLAY_GUI ? 1 : 0);
        displays_release();
        gui_displays_recreate();
        output_recreate();
        EXPECT_TRUE(display_is_open(0));
        EXPECT_EQ(display_is_open(1), two);
        // Counts open devices as well as roles, so a display opened twice without being closed
        // would show up here.
        EXPECT_EQ(scope.fake.open_devices, two ? 2 : 1);
        EXPECT_EQ(displays_released.load(), 0);
    }
}
}  // namespace
