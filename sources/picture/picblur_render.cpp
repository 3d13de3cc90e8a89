// "picblur": the clock and the render of one slot (placement and scaling, jitter and orbit,
// fire, feedback blur, flash, colour cut).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "gfx/blit.h"
#include "gfx/picture.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "platform/crt_rand.h"
#include "sources/picture/picblur.h"

namespace {
// NaN becomes 0 and huge values stop at 9e18 either way, because casting a double outside the
// int64 range is undefined.
int64_t trunc64(double v) {
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}

void clear(uint32_t* frame) { std::memset(frame, 0, size_t{4} * screen_width * screen_height); }

void failure_cross(uint32_t* frame) {
    static constexpr uint8_t white[3] = {255, 255, 255};
    clear(frame);
    draw_line_alpha(frame, 0, 0, 639, 479, white, 128, 0);
    draw_line_alpha(frame, 0, 479, 639, 0, white, 128, 0);
}

// The jitter, then the orbit offset and the shift, on a window corner.
void shake(const PicblurState& s, int64_t& x, int64_t& y) {
    // The guard also keeps the remainder from dividing by zero. With rand_size 10 each axis moves
    // by -5..4, x drawing its random number before y.
    if (const int64_t r = s.rand_size; r != 0) {
        x += crt_rand() % r + (-r) / 2;
        y += crt_rand() % r + (-r) / 2;
    }
    // Sine drives x and cosine y, so at angle 0 the corner sits rot_size pixels lower. The shift
    // comes off after truncation, as whole pixels.
    x = trunc64(static_cast<double>(x) + s.rot_size * std::sin(static_cast<double>(s.rot_pos))) - s.shift_size;
    y = trunc64(static_cast<double>(y) + s.rot_size * std::cos(static_cast<double>(s.rot_pos))) - s.shift_size;
}

// Each of blue, green and red from four bytes of the three rows below (the trail rises).
void fire(uint32_t* K, int32_t W, int32_t H) {
    // Each row reads the three below it, so the last three rows are never written. Working
    // downwards in place is sound because the rows being read have not been rewritten yet.
    if (H <= 3) return;
    auto* b = reinterpret_cast<uint8_t*>(K);
    const int64_t row = int64_t{W} * 4;
    for (int32_t y = 0; y <= H - 4; ++y) {
        uint8_t* out = b + y * row;
        const uint8_t* a = out + row;
        const uint8_t* c2 = out + 2 * row;
        const uint8_t* c3 = out + 3 * row;
        for (int32_t x = 1; x <= W - 2; ++x)
            for (int k = 0; k < 3; ++k) {
                const int64_t i = int64_t{x} * 4 + k;
                // Each byte is quartered before adding, so the sum cannot overflow and the trail
                // darkens as it rises: four bytes of 255 give 4 * 63 = 252. The alpha byte and the
                // two edge columns stay as they are.
                out[i] = static_cast<uint8_t>((a[i] >> 2) + (c2[i - 4] >> 2) + (c3[i] >> 2) + (c2[i + 4] >> 2));
            }
    }
}

// The 8-bit source into the trail through two blend rows; the source byte becomes alpha.
void blur_grey(uint32_t* K, const uint8_t* src, int64_t pitch, int32_t blur, int32_t flash) {
    const uint8_t* old_row = blend_row(blur);
    // The old and new weights add up to 127, or 128 with the flash. At blur 127 the new weight is
    // thus 0 without the flash and 1 with it.
    const uint8_t* new_row = blend_row(127 - blur + flash);
    const int32_t W = screen_width;
    for (int32_t y = 0; y < screen_height; ++y) {
        auto* k = reinterpret_cast<uint8_t*>(K + int64_t{y} * W);
        const uint8_t* s = src + y * pitch;
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t v = new_row[s[x]];
            for (int c = 0; c < 3; ++c) k[x * 4 + c] = static_cast<uint8_t>(old_row[k[x * 4 + c]] + v);
            k[x * 4 + 3] = s[x];
        }
    }
}

void color_cut(const PicblurState& s, const uint32_t* K, uint32_t* F, int64_t n) {
    // The random level is drawn once per render and only reaches 3. A set level is taken from its
    // low byte first, so -1 reads as 255 and ends at 7.
    const int32_t level = s.color_cut_rand ? crt_rand() % 4 : std::clamp(s.color_cut & 0xFF, 0, 7);
    const uint32_t m = picblur_cut_masks[level];
    switch (s.color_cut_type) {
        case 0: {
            // The multiplication copies the mask into all three colour bytes, so 0x03 becomes
            // 0x030303. Masking with keep comes last, so a channel that is switched off ends at 0
            // even where bits were just set. Alpha passes through.
            const uint32_t set = m * 0x010101u;
            const uint32_t keep = 0xFF000000u | (s.red_on ? 0xFF0000u : 0) | (s.green_on ? 0xFF00u : 0) | (s.blue_on ? 0xFFu : 0);
            for (int64_t i = 0; i < n; ++i) F[i] = (K[i] | set) & keep;
            break;
        }
        case 1: {
            // The mask is inverted within one byte to clear its bits. Unlike type 0, keep has no
            // top byte here, so the output alpha is 0.
            const uint32_t m2 = m ^ 255u;
            const uint32_t keep = (s.red_on ? m2 : 0) << 16 | (s.green_on ? m2 : 0) << 8 | (s.blue_on ? m2 : 0);
            for (int64_t i = 0; i < n; ++i) F[i] = K[i] & keep;
            break;
        }
        case 2: {
            // Compared with the sum of the three colour bytes, 0..765: level 3 gives 289, so a sum
            // of 290 or more turns white with full alpha and the rest becomes 0. The channel
            // switches play no part.
            const uint32_t threshold = static_cast<uint32_t>(level) * 96 + 1;
            for (int64_t i = 0; i < n; ++i) {
                const uint32_t p = K[i];
                F[i] = (p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255) > threshold ? 0xFFFFFFFFu : 0;
            }
            break;
        }
        default: break;
    }
}

// What the blur reads: a picture of pw x ph and kind, and the window's corner in it.
struct Source {
    // Borrowed, not owned: it points into the entry's picture, the slot's work picture or the GIF
    // scratch frame. The width is also the distance between rows, in pixels of the given kind.
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    uint8_t kind = PICTURE_COLOR;
    int64_t x = 0, y = 0;
};

// The slot's work picture at the size the table asks for; a new one loses the cached scaling.
Picture& work_for(PicblurState& s, int slot) {
    Picture& work = picblur_work[slot];
    const int32_t w = picblur_work_width.load(), h = picblur_work_height.load();
    if (!work.pixels || work.width != w || work.height != h) {
        pic_alloc32(work, w, h);
        // Both marks are needed, since the width-fitted path looks only at refresh while the
        // cover-scaled path also compares cached_pic.
        s.cached_pic = -1;
        s.refresh = 1;
    }
    return work;
}

// A still picture placed: unscaled, fitted to the screen width, or cover-scaled at `scale`.
bool place_still(PicblurState& s, int slot, const Picture& p, int32_t scale, Source& out) {
    const int64_t W = screen_width, H = screen_height, w = p.width, h = p.height;
    if (w < 1 || h < 1) return false;
    // With both sides at least screen size, w <= W means equal. Such a picture is read straight
    // from the entry without a copy, so the entry's lock must stay held until the blur is done.
    if (w >= W && h >= H && (scale == 255 || w <= W || h <= H)) {
        out = {p.pixels, p.width, p.height, p.kind};
        return true;
    }
    Picture& work = work_for(s, slot);
    const int64_t capacity = int64_t{work.width} * work.height * 4;  // bytes
    if (w < W || h < H) {  // fitted to the width
        // On a 640 x 480 screen a 320 x 200 picture becomes 640 x 400, centred between two cleared
        // bands of 40 rows. A 320 x 480 one becomes 640 x 960 and leaves the window room to move
        // vertically.
        const int64_t fh = h * W / w;
        const int64_t rows = std::max(H, fh);
        const int64_t bytes = p.kind == PICTURE_GREY ? 1 : 4;
        if (!work.pixels || W * rows * bytes > capacity) return false;
        // The scaled result stays in the work picture between renders, so it is rebuilt only on
        // refresh. The cached scale, slot and picture are not consulted here.
        if (s.refresh) {
            const int64_t band = fh < H ? (H - fh) >> 1 : 0;
            uint8_t* base = work.pixels;
            // Every row of the screen area outside the picture is cleared (an odd leftover row too).
            std::memset(base, 0, static_cast<size_t>(band * W * bytes));
            if (band + fh < H) std::memset(base + (band + fh) * W * bytes, 0, static_cast<size_t>((H - band - fh) * W * bytes));
            const int32_t dw = static_cast<int32_t>(W), dh = static_cast<int32_t>(fh);
            if (p.kind == PICTURE_GREY)
                gfx_scale_bilinear8(base + band * W, dw, dh, p.pixels, p.width, p.height, p.width, dw);
            else if (p.alpha_flag & 2)
                gfx_scale_bilinear_rgba(reinterpret_cast<uint32_t*>(base) + band * W, dw, dh,
                                        reinterpret_cast<const uint32_t*>(p.pixels), p.width, p.height, p.width, dw);
            else
                gfx_scale_bilinear(reinterpret_cast<uint32_t*>(base) + band * W, dw, dh,
                                   reinterpret_cast<const uint32_t*>(p.pixels), p.width, p.height, p.width, dw);
        }
        out = {work.pixels, static_cast<int32_t>(W), static_cast<int32_t>(rows), p.kind};
        return true;
    }
    // Cover-scaled: from the height-fitted size towards the full size; raised until it covers.
    const int64_t fw = H * w / h;
    int64_t nw = 0, nh = 0;
    // Example: 700 x 1000 on a 640 x 480 screen starts from 336 x 480. At scale 128 the width is
    // only 518, so k climbs to 214, giving 640 x 914. The loop ends by k = 256, which yields the
    // full size, and that is known to cover the screen.
    for (int32_t k = scale;; ++k) {
        nw = fw + ((k * (w - fw)) >> 8);
        nh = H + ((k * (h - H)) >> 8);
        if ((nw >= W && nh >= H) || k >= 256) break;
    }
    if (!work.pixels || nw * nh * 4 > capacity) return false;
    // The slot is part of the key because each slot has its own work picture. The scale compared
    // is the requested one, not the raised k.
    if (s.refresh || scale != s.cached_scale || slot != s.cached_channel || s.pic != s.cached_pic) {
        auto* dst = reinterpret_cast<uint32_t*>(work.pixels);
        const int32_t dw = static_cast<int32_t>(nw), dh = static_cast<int32_t>(nh);
        if (p.kind == PICTURE_GREY)
            gfx_scale_avg4_grey(dst, dw, dh, p.pixels, p.width, p.height);
        else if (p.alpha_flag & 2)
            downscale_box2x_rgba(dst, dw, dh, reinterpret_cast<const uint32_t*>(p.pixels), p.width, p.height, p.width);
        else
            gfx_scale_avg4(dst, dw, dh, reinterpret_cast<const uint32_t*>(p.pixels), p.width, p.height);
        s.cached_scale = scale;
        s.cached_channel = static_cast<uint8_t>(slot);
        s.cached_pic = s.pic;
    }
    // Grey pictures were widened to 32 bits by the scaling above, so the kind is colour whatever
    // the original was, and the capacity check counts four bytes a pixel.
    out = {work.pixels, static_cast<int32_t>(nw), static_cast<int32_t>(nh), PICTURE_COLOR};
    return true;
}
}  // namespace

void picblur_tick(PicblurState& s, int32_t steps, const InputEvent* input) {
    if (input && screen_width > 0 && screen_height > 0) {
        s.pos_x = static_cast<float>(static_cast<uint16_t>(input->pointer_x)) / static_cast<float>(screen_width);
        s.pos_y = static_cast<float>(static_cast<uint16_t>(input->pointer_y)) / static_cast<float>(screen_height);
    }
    // At speed 999 a step adds about 0.0039 radians, so one orbit takes roughly 1610 steps.
    for (int32_t i = 0; i < steps; ++i) s.rot_pos = static_cast<float>(s.rot_pos + s.rot_speed * 7.8125e-5 / 20);
    // The acquire load pairs with the count being published after its entry, so entries below n
    // are completely filled in.
    const int32_t n = picblur_entry_count.load(std::memory_order_acquire);
    const PicblurEntry* e = s.pic >= 0 && s.pic < n ? &picblur_entries[s.pic] : nullptr;
    const int32_t now = time_now.load();
    int32_t frames = 0;
    if (e && s.is_gif) {
        std::lock_guard<std::mutex> lock(picblur_entry_lock(s.pic));  // a render may be making them
        frames = e->frame_count;
    }
    if (frames > 0) {
        // The factor is 1/8192: at speed 255 a frame lasts about 32 steps. A GIF without frames at
        // the moment falls through to the scale animation instead.
        s.gif_pos += static_cast<float>(static_cast<double>(int64_t{steps} * s.gif_speed) * 0.0001220703125);
        s.gif_frame = static_cast<int32_t>(trunc64(s.gif_pos) % frames);
    } else if (s.scale_anim) {
        if (!s.anim_running) s.anim_running = 1, s.anim_start = now;
        // At least 2, so that half below is never a zero divisor.
        const int64_t T = std::max(s.scale_anim_time, 2);
        int64_t t = (int64_t{now} - s.anim_start) % T;
        if (t < 0) t += T;
        const int64_t half = T / 2;
        // Folds the second half back into a triangle. With T 1000, scale 200 and minimum 50, t = 0
        // gives 200, t = 500 gives 51, and t = 501 folds to 498 and gives 52.
        if (t > half) t = T - 1 - t;
        s.anim_scale = static_cast<int32_t>(s.scale - (int64_t{s.scale} - s.scale_anim_min - 1) * t / half);
    } else {
        s.anim_running = 0;
    }
    // A sawtooth that moves on by one every scale_anim_time milliseconds and drops from 255 to 0.
    // The render uses it only while scale_anim is off.
    if (s.scale_zoom) s.zoom_phase = static_cast<int32_t>((now / std::max(s.scale_anim_time, 1)) % 256);
}

void picblur_render(PicblurState& s, int slot, uint32_t* F) {
    const int32_t W = screen_width, H = screen_height;
    const int64_t n = int64_t{W} * H;
    // The slot's trail, which carries the picture from one render to the next. A slot outside the
    // range has none and gets a black frame.
    uint32_t* K = slot >= 0 && slot < PICBLUR_SLOTS ? frame_scratch3[slot] : nullptr;
    const int32_t count = picblur_entry_count.load(std::memory_order_acquire);
    if (!picblur_acquire(s)) return failure_cross(F);
    if (!K || count == 0 || s.pic < 0 || s.pic >= count) return clear(F);
    PicblurEntry& e = picblur_entries[s.pic];
    std::lock_guard<std::mutex> lock(picblur_entry_lock(s.pic));  // its pixels stay while read
    const int32_t scale = std::clamp(s.scale_anim ? s.anim_scale : s.scale_zoom ? s.zoom_phase : s.scale, 0, 255);
    Source src;
    if (s.is_gif && e.frames && e.frame_count > 0) {
        uint32_t* scratch = frame_scratch[slot];
        // Clamped because the tick chose gif_frame earlier, under a separate lock of the entry.
        const Picture* g = e.frames[std::clamp(s.gif_frame, 0, e.frame_count - 1)];
        if (!scratch || !g) return clear(F);
        clear(scratch);
        // The position marks the GIF's centre: at 0.5 on a 640 wide screen, a 100 wide GIF starts
        // at 270.
        int64_t x = trunc64(static_cast<float>(W) * s.pos_x - static_cast<float>(g->width >> 1));
        int64_t y = trunc64(static_cast<float>(H) * s.pos_y - static_cast<float>(g->height >> 1));
        shake(s, x, y);
        // The bounds make the cast to 32 bits safe yet still leave the GIF wholly off screen, as
        // GIF sizes stay below 65536.
        gfx_blit(scratch, static_cast<int32_t>(std::clamp<int64_t>(x, -W - 65536, W)),
                 static_cast<int32_t>(std::clamp<int64_t>(y, -H - 65536, H)), g->width, g->height, *g, 0, 0);
        src = {reinterpret_cast<const uint8_t*>(scratch), W, H, PICTURE_COLOR};
    } else {
        if (e.is_browse && !e.picture.pixels) return clear(F);
        if (!e.picture.pixels || !place_still(s, slot, e.picture, scale, src)) return clear(F);
        const int64_t pw = src.width, ph = src.height;
        // The position is a share of the spare room: a 960 wide picture on a 640 screen at 0.5
        // starts at 160.
        int64_t x = trunc64(static_cast<float>(pw - W) * s.pos_x), y = trunc64(static_cast<float>(ph - H) * s.pos_y);
        shake(s, x, y);
        // Jitter and orbit may push the window out, and the blur does no bounds check of its own
        // here. place_still returns sizes of at least the screen, so neither range is empty.
        src.x = std::clamp<int64_t>(x, 0, pw - W), src.y = std::clamp<int64_t>(y, 0, ph - H);
    }
    picblur_scale_wid[slot].store(src.width), picblur_scale_hei[slot].store(src.height);
    if (!src.pixels) return clear(F);
    // Runs before the new picture is mixed in, so only earlier frames are smeared.
    if (s.fire) fire(K, W, H);
    const int32_t blur = std::clamp(s.blur, 0, 127);
    if (src.kind == PICTURE_GREY) {
        blur_grey(K, src.pixels + src.y * src.width + src.x, src.width, blur, s.blur_flash ? 1 : 0);
    } else {
        const auto* first = reinterpret_cast<const uint32_t*>(src.pixels) + src.y * src.width + src.x;
        // The weight runs from 254 at blur 0 to 0 at blur 127. The last argument is the bytes
        // between the end of one window row and the start of the next, 1280 for a 960 wide source
        // on a 640 screen.
        gfx_frame_blend_stride(K, first, 254 - 2 * blur, static_cast<int32_t>((src.width - W) * 4));
    }
    // Inverts the trail itself, not just the output, so later frames blend over the inverted
    // colours. Alpha is kept.
    if (s.flash)
        for (int64_t i = 0; i < n; ++i) K[i] ^= 0x00FFFFFFu;
    // The cut goes to the output only, so it does not build up in the trail.
    color_cut(s, K, F, n);
    // Reached only after a complete render; the early returns skip it, so a requested rebuild is
    // not lost.
    s.refresh = 0;
}
