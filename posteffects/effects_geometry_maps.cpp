// Geometry effects that move pixels through tables or kernels: LENS/TWIRL, ZOOM, OFFSET,
// SHIFT, 3D SPHERE and VERTICAL 3D.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/engine.h"
#include "core/generator.h"
#include "core/input.h"
#include "core/memory.h"
#include "gfx/pixel_ops.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "kernels/sphere.h"
#include "mixer/mixer.h"
#include "posteffects/effects.h"
#include "posteffects/geometry.h"
#include "posteffects/load.h"

// Resamples a channel's frame through lookup tables that name the source pixel for each output
// pixel, and hands the sphere and vertical 3D effects to kernels. Lens and twirl tables index a
// square window around the pointer by pixel, while zoom and offset tables address the whole frame
// by byte offset. A table pass rebuilds its channel's table when the settings it was built for
// have changed, then remaps into a scratch frame. Whole-frame passes publish the result by
// swapping buffers; lens and twirl copy their window back. Lens and twirl draw nothing until
// pe_lens_twirl_tables_init has allocated their tables.
int32_t* pe_lens_maps[PE_CHANNELS];
int32_t* pe_twirl_maps[PE_CHANNELS];
// The level each channel's lens table was last built for, compared with pe_lens_level on each
// pass. It starts at 64, the level the initial tables count as.
int32_t pe_lens_map_level[PE_CHANNELS] = {64, 64, 64, 64};
int32_t pe_twirl_map_level[PE_CHANNELS] = {64, 64, 64, 64};

namespace {
constexpr size_t LENS_TABLE_BYTES = size_t(PE_LENS_CELLS) * sizeof(int32_t);
constexpr int32_t LENS_CENTRE_INDEX = PE_LENS_CENTRE * PE_LENS_SIDE + PE_LENS_CENTRE;  // 97020
static_assert(LENS_CENTRE_INDEX == 97020);

// Window pixel (220 - sx, 220 - sy); rounding at the circle's rim cannot leave the window.
int32_t lens_source(int64_t sx, int64_t sy) {
    // Offsets run from the centre toward the top left, so they are subtracted: (0, 0) gives 97020,
    // and (10, 1) gives 97020 - 10 - 440 = 96570. An sy of -220 would name row 440, one past the
    // last, which the clamp pulls back.
    const int64_t index = LENS_CENTRE_INDEX - sx - int64_t(PE_LENS_SIDE) * sy;
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, PE_LENS_CELLS - 1));
}

// What a channel's ZOOM or OFFSET table was last built for, beside the set's cache fields:
// a follow-on pass brings another channel's set, whose caches describe that channel's table.
// The table's address is part of it, so a table moved to another channel by a slot swap is
// not taken for the one built here. Each entry is written by its channel's pass only.
struct TableRecord {
    const uint32_t* table;
    int32_t a, b;
};
// A cleared entry has a null table, so holds fails for a real table and the first pass builds it.
TableRecord zoom_built[PE_CHANNELS], offset_built[PE_CHANNELS];

bool holds(const TableRecord& r, const uint32_t* table, int32_t a, int32_t b) {
    return r.table == table && r.a == a && r.b == b;
}
}  // namespace

double pe_lens_strength(int32_t level) { return double(float(level) / 255.0f) * 4.0; }
// The twist at the centre in radians: level 64 gives 2.0, level 128 gives none, and higher levels
// turn the other way.
double pe_twirl_turn(int32_t level) { return double(1.0f - float(level) * 0.0078125f) * 4.0; }

// Each entry is the window index to read for that cell. Inside the circle the offset from the
// centre is scaled by a factor below 1, so pixels are fetched from nearer the centre and the
// picture is magnified.
void pe_lens_table_build(int32_t* table, double k) {
    for (int32_t i = 0; i < PE_LENS_SIDE; ++i)
        for (int32_t j = 0; j < PE_LENS_SIDE; ++j) {
            const int32_t dx = PE_LENS_CENTRE - j, dy = PE_LENS_CENTRE - i;
            const float fdx = float(dx);
            // The radius is truncated, so cells just short of 221 still count as inside. The root
            // below stays real there, because 60500 exceeds the largest squared distance, which is
            // under 48841.
            const int32_t r = int32_t(std::sqrt(fdx * fdx + float(dy * dy)));
            int32_t& entry = table[i * PE_LENS_SIDE + j];
            if (r > PE_LENS_CENTRE) {
                entry = i * PE_LENS_SIDE + j;
                continue;
            }
            const double q = std::sqrt(double(60500 - dx * dx - dy * dy));
            // With k = 1 the factor is about 0.47 at the centre and about 0.87 at radius 220, so
            // magnification fades toward the rim. With k = 0 it is 220 / 221 everywhere, almost
            // the plain picture.
            const double f = 220.0 / (q * k * double(311 - r) / 311.0 + 221.0);
            entry = lens_source(int64_t(double(dx) * f), int64_t(double(dy) * f));
        }
}

void pe_twirl_table_build(int32_t* table, double t) {
    for (int32_t i = 0; i < PE_LENS_SIDE; ++i)
        for (int32_t j = 0; j < PE_LENS_SIDE; ++j) {
            const int32_t dx = PE_LENS_CENTRE - j, dy = PE_LENS_CENTRE - i;
            const float r = std::sqrt(float(dx * dx + dy * dy));
            int32_t& entry = table[i * PE_LENS_SIDE + j];
            if (r > 220.0f) {
                entry = i * PE_LENS_SIDE + j;
                continue;
            }
            const double fall = 1.0 - double(r) / 220.0;
            // The angle falls with the square of the distance from the rim: for t = 2 it is -2
            // radians at the centre, -0.5 at radius 110 and 0 at 220, so the twist meets the
            // untouched surroundings without a seam.
            const double a = -t * fall * fall;
            const double c = std::cos(a), s = std::sin(a);
            const double x = double(dx) * c - double(dy) * s;
            const double y = double(dx) * s + double(dy) * c;
            entry = lens_source(int64_t(x), int64_t(y));
        }
}

// Tables already allocated are kept, so a call after a failure goes on with the ones still
// missing. On false, those allocated so far stay in the arrays for pe_geometry_tables_free.
bool pe_lens_twirl_tables_init() {
    for (int c = 0; c < PE_CHANNELS; ++c) {
        if (!pe_twirl_maps[c] && !alloc_mem(&pe_twirl_maps[c], LENS_TABLE_BYTES, true)) return false;
        if (!pe_lens_maps[c] && !alloc_mem(&pe_lens_maps[c], LENS_TABLE_BYTES, true)) return false;
    }
    // Every channel starts from the same tables: build once, copy to the others.
    pe_twirl_table_build(pe_twirl_maps[0], 2.0);
    pe_lens_table_build(pe_lens_maps[0], 1.0);
    for (int c = 0; c < PE_CHANNELS; ++c) {
        if (c) {
            std::memcpy(pe_twirl_maps[c], pe_twirl_maps[0], LENS_TABLE_BYTES);
            std::memcpy(pe_lens_maps[c], pe_lens_maps[0], LENS_TABLE_BYTES);
        }
        pe_lens_map_level[c] = pe_twirl_map_level[c] = 64;
    }
    return true;
}

void pe_geometry_tables_free() {
    for (int c = 0; c < PE_CHANNELS; ++c) {
        free_mem(pe_lens_maps[c], LENS_TABLE_BYTES, true);
        free_mem(pe_twirl_maps[c], LENS_TABLE_BYTES, true);
        pe_lens_maps[c] = pe_twirl_maps[c] = nullptr;
        // The zoom and offset tables are not freed here, but their records are dropped, so a later
        // table at the same address is not mistaken for one already built.
        zoom_built[c] = offset_built[c] = TableRecord{};
    }
}

void pe_lens_twirl_apply(ModuleCall* call) {
    const int c = call->slot;
    const int32_t w = screen_width, h = screen_height;
    uint32_t* window = frame_scratch[c];
    uint32_t* remapped = frame_scratch2[c];
    // The window lives in the scratch frames: screens whose buffers cannot hold it keep their picture.
    if (int64_t(w) * (int64_t(h) + 1) < PE_LENS_CELLS || !window || !remapped || !call->input) return;
    const PosteffectParams& set = pe_call_set(call);
    int32_t* table;
    if (set.twirl) {
        const int32_t level = pe_twirl_level;
        table = pe_twirl_maps[c];
        if (!table) return;
        if (pe_twirl_map_level[c] != level) {
            pe_twirl_table_build(table, pe_twirl_turn(level));
            pe_twirl_map_level[c] = level;
        }
    } else {
        const int32_t level = pe_lens_level;
        table = pe_lens_maps[c];
        if (!table) return;
        if (pe_lens_map_level[c] != level) {
            pe_lens_table_build(table, pe_lens_strength(level));
            pe_lens_map_level[c] = level;
        }
    }
    // The window's corner may lie outside the frame. With the pointer at x = 100, left is -120, so
    // frame column 0 lands in window column 120.
    const int32_t left = call->input->pointer_x - PE_LENS_CENTRE, top = call->input->pointer_y - PE_LENS_CENTRE;
    const int32_t x0 = std::max(0, left), x1 = std::min(w, left + PE_LENS_SIDE);
    const int32_t y0 = std::max(0, top), y1 = std::min(h, top + PE_LENS_SIDE);
    if (x0 >= x1 || y0 >= y1) return;  // no pixel of the window lies in the frame
    uint32_t* frame = *call->frame;
    const size_t span = size_t(x1 - x0) * 4;
    // Window cells beyond the frame's edge must read as zero; otherwise the remap could pull old
    // scratch pixels into view.
    std::memset(window, 0, size_t(PE_LENS_CELLS) * 4);
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(window + size_t(y - top) * PE_LENS_SIDE + size_t(x0 - left), frame + size_t(y) * size_t(w) + size_t(x0),
                    span);
    // The remap needs a second buffer, because an entry may name a cell that an in-place pass
    // would already have overwritten.
    for (int32_t p = 0; p < PE_LENS_CELLS; ++p) remapped[p] = window[table[p]];
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(frame + size_t(y) * size_t(w) + size_t(x0),
                    remapped + size_t(y - top) * PE_LENS_SIDE + size_t(x0 - left), span);
}

// Fills a table of width times height entries that stretches the frame's middle, b columns in from
// each side, over the whole frame. The screen size must not be zero, as both dimensions are
// divisors.
void pe_zoom_table_build(uint32_t* table, int32_t b) {
    const uint64_t w = uint64_t(screen_width), h = uint64_t(screen_height);
    const uint64_t inset = uint64_t(std::clamp<int64_t>(b, 0, int64_t(w / 2)));
    const uint64_t x_step = ((w - 2 * inset) * 65536) / w;
    // The vertical inset keeps the aspect ratio, in 16.16 fixed point. At 640 by 480 with b = 160
    // it is 120 rows, and both steps are 32768, half a source pixel per output pixel.
    const uint64_t v = (inset * h * 65536) / w;
    const uint64_t y_step = (h * 65536 - 2 * v) / h;
    uint64_t fy = v;
    for (uint64_t y = 0; y < h; ++y, fy += y_step) {
        const uint64_t row = (fy >> 16) * w;
        uint64_t fx = inset * 65536;
        uint32_t* out = table + y * w;
        // Steps are rounded down, so the last column read stays below w - inset. The factor 4
        // turns the pixel index into a byte offset.
        for (uint64_t x = 0; x < w; ++x, fx += x_step) out[x] = uint32_t(4 * (row + (fx >> 16)));
    }
}

void pe_zoom_channel_table(int channel, int32_t b) {
    pe_zoom_table_build(pe_zoom_maps[channel], b);
    zoom_built[channel] = {pe_zoom_maps[channel], b, 0};
}

void pe_zoom_apply(ModuleCall* call) {
    const int c = call->slot;
    PosteffectParams& set = pe_call_set(call);
    const int32_t b = pe_modulated(set, c, &set.zoom_size, set.zoom_size_gen, 0, screen_width / 2, 0);
    uint32_t* scratch = frame_scratch[c];
    if (b == 0 || !scratch) return;
    if (set.zoom_aa) {
        pe_zoom(scratch, *call->frame, b);
        swap_frame_buffers(call->frame, &frame_scratch[c]);
        // This path uses no table; -1 marks the set's cache as stale, so the next pass without
        // zoom_aa rebuilds.
        set.zoom_map_size = -1;
        return;
    }
    uint32_t* table = pe_zoom_maps[c];
    if (!table) return;
    if (b != set.zoom_map_size || !holds(zoom_built[c], table, b, 0)) {
        pe_zoom_channel_table(c, b);
        set.zoom_map_size = b;
    }
    gfx_frame_remap(*call->frame, scratch, table);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}

// Blends between each pixel's own place and the place its x and y map bytes name, with level 0 as
// the identity and 255 as the full map. Smoothing averages the map over 17 neighbours, not the
// picture.
void pe_offset_table_level(const uint8_t* x, const uint8_t* y, uint32_t* table, int32_t level, bool smooth) {
    const int32_t w = screen_width, h = screen_height;
    static constexpr int places[17][2] = {{0, 0},   {-1, 0}, {-2, 0},  {1, 0},   {2, 0},  {0, -1},
                                          {0, -2},  {0, 1},  {0, 2},   {-1, -1}, {1, -1}, {-1, 1},
                                          {1, 1},   {-2, -2}, {2, -2}, {-2, 2},  {2, 2}};
    const int64_t L = level;
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t col = 0; col < w; ++col) {
            const int64_t i = int64_t(r) * w + col;
            int64_t tx, ty;
            // The samples reach two pixels out, so the two outermost rows and columns use the
            // single map value instead.
            if (smooth && col >= 2 && col <= w - 3 && r >= 2 && r <= h - 3) {
                int64_t sx = 0, sy = 0;
                for (const auto& p : places) {
                    const int64_t j = i + int64_t(p[1]) * w + p[0];
                    sx += x[j];
                    sy += y[j];
                }
                // 4335 is 17 times 255, so one division both averages the sum and scales it to the
                // frame's width.
                tx = sx * (w - 1) / 4335;
                ty = sy * (h - 1) / 4335;
            } else {
                tx = int64_t(x[i]) * (w - 1) / 255;
                ty = int64_t(y[i]) * (h - 1) / 255;
            }
            const int64_t row = r + L * (ty - r) / 255;
            // At width 640, a map byte of 128 names column 320; at level 128, column 100 then
            // reads 100 + 128 * 220 / 255 = 210. Truncation is toward zero, so the result stays
            // between the two places and inside the frame.
            const int64_t column = col + L * (tx - col) / 255;
            table[i] = static_cast<uint32_t>((row * w + column) * 4);
        }
    }
}

void pe_offset_apply(ModuleCall* call) {
    const int c = call->slot;
    PosteffectParams& set = pe_call_set(call);
    // Without a loaded map there is nothing to read: the frame stays.
    if (pe_offset_map_count <= 0 || !frame_scratch[c]) return;
    const int32_t map = std::clamp(set.offset_map, 0, pe_offset_map_count - 1);
    const PeOffsetMap& m = pe_offset_map_list[map];
    const int32_t level = pe_modulated(set, c, &set.offset_level, set.offset_level_gen, 0, 255, 0);
    if (level == 0) return;
    // At full level the map's own table serves as it is; only partial levels need the channel's
    // table.
    const uint32_t* table = m.table;
    if (level != 255) {
        uint32_t* own = pe_offset_maps[c];
        if (!own) return;
        if (level != set.offset_level_cache || set.offset_map != set.offset_map_cache ||
            !holds(offset_built[c], own, level, set.offset_map)) {
            pe_offset_table_level(m.x.pixels, m.y.pixels, own, level, set.offset_antialias != 0);
            set.offset_level_cache = level;
            set.offset_map_cache = set.offset_map;
            offset_built[c] = {own, level, set.offset_map};
        }
        table = own;
    }
    if (!table) return;
    gfx_frame_remap(*call->frame, frame_scratch[c], table);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}

namespace {
int32_t wrap_into(int32_t v, int32_t size) {
    // The remainder takes the sign of v, so -5 in a width of 640 gives -5 and is lifted to 635.
    // The size must be positive.
    const int32_t m = v % size;
    return m < 0 ? m + size : m;
}
}  // namespace

void pe_shift_settle(PosteffectParams& set) {
    if (screen_width < 1 || screen_height < 1) return;
    set.pos_x = wrap_into(set.pos_x, screen_width);
    set.pos_y = wrap_into(set.pos_y, screen_height);
}

void pe_shift_apply(ModuleCall* call) {
    const int c = call->slot;
    PosteffectParams& set = pe_call_set(call);
    const int32_t w = screen_width, h = screen_height;
    if (w < 1 || h < 1 || !frame_scratch[c]) return;
    // The wrapped base position is stored in the set, while the generators below move only local
    // copies, so their motion does not build up from frame to frame.
    pe_shift_settle(set);
    int32_t x = set.pos_x, y = set.pos_y;
    gen_apply_pair(set.pos_gen, &x, &y, set.gens, 0, w - 1, c);
    // The generators may leave the copies outside the frame, so they are wrapped again before the
    // copy.
    x = wrap_into(x, w);
    y = wrap_into(y, h);
    if (x == 0 && y == 0) return;
    frame_copy_shifted(frame_scratch[c], *call->frame, w, h, x, y);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}

void pe_3dsphere_apply(ModuleCall* call) {
    const int c = call->slot;
    PosteffectParams& set = pe_call_set(call);
    const int32_t s = pe_modulated(set, c, &set.sphere3d_size, set.sphere3d_size_gen, 0, 255, 0);
    // The engine has no half-resolution mode: always the full-resolution sphere.
    if (s != 0) pe_3dsphere(call->frame, c, s, set.sphere3d_type, false);
}

namespace {
// The fading bars, the dearest kind, shared with the idle render threads while they run.
void vertical3d_alfa_shared(uint32_t** frame, int32_t channel, uint8_t size) {
    pe_vertical3d_alfa_luma_sliced(frame, channel, size, mixer_slice_runner ? mixer_slices : nullptr);
}

using Vertical3dKernel = void (*)(uint32_t** frame, int32_t channel, uint8_t size);
// Indexed by vertical3d_type, so the order here is the meaning of the stored type value.
constexpr Vertical3dKernel vertical3d_kernels[] = {pe_vertical3d_line_luma, pe_vertical3d_line_rgb,
                                                   pe_vertical3d_wire_luma, pe_vertical3d_wire_rgb,
                                                   vertical3d_alfa_shared};
static_assert(std::size(vertical3d_kernels) == 5);
}  // namespace

void pe_vertical3d_apply(ModuleCall* call) {
    const int c = call->slot;
    PosteffectParams& set = pe_call_set(call);
    const int32_t s = pe_modulated(set, c, &set.vertical3d_size, set.vertical3d_size_gen, 0, 255, 0);
    // A size of zero or a type beyond the table leaves the frame as it is.
    if (s != 0 && set.vertical3d_type < std::size(vertical3d_kernels))
        vertical3d_kernels[set.vertical3d_type](call->frame, c, uint8_t(s));
}
