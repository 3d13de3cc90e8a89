// "quimbo": see quimbo.h.
#include "sources/plain/quimbo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/blit.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/rowfill.h"
#include "gfx/scale.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"

QuimboState quimbo_block;
Picture quimbo_texture;
uint8_t* quimbo_texture_pixels = nullptr;
Model3D quimbo_model;
uint32_t* quimbo_trail = nullptr;
Picture quimbo_font;
Picture quimbo_logo;

// Our own credits: the engine and what it is made of; no people, no addresses.
const char* const quimbo_credits[QUIMBO_CREDITS_LINES + 1] = {
    "_                 VELMORA 1.0 linux",  // the engine logo stands in the gap
    "-real-time audio-visual show engine",
    "_",
    "!engine",
    "=software 3D pipeline and rasterizer",
    "=picture sources and posteffects",
    "=mixer, faders and transitions",
    "=state scripts and a timeline",
    "_",
    "!content",
    "=generated pictures, models and music",
    "=built by the engine's own tools",
    "_",
    "!made with",
    "-C++20, CMake and GoogleTest",
    "-SDL, FFmpeg and libsndfile",
    "_",
    "!runs on",
    "-Linux, with OpenGL or Mesa",
    "_",
    "=thanks for watching",
    // Fifteen empty rows below the canvas.
    "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_",
    nullptr,
};
static_assert(std::size(quimbo_credits) == QUIMBO_CREDITS_LINES + 1);

namespace {
constexpr int TEXTURE_WIDTH = 256, TEXTURE_WINDOW = 128, TEXTURE_ROWS_MIN = 255;
constexpr int CONTEXT = 0;  // the mixer's render context for the about screen

// Which passes have what they need (set at load; each missing asset logged once there).
bool texture_ok = false, model_ok = false, font_ok = false, logo_ok = false;
int32_t texture_rows = 0;  // the texture's height as loaded
size_t trail_bytes = 0;

struct CodeColour {
    char code;
    uint8_t rgb[3];
};
constexpr CodeColour code_colours[] = {
    {'_', {255, 255, 255}}, {'!', {255, 192, 0}}, {'-', {128, 128, 128}}, {'=', {192, 180, 128}}};
static_assert(std::size(code_colours) == 4);

// The fixed points of the 640 x 480 layout, held inside a smaller frame.
int32_t centre_x() { return std::min(320, screen_width - 1); }
int32_t centre_y() { return std::min(240, screen_height - 1); }

constexpr int32_t BANDS = 16;  // bands of rows a pass is cut into for the render workers

// f(first, end) over rows [0, rows) cut into bands, on the idle render workers too while they
// run; one call here otherwise. Every pass run this way writes only its band's rows and reads
// no row that another band writes, so its bytes do not depend on the cut.
template <class F>
void in_bands(int32_t rows, F f) {
    if (rows < 1) return;
    if (!mixer_slice_runner || rows < 2) {
        f(int32_t{0}, rows);
        return;
    }
    struct Ctx {
        F* f;
        int32_t rows;
    } ctx{&f, rows};
    mixer_slices(std::min(BANDS, rows), [](void* c, int32_t k, int32_t bands) {
        const Ctx& x = *static_cast<const Ctx*>(c);
        (*x.f)(int32_t(int64_t{x.rows} * k / bands), int32_t(int64_t{x.rows} * (k + 1) / bands));
    }, &ctx);
}

// The luma blur's row bands.
void luma_bands(int32_t rows, PeBandFn fn, void* ctx) {
    in_bands(rows, [fn, ctx](int32_t first, int32_t end) { fn(ctx, first, end); });
}

void clear(uint32_t* frame) {
    in_bands(screen_height, [frame](int32_t first, int32_t end) { gfx_frame_clear_rows(frame, first, end); });
}

// Rows [first, end) of the streak's 2 h2 rows: h2 faded in, then h2 faded out.
void streak_rows(uint32_t* dst, const uint32_t* middle, int32_t h2, int32_t first, int32_t end) {
    gfx_rows_copy_fade_rows(dst, middle, h2, 1, first, end);
    gfx_rows_copy_fade_rows(dst + int64_t{h2} * screen_width, middle, h2, 2, first - h2, end - h2);
}

// Bytes [first, end) of add2 at 128 of a, then of b, onto base: each byte
// min(255, s + (d * 127 >> 7)).
PE_WIDE_CLONES void add2_twice_bytes(uint8_t* d, const uint8_t* z, const uint8_t* p, const uint8_t* q, int64_t first,
                                     int64_t end) {
    const auto take = [](uint16_t v, uint16_t s) { return uint16_t(std::min(255, s + (v * 127 >> 7))); };
    for (int64_t i = first; i < end; ++i) d[i] = static_cast<uint8_t>(take(take(z[i], p[i]), q[i]));
}

// add2 at 128 of a, then of b, onto base, in one pass (dst may be base) over the pixels of
// whole pairs; the rest as base has them. Each byte comes from the same byte of the three, so
// any cut of the bytes gives the same frame.
void add2_twice(uint32_t* dst, const uint32_t* base, const uint32_t* a, const uint32_t* b) {
    const size_t n = size_t(screen_width) * size_t(screen_height), pairs = size_t(screen_width / 2) * 2 * size_t(screen_height);
    auto* d = reinterpret_cast<uint8_t*>(dst);
    const auto* z = reinterpret_cast<const uint8_t*>(base);
    const auto* p = reinterpret_cast<const uint8_t*>(a);
    const auto* q = reinterpret_cast<const uint8_t*>(b);
    mixer_slice_range(int64_t(pairs * 4), 64, [&](int64_t first, int64_t end) { add2_twice_bytes(d, z, p, q, first, end); });
    if (dst != base) std::memcpy(dst + pairs, base + pairs, (n - pairs) * 4);
}

void load() {
    if (load_picture("velmora\\quimbo\\txt3.tga", quimbo_texture, -1, -1) == 0 && quimbo_texture.kind == PICTURE_COLOR &&
        quimbo_texture.width == TEXTURE_WIDTH && quimbo_texture.height >= TEXTURE_ROWS_MIN) {
        quimbo_texture_pixels = quimbo_texture.pixels;
        texture_rows = quimbo_texture.height;
        quimbo_texture.height = TEXTURE_WINDOW;
        texture_ok = true;
    } else {
        log_line("quimbo: no 32-bit 256 x 255 texture, the logo is drawn without it");
    }
    model_ok = model3d_load("velmora\\quimbo\\quimbo.3d", quimbo_model) == 1 && quimbo_model.object_count > 0;
    if (!model_ok) log_line("quimbo: no logo model, the 3D passes are left out");
    if (quimbo_trail) free_mem(quimbo_trail, trail_bytes, true);
    trail_bytes = size_t{4} * screen_width * screen_height;
    if (!alloc_mem(&quimbo_trail, trail_bytes, true)) log_line("quimbo: no memory for the trail");
    font_ok = load_picture("velmora\\quimbo\\fontterminal12.tga", quimbo_font, -1, -1) == 0 &&
              quimbo_font.kind == PICTURE_GREY;
    if (!font_ok) log_line("quimbo: no 8-bit picture font, the credits are left out");
    logo_ok = load_picture("velmora\\quimbo\\velm_logo.tga", quimbo_logo, -1, -1) == 0 && quimbo_logo.kind == PICTURE_COLOR;
    if (!logo_ok) log_line("quimbo: no 32-bit engine logo, it is left out");
}

void defaults() {
    quimbo_block = QuimboState{};
    if (quimbo_trail) std::memset(quimbo_trail, 0, size_t{4} * screen_width * screen_height);
    matrix_identity(quimbo_block.view_matrix);
    matrix_translate(quimbo_block.view_matrix, 0, 0, -200);
}

void tick(QuimboState& s, uint8_t step) {
    s.spin_z = static_cast<float>(double{s.spin_z} + 0.005 * step);
    s.spin_x = static_cast<float>(double{s.spin_x} + 0.0115 * step);
    s.light_phase = static_cast<float>(double{s.light_phase} - 0.0075 * step);
    s.wire_phase = static_cast<float>(double{s.wire_phase} + 0.0245436926015625 * step);
    s.dot_step = static_cast<uint8_t>((s.dot_step + 1) % 32);
    s.scroll_row = (s.scroll_row + step) % 128;
}

// The logo's object placed for this frame, culled, transformed and projected once for the
// three passes; false without a model.
Object3D* place_logo(const QuimboState& s) {
    if (!model_ok) return nullptr;
    Object3D& o = quimbo_model.objects[0];
    matrix_identity(o.matrix);
    matrix_rotate_z(o.matrix, s.spin_z);
    matrix_scale_w(o.matrix, 0.1f);
    matrix_translate(o.matrix, 0, 0, 100);
    matrix_rotate_x(o.matrix, s.spin_x);
    soft3d_set_near_clip(CONTEXT, 100);
    soft3d_set_far_clip(CONTEXT, 1000);
    object3d_cull_clip(CONTEXT, o, s.view_matrix);
    object3d_transform_visible(o, s.view_matrix);
    object3d_project_visible(o);
    return &o;
}

void draw_pass(uint32_t* frame, Object3D& o, FaceFiller filler) {
    object3d_set_filler(CONTEXT, filler);
    object3d_draw_clipped(frame, CONTEXT, o, 0, 0);
    object3d_set_filler(CONTEXT, nullptr);
}

// Each row of L moved sideways by how bright the background is at the fixed column. The
// shifts are a running sum down that column, cheap: worked out first, then the rows in bands.
void row_wobble(const QuimboState& s, const uint32_t* W, const uint32_t* L, uint32_t* B) {
    const int32_t w = screen_width, h = screen_height, column = centre_x();
    const int64_t a = 256 - std::abs(static_cast<int64_t>(std::trunc(std::sin(double{s.light_phase}) * 256)));
    std::vector<int32_t> shifts(size_t(std::max(h, 0)));
    int64_t m = 0;
    for (int32_t r = 0; r < h; ++r) {
        const uint32_t p = W[int64_t{r} * w + column];
        const int64_t v = (int64_t{p & 255} + (p >> 8 & 255) + (p >> 16 & 255)) >> 4;
        m = (m + 24 - v) / 2;
        shifts[size_t(r)] = static_cast<int32_t>((a * m) >> 10);
    }
    in_bands(h, [&](int32_t first, int32_t end) {
        for (int32_t r = first; r < end; ++r) {
            const auto* src = reinterpret_cast<const uint8_t*>(L + int64_t{r} * w);
            auto* dst = reinterpret_cast<uint8_t*>(B + int64_t{r} * w);
            for (int k = 0; k < 3; ++k) row_plane_shift(src + k, dst + k, w, shifts[size_t(r)]);
        }
    });
}

void render(const QuimboState& s, uint32_t** frame) {
    const int32_t w = screen_width, h = screen_height, h2 = h / 2;
    uint32_t* const Lbuf = *frame;
    uint32_t* const Sbuf = frame_scratch[CONTEXT];
    uint32_t* const Wbuf = frame_scratch2[CONTEXT];
    if (!Lbuf || !Sbuf || !Wbuf || w < 2 || h < 2) return;
    // 1. The logo, textured, with its shrinking outline.
    clear(Lbuf);
    Object3D* logo = place_logo(s);
    if (logo) {
        if (texture_ok) draw_pass(Lbuf, *logo, quimbo_face_textured);
        draw_pass(Lbuf, *logo, quimbo_face_shrunk_wire);
    }
    // 2. The light streak: the logo's middle row faded in down to the middle, then out.
    // 3. The dotted wires, on W cleared in the streak's bands.
    const uint32_t* middle = Lbuf + int64_t{h2 - 1} * w;
    in_bands(h, [=](int32_t first, int32_t end) {
        streak_rows(Sbuf, middle, h2, first, end);
        gfx_frame_clear_rows(Wbuf, first, end);
    });
    if (logo) draw_pass(Wbuf, *logo, quimbo_face_dotted_wire);
    // 4. The trail takes them and rises.
    // 5. The background starts from it and takes the streak twice.
    if (uint32_t* const trail = quimbo_trail) {
        in_bands(h, [=](int32_t first, int32_t end) { gfx_frame_xfade_add2_rows(trail, Wbuf, 130, first, end); });
        quimbo_trail_blur();
        quimbo_add2_twice(Wbuf, trail, Sbuf, Sbuf);
    } else {
        clear(Wbuf);
        quimbo_add2_twice(Wbuf, Wbuf, Sbuf, Sbuf);
    }
    // 6. The logo blurred by its brightness (into the streak's buffer), then both onto W.
    uint32_t* blurred = Lbuf;
    const int32_t level = static_cast<int32_t>(std::trunc((0.5 + 0.5 * std::sin(double{s.light_phase})) * 64 + 32));
    pe_luma_blur_luma_banded(&blurred, CONTEXT, 0, static_cast<uint8_t>(level), luma_bands);
    // blurred = Sbuf now, frame_scratch[CONTEXT] = Lbuf
    quimbo_add2_twice(Wbuf, Wbuf, Sbuf, Lbuf);
    // 7. Rows of the logo wobbled into B's buffer (X).
    row_wobble(s, Wbuf, Lbuf, Sbuf);
    // 8. Credits and the engine logo.
    quimbo_text_layer(Sbuf, quimbo_credits);
    // 9. The 640 x 360 canvas (held to the frame) scaled to the screen, into L's buffer (Y).
    const int32_t canvas_w = std::min(QUIMBO_CANVAS_W, w), canvas_h = std::min(QUIMBO_CANVAS_H, h);
    in_bands(h, [=](int32_t first, int32_t end) {
        gfx_scale_bilinear_rows(Lbuf, w, h, Sbuf, canvas_w, canvas_h, w, w, first, end);
    });
    // 10. Y keyed over W with a black outline: a band's outline reads Y alone, so its key may
    // follow at once.
    in_bands(h, [=](int32_t first, int32_t end) {
        frame_outline_bright_rows(Wbuf, Lbuf, 250, 0, first, end);
        frame_key_bright_rows(Wbuf, Lbuf, 250, first, end);
    });
    *frame = Wbuf;
    frame_scratch[CONTEXT] = Lbuf;
    frame_scratch2[CONTEXT] = Sbuf;
}
}  // namespace

bool quimbo_code_colour(char code, uint8_t rgb[3]) {
    for (const CodeColour& c : code_colours)
        if (c.code == code) {
            std::memcpy(rgb, c.rgb, 3);
            return true;
        }
    return false;
}

void quimbo_text_layer(uint32_t* frame, const char* const* lines) {
    if (font_ok)
        for (int i = 0; lines[i]; ++i) {
            uint8_t rgb[3];
            if (quimbo_code_colour(lines[i][0], rgb)) gfx_text_picfont(frame, quimbo_font, 10, 10 + 15 * i, lines[i] + 1, rgb);
        }
    if (logo_ok) gfx_blit_add(frame, 58, 7, quimbo_logo.width, quimbo_logo.height, quimbo_logo, 0, 0);
}

int32_t quimbo_dot_spacing(uint8_t dot_step) { return 2 + (dot_step < 16 ? dot_step : 31 - dot_step); }

void quimbo_face_textured(uint32_t* destination, int n, Face3D* face) {
    if (!texture_ok) return;
    face->texture = &quimbo_texture;
    quimbo_texture.pixels = quimbo_texture_pixels + int64_t{quimbo_block.scroll_row & 127} * TEXTURE_WIDTH * 4;
    triangle_fill_textured(destination, n, face, 0);
}

void quimbo_face_shrunk_wire(uint32_t* destination, int, Face3D* face) {
    static constexpr uint8_t red[3] = {200, 0, 0};
    face_scale_copy(*face, static_cast<float>(0.5 + 0.5 * std::sin(double{quimbo_block.wire_phase})));
    face_draw_wire(destination, &face_scratch, red);
}

void quimbo_face_dotted_wire(uint32_t* destination, int, Face3D* face) {
    uint8_t colour[3];
    colour[0] = static_cast<uint8_t>(crt_rand() % 32);
    colour[1] = static_cast<uint8_t>(crt_rand() % 128);
    colour[2] = static_cast<uint8_t>(crt_rand() % 192);
    const float f = static_cast<float>(std::sin(double{quimbo_block.wire_phase}) / 6 + 1.2);
    const float cx = static_cast<float>(centre_x()), cy = static_cast<float>(centre_y());
    // Scaled in place: a vertex shared by later faces is scaled again by each of them.
    for (Vertex3D* v : face->v) {
        v->sx = static_cast<int32_t>(std::clamp((static_cast<float>(v->sx) - cx) * f + cx, -1.0e9f, 1.0e9f));
        v->sy = static_cast<int32_t>(std::clamp((static_cast<float>(v->sy) - cy) * f + cy, -1.0e9f, 1.0e9f));
    }
    const int32_t n = quimbo_dot_spacing(quimbo_block.dot_step);
    const Vertex3D *a = face->v[0], *b = face->v[1], *c = face->v[2];
    draw_line_dotted(destination, a->sx, a->sy, b->sx, b->sy, n, colour);
    draw_line_dotted(destination, a->sx, a->sy, c->sx, c->sy, n, colour);
    draw_line_dotted(destination, c->sx, c->sy, b->sx, b->sy, n, colour);
}

namespace {
// Row y's bytes from rows y + 1 and y + 2 (none of them the same row), bytes 4 .. row - 5.
PE_WIDE_CLONES void trail_row(uint8_t* __restrict out, const uint8_t* __restrict here, const uint8_t* __restrict below, int64_t row) {
    for (int64_t i = 4; i < row - 4; ++i)
        out[i] = static_cast<uint8_t>(
            (uint16_t(here[i - 4]) + here[i + 4] + 2 * (uint16_t(below[i - 4]) + below[i] + below[i + 4])) >> 3);
}
}  // namespace

void quimbo_add2_twice(uint32_t* dst, const uint32_t* base, const uint32_t* a, const uint32_t* b) {
    add2_twice(dst, base, a, b);
}

void quimbo_trail_blur() {
    uint32_t* t = quimbo_trail;
    const int32_t w = screen_width, h = screen_height;
    if (!t || w < 3 || h < 3) return;
    auto* bytes = reinterpret_cast<uint8_t*>(t);
    const int64_t row = int64_t{w} * 4;
    if (!mixer_slice_runner) {
        for (int32_t y = 1; y <= h - 2; ++y) trail_row(bytes + (y - 1) * row, bytes + y * row, bytes + (y + 1) * row, row);
    } else {
        // In place, row y - 1 from rows y and y + 1 as they were: a band's last two rows read
        // the next band's first two, which that band overwrites, so those are kept up front.
        constexpr int32_t BANDS = 16;
        const int32_t rows = h - 2;  // y = 1 .. h - 2
        std::vector<uint8_t> kept(size_t(BANDS) * 2 * size_t(row));
        const auto band_end = [rows](int32_t k) { return 1 + int32_t(int64_t{rows} * k / BANDS); };
        for (int32_t k = 0; k + 1 < BANDS; ++k) {
            const int32_t e = band_end(k + 1);  // first y of band k + 1
            if (e > h - 2) continue;
            std::memcpy(kept.data() + size_t(k) * 2 * size_t(row), bytes + int64_t{e - 1} * row, size_t(row) * 2);
        }
        struct Job {
            uint8_t* bytes;
            const uint8_t* kept;
            int64_t row;
            int32_t rows, h;
        } job{bytes, kept.data(), row, rows, h};
        mixer_slices(BANDS, [](void* ctx, int32_t k, int32_t bands) {
            const Job& j = *static_cast<Job*>(ctx);
            const int32_t first = 1 + int32_t(int64_t{j.rows} * k / bands), end = 1 + int32_t(int64_t{j.rows} * (k + 1) / bands);
            // Rows end - 1 and end as they were, when a later band writes them.
            const bool shared = end <= j.h - 2;
            const uint8_t* keep = j.kept + int64_t{k} * 2 * j.row;
            const auto source = [&](int32_t r) {
                if (shared && r == end - 1) return keep;
                if (shared && r == end) return keep + j.row;
                return static_cast<const uint8_t*>(j.bytes + int64_t{r} * j.row);
            };
            for (int32_t y = first; y < end; ++y) trail_row(j.bytes + int64_t{y - 1} * j.row, source(y), source(y + 1), j.row);
        }, &job);
    }
    std::memset(t, 0, static_cast<size_t>(row));
    std::memset(t + int64_t{h - 1} * w, 0, static_cast<size_t>(row));
    for (int32_t y = 0; y < h; ++y) t[int64_t{y} * w] = t[int64_t{y} * w + w - 1] = 0;
}

namespace {
// Everything load() made, so that a later start (an engine run again in one process) finds
// nothing held.
void release() {
    if (texture_ok) {  // the window's pointer and height back to the picture as loaded
        quimbo_texture.pixels = quimbo_texture_pixels;
        quimbo_texture.height = texture_rows;
    }
    free_picture(quimbo_texture);
    quimbo_texture = Picture{};
    quimbo_texture_pixels = nullptr;
    free_picture(quimbo_font), free_picture(quimbo_logo);
    quimbo_font = quimbo_logo = Picture{};
    model3d_free(quimbo_model);
    if (quimbo_trail) free_mem(quimbo_trail, trail_bytes, true);
    quimbo_trail = nullptr;
    texture_ok = model_ok = font_ok = logo_ok = false;
}
}  // namespace

void quimbo_reset_for_test() {
    release();
    quimbo_block = QuimboState{};
}

int quimbo_source(int message, ModuleCall* call) {
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(); break;
        case MSG_UNLOAD: release(); break;
        case MSG_DEFAULTS: defaults(); break;
        case MSG_TICK: tick(quimbo_block, call->tick_steps); break;
        case MSG_RENDER: if (call->frame) render(quimbo_block, call->frame); break;
        default: break;
    }
    call->state_block = &quimbo_block;
    call->state_size = static_cast<int32_t>(sizeof(QuimboState));
    return 0;
}
