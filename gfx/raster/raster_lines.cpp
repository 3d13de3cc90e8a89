// Row offset table, line clipper, solid, dotted and blended lines, anti-aliased lines and face
// outlines.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/raster/raster_local.h"
#include "gfx/tables.h"

std::vector<int32_t> raster_row_table;
int32_t raster_row_width = 0;

void raster_edge_tables_size(int32_t rows);  // raster_fill.cpp

void raster_row_table_init() {
    // Callers may draw into a canvas twice the screen size; the tables cover it.
    const int32_t rows = std::max<int32_t>(EDGE_ROWS, screen_height > 0 ? 2 * screen_height : 0);
    const int32_t w = screen_width;
    raster_row_table.assign(static_cast<size_t>(rows), 0);
    for (int32_t i = 0; i < rows; ++i) raster_row_table[static_cast<size_t>(i)] = static_cast<int32_t>(int64_t{i} * w);
    raster_row_width = w;
    raster_edge_tables_size(rows);
}

namespace {

// ---- clipper ----

int outcode(int32_t x, int32_t y, int32_t w, int32_t h) {
    return (x < 0 ? 8 : 0) + (x >= w ? 4 : 0) + (y < 0 ? 1 : 0) + (y >= h ? 2 : 0);
}

// Moves one endpoint onto the screen by the borders in `code`, in the order right, left, top,
// bottom; each test measures from what the one before it left.
void clip_point(int32_t& x, int32_t& y, int code, float dx, float dy, int32_t w, int32_t h) {
    if (code & 4) {
        const float t = static_cast<float>(int64_t{w} - 1 - x) / dx * dy + static_cast<float>(y);
        x = w - 1;
        y = raster_trunc_clamp(t, 0, h - 1);
    }
    if (code & 8) {
        const float t = static_cast<float>(-int64_t{x}) / dx * dy + static_cast<float>(y);
        x = 0;
        y = raster_trunc_clamp(t, 0, h - 1);
    }
    if (code & 1) {
        const float t = static_cast<float>(-int64_t{y}) / dy * dx + static_cast<float>(x);
        y = 0;
        x = raster_trunc_clamp(t, 0, w - 1);
    }
    if (code & 2) {
        const float t = static_cast<float>(int64_t{h} - 1 - y) / dy * dx + static_cast<float>(x);
        y = h - 1;
        x = raster_trunc_clamp(t, 0, w - 1);
    }
}

// Row offsets of the current frame: the shared table when it was built for this width and
// reaches this height, otherwise none (the caller multiplies). A caller drawing into a canvas
// of another width must not be sent to the rows of the start-up width.
const int32_t* row_offsets(int32_t w, int32_t h) {
    if (raster_row_width != w || static_cast<int64_t>(raster_row_table.size()) < h) return nullptr;
    return raster_row_table.data();
}

uint32_t pack_colour(const uint8_t* colour) {
    return uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
}

// Walks a clipped line in 16.16 fixed point, every n-th pixel, calling plot(pixel index).
template <class Plot>
void solid_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, Plot plot) {
    const int32_t w = screen_width, h = screen_height;
    if (line_clip(&x0, &y0, &x1, &y1) != 0) return;
    if (std::abs(x1 - x0) > std::abs(y1 - y0)) {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t count = x1 - x0;
        const int64_t step = count ? ((int64_t{y1} << 16) - (int64_t{y0} << 16)) / count : 0;
        const int32_t* rows = row_offsets(w, h);
        int64_t acc = int64_t{y0} << 16;
        for (int64_t i = 0; i <= count; i += n, acc += step * n) {
            const int64_t y = acc >> 16;
            const int64_t row = rows ? rows[y] : y * w;
            plot(static_cast<size_t>(row + x0 + i));
        }
    } else {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t count = y1 - y0;
        const int64_t step = count ? ((int64_t{x1} << 16) - (int64_t{x0} << 16)) / count : 0;
        int64_t acc = int64_t{x0} << 16;
        for (int64_t i = 0; i <= count; i += n, acc += step * n)
            plot(static_cast<size_t>((y0 + i) * int64_t{w} + (acc >> 16)));
    }
}

void dotted(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, const uint8_t* colour) {
    const uint32_t word = pack_colour(colour);
    solid_walk(x0, y0, x1, y1, std::max(n, 1), [&](size_t i) { frame[i] = word; });
}

void blended(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, const uint8_t* colour,
             int32_t weight) {
    if (!blend_table) return;
    const int32_t a = std::clamp(weight, 0, 127);
    const uint8_t* src = blend_row(a);
    const uint8_t* dst = blend_row(127 - a);
    const uint8_t cb = src[colour[2]], cg = src[colour[1]], cr = src[colour[0]];
    solid_walk(x0, y0, x1, y1, std::max(n, 1), [&](size_t i) {
        uint8_t* p = reinterpret_cast<uint8_t*>(frame + i);
        p[0] = static_cast<uint8_t>(dst[p[0]] + cb);
        p[1] = static_cast<uint8_t>(dst[p[1]] + cg);
        p[2] = static_cast<uint8_t>(dst[p[2]] + cr);
    });
}

// ---- anti-aliased lines ----

// A clipped, clamped and ordered anti-aliased line.
struct AaLine {
    bool x_major;
    int32_t major0;  // first major coordinate
    int64_t count;   // major span
    int64_t acc0;    // minor coordinate of the first step, 16.16
    int64_t step;    // per step, 16.16
    int32_t w;
};

// The line between two ends already on the frame, ordered along its major axis.
void aa_order(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w, AaLine& line) {
    line.x_major = std::abs(x1 - x0) > std::abs(y1 - y0);
    line.w = w;
    int32_t a0 = line.x_major ? x0 : y0, a1 = line.x_major ? x1 : y1;
    int32_t b0 = line.x_major ? y0 : x0, b1 = line.x_major ? y1 : x1;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    line.major0 = a0;
    line.count = a1 - a0;
    line.step = line.count ? ((int64_t{b1} << 16) - (int64_t{b0} << 16)) / line.count : 0;
    line.acc0 = int64_t{b0} << 16;
}

bool aa_setup(int32_t x0, int32_t y0, int32_t x1, int32_t y1, AaLine& line) {
    const int32_t w = screen_width, h = screen_height;
    if (w < 2 || h < 2) return false;  // no room for a far pixel
    if (line_clip(&x0, &y0, &x1, &y1) != 0) return false;
    aa_order(std::min(x0, w - 2), std::min(y0, h - 2), std::min(x1, w - 2), std::min(y1, h - 2), w, line);
    return true;
}

// Bytes 0 and 2 of a pixel at bits 0 and 32, so one multiply by a 16-bit weight scales both.
inline uint64_t outer_bytes(uint32_t v) { return (v & 0xFFu) | uint64_t(v & 0xFF0000u) << 16; }

// new = C * paint / 65536 + c * keep / 65536 per colour channel; the fourth byte is kept. With
// paint + keep below 65536 no channel's sum passes 255, so the two outer channels share one
// 64-bit sum without a carry between them.
inline uint32_t aa_mix(uint32_t pixel, uint32_t colour, uint32_t paint, uint32_t keep) {
    constexpr uint64_t LOW_BYTES = 0x000000FF000000FFull;
    const uint64_t outer = ((outer_bytes(colour) * paint >> 16) & LOW_BYTES) + ((outer_bytes(pixel) * keep >> 16) & LOW_BYTES);
    const uint32_t middle = ((((colour >> 8) & 255) * paint) >> 16) + ((((pixel >> 8) & 255) * keep) >> 16);
    return (pixel & 0xFF000000u) | uint32_t(outer & 0xFFu) | (uint32_t(outer >> 16) & 0xFF0000u) | middle << 8;
}

// Steps first, first + n, ... of the line; visit(near index, far index, near x, near y, f).
template <class Visit>
void aa_walk(const AaLine& line, int64_t first, int64_t n, Visit visit) {
    for (int64_t i = first; i <= line.count; i += n) {
        const int64_t acc = line.acc0 + i * line.step;
        const int32_t minor = static_cast<int32_t>(acc >> 16);
        const uint32_t f = static_cast<uint32_t>(acc & 0xFFFF);
        const int32_t major = static_cast<int32_t>(line.major0 + i);
        const int32_t x = line.x_major ? major : minor, y = line.x_major ? minor : major;
        const size_t near = static_cast<size_t>(int64_t{y} * line.w + x);
        const size_t far = line.x_major ? near + static_cast<size_t>(line.w) : near + 1;
        visit(near, far, x, y, f);
    }
}

void aa_line_plain(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, const uint8_t* colour,
                   uint8_t opacity, uint8_t skip_first) {
    AaLine line;
    if (!aa_setup(x0, y0, x1, y1, line)) return;
    const uint32_t c = pack_colour(colour);
    const uint32_t k = 255u - opacity;
    aa_walk(line, skip_first ? 1 : 0, std::max(n, 1), [&](size_t near, size_t far, int32_t, int32_t, uint32_t f) {
        const uint32_t g = 65535u - f;
        const uint32_t near_keep = f + ((k * g) >> 8);
        const uint32_t far_keep = g + ((k * f) >> 8);
        frame[near] = aa_mix(frame[near], c, 65535u - near_keep, near_keep);
        frame[far] = aa_mix(frame[far], c, 65535u - far_keep, far_keep);
    });
}

// One step's two pixels: near at index `near`, far `far_offset` after it.
inline void aa_pair(uint32_t* frame, size_t near, size_t far_offset, uint32_t f, uint32_t c, uint32_t k) {
    const uint32_t g = 65535u - f;
    const uint32_t near_keep = f + ((k * g) >> 8);
    const uint32_t far_keep = g + ((k * f) >> 8);
    frame[near] = aa_mix(frame[near], c, 65535u - near_keep, near_keep);
    frame[near + far_offset] = aa_mix(frame[near + far_offset], c, 65535u - far_keep, far_keep);
}

// aa_line_plain, with a short way for the many lines whose ends lie inside the frame away from
// its last row and column: there the clipper and the clamps leave the ends as they are, and
// the walk steps its index instead of working it out at every step.
void aa_line(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, const uint8_t* colour,
             uint8_t opacity, uint8_t skip_first) {
    const int32_t w = screen_width, h = screen_height;
    const bool inside = n <= 1 && x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0 && x0 <= w - 2 && x1 <= w - 2 &&
                        y0 <= h - 2 && y1 <= h - 2;
    if (!inside) {
        aa_line_plain(frame, x0, y0, x1, y1, n, colour, opacity, skip_first);
        return;
    }
    const uint32_t c = pack_colour(colour);
    const uint32_t k = 255u - opacity;
    const int64_t first = skip_first ? 1 : 0;
    const size_t row = static_cast<size_t>(w);
    if (std::abs(x1 - x0) > std::abs(y1 - y0)) {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t count = x1 - x0;
        const int64_t step = ((int64_t{y1} << 16) - (int64_t{y0} << 16)) / count;
        int64_t acc = (int64_t{y0} << 16) + first * step;
        for (int64_t i = first; i <= count; ++i, acc += step) {
            const size_t near = static_cast<size_t>((acc >> 16) * w + x0 + i);
            aa_pair(frame, near, row, static_cast<uint32_t>(acc & 0xFFFF), c, k);
        }
    } else {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t count = y1 - y0;
        const int64_t step = count ? ((int64_t{x1} << 16) - (int64_t{x0} << 16)) / count : 0;
        int64_t acc = (int64_t{x0} << 16) + first * step;
        size_t line_start = static_cast<size_t>(y0 + first) * row;
        for (int64_t i = first; i <= count; ++i, acc += step, line_start += row)
            aa_pair(frame, line_start + static_cast<size_t>(acc >> 16), 1, static_cast<uint32_t>(acc & 0xFFFF), c, k);
    }
}

inline uint32_t raise_alpha(uint32_t pixel, uint32_t paint, uint32_t opacity) {
    const uint32_t a = std::min<uint32_t>(255, (pixel >> 24) + ((paint * opacity) >> 16));
    return (pixel & 0x00FFFFFFu) | a << 24;
}

Vertex3D& corner(const Face3D* face, int i) { return *face->v[i]; }

}  // namespace

int line_clip(int32_t* px0, int32_t* py0, int32_t* px1, int32_t* py1) {
    const int32_t w = screen_width, h = screen_height;
    if (w <= 0 || h <= 0) return -1;  // no pixel to clip onto
    int32_t x0 = *px0, y0 = *py0, x1 = *px1, y1 = *py1;
    // The slope of the line as given serves every intersection, however the ends move.
    const float dx = static_cast<float>(int64_t{x1} - x0);
    const float dy = static_cast<float>(int64_t{y1} - y0);
    for (int pass = 0; pass < 3; ++pass) {
        const int c0 = outcode(x0, y0, w, h), c1 = outcode(x1, y1, w, h);
        if ((c0 | c1) == 0) {
            *px0 = x0, *py0 = y0, *px1 = x1, *py1 = y1;
            return 0;
        }
        if (c0 & c1) return -1;
        if (c0) clip_point(x0, y0, c0, dx, dy, w, h);
        if (c1) clip_point(x1, y1, c1, dx, dy, w, h);
    }
    return -1;
}

void draw_line(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour) {
    dotted(frame, x0, y0, x1, y1, 1, colour);
}

void draw_line_dotted(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n,
                      const uint8_t* colour) {
    dotted(frame, x0, y0, x1, y1, n, colour);
}

void draw_line_dotted_rows(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n,
                           const uint8_t* colour, int32_t row_first, int32_t row_end) {
    const uint32_t word = pack_colour(colour);
    const int64_t w = screen_width;
    const size_t lo = static_cast<size_t>(std::max<int64_t>(row_first, 0) * w);
    const size_t hi = static_cast<size_t>(std::max<int64_t>(row_end, 0) * w);
    if (lo >= hi) return;
    solid_walk(x0, y0, x1, y1, std::max(n, 1), [&](size_t i) {
        if (i >= lo && i < hi) frame[i] = word;
    });
}

void draw_line_blend(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                     int32_t weight) {
    blended(frame, x0, y0, x1, y1, 1, colour, weight);
}

void draw_line_dot2_work(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour) {
    dotted(frame_current, x0, y0, x1, y1, 2, colour);
}

void draw_line_dot3_work(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour) {
    dotted(frame_current, x0, y0, x1, y1, 3, colour);
}

void draw_line_blend_dot2_work(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                               int32_t weight) {
    blended(frame_current, x0, y0, x1, y1, 2, colour, weight);
}

void draw_line_alpha(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                     uint8_t opacity, uint8_t skip_first) {
    aa_line(frame, x0, y0, x1, y1, 1, colour, opacity, skip_first);
}

void draw_line_alpha_plain(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                           uint8_t opacity, uint8_t skip_first) {
    aa_line_plain(frame, x0, y0, x1, y1, 1, colour, opacity, skip_first);
}

bool draw_line_alpha_setup(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t skip_first, AaLineSetup& out) {
    AaLine line;
    const int32_t w = screen_width, h = screen_height;
    if (w >= 2 && h >= 2 && x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0 && x0 <= w - 2 && x1 <= w - 2 && y0 <= h - 2 &&
        y1 <= h - 2) {
        aa_order(x0, y0, x1, y1, w, line);  // the clipper and the clamps would leave these ends
    } else if (!aa_setup(x0, y0, x1, y1, line)) {
        return false;
    }
    out.acc0 = line.acc0;
    out.step = line.step;
    out.major0 = line.major0;
    out.count = static_cast<int32_t>(line.count);  // a span of the clipped frame
    out.first = skip_first ? 1 : 0;
    out.x_major = line.x_major ? 1 : 0;
    if (line.x_major) {
        // The minor row moves one way along the line: its ends bound it; far pixels lie a row below.
        const int64_t a = line.acc0 >> 16, b = (line.acc0 + line.count * line.step) >> 16;
        out.row_first = static_cast<int32_t>(std::min(a, b));
        out.row_last = static_cast<int32_t>(std::max(a, b)) + 1;
    } else {
        out.row_first = line.major0;
        out.row_last = static_cast<int32_t>(line.major0 + line.count);
    }
    return true;
}

void draw_line_alpha_rows(uint32_t* frame, const AaLineSetup& line, uint32_t colour, uint8_t opacity,
                          int32_t row_first, int32_t row_end) {
    if (line.row_last < row_first || line.row_first >= row_end) return;
    const uint32_t k = 255u - opacity;
    const int64_t w = screen_width;
    if (line.row_first >= row_first && line.row_last < row_end) {
        // Wholly inside the band: no row to test, the index stepped as aa_line steps it.
        const size_t far = line.x_major ? static_cast<size_t>(w) : 1;
        int64_t acc = line.acc0 + line.first * line.step;
        for (int64_t i = line.first; i <= line.count; ++i, acc += line.step) {
            const int64_t major = line.major0 + i, minor = acc >> 16;
            const size_t near = static_cast<size_t>(line.x_major ? minor * w + major : major * w + minor);
            aa_pair(frame, near, far, static_cast<uint32_t>(acc & 0xFFFF), colour, k);
        }
        return;
    }
    const auto mix = [&](size_t at, uint32_t keep) { frame[at] = aa_mix(frame[at], colour, 65535u - keep, keep); };
    if (line.x_major) {
        for (int64_t i = line.first; i <= line.count; ++i) {
            const int64_t acc = line.acc0 + i * line.step;
            const int64_t y = acc >> 16;
            if (y + 1 < row_first || y >= row_end) continue;
            const uint32_t f = static_cast<uint32_t>(acc & 0xFFFF), g = 65535u - f;
            const size_t near = static_cast<size_t>(y * w + line.major0 + i);
            if (y >= row_first) mix(near, f + ((k * g) >> 8));
            if (y + 1 < row_end) mix(near + static_cast<size_t>(w), g + ((k * f) >> 8));
        }
        return;
    }
    // Every step is a row of its own: walk only the band's.
    const int64_t lo = std::max<int64_t>(line.first, int64_t{row_first} - line.major0);
    const int64_t hi = std::min<int64_t>(line.count, int64_t{row_end} - 1 - line.major0);
    for (int64_t i = lo; i <= hi; ++i) {
        const int64_t acc = line.acc0 + i * line.step;
        const uint32_t f = static_cast<uint32_t>(acc & 0xFFFF), g = 65535u - f;
        const size_t near = static_cast<size_t>((line.major0 + i) * w + (acc >> 16));
        mix(near, f + ((k * g) >> 8));
        mix(near + 1, g + ((k * f) >> 8));
    }
}

void draw_line_alpha_dotted(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n,
                            const uint8_t* colour, uint8_t opacity, uint8_t skip_first) {
    aa_line(frame, x0, y0, x1, y1, n, colour, opacity, skip_first);
}

void draw_line_alpha_callback(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              LinePixelFn callback, void* user, uint8_t level, uint8_t skip_first) {
    AaLine line;
    if (!aa_setup(x0, y0, x1, y1, line)) return;
    const uintptr_t work = reinterpret_cast<uintptr_t>(frame_current);
    aa_walk(line, skip_first ? 1 : 0, 1, [&](size_t near, size_t far, int32_t x, int32_t y, uint32_t f) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(frame + near);
        const uint32_t result = callback(static_cast<int32_t>(at - work), x, y, user, level);
        const uint32_t c = result & 0x00FFFFFFu, opacity = result >> 24, k = 255u - opacity;
        const uint32_t g = 65535u - f;
        const uint32_t near_keep = f + ((k * g) >> 8);
        // x-major lines round the near pixel's coverage down.
        const uint32_t near_paint = line.x_major ? g - ((k * g + 255) >> 8) : 65535u - near_keep;
        const uint32_t far_keep = g + ((k * f) >> 8);
        const uint32_t far_paint = 65535u - far_keep;
        frame[near] = raise_alpha(aa_mix(frame[near], c, near_paint, near_keep), near_paint, opacity);
        frame[far] = raise_alpha(aa_mix(frame[far], c, far_paint, far_keep), far_paint, opacity);
    });
}

void face_draw_wire(uint32_t* frame, const Face3D* face, const uint8_t* colour) {
    face_draw_wire_alpha(frame, face, colour, 255);
}

void face_draw_wire_alpha(uint32_t* frame, const Face3D* face, const uint8_t* colour, uint8_t opacity) {
    const Vertex3D &p0 = corner(face, 0), &p1 = corner(face, 1), &p2 = corner(face, 2);
    draw_line_alpha(frame, p0.sx, p0.sy, p1.sx, p1.sy, colour, opacity, 0);
    draw_line_alpha(frame, p0.sx, p0.sy, p2.sx, p2.sy, colour, opacity, 0);
    draw_line_alpha(frame, p2.sx, p2.sy, p1.sx, p1.sy, colour, opacity, 0);
}

void face_draw_wire_dotted(uint32_t* frame, const Face3D* face, int32_t n, const uint8_t* colour,
                           uint8_t opacity) {
    const Vertex3D &p0 = corner(face, 0), &p1 = corner(face, 1), &p2 = corner(face, 2);
    draw_line_alpha_dotted(frame, p0.sx, p0.sy, p1.sx, p1.sy, n, colour, opacity, 0);
    draw_line_alpha_dotted(frame, p0.sx, p0.sy, p2.sx, p2.sy, n, colour, opacity, 0);
    draw_line_alpha_dotted(frame, p2.sx, p2.sy, p1.sx, p1.sy, n, colour, opacity, 0);
}
