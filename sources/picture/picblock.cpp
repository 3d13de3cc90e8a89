// "picblock": see picblock.h.
#include "sources/picture/picblock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/alpha_blit.h"
#include "gfx/frame_ops.h"
#include "gfx/picture.h"
#include "gfx/resample.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

// Cuts a random region out of a picture, scales it to a small block in the channel's work picture,
// gives the block an alpha shape and blends it onto the frame at a place that matches where the
// region came from. Time is divided into periods of v9 ms, and a change of period number calls for
// a new block. The state keeps the block and its region between frames, so a fading block can be
// drawn again and again. With keep_bg the finished frame is stored per channel and brought back
// next time, so blocks pile up. Load must come first, since it allocates the work pictures and
// reads the round mask.
PicblockState picblock_block;
PictureList picblock_pictures;
GuiWindow picblock_pages[2];
// These own the pixels. The block in a state points into one of them and must not be freed through
// the state.
Picture picblock_work_pictures[4];
Picture picblock_round_mask;

namespace {
// Whether the mask can shape round blocks; set at load.
bool round_mask_ok = false;
std::atomic<bool> alfa_logged{false};

struct Field {
    const char* key;
    int32_t PicblockState::*field;
};
// parse limits these to 0..100000, wider than the pages do, so code that divides by one of them
// has to handle 0.
constexpr Field fields[] = {
    {"v1", &PicblockState::v1}, {"v2", &PicblockState::v2},   {"v3", &PicblockState::v3},
    {"v4", &PicblockState::v4}, {"v5", &PicblockState::v5},   {"v6", &PicblockState::v6},
    {"v7", &PicblockState::v7}, {"v8", &PicblockState::v8},   {"v9", &PicblockState::v9},
    {"v10", &PicblockState::v10}, {"v11", &PicblockState::v11}, {"v12", &PicblockState::v12},
};
static_assert(std::size(fields) == 12);
// high is the upper limit that parse applies: 1 for switches, 255 for colour parts.
struct Byte {
    const char* key;
    uint8_t PicblockState::*field;
    int32_t high;
};
// Save order.
constexpr Byte bytes[] = {
    {"overlay", &PicblockState::overlay, 1}, {"keep_bg", &PicblockState::keep_bg, 1},
    {"clear_bg", &PicblockState::clear_bg, 1}, {"shad", &PicblockState::shad, 1},
    {"shad_dir", &PicblockState::shad_dir, 1}, {"round", &PicblockState::round, 1},
    {"fade_pic", &PicblockState::fade_pic, 1}, {"col_r", &PicblockState::col_r, 255},
    {"col_g", &PicblockState::col_g, 255},   {"col_b", &PicblockState::col_b, 255},
};
static_assert(std::size(bytes) == 10);

int64_t trunc64(double v) {
    // NaN would pass through clamp, and its cast to an integer is undefined.
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}
// A divisor that a parameter line may have set to 0 acts as 1.
int32_t at_least_one(int32_t v) { return std::max(v, 1); }

void load() {
    // make_block reads the mask as one byte per pixel over the full round side, so a different
    // format or a smaller size is refused here.
    if (load_picture("picblock\\round.tga", picblock_round_mask, -1, -1) == 0 &&
        picblock_round_mask.kind == PICTURE_GREY && picblock_round_mask.width >= PICBLOCK_ROUND_SIDE &&
        picblock_round_mask.height >= PICBLOCK_ROUND_SIDE) {
        round_mask_ok = true;
    } else {
        round_mask_ok = false;
        log_line("picblock: no 8-bit round mask of 320 x 320, round blocks are flat");
    }
    // Work pictures that already exist are kept, so a repeated load does not move pixels that a
    // state's block points to.
    for (Picture& work : picblock_work_pictures)
        if (!work.pixels) pic_alloc32(work, PICBLOCK_WORK_SIDE, PICBLOCK_WORK_SIDE);
}

void defaults(PicblockState& s, int slot) {
    s = PicblockState{};
    // Period numbers start at 0, so -1 matches none of them and the first render makes a block.
    s.last_period = -1;
    // These give blocks 20 to 39 wide and 60 to 119 high, taken from regions 160 wider and 120
    // higher than the block.
    s.v1 = 20, s.v2 = 60, s.v3 = 20, s.v4 = 60, s.v5 = 160, s.v6 = 120, s.v9 = 1, s.v10 = 255, s.v11 = 200, s.v12 = 32;
    s.keep_bg = 1, s.col_r = s.col_g = s.col_b = 255;
    if (slot >= 0 && slot < FRAME_SCRATCH_COUNT && frame_scratch[slot])
        std::memset(frame_scratch[slot], 0, size_t{4} * screen_width * screen_height);
}

void save(const PicblockState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    put(picture_choice_line("photo", s.photo, picblock_pictures));
    for (const Field& f : fields) put(std::string(f.key) + "," + std::to_string(s.*f.field));
    for (const Byte& b : bytes) put(std::string(b.key) + "," + std::to_string(s.*b.field));
}

void parse(PicblockState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "photo") s.photo = parse_picture_choice(value, picblock_pictures, s.photo, "Picblock: image %s not found");
    for (const Field& f : fields)
        if (key == f.key) s.*f.field = atoi_clamped(value, 0, 100000);
    for (const Byte& b : bytes)
        if (key == b.key) s.*b.field = static_cast<uint8_t>(atoi_clamped(value, 0, b.high));
}

void input(PicblockState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    const int32_t count = picblock_pictures.size();
    // The choice runs in a ring from the mixer channels at -4 to the last picture.
    if (e.key == 'Q') s.photo = s.photo - 1 < -4 ? count - 1 : s.photo - 1;
    if (e.key == 'W') s.photo = s.photo + 1 >= count ? -4 : s.photo + 1;
}

// A new block from picture P into the channel's work picture; false when the picture has no
// room for a region (below 2 x 2) or there is no work picture.
bool make_block(PicblockState& s, const Picture& P, int channel, int32_t t, int32_t period) {
    const int32_t W = P.width, H = P.height;
    // The mask turns any slot number into one of the four work pictures.
    Picture& work = picblock_work_pictures[channel & 3];
    if (W < 2 || H < 2 || !work.pixels) return false;
    int32_t bw, bh;
    if (s.round) {
        // Round blocks have a fixed size because the mask is applied pixel for pixel, without
        // scaling.
        bw = bh = PICBLOCK_ROUND_SIDE;
    } else {
        bw = s.v1 + crt_rand() % at_least_one(s.v3);
        bh = s.v2 + crt_rand() % at_least_one(s.v4);
    }
    bw = std::clamp(bw, 1, PICBLOCK_WORK_SIDE);  // at least 1 x 1: the scaler divides by the size
    bh = std::clamp(bh, 1, PICBLOCK_WORK_SIDE);
    const double wave = picture_time_sine(t, 7000);
    // With half the amplitude as both offset and factor, the swing adds between 0 and the
    // amplitude and does not shrink the region: v7 = 100 adds 0 to 100.
    const int64_t h7 = s.v7 / 2, h8 = s.v8 / 2;
    // The region is the block plus v5 plus the swing, for example 30 + 160 + 0 = 190 pixels. The
    // cap at W - 1 leaves at least one possible position, so the remainder below does not divide
    // by zero.
    const int32_t sw = static_cast<int32_t>(std::min<int64_t>(trunc64(h7 + h7 * wave + (int64_t{s.v5} + bw)), W - 1));
    const int32_t sh = static_cast<int32_t>(std::min<int64_t>(trunc64(h8 + h8 * wave + (int64_t{s.v6} + bh)), H - 1));
    const int32_t sx = crt_rand() % (W - sw);
    const int32_t sy = crt_rand() % (H - sh);
    auto* pixels = reinterpret_cast<uint32_t*>(work.pixels);
    // The source pointer starts at the region's corner and steps by the whole picture's width,
    // while the block's rows are packed bw pixels apart.
    resample_bilinear(pixels, bw, bh, reinterpret_cast<const uint32_t*>(P.pixels) + int64_t{sy} * W + sx, sw, sh, W);
    uint8_t* bytes_of_block = work.pixels;
    const int64_t n = int64_t{bw} * bh;
    if (s.round && round_mask_ok) {
        for (int32_t y = 0; y < bh; ++y)
            for (int32_t x = 0; x < bw; ++x)
                bytes_of_block[(int64_t{y} * bw + x) * 4 + 3] = picblock_round_mask.pixels[int64_t{y} * picblock_round_mask.width + x];
        // exchange returns the old value, so the line is logged once however many channels make
        // blocks.
        if (!alfa_logged.exchange(true)) log_line("alfa");
    } else if (!s.round && s.shad) {
        // shad_dir chooses the axis: set, the alpha changes from row to row, otherwise from column
        // to column. The clamp of bw and bh keeps the side within the ramp buffer.
        const int32_t side = s.shad_dir ? bh : bw;
        uint8_t ramp[PICBLOCK_WORK_SIDE];
        picblock_ramp(ramp, side);
        for (int32_t y = 0; y < bh; ++y)
            for (int32_t x = 0; x < bw; ++x) bytes_of_block[(int64_t{y} * bw + x) * 4 + 3] = ramp[s.shad_dir ? y : x];
    } else {
        // Full alpha for plain blocks, and also for round ones when no usable mask was loaded.
        for (int64_t i = 0; i < n; ++i) bytes_of_block[i * 4 + 3] = 255;
    }
    // The period is recorded only on success, so a failed attempt is repeated at the next frame.
    s.last_period = period;
    s.block = Picture{};
    s.block.kind = PICTURE_COLOR, s.block.width = bw, s.block.height = bh, s.block.pixels = work.pixels;
    // render needs the region again to place the block and to check that it still fits the
    // picture.
    s.region_w = sw, s.region_h = sh, s.region_x = sx, s.region_y = sy;
    return true;
}

void render(PicblockState& s, int slot, uint32_t* frame) {
    const size_t frame_bytes = size_t{4} * screen_width * screen_height;
    uint32_t* keep = slot >= 0 && slot < FRAME_CHANNEL_COUNT ? frame_scratch3[slot] : nullptr;
    // The stored frame comes back first and clear_bg may wipe it next, so with both switches on
    // the clearing wins.
    if (s.keep_bg && keep) std::memcpy(frame, keep, frame_bytes);
    if (s.clear_bg) gfx_frame_clear(frame);
    Picture P;
    const int32_t t = time_now.load();
    if (picture_choice_resolve(slot, s.photo, picblock_pictures, &P) && P.pixels && P.kind == PICTURE_COLOR) {
        const int32_t v9 = at_least_one(s.v9);
        // q numbers the period and p is the time within it: t = 1234 and v9 = 500 give q = 2 and p
        // = 234.
        const int32_t q = t / v9, p = t % v9;
        // Without fading a block is drawn once, in the first frame of its period; with fading it
        // is drawn in each frame at a changing level.
        if (s.fade_pic || q != s.last_period) {
            const int64_t h12 = s.v12 / 2;
            // The wave adds 0 to v12 on top of v10. With the defaults that is 255 to 287, which
            // the clamp holds at 255.
            int64_t level = std::clamp<int64_t>(trunc64(h12 + h12 * picture_time_sine(t, s.v11) + s.v10), 0, 255);
            if (s.fade_pic) {
                const int64_t h = std::max(v9 >> 1, 1);
                // The level rises over the first half of the period and falls over the second.
                // With v9 = 1000 and level 200, both p = 250 and p = 750 give 100.
                level = p < h ? (level * p) / h : level - ((p - h) * level) / h;
                level = std::clamp<int64_t>(level, 0, 255);
            }
            bool ready = s.last_period == q && s.block.pixels;
            // A kept block whose region no longer fits the picture chosen now is made anew.
            if (ready && (P.width - s.region_w <= 0 || P.height - s.region_h <= 0)) ready = false;
            if (!ready) ready = make_block(s, P, slot, t, q);
            if (ready) {
                // A round block is moved back by half its size and so centred on the point; others
                // are moved by a quarter.
                const int shift = s.round ? 1 : 2;
                // The region's position within its possible range is carried over to the screen:
                // region_x 865 of 1920 - 190 = 1730 on a 1920-wide screen gives 960, less 30 >> 2
                // = 7, so 953. The divisor is above zero, by the fit test for a kept block and by
                // the cap in make_block for a new one.
                const int64_t x = (int64_t{s.region_x} * screen_width) / (P.width - s.region_w) - (s.block.width >> shift);
                const int64_t y = (int64_t{s.region_y} * screen_height) / (P.height - s.region_h) - (s.block.height >> shift);
                gfx_blit_alpha(frame, static_cast<int32_t>(x), static_cast<int32_t>(y), s.block.width, s.block.height,
                               s.block, 0, 0, 1, 0, static_cast<uint8_t>(level));
            }
        }
    }
    // Stored after the drawing, and also when no block was drawn, so the next frame starts from
    // this one.
    if (s.keep_bg && keep) std::memcpy(keep, frame, frame_bytes);
}
}  // namespace

// Fills a ramp that rises from 0 to the middle and falls back: length 8 gives 0, 63, 127, 191,
// 191, 127, 63, 0. With an odd length the last entry keeps the 0 from the memset.
void picblock_ramp(uint8_t* ramp, int32_t length) {
    std::memset(ramp, 0, static_cast<size_t>(std::max(length, 0)));
    const int32_t n = length / 2;
    for (int32_t i = 0; i < n; ++i) ramp[i] = ramp[2 * n - 1 - i] = static_cast<uint8_t>((255 * i) / n);
}

// Undoes what load and the first masked block set up; load has to run again before new blocks can
// be made.
void picblock_reset_for_test() {
    for (Picture& work : picblock_work_pictures) free_picture(work);
    free_picture(picblock_round_mask);
    round_mask_ok = false;
    alfa_logged.store(false);
}

namespace {
PageBuilder picblock_builders[2];

void photo_step(int32_t direction) { picture_step_choice(picblock_block.photo, picblock_pictures.size(), direction); }

void build_pages(ModuleCall& call) {
    // The widgets are bound to the default block, as is photo_step, and not to the state of the
    // calling channel.
    PicblockState& s = picblock_block;
    const PageWidget rows[] = {
        PageFader{1, 0, 4, "wid", &s.v1, 1, 512},
        PageFader{6, 0, 4, "hei", &s.v2, 1, 512},
        PageFader{11, 0, 4, "rndw", &s.v3, 1, 512},
        PageFader{16, 0, 4, "rndh", &s.v4, 1, 512},
        PageFader{21, 0, 4, "w+", &s.v5, 1, 512},
        PageFader{26, 0, 4, "h+", &s.v6, 1, 512},
        PageFader{31, 0, 4, "w+sn", &s.v7, 0, 1000},
        PageFader{36, 0, 4, "h+sn", &s.v8, 0, 1000},
        PageFader{41, 0, 4, "spd", &s.v9, 1, 1000},
        PageFader{41, 10, 4, "alfa", &s.v10, 0, 255},
        PageFader{36, 10, 4, "atim", &s.v11, 1, 2000},
        PageFader{31, 10, 4, "aamp", &s.v12, 0, 255},
        PageToggle{1, 10, "keep bg", &s.keep_bg},
        PageToggle{1, 12, "fade pic", &s.fade_pic},
        PageToggle{1, 14, "shad", &s.shad},
        PageToggle{1, 16, "shadir", &s.shad_dir},
        PageToggle{1, 18, "clear bg", &s.clear_bg},
        PageToggle{1, 20, "round", &s.round},
        PagePair{20, 10, "prev", "next", photo_step},
        PageValue{20, 11, "", &s.photo, -4, picblock_pictures.size() - 1},
    };
    for (int p = 0; p < 2; ++p) picblock_builders[p].build(picblock_pages[p], "PICBLOCK", rows, true);
    call.gui_page = &picblock_pages[0];
    call.gui_page2 = &picblock_pages[1];
}
}  // namespace

namespace {
constexpr PictureSourceCommon<PicblockState> common = {&picblock_block, input, save, parse};
}  // namespace

int picblock_source(int message, ModuleCall* call) {
    auto* state = static_cast<PicblockState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(); break;
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(picblock_block, call->slot); break;
        case MSG_POSTLOAD: scan_cache_pictures("picblock", picture_is_color, picblock_pictures); break;
        case MSG_PICTURE_ADDED: take_added_picture(*call, picture_is_color, picblock_pictures); break;
        case MSG_RENDER:
            // render writes to the frame without testing it, so both pointer levels are checked
            // here.
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        // A copied or pasted block lies in the other channel's work picture, which that
        // channel's render rewrites: the next render makes one in this channel's.
        case MSG_OPEN:
        // An empty block fails the readiness test in render. last_period stays as it was, so
        // without fade_pic the new block comes when the period number changes.
        case MSG_PASTE: if (state) state->block = Picture{}; break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
