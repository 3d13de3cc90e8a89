// The filter effects: mosaics, pixel interpolation, vectorize, font, the blurs, emboss and the
// brightness-driven blur and pixelation. Each picks a kernel and hands it the channel's frame;
// only EMBOSS keeps state (its light table and the values it was built for, in the set).
#include <algorithm>

#include "core/engine.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/raster/raster.h"
#include "kernels/kernels1.h"
#include "kernels/streaming.h"
#include "kernels/vectorize.h"
#include "mixer/mixer.h"
#include "posteffects/effects.h"
#include "posteffects/load.h"
#include "posteffects/module.h"

namespace {
using UsualKernel = void (*)(uint32_t** frame, int32_t channel);
using InPlaceKernel = void (*)(uint32_t** frame);
using LumaKernel = void (*)(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size);
using LumaBlurKernel = void (*)(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size, PeRowBands bands);
using FontKernel = void (*)(uint32_t* pixels, const uint8_t* glyph_bits, const uint8_t* glyph_map);

// MOSAIC 8/16 by its type: in-place kernels for the plain cells, the usual form otherwise.
struct Mosaic816Row {
    InPlaceKernel in_place;
    UsualKernel usual;
};
constexpr Mosaic816Row mosaic816_rows[] = {
    {pe_mosaic8, nullptr},          {nullptr, pe_mosaic8_interpol},  {nullptr, pe_mosaic8_smooth},
    {pe_mosaic16, nullptr},         {nullptr, pe_mosaic16_interpol}, {nullptr, pe_mosaic16_smooth},
};
static_assert(std::size(mosaic816_rows) == 6);

// BLUR by blur_size 1..6; the border each one leaves is pe_blur_border's.
constexpr UsualKernel blur_rows[] = {pe_blur_size1, pe_blur_size2, pe_blur_size3,
                                     pe_blur_size4, pe_blur_size5, pe_blur_size6};
static_assert(std::size(blur_rows) == 6);

// LUMA BLUR and LUMA PIXEL by their type: the kernel family and the dark flag.
struct LumaRow {
    LumaBlurKernel blur;
    LumaKernel pixel;
    uint8_t dark;
};
constexpr LumaRow luma_rows[] = {
    {pe_luma_blur_luma_banded, pe_luma_pixel_luma, 0},  // light_luma
    {pe_luma_blur_luma_banded, pe_luma_pixel_luma, 1},  // dark_luma
    {pe_luma_blur_rgb_banded, pe_luma_pixel_rgb, 0},    // light_rgb
    {pe_luma_blur_rgb_banded, pe_luma_pixel_rgb, 1},    // dark_rgb
};
static_assert(std::size(luma_rows) == 4);

// GAUSIAN by its type: along rows, down columns, both.
using BoxKernel = void (*)(uint32_t** frame, int32_t size, int32_t channel);
constexpr BoxKernel gausian_rows[] = {blur_box_hor, blur_box_ver, blur_box_hv};
static_assert(std::size(gausian_rows) == 3);

// FONT by cell size and mix; every size but 8x8 and 16x16 takes the 8x16 kernels.
struct FontRow {
    int32_t width, height;
    FontKernel luma, rgb;
};
constexpr FontRow font_rows[] = {
    {8, 8, pe_font8x8_luma, pe_font8x8_rgb},
    {16, 16, pe_font16x16_luma, pe_font16x16_rgb},
    {8, 16, pe_font8x16_luma, pe_font8x16_rgb},
};
static_assert(std::size(font_rows) == 3);

const FontRow& font_row(const PeFont& font) {
    for (const FontRow& row : font_rows)
        if (row.width == font.width && row.height == font.height) return row;
    return font_rows[2];
}

// A face whose cells are not of the kernel's size may hold fewer bytes than the kernel reads
// for the glyphs its map names: such a face is not drawn.
bool font_covers(const PeFont& font, const FontRow& row) {
    if (!font.glyphs) return false;
    const uint8_t last = *std::max_element(std::begin(font.map), std::end(font.map));
    const int64_t glyph_bytes = int64_t(row.width / 8) * row.height;
    return (int64_t(last) + 1) * glyph_bytes <= font.size;
}

int32_t modulated(ModuleCall* call, int32_t& field, uint8_t mode, int32_t lo, int32_t hi) {
    return pe_modulated(pe_call_set(call), call->slot, &field, mode, lo, hi, 0);
}

// LUMA BLUR and LUMA PIXEL: the modulated size, then the type's kernel of the family.
template <typename Kernel, typename... Bands>
void luma_apply(ModuleCall* call, int32_t& size, uint8_t gen, uint8_t type, Kernel LumaRow::*family, Bands... bands) {
    const int32_t n = modulated(call, size, gen, 0, 255);
    if (!n || type >= std::size(luma_rows)) return;
    const LumaRow& row = luma_rows[type];
    (row.*family)(call->frame, call->slot, row.dark, uint8_t(n), bands...);
}
}  // namespace

void pe_on_render_threads(int32_t rows, PeBandFn fn, void* ctx) {
    constexpr int32_t PIECES = 16;
    struct Job {
        PeBandFn fn;
        void* ctx;
        int32_t rows;
    } job{fn, ctx, rows};
    mixer_slices(std::min(PIECES, rows), [](void* c, int32_t piece, int32_t pieces) {
        const Job& j = *static_cast<const Job*>(c);
        j.fn(j.ctx, int32_t(int64_t{j.rows} * piece / pieces), int32_t(int64_t{j.rows} * (piece + 1) / pieces));
    }, &job);
}

void pe_mosaic_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t n = modulated(call, s.mosaic_size, s.mosaic_size_gen, 0, 255);
    if (n) pe_mosaic(call->frame, s.mosaic_type, n);
}

void pe_mosaic816_apply(ModuleCall* call) {
    const uint8_t type = pe_call_set(call).mosaic816_type;
    if (type >= std::size(mosaic816_rows)) return;
    const Mosaic816Row& row = mosaic816_rows[type];
    if (row.in_place)
        row.in_place(call->frame);
    else
        row.usual(call->frame, call->slot);
}

void pe_pixelate_interpol_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t t = modulated(call, s.pixelate_interpol_size, s.pixelate_interpol_size_gen, 0, 255);
    if (t) pe_pixelate_interpol(reinterpret_cast<uint8_t*>(*call->frame), t);
}

void pe_vectorize_apply(ModuleCall* call) {
    // Level, its selector and the type come from the edit block, not the channel's set. The
    // edit block is the core thread's: this pass works on a copy of the level, so a touch-pad
    // selector cannot write into it from a render worker.
    const PosteffectParams& edit = pe_edit_block;
    int32_t level = edit.vectorize_level;
    const int32_t n = pe_modulated(pe_edit_block, call->slot, &level, edit.vectorize_level_gen, 200, 1000, 0);
    const bool wire = edit.vectorize_type == 0;
    uint32_t* picture = *call->frame;
    VectorizeTriangle* triangles = nullptr;
    VectorizePoint* points = nullptr;
    int32_t triangle_count = 0, point_count = 0;
    vectorize_triangulate(picture, screen_width, &triangles, &triangle_count, &points, &point_count, n, call->slot);
    gfx_frame_clear(picture);
    Vertex3D corners[3] = {};
    Face3D face = {};
    for (int k = 0; k < 3; ++k) face.v[k] = &corners[k];
    for (int32_t t = 0; t < triangle_count; ++t) {
        const VectorizeTriangle& tri = triangles[t];
        for (int k = 0; k < 3; ++k) {
            const VectorizePoint& p = points[tri.p[k]];
            corners[k].sx = static_cast<int32_t>(p.x);
            corners[k].sy = static_cast<int32_t>(p.y);
        }
        const uint8_t rgb[3] = {uint8_t(tri.colour >> 16), uint8_t(tri.colour >> 8), uint8_t(tri.colour)};
        if (wire)
            face_draw_wire(picture, &face, rgb);
        else
            triangle_fill(picture, call->slot, &face, rgb);
    }
}

void pe_font_apply(ModuleCall* call) {
    const PosteffectParams& s = pe_call_set(call);
    // No font loaded, or a face beyond them (a set from before the fonts changed): nothing.
    if (s.font_face >= pe_font_count) return;
    const PeFont& font = pe_fonts[s.font_face];
    const FontRow& row = font_row(font);
    if (!font_covers(font, row)) return;
    (s.font_mix == 0 ? row.luma : row.rgb)(*call->frame, font.glyphs, font.map);
}

void pe_blur_apply(ModuleCall* call) {
    const int32_t size = pe_call_set(call).blur_size;
    if (size < 1 || size > int32_t(std::size(blur_rows))) return;
    blur_rows[size - 1](call->frame, call->slot);
    pe_border_fill(*call->frame, screen_width, screen_height, pe_blur_border(size));
}

void pe_gausian_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t n = modulated(call, s.gausian_size, s.gausian_size_gen, 0, 255);
    if (n && s.gausian_type < std::size(gausian_rows)) gausian_rows[s.gausian_type](call->frame, n, call->slot);
}

void pe_emboss_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    uint8_t* table = pe_emboss_tables[call->slot];
    if (!table) return;
    if (s.emboss_x != s.emboss_built_x || s.emboss_y != s.emboss_built_y || s.emboss_level != s.emboss_built_level) {
        s.emboss_built_level = s.emboss_level;
        s.emboss_built_x = s.emboss_x;
        s.emboss_built_y = s.emboss_y;
        pe_emboss_curve_build(table, s.emboss_x, s.emboss_y, uint8_t(s.emboss_level));
    }
    pe_emboss(call->frame, call->slot, table, s.emboss_type, s.emboss_level);
}

void pe_emboss_blur_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t n = modulated(call, s.emboss_blur_size, s.emboss_blur_size_gen, 0, 255);
    if (n) pe_emboss_blur_banded(call->frame, call->slot, n, pe_on_render_threads);
}

void pe_luma_blur_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    luma_apply(call, s.luma_blur_size, s.luma_blur_size_gen, s.luma_blur_type, &LumaRow::blur, pe_on_render_threads);
}

void pe_luma_pixel_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    luma_apply(call, s.luma_pixel_size, s.luma_pixel_size_gen, s.luma_pixel_type, &LumaRow::pixel);
}
