// The master stage: posteffect set 3 on the mix, row shift, master blur, colour stage into
// frame_output, time distortion, stamp, store point, fader 3 last, the output mix point,
// the crossfade between states, the overlays and the output tail; and the monoscope.
#include <cstring>
#include <string>
#include <vector>

#include "core/generator.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/blit.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "gfx/shaders/glshaders.h"
#include "kernels/kernels.h"
#include "mixer/mixer_local.h"
#include "platform/crt_rand.h"

// Turns the mixed picture in frame_current into the finished frame_output. mixer_master_stage
// drives the chain: the first steps rework frame_current, the colour tables carry it across, and
// the later steps work on frame_output alone. Settings come from mixer_state, which the row shift
// also updates with its running offsets. Several steps pass a picture on by swapping the global
// frame pointers, so a pointer copied before a swap names the wrong frame after it.
// mixer_monoscope stands apart from the chain and draws its own picture into frame_output.
std::string (*mixer_timestamp)() = timestamp_text;

namespace {
// With gen_on zero the value comes back unclamped, which is why the callers that index or divide
// by the result clamp it again.
int32_t clamp127_gen(int32_t value, int32_t gen_on) {
    return gen_on ? clamp_int(value + mixer_state.mixer_gen.output, 0, 127) : value;
}

// Keeps an offset in 0..n-1 whatever the sign of the running sum.
int32_t wrap(int64_t value, int32_t n) {
    if (n <= 0) return 0;
    int64_t r = value % n;
    // The remainder takes the sign of the dividend: -3 with n = 480 leaves -3, which becomes 477.
    if (r < 0) r += n;
    return static_cast<int32_t>(r);
}

// The first blur type named `name`, or null.
const BlurType* blur_row(const char* name) {
    const int32_t index = blur_find(name);
    return index < 0 ? nullptr : &blur_types[index];
}

void crossfade_step() {
    SceneCrossfade& x = scene_crossfade;
    const CrossfadeType* row = crossfade_row(x.type);
    // A request falls through to the running branch below, so the first render comes in the same
    // frame with e = 0. XF_REQUESTED_SNAPSHOT matches neither branch and waits.
    if (x.state == XF_REQUESTED) {
        x.state = XF_RUNNING;
        x.start_time = time_now;
        if (row && row->init) row->init(xfade_snapshot);
    }
    if (x.state == XF_RUNNING) {
        const int32_t e = time_now - x.start_time;
        // Also ends the run when show time has moved back past the start or the type has no row;
        // frame_output then stays as it is.
        if (e >= x.duration || e < 0 || !row) {
            x.state = XF_IDLE;
        } else {
            row->render(xfade_work, xfade_snapshot, frame_output, e, x.duration, x.param);
            // The render reads frame_output as the live picture, so it needs a separate target;
            // the swap makes that target the output.
            swap_frame_buffers(&xfade_work, &frame_output);
        }
    }
    xf_motion_settle();
}
}  // namespace

void mixer_row_shift(int32_t elapsed) {
    MixerState& m = mixer_state;
    const int32_t w = screen_width, h = screen_height;
    // The sums are 64-bit so that a long elapsed time multiplied by a large speed cannot overflow
    // before wrap reduces it.
    int64_t start = m.effect_row_start + int64_t{elapsed} * m.effect_row_start_add;
    if (m.effect_row_start_add_rand) start += int64_t{elapsed} * (crt_rand() % m.effect_row_start_add_rand);
    m.effect_row_start = wrap(start, h);
    int64_t pos = m.effect_row_pos + int64_t{elapsed} * m.effect_row_pos_add;
    if (m.effect_row_pos_add_rand) pos += int64_t{elapsed} * (crt_rand() % m.effect_row_pos_add_rand);
    m.effect_row_pos = wrap(pos, w);
    if (m.effect_row_size_rand) m.effect_row_size = crt_rand() % m.effect_row_size_rand;
    // With no speed set the offsets return to 0, so the picture goes back to its place instead of
    // staying displaced.
    if (m.effect_row_start_add + m.effect_row_start_add_rand == 0 && m.effect_row_pos_add + m.effect_row_pos_add_rand == 0)
        m.effect_row_start = m.effect_row_pos = 0;
    if (!m.effect_row_start && !m.effect_row_pos && !m.effect_row_size) return;
    const int64_t n = int64_t(frame_pixels());
    uint32_t* dst = frame_scratch[0];
    const uint32_t* src = frame_current;
    if (!dst || !src || n == 0) return;
    const int64_t skip = m.effect_row_size < 0 ? 0 : m.effect_row_size;
    // The write position starts at the shifted row and column and wraps at the frame's end: row 2,
    // column 10 at width 640 starts at pixel 1290.
    int64_t d = int64_t{m.effect_row_start} * w + m.effect_row_pos, s = 0, c = 0;
    for (int64_t i = 0; i < n; ++i) {
        dst[d] = src[s];
        if (++d == n) d = 0;
        // After each w pixels the source jumps over `skip` more, which slants the picture: with w
        // = 640 and skip = 2, the third run of pixels reads from 1284 instead of 1280.
        if (++c == w) {
            c = 0;
            s += 1 + skip;
        } else {
            ++s;
        }
        if (s >= n) s = 0;
    }
    std::memcpy(frame_current, dst, size_t(n) * 4);
}

void mixer_build_colour_tables() {
    MixerState& m = mixer_state;
    const int32_t G = m.mixer_gen.output;
    int32_t c = m.colorize_color;
    if (m.colorize_color_gen) {
        c += G;
        // The generator carries the hue once round the wheel: 250 + 10 gives 5, and 0 - 3 gives
        // 252.
        if (c < 0) {
            c += 255;
            if (c < 0) c = 0;
        } else if (c > 255) {
            c -= 255;
            if (c >= 255) c = 255;
        }
    }
    c = clamp_int(c, 0, 255);
    const int32_t k = clamp_int(clamp127_gen(m.colorize, m.colorize_gen), 0, 127);
    const int32_t br = clamp_int(clamp127_gen(m.brightness, m.brightness_gen), 0, 127);
    const int32_t ct = clamp_int(clamp127_gen(m.contrast, m.contrast_gen), 0, 127);
    uint8_t* T[3] = {colour_tables, colour_tables + 256, colour_tables + 512};  // blue, green, red
    // palette_hue holds red first while the tables run blue first, hence the reversed indices.
    const int32_t hue[3] = {palette_hue[c][2], palette_hue[c][1], palette_hue[c][0]};
    // Blends each level toward its share of the hue by k / 127. For a hue byte of 0, k = 64 turns
    // level 200 into 100; k = 0 changes nothing.
    for (int ch = 0; ch < 3; ++ch)
        for (int32_t v = 0; v < 256; ++v) T[ch][v] = static_cast<uint8_t>(v + (hue[ch] * v / 255 - v) * k / 127);
    uint8_t L[256], C[256];
    pe_level_curve(L, br);
    // Levels under ct go black and the rest stretch over the full range before the brightness
    // curve: ct = 127 sends 191 to L[127]. As ct is at most 127, the divisor stays at 128 or more.
    for (int32_t v = 0; v < 256; ++v) C[v] = v < ct ? 0 : L[(v - ct) * 255 / (255 - ct)];
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v) T[ch][v] = C[T[ch][v]];
    // Three neighbouring entries share a value, so a sum b + g + r needs no division: 301 finds
    // the entry for 100. Filled before the key steps below, which therefore leave grey output
    // alone.
    for (int v = 0; v < 256; ++v) grey_table[3 * v] = grey_table[3 * v + 1] = grey_table[3 * v + 2] = C[T[0][v]];
    if (m.key_level_clear) std::memset(colour_tables, 0, sizeof colour_tables);
    const int32_t lo = m.key_down & 255, hi = m.key_up & 255;
    if (m.key_down < m.key_up) {
        const int32_t key[3] = {palette_hue[m.key_color & 255][2], palette_hue[m.key_color & 255][1],
                                palette_hue[m.key_color & 255][0]};
        for (int ch = 0; ch < 3; ++ch) {
            // Each channel is keyed by its own level, so a pixel with only its blue inside lo..hi
            // takes only the key colour's blue.
            for (int32_t v = lo; v <= hi; ++v) T[ch][v] = static_cast<uint8_t>(key[ch]);
            // Feathers 15 levels on both sides of the range: from 0 toward a key byte of 170, d =
            // 1 gives 160 and d = 15 gives 20.
            for (int32_t d = 1; d <= 15; ++d) {
                for (const int32_t v : {lo - d, hi + d}) {
                    // Keeps the index inside the table; entries 0 and 255 are left out of the
                    // feather as well.
                    if ((v == lo - d && v < 1) || (v == hi + d && v > 254)) continue;
                    T[ch][v] = static_cast<uint8_t>(T[ch][v] + (key[ch] - T[ch][v]) * (17 - d) / 17);
                }
            }
        }
    }
}

namespace {
void colour_pixels(const uint8_t* src, uint8_t* dst, size_t first, size_t end, bool gray) {
    if (gray) {
        for (size_t i = first; i < end; ++i) {
            const uint8_t v = grey_table[src[4 * i] + src[4 * i + 1] + src[4 * i + 2]];
            dst[4 * i] = dst[4 * i + 1] = dst[4 * i + 2] = v;
            dst[4 * i + 3] = 0;
        }
        return;
    }
    // Unlike the grey path, this one leaves the fourth byte of dst as it was.
    for (size_t i = first; i < end; ++i) {
        dst[4 * i] = colour_tables[src[4 * i]];
        dst[4 * i + 1] = colour_tables[256 + src[4 * i + 1]];
        dst[4 * i + 2] = colour_tables[512 + src[4 * i + 2]];
    }
}
}  // namespace

void mixer_apply_colour_tables() {
    const uint8_t* src = reinterpret_cast<const uint8_t*>(frame_current);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_output);
    const bool gray = mixer_state.gray != 0;
    // Pixel by pixel: its pieces run on the idle render threads too.
    mixer_slice_range(static_cast<int64_t>(frame_pixels()), 64, [src, dst, gray](int64_t first, int64_t end) {
        colour_pixels(src, dst, size_t(first), size_t(end), gray);
    });
}

void mixer_output_tail() {
    MixerState& m = mixer_state;
    const int32_t x = engine_options.output_shift_x, y = engine_options.output_shift_y;
    if ((x || y) && frame_scratch[0]) {
        // wrap turns a negative shift into the equal positive one: -10 at width 640 becomes 630.
        frame_copy_shifted(frame_scratch[0], frame_output, screen_width, screen_height, wrap(x, screen_width),
                           wrap(y, screen_height));
        swap_frame_buffers(&frame_scratch[0], &frame_output);
    }
    if (output_shader.pixels && output_shader.width == screen_width && output_shader.height == screen_height)
        gfx_frame_mul(frame_output, reinterpret_cast<const uint32_t*>(output_shader.pixels));
    if (m.master_levels != 255) {
        // One level goes to all three colour bytes, 128 giving 0x808080; 255 is skipped above as
        // no change.
        const uint32_t v = static_cast<uint32_t>(m.master_levels & 255);
        gfx_frame_tint(frame_output, v | v << 8 | v << 16);
    }
    if (m.output_scanline_blank && screen_height > 0) {
        // Both heights are held to the screen so the clears stay inside the frame; bands that
        // overlap only clear some rows twice.
        const int32_t top = clamp_int(m.output_scanline_blank_top_hei, 0, screen_height);
        const int32_t bottom = clamp_int(m.output_scanline_blank_bottom_hei, 0, screen_height);
        const size_t row = size_t(screen_width) * 4;
        std::memset(frame_output, 0, row * size_t(top));
        std::memset(frame_output + size_t(screen_height - bottom) * size_t(screen_width), 0, row * size_t(bottom));
    }
}

void mixer_master_stage(int32_t elapsed, int32_t mouse_x, int32_t mouse_y, const char* blur_name,
                        const char* fader3_name, const char* fader3_param) {
    MixerState& m = mixer_state;
    if (!engine_options.master_with_fx_on) {
        ModuleCall call;
        call.frame = &frame_current;
        call.next_channel = -1;
        pe_send(3, MSG_RENDER, &call);
    }
    mixer_row_shift(elapsed);

    const int32_t b = clamp_int(m.blur + (m.blur_gen ? m.mixer_gen.output : 0), 0, 127);
    if (b == 0) {
        // Forgets the history, so the next blur starts from a copy of the current frame and not
        // from an old picture.
        blur_primed = 0;
    } else {
        if (const BlurType* row = blur_row(blur_name)) {
            if (!blur_primed) frame_copy(frame_back, frame_current);
            row->kernel(b);
        }
        blur_primed = 1;
    }
    mixer_build_colour_tables();
    mixer_apply_colour_tables();
    // The blurred frame becomes the history for the next frame. This has to wait until the colour
    // stage has read frame_current.
    if (b != 0) swap_frame_buffers(&frame_current, &frame_back);

    mixer_time_distort();
    if (stamp_shown && stamp_picture.pixels) gfx_blit_add(frame_output, 560, 20, -1, -1, stamp_picture, 0, 0);
    input_event.pointer_x = mouse_x;
    input_event.pointer_y = mouse_y;
    // Stored ahead of fader 3, the output shaders, the crossfade and the overlays, so readers of
    // the ring see none of them from this frame.
    mixer_store_point(1, frame_output);
    if (mixer_frame.fader_effective[2] != 0 && engine_options.master_last_on)
        mixer_apply_fader(3, fader3_name, fader3_param, mixer_fetch_output, mixer_fetch_slot3, 6, MIX_POINT_MIX3,
                          &frame_output);
    if (engine_options.gl_output_on) glshaders_apply(MIX_POINT_OUTPUT, time_now, frame_output, 0);
    store_point_users_prev = store_point_users;
    // Overlays are drawn after the crossfade and so are not dissolved by it; the tail comes last,
    // so its levels and blanked rows cover them too.
    crossfade_step();
    overlays_render_pass();
    mixer_output_tail();
}

// ---- monoscope ----

namespace {
constexpr int MONO_W = 640, MONO_H = 480;

// Glyph `g` of the digit strip at (x, y) of a 640-pixel-wide image, grey 127 left out.
void draw_glyph(uint32_t* image, int x, int y, int g) {
    const Picture& d = monoscope_digits;
    if (!d.pixels || d.kind != PICTURE_GREY) return;
    for (int r = 0; r < 40; ++r) {
        // Glyphs are 50 rows apart but only 40 are drawn: glyph 10 starts at row 500.
        const int sy = 50 * g + r;
        if (sy >= d.height || y + r >= MONO_H) break;
        for (int c = 0; c < 24 && c < d.width && x + c < MONO_W; ++c) {
            const uint8_t v = d.pixels[size_t(sy) * size_t(d.width) + size_t(c)];
            if (v != 127) image[size_t(y + r) * MONO_W + size_t(x + c)] = uint32_t(v) * 0x010101u;
        }
    }
}
}  // namespace

void mixer_monoscope() {
    // Lends the output buffer to frame_current for drawing. The second swap at the end hands the
    // picture to frame_output and gives frame_current its own buffer back.
    swap_frame_buffers(&frame_current, &frame_output);
    const bool exact = screen_width == MONO_W && screen_height == MONO_H;
    static std::vector<uint32_t> image;  // the picture at its own size for other screens
    if (!exact) image.resize(size_t(MONO_W) * MONO_H);
    uint32_t* target = exact ? frame_current : image.data();
    const Picture& p = monoscope_picture;
    if (p.pixels && p.kind == PICTURE_COLOR && p.width == MONO_W && p.height == MONO_H)
        std::memcpy(target, p.pixels, size_t(MONO_W) * MONO_H * 4);
    else
        std::memset(target, 0, size_t(MONO_W) * MONO_H * 4);
    // Fresh grey noise every call in the top right 160 x 120 pixels, keeping each pixel's top
    // byte.
    for (int y = 0; y < 120; ++y)
        for (int x = 480; x < MONO_W; ++x) {
            uint32_t& px = target[size_t(y) * MONO_W + size_t(x)];
            const uint32_t v = static_cast<uint32_t>(crt_rand() % 256);
            px = (px & 0xFF000000u) | v * 0x010101u;
        }
    const std::string t = mixer_timestamp();
    // The last character read is t[12], the units digit of the seconds; a shorter text draws no
    // clock.
    if (t.size() >= 13) {
        // Position 2 is left free for the colon: digits land at x = 510, 530, 570 and 590, the
        // colon at 550.
        const int slots[4] = {0, 1, 3, 4};
        const char digits[4] = {t[7], t[8], t[9], t[10]};
        for (int i = 0; i < 4; ++i)
            if (digits[i] >= '0' && digits[i] <= '9') draw_glyph(target, 510 + 20 * slots[i], 40, digits[i] - '0');
        // Drawn on odd seconds only, which makes the colon blink.
        if ((t[12] - '0') % 2 == 1) draw_glyph(target, 550, 40, 10);
    }
    if (!exact) gfx_scale_bilinear(frame_current, screen_width, screen_height, target, MONO_W, MONO_H, MONO_W, screen_width);
    swap_frame_buffers(&frame_current, &frame_output);
}
