// "capture": see capture.h.
#include "sources/video/capture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/capture.h"
#include "data/picture.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "gfx/pixel_ops.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "guikit/widgets/widget_types.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"

// Keeps a ring of the latest frames from a capture device and draws one of them into a mixer slot.
// capture_setup opens the device, and capture_setup_feed sizes the ring and lookup tables and
// raises feed_ready last. After that capture_frame_receiver converts each accepted frame into the
// next ring entry, while render picks an entry by delay, stepping or chance, draws it by one of
// three display paths and applies the finishing options. Both hold capture_lock while they use the
// ring. The feed and its flags are shared by all slots; CaptureState holds what belongs to one
// slot.
CaptureFeed capture_feed;
std::mutex capture_lock;
Picture capture_picture;
// The time_now value of the last copy into capture_picture. When several slots render at one time
// value, the first fills the picture and the others skip it; -1 forces a copy after a setup.
int32_t capture_picture_time = -1;
CaptureState capture_defaults;
GuiWindow capture_panel;
Picture capture_thumbs[CAPTURE_SLOTS];
// Set when a render stores a thumbnail and cleared by the panel refresh. If it is still clear at
// the next refresh, no render has supplied a new one and the panel makes its own.
std::atomic<uint8_t> capture_thumb_fresh[CAPTURE_SLOTS];

namespace {
constexpr const char* PICTURE_NAME = "<live-capture>";
constexpr const char* MODE_LINES[4] = {"320240_display_norm", "320240_display_smooth", "320240_display_mesh2x2",
                                       "320240_display_mesh4x4"};
constexpr int32_t CTRL_DELAYS[10] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 32};

// What the setup allocated, with its size, so that a second setup (tests) gives it back.
struct Block {
    void* data = nullptr;
    size_t bytes = 0;
};
std::vector<Block> setup_blocks;

// Records a block only after it was allocated, so a setup that fails halfway can be undone by
// releasing the list.
template <typename T>
bool setup_alloc(T** out, size_t count) {
    const size_t bytes = count * sizeof(T);
    if (!alloc_mem(out, bytes, true)) return false;
    setup_blocks.push_back({*out, bytes});
    return true;
}

// The blocks are known only by address and size, so the feed's pointers into them are cleared here
// too. Drawing code tests these pointers for null, and a stale one would pass that test.
void release_setup_blocks() {
    for (const Block& b : setup_blocks) free_mem(b.data, b.bytes, true);
    setup_blocks.clear();
    CaptureFeed& f = capture_feed;
    std::fill(std::begin(f.capture_ring), std::end(f.capture_ring), nullptr);
    f.scale_table = f.crop_table = nullptr;
    f.field_frame = nullptr;
}

// Lowers feed_ready before it frees anything, so a render or receiver that starts later leaves
// early. It takes no lock itself, and it also sets the user count back to zero.
void reset_feed() {
    CaptureFeed& f = capture_feed;
    f.feed_ready = 0;
    f.user_count = 0;
    f.frame_width = f.frame_height = f.frame_bits = f.frame_pixels = f.frame_format = 0;
    f.display_path = 0;
    f.ring_size = 0;
    f.hold_frames = f.flip_vert = f.letterbox_16_9 = f.no_scale = f.wide_full = f.deinterlace_on = 0;
    f.ring_index = 0;
    release_setup_blocks();
}

// Bit depth matters for RGB alone; the other three formats have a fixed layout.
bool format_accepted(int32_t format, int32_t bits) {
    if (format == CAPFMT_RGB) return bits == 16 || bits == 24 || bits == 32;
    return format == CAPFMT_YUY2 || format == CAPFMT_UYVY || format == CAPFMT_I420;
}

// Chooses the display path from the screen and capture sizes. 320x240 on 640x480 is doubled,
// 640x480 on 640x480 is copied, and other pairs go through tables of byte offsets, which are four
// times the pixel index. Capture rows are stored bottom up, so the tables turn the picture over as
// well.
bool build_tables() {
    CaptureFeed& f = capture_feed;
    const int32_t W = screen_width, H = screen_height, w = f.frame_width, h = f.frame_height;
    if (W == 640 && H == 480 && w == 320 && h == 240) {
        f.display_path = CAPPATH_DOUBLE;
        return true;
    }
    if (W == 640 && H == 480 && w == 640 && h == 480) {
        f.display_path = CAPPATH_DIRECT;
        return true;
    }
    const size_t screen = size_t(W) * size_t(H);
    if (!setup_alloc(&f.scale_table, screen)) return false;
    // At least 1, so a screen one pixel wide or high doesn't divide by zero.
    const int64_t wd = std::max(W - 1, 1), hd = std::max(H - 1, 1);
    for (int32_t y = 0; y < H; ++y) {
        const int64_t r = H - 1 - y;
        // The division comes before the multiplication by w so that the result is the start of a
        // whole row. With H = 480 and h = 240, y = 0 gives 479 * 239 / 479 = 239, the last stored
        // row, which is the picture's top.
        const int64_t row = r * (h - 1) / hd * w;
        for (int32_t x = 0; x < W; ++x)
            f.scale_table[size_t(y) * W + x] = uint32_t(4 * (row + int64_t{x} * (w - 1) / wd));
    }
    // The crop table exists only when the capture covers the screen both ways. draw_table takes
    // its absence as a reason to scale instead.
    if (w >= W && h >= H) {
        if (!setup_alloc(&f.crop_table, screen)) return false;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                f.crop_table[size_t(y) * W + x] = uint32_t(4 * (int64_t{H - 1 - y} * w + x));
    }
    f.display_path = CAPPATH_TABLE;
    return true;
}

// The screen-size picture of the image cache: made and entered once, kept for the program.
bool make_cache_picture() {
    const bool fits = capture_picture.pixels && capture_picture.width == screen_width &&
                      capture_picture.height == screen_height;
    if (capture_picture.pixels && !fits) {
        // The screen changed size (tests): a new buffer in the same cache entry.
        free_mem(capture_picture.pixels, size_t(picture_bytes(capture_picture)), true);
        // Cleared at once so that the freed buffer isn't mistaken for a usable one if the
        // allocation below fails.
        capture_picture.pixels = nullptr;
    }
    if (!fits && (!pic_alloc32(capture_picture, screen_width, screen_height) || !capture_picture.pixels)) return false;
    // The cache entry refers to the Picture object, not to its pixels, so a new buffer needs no
    // second entry.
    if (img_cache_find(PICTURE_NAME) != &capture_picture) img_cache_add(&capture_picture, PICTURE_NAME, "capture");
    return true;
}

// dst pixel i = src pixel shift + table[i] / 4; an offset outside the capture frame gives black.
void remap(const uint32_t* src, int64_t shift, uint32_t* dst, const uint32_t* table) {
    const int64_t limit = capture_feed.frame_pixels;
    const size_t count = size_t(screen_width) * size_t(screen_height);
    for (size_t i = 0; i < count; ++i) {
        // The sum is 64-bit and signed, so an offset before the frame stays negative and fails the
        // range test instead of wrapping.
        const int64_t at = shift + int64_t{table[i] >> 2};
        dst[i] = at >= 0 && at < limit ? src[at] : 0;
    }
}

// ---- display paths ----

void draw_double(const uint32_t* S, uint32_t* F, int32_t mode) {
    // Fixed sizes are enough here: build_tables selects this path for 320x240 on 640x480 and
    // nothing else.
    constexpr int32_t SW = 320, SH = 240, DW = 640;
    if (mode == 1) {
        gfx_double_320x240(F, S);
        return;
    }
    // Each 2x2 block becomes 4x4, with each of its four pixels once in every row and every column.
    // For j = 0 the stored rows 239 and 238 fill output rows 0 to 3.
    if (mode == 3) {
        for (int32_t j = 0; j < SH / 2; ++j) {
            const uint32_t* hi = S + size_t(SH - 1 - 2 * j) * SW;
            const uint32_t* lo = hi - SW;
            uint32_t* out = F + size_t(4 * j) * DW;
            for (int32_t k = 0; k < SW / 2; ++k) {
                const uint32_t P = hi[2 * k], Q = hi[2 * k + 1], R = lo[2 * k], Sx = lo[2 * k + 1];
                const uint32_t rows[4][4] = {{P, R, Q, Sx}, {Q, Sx, P, R}, {R, P, Sx, Q}, {Sx, Q, R, P}};
                for (int n = 0; n < 4; ++n) std::memcpy(out + size_t(n) * DW + 4 * k, rows[n], sizeof rows[n]);
            }
        }
        return;
    }
    for (int32_t r = 0; r < SH; ++r) {
        const uint32_t* in = S + size_t(SH - 1 - r) * SW;
        uint32_t* up = F + size_t(2 * r) * DW;
        uint32_t* down = up + DW;
        // A pair a, b becomes a b b a over b a a b, so both pixels keep an equal share of the area
        // while the doubled edges break up.
        if (mode == 2) {
            for (int32_t k = 0; k < SW / 2; ++k) {
                const uint32_t a = in[2 * k], b = in[2 * k + 1];
                up[4 * k] = a, up[4 * k + 1] = b, up[4 * k + 2] = b, up[4 * k + 3] = a;
                down[4 * k] = b, down[4 * k + 1] = a, down[4 * k + 2] = a, down[4 * k + 3] = b;
            }
        } else {
            for (int32_t x = 0; x < SW; ++x) up[2 * x] = up[2 * x + 1] = down[2 * x] = down[2 * x + 1] = in[x];
        }
    }
}

void draw_table(const CaptureState& s, const uint32_t* S, uint32_t* F, const InputEvent* input) {
    CaptureFeed& f = capture_feed;
    const int32_t W = screen_width, H = screen_height, w = f.frame_width, h = f.frame_height;
    // field_frame is one buffer for all slots, usable here because render holds capture_lock for
    // the whole draw. The ring entry stays unchanged, so another slot can still read it.
    if (f.deinterlace_on && f.field_frame) {
        gfx_deinterlace_even(S, f.field_frame, w, h);
        S = f.field_frame;
    }
    // Takes precedence over panning and scaling. The Picture made here only borrows S and is never
    // freed; an 800 wide capture on a 640 screen gets x = -80, which centres it.
    if (f.no_scale) {
        gfx_frame_clear(F);
        Picture pic;
        pic.kind = PICTURE_COLOR;
        pic.width = w;
        pic.height = h;
        pic.pixels = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(S));
        gfx_blit(F, (W - w) >> 1, (H - h) >> 1, w, h, pic, 0, 0);
        return;
    }
    if (s.pan_crop && f.crop_table) {
        // The view's mouse held inside the screen, so the window never leaves the capture.
        const int64_t mx = input ? std::clamp(input->pointer_x, 0, W - 1) : 0;
        const int64_t my = input ? std::clamp(input->pointer_y, 0, H - 1) : 0;
        const int64_t wd = std::max(W - 1, 1), hd = std::max(H - 1, 1);
        // Moves the crop window with the pointer. With h = 600 and H = 480, my = 0 gives r = 120,
        // and the table's 479 for the top line then reaches stored row 599, the picture's top; my
        // = 479 gives r = 0, its bottom. Without input the window rests at the top left.
        const int64_t r = (h - H) - my * (h - H) / hd;
        const int64_t c = mx * (w - W) / wd;
        remap(S, r * w + c, F, f.crop_table);
        return;
    }
    if (f.scale_table) remap(S, 0, F, f.scale_table);
}

// The finishing options, laid out from the screen size (a band of H/8 rows, the centre
// three quarters), through a buffer of this thread's own: F stays the caller's buffer.
void finish(uint32_t* F) {
    CaptureFeed& f = capture_feed;
    const int32_t W = screen_width, H = screen_height;
    const size_t screen = size_t(W) * size_t(H);
    // Swaps rows from the outside in; an odd middle row stays where it is.
    if (f.flip_vert)
        for (int32_t y = 0; y < H / 2; ++y) std::swap_ranges(F + size_t(y) * W, F + size_t(y + 1) * W, F + size_t(H - 1 - y) * W);
    if (!f.letterbox_16_9 && !f.wide_full) return;
    thread_local std::vector<uint32_t> work;
    work.resize(screen + size_t(W));
    // Squeezes the whole picture instead of cutting it: 480 rows become 360 between two black
    // bands of 60. The result goes to work first because F is still being read.
    if (f.letterbox_16_9) {
        const int32_t band = H / 8, inner = H - 2 * band;
        std::fill(work.begin(), work.begin() + ptrdiff_t(band) * W, 0u);
        std::fill(work.begin() + ptrdiff_t(band + inner) * W, work.begin() + ptrdiff_t(screen), 0u);
        downscale_box2x(work.data() + size_t(band) * W, W, inner, F, W, H, W);
        std::memcpy(F, work.data(), screen * 4);
    }
    // Enlarges the centre, 480x360 from (80, 60) on a 640x480 screen. It runs after the letterbox
    // and reads its result from F, so with both options on it cuts off the bands just added.
    if (f.wide_full) {
        const int32_t x0 = W / 8, y0 = H / 8;
        gfx_scale_bilinear(work.data(), W, H, F + size_t(y0) * W + x0, W - 2 * x0, H - 2 * y0, W, W);
        std::memcpy(F, work.data(), screen * 4);
    }
}

bool panel_shows(int slot, const ModuleCall& call) {
    if (!gui_shown.load(std::memory_order_relaxed) || slot < 0 || slot >= CAPTURE_SLOTS) return false;
    return (call.gui_view1 && source_page_slot[0] == slot) || (call.gui_view2 && source_page_slot[1] == slot);
}

// Does nothing until build_panel has allocated the 80x60 thumbnails. Callers hold capture_lock,
// and the flag is raised only after the pixels are written.
void store_thumb(int slot, const uint32_t* F) {
    Picture& t = capture_thumbs[slot];
    if (!t.pixels || t.width != 80 || t.height != 60) return;
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(t.pixels), F);
    capture_thumb_fresh[slot] = 1;
}

void render(CaptureState& s, const ModuleCall& call, uint32_t* F) {
    CaptureFeed& f = capture_feed;
    // The acquire load pairs with the release store at the end of capture_setup_feed: whoever sees
    // 1 also sees the finished tables and ring pointers.
    if (!f.feed_ready.load(std::memory_order_acquire) || f.ring_size < 1) {
        gfx_frame_clear(F);
        return;
    }
    // Held to the end of the draw, so the receiver can't overwrite the entry being shown. It also
    // guards field_frame, the thumbnails and capture_picture against a second slot's render.
    std::lock_guard<std::mutex> lock(capture_lock);
    const int32_t N = f.ring_size;
    int32_t b = s.random_frame ? crt_rand() % N : f.ring_index.load(std::memory_order_relaxed);
    // Stepping overrides the random or newest choice and moves one entry per render, so its speed
    // follows the render rate. In a ring of 16, a step back from 0 gives 15 and a step forward
    // from 15 gives 0.
    if (s.step_back || s.step_forward) {
        int32_t p = ((s.step_position % N) + N) % N;
        p = s.step_back ? (p == 0 ? N - 1 : p - 1) : (p + 1) % N;
        s.step_position = b = p;
    }
    // Counts back from the chosen entry and wraps: b = 2 with a delay of 5 in a ring of 16 gives
    // -3, then 13. The second modulo is needed because % keeps the sign, and 64 bits hold any
    // delay that parse may have read.
    const int64_t k = ((int64_t{b} - s.frame_delay) % N + N) % N;
    const uint32_t* S = f.capture_ring[k];
    if (!S) {
        gfx_frame_clear(F);
        return;
    }
    switch (f.display_path) {
        case CAPPATH_DOUBLE: draw_double(S, F, s.display_mode); break;
        case CAPPATH_DIRECT:
            for (int32_t y = 0; y < 480; ++y) std::memcpy(F + size_t(y) * 640, S + size_t(479 - y) * 640, 640 * 4);
            break;
        default: draw_table(s, S, F, call.input); break;
    }
    finish(F);
    if (panel_shows(call.slot, call)) store_thumb(call.slot, F);
    const int32_t now = time_now.load();
    if (capture_picture.pixels && capture_picture_time != now) {
        auto* out = reinterpret_cast<uint32_t*>(capture_picture.pixels);
        const size_t screen = size_t(screen_width) * size_t(screen_height);
        // Alpha is forced to opaque because the 24 and 16 bit conversions write only three bytes
        // of each pixel.
        for (size_t i = 0; i < screen; ++i) out[i] = F[i] | 0xFF000000u;
        capture_picture_time = now;
    }
}

// ---- messages ----

void defaults() {
    capture_defaults = CaptureState{};
    capture_defaults.display_mode = 1;
    // Stepping starts from the newest frame, not from entry 0.
    capture_defaults.step_position = capture_feed.ring_index.load();
    // Counts a user, as MSG_OPEN does; the receiver drops frames while the count is zero or less.
    capture_feed.user_count.fetch_add(1);
}

// Switching one of the three modes on switches the other two off, since render can follow only
// one. Switching it off leaves the others alone.
void toggle_one(CaptureState& s, uint8_t CaptureState::*field) {
    s.*field ^= 1;
    if (!(s.*field)) return;
    for (uint8_t CaptureState::*other : {&CaptureState::random_frame, &CaptureState::step_back, &CaptureState::step_forward})
        if (other != field) s.*other = 0;
}

void toggle(std::atomic<uint8_t>& flag) { flag.store(flag.load() ^ 1); }

void input(CaptureState& s, const InputEvent& e) {
    CaptureFeed& f = capture_feed;
    if (e.event_type == INPUT_MOUSE) {
        // The wheel stays within the ring, from 0 for the newest to ring_size - 1 for the oldest.
        // The lower limit of 0 keeps the clamp's bounds in order when there is no ring.
        const int64_t top = std::max(f.ring_size - 1, 0);
        s.frame_delay = int32_t(std::clamp<int64_t>(int64_t{s.frame_delay} - e.wheel, 0, top));
        return;
    }
    if (e.event_type != INPUT_KEY_DOWN) return;
    if (e.ctrl) {
        // Ctrl+7 sets a delay of 12. A delay past the ring's size wraps in render: 32 in a ring of
        // 16 shows the same entry as 0.
        if (e.lctrl && e.key >= '0' && e.key <= '9') s.frame_delay = CTRL_DELAYS[e.key - '0'];
        return;
    }
    // The digits, R, B, F and Z change this slot's state. C, V, W and Q change flags of the shared
    // feed, so they act on every slot that shows the capture.
    switch (e.key) {
        case '1': case '2': case '3': case '4': s.display_mode = e.key - '1'; break;
        case 'R': toggle_one(s, &CaptureState::random_frame); break;
        case 'B': toggle_one(s, &CaptureState::step_back); break;
        case 'F': toggle_one(s, &CaptureState::step_forward); break;
        case 'C':
            toggle(f.hold_frames);
            // Stepping through a held ring then begins at the last frame received.
            s.step_position = f.ring_index.load();
            break;
        case 'V': toggle(f.flip_vert); break;
        case 'W': toggle(f.letterbox_16_9); break;
        case 'Q': toggle(f.wide_full); break;
        case 'Z':
            // The same condition under which build_tables makes the crop table.
            if (f.frame_width >= screen_width && f.frame_height >= screen_height) s.pan_crop ^= 1;
            break;
        default: break;
    }
}

// Writes the display mode as a bare name and the delay as a pair, the two forms parse reads back.
// Stepping, random choice and panning are not saved.
void save(const CaptureState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    if (s.display_mode >= 0 && s.display_mode < 4) call.save_line(call.save_context, MODE_LINES[s.display_mode]);
    call.save_line(call.save_context, ("frame_delay," + std::to_string(s.frame_delay)).c_str());
}

// Takes one line per call. A null line counts as empty, an unknown key changes nothing, and a
// delay that isn't a number becomes 0.
void parse(CaptureState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line);
    for (int m = 0; m < 4; ++m)
        if (key == MODE_LINES[m]) s.display_mode = m;
    if (key == "frame_delay") s.frame_delay = std::atoi(csv_second_field(line).c_str());
}

// ---- panel ----

struct PanelWidgets {
    GuiCanvasDesc frame;
    GuiMsgFnDesc refresh;
    GuiPictureDesc picture;
};
// Kept outside build_panel because the window's rows hold pointers to these descriptors after it
// returns.
PanelWidgets widgets;
std::vector<uint32_t> preview_frame;  // the panel's own frame for its inline render

void capture_panel_refresh(int32_t) {
    const int32_t s = source_page_slot[source_page_panel == 1 ? 1 : 0];
    if (s < 0 || s >= CAPTURE_SLOTS) {
        widgets.picture.countdown = 0;
        return;
    }
    widgets.picture.picture = &capture_thumbs[s];
    widgets.picture.countdown = gui_redraw_count;
    if (!capture_thumb_fresh[s].load()) {
        // Into a frame of the panel's own: the work frames belong to the frame pass.
        preview_frame.resize(size_t(screen_width) * size_t(screen_height + 1));
        uint32_t* frame = preview_frame.data();
        // Called without capture_lock, because this slot's render takes that lock itself and the
        // mutex isn't recursive. The flag is tested again afterwards, since that render may
        // already have stored the thumbnail.
        slot_render_into(s, &frame);
        if (!capture_thumb_fresh[s].load() && frame) {
            std::lock_guard<std::mutex> lock(capture_lock);
            store_thumb(s, frame);
        }
    }
    // Cleared after use, so the next refresh can tell whether a newer thumbnail has arrived.
    capture_thumb_fresh[s] = 0;
}

void build_panel(ModuleCall& call) {
    for (int s = 0; s < CAPTURE_SLOTS; ++s) {
        // Allocated on the first build and kept for later ones.
        if (!capture_thumbs[s].pixels) pic_alloc32(capture_thumbs[s], 80, 60);
        capture_thumb_fresh[s] = 0;
    }
    page_reset(capture_panel);
    widgets.frame = panel_frame_descriptor();
    widgets.refresh = GuiMsgFnDesc{1u << GUI_MSG_REFRESH, capture_panel_refresh};
    widgets.picture = GuiPictureDesc{&capture_thumbs[0], "", nullptr, nullptr, gui_redraw_count};
    gui_window_init(&capture_panel, "CAPTURE", 0, 0, 0, 0);
    const GuiRow rows[] = {
        {0, 0, &widgets.frame},
        {0, 0, &widgets.refresh},
        {1, 0, &widgets.picture},
    };
    gui_window_add_rows(&capture_panel, rows);
    call.gui_page = &capture_panel;
    gui_window_prepare(&capture_panel);
}
}  // namespace

// The size of one incoming frame without row padding, or 0 for a format it can't size. At 320x240,
// YUY2 needs 153600 bytes, I420 76800 + 2 * 160 * 120 = 115200, and 24 bit RGB 230400.
size_t capture_frame_bytes() {
    const CaptureFeed& f = capture_feed;
    const size_t pixels = size_t(std::max(f.frame_pixels, 0));
    switch (f.frame_format) {
        case CAPFMT_YUY2:
        case CAPFMT_UYVY: return pixels * 2;
        case CAPFMT_I420:
            return pixels + 2 * size_t(std::max(f.frame_width / 2, 0)) * size_t(std::max(f.frame_height / 2, 0));
        case CAPFMT_RGB: return f.frame_bits == 16 || f.frame_bits == 24 || f.frame_bits == 32 ? pixels * size_t(f.frame_bits / 8) : 0;
        default: return 0;
    }
}

bool capture_setup(ModuleCall* call) {
    capture_close();  // a device of an earlier setup stops before its fields change
    reset_feed();
    int32_t w = 0, h = 0, bits = 0, format = CAPFMT_UNKNOWN;
    const bool ok = capture_open(&w, &h, &bits, &format) && capture_setup_feed(w, h, bits, format);
    if (!ok) {
        // Nothing streams for a source that is left out.
        capture_close();
        reset_feed();
        // Reports the failure through the call, as capture_source returns 0 whatever happens.
        if (call) call->load_failed = 1;
    }
    return ok;
}

// Needs only the frame's size and format and opens no device. Options are read first, then the
// format is checked and memory allocated; a failure on the way resets the whole feed, and
// feed_ready is raised last.
bool capture_setup_feed(int32_t width, int32_t height, int32_t bits, int32_t format) {
    reset_feed();
    CaptureFeed& f = capture_feed;
    f.letterbox_16_9 = ini_has("capture_16:9") ? 1 : 0;
    f.no_scale = ini_has("capture_no_scale") ? 1 : 0;
    f.wide_full = ini_has("capture_wide_full") ? 1 : 0;
    f.flip_vert = ini_has("capture_flip_vert") ? 1 : 0;
    // Without the setting the ring holds 16 frames; with it, the value is held to
    // 1..CAPTURE_RING_MAX, so the modulo by ring_size never divides by zero.
    f.ring_size = ini_has("capture_buffer_size") ? std::clamp(ini_get_int("capture_buffer_size"), 1, CAPTURE_RING_MAX) : 16;
    f.deinterlace_on = ini_has("capture_deinterlace") ? 1 : 0;
    f.frame_width = width;
    f.frame_height = height;
    f.frame_bits = bits;
    f.frame_format = format;
    if (!format_accepted(format, bits) || width < 1 || height < 1) {
        log_line("capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes.");
        reset_feed();
        return false;
    }
    f.frame_pixels = width * height;
    // Every allocation must succeed: a ring with holes would be drawn from null frames.
    bool ok = build_tables() && setup_alloc(&f.field_frame, size_t(f.frame_pixels));
    // Stops at the first failure; reset_feed then frees the entries already made.
    for (int32_t k = 0; ok && k < f.ring_size; ++k) ok = setup_alloc(&f.capture_ring[k], size_t(f.frame_pixels));
    if (!ok || !make_cache_picture()) {
        reset_feed();
        return false;
    }
    capture_picture_time = -1;
    f.feed_ready.store(1, std::memory_order_release);
    return true;
}

void capture_frame_receiver(const uint8_t* frame, size_t length) {
    CaptureFeed& f = capture_feed;
    // Tested before the lock, so a held or unused feed costs the calling thread almost nothing.
    if (f.hold_frames.load() || !f.feed_ready.load(std::memory_order_acquire) ||
        f.user_count.load(std::memory_order_acquire) <= 0)
        return;
    // A buffer shorter than a whole negotiated frame is dropped.
    const size_t need = capture_frame_bytes();
    if (!frame || need == 0 || length < need) return;
    std::lock_guard<std::mutex> lock(capture_lock);
    const int32_t N = f.ring_size;
    // Writes over the oldest entry, the one after the newest: in a ring of 16, index 15 is
    // followed by 0.
    const int32_t k = (f.ring_index.load(std::memory_order_relaxed) + 1) % N;
    uint32_t* out = f.capture_ring[k];
    if (!out) return;
    const int32_t w = f.frame_width, h = f.frame_height;
    const size_t pixels = size_t(f.frame_pixels);
    switch (f.frame_format) {
        case CAPFMT_YUY2: yuv422_to_rgb32(frame, out, w, h, 0); break;
        case CAPFMT_UYVY: yuv422_to_rgb32(frame, out, w, h, 1); break;
        case CAPFMT_I420: i420_to_rgb32(frame, out, w, h); break;
        default: {
            uint8_t* o = reinterpret_cast<uint8_t*>(out);
            if (f.frame_bits == 32) {
                std::memcpy(out, frame, pixels * 4);
            } else if (f.frame_bits == 24) {
                // Copies three bytes per pixel and leaves the fourth as it was.
                for (size_t i = 0; i < pixels; ++i) std::memcpy(o + 4 * i, frame + 3 * i, 3);
            } else {
                for (size_t i = 0; i < pixels; ++i) {
                    const uint8_t b0 = frame[2 * i], b1 = frame[2 * i + 1];
                    // Unpacks five bits per channel, with green split over both bytes. The bytes
                    // 0x1F, 0x7C give blue 248, green 0 and red 248; the low three bits stay zero,
                    // so 248 is the maximum.
                    o[4 * i] = uint8_t((b0 & 0x1F) << 3);
                    o[4 * i + 1] = uint8_t(((b1 & 0x03) << 6) | ((b0 & 0xE0) >> 2));
                    o[4 * i + 2] = uint8_t((b1 & 0x7C) << 1);
                }
            }
            break;
        }
    }
    // Moved only after the conversion, so ring_index always names a complete frame.
    f.ring_index.store(k, std::memory_order_relaxed);
}

// Stops the device before lowering the flag. The ring and tables stay allocated until the next
// reset_feed.
void capture_shutdown() {
    capture_close();
    capture_feed.feed_ready = 0;
}

void capture_release_for_test() {
    capture_close();
    {
        std::lock_guard<std::mutex> lock(capture_lock);
        reset_feed();
    }
    page_reset(capture_panel);
    for (Picture& t : capture_thumbs) free_picture(t);
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint32_t>().swap(preview_frame);
}

// The low byte of message selects the action. Setup needs no state, while input, render, save and
// parse are skipped without one. The default state block and its size are reported on every
// message, even an unknown one.
int capture_source(int message, ModuleCall* call) {
    auto* state = static_cast<CaptureState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: capture_setup(call); break;
        case MSG_DEFAULTS: defaults(); break;
        case MSG_TICK: std::this_thread::yield(); break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, *call, *call->frame);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) parse(*state, call->param_line);
            break;
        case MSG_CLOSE: capture_feed.user_count.fetch_sub(1); break;
        case MSG_OPEN: capture_feed.user_count.fetch_add(1); break;
        case MSG_UNLOAD: capture_shutdown(); break;
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    call->state_block = &capture_defaults;
    call->state_size = sizeof(CaptureState);
    return 0;
}
