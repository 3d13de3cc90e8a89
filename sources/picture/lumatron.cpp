// "lumatron": see lumatron.h.
#include "sources/picture/lumatron.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "gfx/frame_ops.h"
#include "gfx/pixel_ops.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"

// Composes a frame from two chosen pictures, with one brightness map as the key for both. The scan
// fills the picture list; pages, keys and saved lines then set the choices. A tick moves the two
// layer offsets. A render resolves both pictures, checks their size, and only then builds the map
// in the slot's scratch frame and draws the layers through it. After its handling here, a message
// goes on to the handler shared by the picture sources.
LumatronState lumatron_block;
PictureList lumatron_pictures;
GuiWindow lumatron_pages[2];

namespace {
using Row = ParamRow<LumatronState>;
// One table serves save and parse, so a row added here is written and read under the same key and
// bounds; the count checked below has to grow with it.
constexpr Row rows[] = {
    {"keep_bg", nullptr, &LumatronState::keep_bg, ParamRead::clamped, 0, 1},
    {"overlay", nullptr, &LumatronState::overlay, ParamRead::clamped, 0, 1},
    {"col_r", nullptr, &LumatronState::col_r, ParamRead::clamped, 0, 255},
    {"col_g", nullptr, &LumatronState::col_g, ParamRead::clamped, 0, 255},
    {"col_b", nullptr, &LumatronState::col_b, ParamRead::clamped, 0, 255},
};
static_assert(std::size(rows) == 5);

// The reset zeroes offsets, speeds and windows. With both windows at 0..0, just the pixels whose
// map value is 0 are keyed until the bounds change.
void defaults(LumatronState& s) {
    s = LumatronState{};
    s.keep_bg = 1;
    s.col_r = s.col_g = s.col_b = 255;
}

void save(const LumatronState& s, const ModuleCall& call) {
    param_save_line(call, picture_choice_line("pic1", s.pic1, lumatron_pictures));
    param_save_line(call, picture_choice_line("pic2", s.pic2, lumatron_pictures));
    for (const Row& row : rows) param_save_line(call, param_row_line(s, row));
}

void parse(LumatronState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    constexpr const char* missing = "lumatron: image %s not found";
    if (key == "pic1") s.pic1 = parse_picture_choice(value, lumatron_pictures, s.pic1, missing);
    if (key == "pic2") s.pic2 = parse_picture_choice(value, lumatron_pictures, s.pic2, missing);
    for (const Row& row : rows) param_row_parse(s, row, key, value);
}

void input(LumatronState& s, const InputEvent& e) { picture_pair_keys(e, lumatron_pictures.size(), s.pic1, s.pic2, true); }

// One wrap a tick: a step larger than the screen leaves the offset outside it for a while.
int32_t moved(int32_t pos, int32_t step, int32_t size) {
    // The sum is made in 64 bits so that a large step cannot overflow before the wrap. With size
    // 640, 630 + 20 wraps to 10 and 5 - 10 wraps to 635.
    const int64_t v = int64_t{pos} + step;
    if (v < 0) return static_cast<int32_t>(v + size);
    if (v >= size) return static_cast<int32_t>(v - size);
    return static_cast<int32_t>(v);
}

void tick(LumatronState& s, uint8_t d) {
    const int32_t W = screen_width, H = screen_height;
    s.pos1_x = moved(s.pos1_x, d * s.speed1_x, W);
    s.pos1_y = moved(s.pos1_y, d * s.speed1_y, H);
    s.pos2_x = moved(s.pos2_x, d * s.speed2_x, W);
    s.pos2_y = moved(s.pos2_y, d * s.speed2_y, H);
}

// The keyed layer drawn at (ox, oy): the pixels of `p` whose map value lies in lo..hi replace
// the frame's colour (an opaque key), the others leave it; the layer is cut at the frame.
void keyed_layer(const uint32_t* p, const uint8_t* luma, int32_t lo, int32_t hi, int32_t ox, int32_t oy,
                 uint32_t* frame) {
    const int64_t W = screen_width, H = screen_height;
    // A bound of 256 acts as 0 here. A lower bound above the upper one, such as 200..100, matches
    // no pixel: the window does not wrap.
    const uint32_t low = static_cast<uint32_t>(lo & 255), high = static_cast<uint32_t>(hi & 255);
    // The overlap of shifted layer and frame is found first, so the loops need no bounds test. At
    // W 640 and ox 10, x runs from 10 to 639 and reads source columns 0 to 629; an offset of a
    // whole screen gives an empty range.
    const int64_t x0 = std::max<int64_t>(0, ox), x1 = std::min<int64_t>(W, W + ox);
    const int64_t y0 = std::max<int64_t>(0, oy), y1 = std::min<int64_t>(H, H + oy);
    for (int64_t y = y0; y < y1; ++y) {
        // With ox taken off here, row + x is the source pixel for frame column x. The map shares
        // this index, so the key moves with its layer.
        const int64_t row = (y - oy) * W - ox;
        uint32_t* out = frame + y * W;
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t v = luma[row + x];
            if (v >= low && v <= high) out[x] = (out[x] & 0xFF000000u) | (p[row + x] & 0x00FFFFFFu);
        }
    }
}
}  // namespace

void lumatron_compose(const LumatronState& s, const Picture& a, const Picture& b, uint32_t* frame, uint8_t* luma) {
    const int32_t W = screen_width, H = screen_height;
    const int64_t n = int64_t{W} * H;
    const auto* pa = reinterpret_cast<const uint32_t*>(a.pixels);
    const auto* pb = reinterpret_cast<const uint32_t*>(b.pixels);
    // Pixels in neither window stay 0, and so does the fourth byte of the keyed ones.
    std::memset(frame, 0, size_t(n) * 4);
    gfx_frame_to_grey8(luma, pa);
    // The map runs in groups of eight: the pixels of a last short group get the same sum here.
    for (int64_t i = int64_t{W / 8} * 8 * H; i < n; ++i) {
        const uint32_t p = pa[i];
        // The two shifts each drop a fraction: a white pixel gives 178 + 75 = 253, so a window
        // that starts at 254 misses it.
        luma[i] = static_cast<uint8_t>(((28 * (p & 255) + 151 * (p >> 8 & 255)) >> 8) + ((76 * (p >> 16 & 255)) >> 8));
    }
    // Both layers are keyed by picture A's map, the second over the first.
    keyed_layer(pa, luma, s.lo1, s.hi1, s.pos1_x, s.pos1_y, frame);
    keyed_layer(pb, luma, s.lo2, s.hi2, s.pos2_x, s.pos2_y, frame);
}

namespace {
void render(const LumatronState& s, int slot, uint32_t* frame) {
    // The slot indexes the scratch arrays below, so it is checked before any use.
    if (slot < 0 || slot >= FRAME_CHANNEL_COUNT) return;
    const size_t bytes = size_t{4} * screen_width * screen_height;
    uint32_t* keep = frame_scratch3[slot];
    if (s.keep_bg && keep) std::memcpy(frame, keep, bytes);
    Picture a, b;
    // The order matters: sizes and pixels are looked at only after both choices have resolved. If
    // a test fails, nothing is composed and the frame stays as it was.
    if (picture_choice_resolve(slot, s.pic1, lumatron_pictures, &a) &&
        picture_choice_resolve(slot, s.pic2, lumatron_pictures, &b) && picture_is_screen_size(a) &&
        picture_is_screen_size(b) && a.pixels && b.pixels && frame_scratch[slot])
        lumatron_compose(s, a, b, frame, reinterpret_cast<uint8_t*>(frame_scratch[slot]));
    if (s.keep_bg && keep) std::memcpy(keep, frame, bytes);
}

constexpr PictureSourceCommon<LumatronState> common = {&lumatron_block, input, save, parse};
}  // namespace

namespace {
PageBuilder lumatron_builders[2];

void pic1_step(int32_t direction) { picture_step_choice(lumatron_block.pic1, lumatron_pictures.size(), direction); }
void pic2_step(int32_t direction) { picture_step_choice(lumatron_block.pic2, lumatron_pictures.size(), direction); }
void copy_colour() { picture_copy_colour(lumatron_block.col_r, lumatron_block.col_g, lumatron_block.col_b); }

void build_pages(ModuleCall& call) {
    LumatronState& s = lumatron_block;
    // With an empty list this is -1, which leaves just the live channels -4..-1. The bound is
    // fixed when the pages are built.
    const int32_t last = lumatron_pictures.size() - 1;
    const PageWidget rows[] = {
        PageValue{1, 2, "-x", &s.speed1_x, -32, 32},
        PageValue{1, 3, "-y", &s.speed1_y, -32, 32},
        PageFader{1, 4, 2, "1s", &s.lo1, 0, 255},
        PageFader{4, 4, 2, "1e", &s.hi1, 0, 255},
        PageValue{6, 2, "-x", &s.speed2_x, -32, 32},
        PageValue{6, 3, "-y", &s.speed2_y, -32, 32},
        PageFader{6, 4, 2, "2s", &s.lo2, 0, 255},
        PageFader{10, 4, 2, "2e", &s.hi2, 0, 255},
        PageToggle{1, 10, "keep bg", &s.keep_bg},
        PageToggle{1, 11, "overlay", &s.overlay},
        PagePair{20, 10, "prev", "next", pic1_step},
        PageValue{30, 10, "", &s.pic1, -4, last},
        PagePair{20, 11, "prev", "next", pic2_step},
        PageValue{30, 11, "", &s.pic2, -4, last},
        PageButton{43, 21, "col", copy_colour},
    };
    for (int p = 0; p < 2; ++p) lumatron_builders[p].build(lumatron_pages[p], "lumatron", rows, true);
    call.gui_page = &lumatron_pages[0];
    call.gui_page2 = &lumatron_pages[1];
}
}  // namespace

int lumatron_source(int message, ModuleCall* call) {
    // The call itself must not be null, but its state may be: tick and render then do nothing.
    // Pages and defaults work on the global block instead.
    auto* state = static_cast<LumatronState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(lumatron_block); break;
        case MSG_POSTLOAD: scan_cache_pictures("lumatron", picture_is_screen_size, lumatron_pictures); break;
        case MSG_TICK:
            if (state) tick(*state, call->tick_steps);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
