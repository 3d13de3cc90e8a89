// Blur whose radius follows brightness: eight samples on a ring of that radius.
#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "core/engine.h"
#include "kernels/kernels1.h"
#include "kernels/luma_size_tables.h"

namespace {
// Every sample enters the ring mean as its bytes over 8: worked out once a pixel here rather
// than eight times a ring. Scratch of the calling thread, reused from call to call.
const uint32_t* eighths(const uint32_t* src, size_t n) {
    thread_local std::vector<uint32_t> e;
    if (e.size() < n) e.resize(n);
    uint32_t* out = e.data();
    for (size_t i = 0; i < n; ++i) out[i] = (src[i] >> 3) & 0x1F1F1F1Fu;
    return out;
}

// The ring's reach up and down from row y by radius, 0 where it would leave the frame, in
// elements of `step` a row; so the rows need no test a pixel.
struct RowReach {
    std::array<ptrdiff_t, 256> up, down;
    void at(int32_t y, int32_t h, int32_t size, ptrdiff_t step) {
        for (int32_t r = 0; r <= size; ++r) {
            up[size_t(r)] = y - r >= 0 ? r * step : 0;
            down[size_t(r)] = y + r < h ? r * step : 0;
        }
    }
};

// Columns [lo, hi) where every radius up to size stays inside the row both ways.
struct Inner {
    int32_t lo, hi;
    Inner(int32_t w, int32_t size) : lo(std::min(int32_t(size), w)), hi(std::max(lo, w - size)) {}
};

// One call's frames and radius table: what a row of either form reads and writes.
template <typename Radius>
struct Pass {
    const uint32_t* src;
    const uint32_t* e;  // eighths() of src
    uint32_t* dst;
    int32_t w, h, size;
    Radius radius;
};

// Output columns [x0, x1) of row y of the luma form.
template <typename Radius>
void luma_row(const Pass<Radius>& p, int32_t y, int32_t x0, int32_t x1) {
    const int32_t w = p.w;
    const uint32_t *src = p.src, *e = p.e;
    uint32_t* dst = p.dst;
    const auto& radius = p.radius;
    const Inner inner(w, p.size);
    RowReach reach;
    reach.at(y, p.h, p.size, w);
    const size_t row = size_t(y) * size_t(w);
    // Eighths add up in their own bytes without a carry (each below 32, eight of them).
    const auto put = [&](int32_t x, int32_t r, ptrdiff_t l, ptrdiff_t rt) {
        const uint32_t* c = e + row + size_t(x);
        const ptrdiff_t u = reach.up[size_t(r)], d = reach.down[size_t(r)];
        const uint32_t m = c[-l] + c[rt] + c[-u] + c[d] + c[-l - u] + c[rt - u] + c[-l + d] + c[rt + d];
        // The fourth byte of the result keeps what the scratch frame held.
        dst[row + size_t(x)] = (dst[row + size_t(x)] & 0xFF000000u) | (m & 0x00FFFFFFu);
    };
    const auto edge = [&](int32_t x) {
        const int32_t r = radius[size_t(pe_luma_size::sum(src[row + size_t(x)]))];
        put(x, r, x - r >= 0 ? r : 0, x + r < w ? r : 0);
    };
    const int32_t lo = std::clamp(inner.lo, x0, x1), hi = std::clamp(inner.hi, lo, x1);
    for (int32_t x = x0; x < lo; ++x) edge(x);
    for (int32_t x = lo; x < hi; ++x) {
        const int32_t r = radius[size_t(pe_luma_size::sum(src[row + size_t(x)]))];
        put(x, r, r, r);
    }
    for (int32_t x = hi; x < x1; ++x) edge(x);
}

// Output columns [x0, x1) of row y of the rgb form.
template <typename Radius>
void rgb_row(const Pass<Radius>& p, int32_t y, int32_t x0, int32_t x1) {
    const int32_t w = p.w;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(p.src);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(p.e);
    uint8_t* dst = reinterpret_cast<uint8_t*>(p.dst);
    const auto& radius = p.radius;
    const Inner inner(w, p.size);
    RowReach reach;
    reach.at(y, p.h, p.size, ptrdiff_t(w) * 4);
    const size_t row = size_t(y) * size_t(w) * 4;
    const auto put = [&](size_t i, int32_t r, ptrdiff_t l, ptrdiff_t rt) {
        const uint8_t* c = e + i;
        const ptrdiff_t u = reach.up[size_t(r)], d = reach.down[size_t(r)];
        dst[i] = uint8_t(c[-l] + c[rt] + c[-u] + c[d] + c[-l - u] + c[rt - u] + c[-l + d] + c[rt + d]);
    };
    const auto edge = [&](int32_t x) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = row + size_t(x) * 4 + k;
            const int32_t r = radius[src[i]];
            put(i, r, x - r >= 0 ? r * 4 : 0, x + r < w ? r * 4 : 0);
        }
    };
    const int32_t lo = std::clamp(inner.lo, x0, x1), hi = std::clamp(inner.hi, lo, x1);
    for (int32_t x = x0; x < lo; ++x) edge(x);
    for (int32_t x = lo; x < hi; ++x)
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = row + size_t(x) * 4 + k;
            const int32_t r = radius[src[i]];
            put(i, r, r * 4, r * 4);
        }
    for (int32_t x = hi; x < x1; ++x) edge(x);
}

// Every row whole, over the eighths of the whole frame.
template <typename Radius, typename Row>
void plain(uint32_t** frame, int32_t channel, uint8_t size, const Radius& radius, Row row) {
    const int32_t w = screen_width, h = screen_height;
    const Pass<Radius> p{*frame, eighths(*frame, size_t(w) * size_t(h)), frame_scratch[channel], w, h, size,
                         radius};
    for (int32_t y = 0; y < h; ++y) row(p, y, 0, w);
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_luma_blur_luma_plain(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_sum(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    plain(frame, channel, size, radius, luma_row<R>);
}

void pe_luma_blur_rgb_plain(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_byte(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    plain(frame, channel, size, radius, rgb_row<R>);
}

namespace {
// Where a frame holds a colour byte of 8 or more (an eighth that is not 0), as the rows and
// columns from the first such pixel to the last; none: y0 > y1.
struct Lit {
    int32_t x0, x1, y0, y1;
};

// eighths() that also finds the lit rectangle.
const uint32_t* eighths_lit(const uint32_t* src, int32_t w, int32_t h, Lit& lit) {
    thread_local std::vector<uint32_t> e;
    const size_t n = size_t(w) * size_t(h);
    if (e.size() < n) e.resize(n);
    lit = Lit{w, -1, h, -1};
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* in = src + size_t(y) * size_t(w);
        uint32_t* out = e.data() + size_t(y) * size_t(w);
        uint32_t any = 0;
        for (int32_t x = 0; x < w; ++x) any |= out[x] = (in[x] >> 3) & 0x1F1F1F1Fu;
        if (!(any & 0x00FFFFFFu)) continue;
        int32_t a = 0, b = w - 1;
        while (!(out[a] & 0x00FFFFFFu)) ++a;
        while (!(out[b] & 0x00FFFFFFu)) --b;
        lit.x0 = std::min(lit.x0, a), lit.x1 = std::max(lit.x1, b);
        lit.y0 = std::min(lit.y0, y), lit.y1 = y;
    }
    return e.data();
}

// Every sample of a pixel lies within size of it both ways: outside the lit rectangle grown by
// size all eight eighths have colour bytes 0, and so has the pixel; its fourth byte stays.
struct Region {
    int32_t x0, x1, y0, y1;  // [x0, x1) x [y0, y1), maybe empty
    Region(const Lit& lit, int32_t w, int32_t h, int32_t size)
        : x0(std::max(0, lit.x0 - size)), x1(std::min(w, lit.x1 + size + 1)), y0(std::max(0, lit.y0 - size)),
          y1(std::min(h, lit.y1 + size + 1)) {
        if (lit.y0 > lit.y1) x0 = x1 = y0 = y1 = 0;
    }
};

void clear_colour(uint32_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] &= 0xFF000000u;
}

void clear_outside(uint32_t* dst, int32_t w, int32_t h, const Region& g) {
    const bool none = g.x0 >= g.x1 || g.y0 >= g.y1;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = dst + size_t(y) * size_t(w);
        if (none || y < g.y0 || y >= g.y1) {
            clear_colour(row, size_t(w));
        } else {
            clear_colour(row, size_t(g.x0));
            clear_colour(row + g.x1, size_t(w - g.x1));
        }
    }
}

// One call's frames and tables with its lit region, shared by its row bands.
template <typename Radius>
struct Job {
    Pass<Radius> pass;
    Region g;
};

// Output rows [first, end) of the lit region, by Row (luma_row or rgb_row).
template <typename Radius, void (*Row)(const Pass<Radius>&, int32_t, int32_t, int32_t)>
void region_rows(void* ctx, int32_t first, int32_t end) {
    const Job<Radius>& j = *static_cast<const Job<Radius>*>(ctx);
    for (int32_t y = std::max(first, j.g.y0); y < std::min(end, j.g.y1); ++y) Row(j.pass, y, j.g.x0, j.g.x1);
}

// The eighths and the lit region once, then the region's rows in bands.
template <typename Radius>
void banded(uint32_t** frame, int32_t channel, uint8_t size, const Radius& radius, PeBandFn rows,
            PeRowBands bands) {
    const int32_t w = screen_width, h = screen_height;
    Lit lit;
    const uint32_t* e = eighths_lit(*frame, w, h, lit);
    const Region g(lit, w, h, size);
    clear_outside(frame_scratch[channel], w, h, g);
    Job<Radius> job{{*frame, e, frame_scratch[channel], w, h, size, radius}, g};
    if (bands)
        bands(h, rows, &job);
    else
        rows(&job, 0, h);
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_luma_blur_luma_banded(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size, PeRowBands bands) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_sum(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    banded(frame, channel, size, radius, region_rows<R, luma_row<R>>, bands);
}

void pe_luma_blur_rgb_banded(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size, PeRowBands bands) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_byte(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    banded(frame, channel, size, radius, region_rows<R, rgb_row<R>>, bands);
}

void pe_luma_blur_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    pe_luma_blur_luma_banded(frame, channel, dark, size, nullptr);
}

void pe_luma_blur_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    pe_luma_blur_rgb_banded(frame, channel, dark, size, nullptr);
}
