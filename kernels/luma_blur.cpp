// Blur whose radius follows brightness: eight samples on a ring of that radius.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include <sys/mman.h>

#include "core/engine.h"
#include "core/log.h"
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
    // at() from the reach of a row that no radius takes out of the frame: a copy with the
    // radii that leave it zeroed, cheaper than working out every entry.
    void clipped(const RowReach& inside, int32_t y, int32_t h, int32_t size) {
        const size_t n = size_t(size) + 1;
        std::copy_n(inside.up.begin(), n, up.begin());
        std::copy_n(inside.down.begin(), n, down.begin());
        for (int32_t r = y + 1; r <= size; ++r) up[size_t(r)] = 0;
        for (int32_t r = std::max(h - y, 0); r <= size; ++r) down[size_t(r)] = 0;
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

// Output columns [x0, x1) of row y of the luma form, reach being row y's at a step of w.
template <typename Radius>
void luma_row(const Pass<Radius>& p, const RowReach& reach, int32_t y, int32_t x0, int32_t x1) {
    const int32_t w = p.w;
    const uint32_t *src = p.src, *e = p.e;
    uint32_t* dst = p.dst;
    const auto& radius = p.radius;
    const Inner inner(w, p.size);
    const size_t row = size_t(y) * size_t(w);
    // Eighths add up in their own bytes without a carry (each below 32, eight of them).
    const auto put = [&](int32_t x, int32_t r, ptrdiff_t l, ptrdiff_t rt) {
        // The rows above and below by pointer: one subtraction each, not one for every sample.
        const uint32_t* c = e + row + size_t(x);
        const uint32_t *a = c - reach.up[size_t(r)], *b = c + reach.down[size_t(r)];
        const uint32_t m = c[-l] + c[rt] + a[0] + b[0] + a[-l] + a[rt] + b[-l] + b[rt];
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

// Output columns [x0, x1) of row y of the rgb form, reach being row y's at a step of w * 4.
template <typename Radius>
void rgb_row(const Pass<Radius>& p, const RowReach& reach, int32_t y, int32_t x0, int32_t x1) {
    const int32_t w = p.w;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(p.src);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(p.e);
    uint8_t* dst = reinterpret_cast<uint8_t*>(p.dst);
    const auto& radius = p.radius;
    const Inner inner(w, p.size);
    const size_t row = size_t(y) * size_t(w) * 4;
    const auto put = [&](size_t i, int32_t r, ptrdiff_t l, ptrdiff_t rt) {
        const uint8_t* c = e + i;
        const uint8_t *a = c - reach.up[size_t(r)], *b = c + reach.down[size_t(r)];
        dst[i] = uint8_t(c[-l] + c[rt] + a[0] + b[0] + a[-l] + a[rt] + b[-l] + b[rt]);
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

// Every row whole, over the eighths of the whole frame; the row's elements are `bytes` a pixel.
template <typename Radius, typename Row>
void plain(uint32_t** frame, int32_t channel, uint8_t size, const Radius& radius, Row row, int32_t bytes) {
    const int32_t w = screen_width, h = screen_height;
    const Pass<Radius> p{*frame, eighths(*frame, size_t(w) * size_t(h)), frame_scratch[channel], w, h, size,
                         radius};
    RowReach reach;
    for (int32_t y = 0; y < h; ++y) {
        reach.at(y, h, size, ptrdiff_t(w) * bytes);
        row(p, reach, y, 0, w);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_luma_blur_luma_plain(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_sum(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    plain(frame, channel, size, radius, luma_row<R>, 1);
}

void pe_luma_blur_rgb_plain(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_byte(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    plain(frame, channel, size, radius, rgb_row<R>, 4);
}

namespace {
// Where a frame holds a colour byte of 8 or more (an eighth that is not 0), as the rows and
// columns from the first such pixel to the last; none: y0 > y1.
struct Lit {
    int32_t x0, x1, y0, y1;
};

// Scratch of the calling thread for n eighths, reused from call to call; null if it cannot be
// had. A pixel's samples land on up to 511 rows at once: on 2 MiB pages those rows take a few
// TLB entries rather than about a thousand.
uint32_t* eighths_scratch(size_t n) {
    constexpr size_t LARGE_PAGE = size_t{2} << 20;
    struct Block {
        uint32_t* p = nullptr;
        size_t n = 0;
        ~Block() { std::free(p); }
    };
    thread_local Block b;
    if (b.n >= n) return b.p;
    std::free(b.p);
    const size_t bytes = (n * sizeof(uint32_t) + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    b.p = static_cast<uint32_t*>(std::aligned_alloc(LARGE_PAGE, bytes));
    b.n = b.p ? bytes / sizeof(uint32_t) : 0;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (b.p) madvise(b.p, bytes, MADV_HUGEPAGE);
#endif
    return b.p;
}

// A row's first and last column with a colour byte of 8 or more; none: x0 > x1.
struct RowLit {
    int32_t x0, x1;
};

// The eighths of the frame and each row's lit columns, by bands of rows.
struct EighthsJob {
    const uint32_t* src;
    uint32_t* e;
    RowLit* lit;  // a row each
    int32_t w;
};

void eighths_rows(void* ctx, int32_t first, int32_t end) {
    const EighthsJob& j = *static_cast<const EighthsJob*>(ctx);
    // The width a local: stores through out could otherwise change j.w for all the compiler
    // knows, and the row loop would not be vectorised.
    const int32_t w = j.w;
    for (int32_t y = first; y < end; ++y) {
        const uint32_t* in = j.src + size_t(y) * size_t(w);
        uint32_t* out = j.e + size_t(y) * size_t(w);
        uint32_t any = 0;
        for (int32_t x = 0; x < w; ++x) any |= out[x] = (in[x] >> 3) & 0x1F1F1F1Fu;
        RowLit& row = j.lit[y];
        row = RowLit{w, -1};
        if (!(any & 0x00FFFFFFu)) continue;
        row = RowLit{0, w - 1};
        while (!(out[row.x0] & 0x00FFFFFFu)) ++row.x0;
        while (!(out[row.x1] & 0x00FFFFFFu)) --row.x1;
    }
}

// eighths() by bands that also finds the lit rectangle; null if there is no scratch for them.
const uint32_t* eighths_lit(const uint32_t* src, int32_t w, int32_t h, Lit& lit, PeRowBands bands) {
    thread_local std::vector<RowLit> rows;
    uint32_t* const e = eighths_scratch(size_t(w) * size_t(h));
    if (!e) return nullptr;
    if (rows.size() < size_t(h)) rows.resize(size_t(h));
    EighthsJob job{src, e, rows.data(), w};
    if (bands)
        bands(h, eighths_rows, &job);
    else
        eighths_rows(&job, 0, h);
    lit = Lit{w, -1, h, -1};
    for (int32_t y = 0; y < h; ++y) {
        const RowLit& row = rows[size_t(y)];
        if (row.x0 > row.x1) continue;
        lit.x0 = std::min(lit.x0, row.x0), lit.x1 = std::max(lit.x1, row.x1);
        lit.y0 = std::min(lit.y0, y), lit.y1 = y;
    }
    return e;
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

void clear_rows(uint32_t* dst, int32_t w, int32_t y0, int32_t y1) {
    if (y1 > y0) clear_colour(dst + size_t(y0) * size_t(w), size_t(y1 - y0) * size_t(w));
}

// Output columns a tile wide, each tile's rows top to bottom: the rows its samples reach (up
// to 511, each about three tiles wide) then stay in a core's L2 cache, where that many whole
// rows of a wide frame do not.
constexpr int32_t TILE = 128;

// One call's frames and tables with its lit region, shared by its row bands.
template <typename Radius>
struct Job {
    Pass<Radius> pass;
    Region g;
    RowReach inside;  // the reach of every row at least size from the top and the bottom
};

// Rows [first, end) of the lit region (counted from its top) by Row (luma_row or rgb_row), the
// colour of their columns outside it cleared; the band at the region's top clears the rows
// above it, the band at its bottom those below.
template <typename Radius, void (*Row)(const Pass<Radius>&, const RowReach&, int32_t, int32_t, int32_t)>
void region_rows(void* ctx, int32_t first, int32_t end) {
    const Job<Radius>& j = *static_cast<const Job<Radius>*>(ctx);
    const Pass<Radius>& p = j.pass;
    const Region& g = j.g;
    const int32_t y0 = g.y0 + std::max(first, 0), y1 = std::min(g.y0 + end, g.y1);
    if (y0 >= y1) return;
    if (y0 == g.y0) clear_rows(p.dst, p.w, 0, g.y0);
    if (y1 == g.y1) clear_rows(p.dst, p.w, g.y1, p.h);
    for (int32_t y = y0; y < y1; ++y) {
        uint32_t* row = p.dst + size_t(y) * size_t(p.w);
        clear_colour(row, size_t(g.x0));
        clear_colour(row + g.x1, size_t(p.w - g.x1));
    }
    RowReach near_edge;
    for (int32_t x = g.x0; x < g.x1; x += TILE)
        for (int32_t y = y0; y < y1; ++y) {
            const bool inside = y >= p.size && y + p.size < p.h;
            if (!inside) near_edge.clipped(j.inside, y, p.h, p.size);
            Row(p, inside ? j.inside : near_edge, y, x, std::min(g.x1, x + TILE));
        }
}

// The eighths and the lit region, then the region's rows, each in bands.
template <typename Radius>
void banded(uint32_t** frame, int32_t channel, uint8_t size, const Radius& radius, PeBandFn rows,
            int32_t bytes, PeRowBands bands) {
    const int32_t w = screen_width, h = screen_height;
    Lit lit;
    const uint32_t* e = eighths_lit(*frame, w, h, lit, bands);
    if (!e) {
        log_printf("luma blur: no scratch for %dx%d, the frame is left as it is", w, h);
        return;
    }
    const Region g(lit, w, h, size);
    uint32_t* const dst = frame_scratch[channel];
    Job<Radius> job{{*frame, e, dst, w, h, size, radius}, g, {}};
    // A row far enough from both edges that every radius stays inside.
    job.inside.at(size, 2 * int32_t(size) + 1, size, ptrdiff_t(w) * bytes);
    const int32_t n = g.y1 - g.y0;
    if (n == 0)
        clear_rows(dst, w, 0, h);
    else if (bands)
        bands(n, rows, &job);
    else
        rows(&job, 0, n);
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_luma_blur_luma_banded(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size, PeRowBands bands) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_sum(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    banded(frame, channel, size, radius, region_rows<R, luma_row<R>>, 1, bands);
}

void pe_luma_blur_rgb_banded(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size, PeRowBands bands) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const auto radius = pe_luma_size::by_byte(dark, size, 0);
    using R = std::remove_const_t<decltype(radius)>;
    banded(frame, channel, size, radius, region_rows<R, rgb_row<R>>, 4, bands);
}

void pe_luma_blur_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    pe_luma_blur_luma_banded(frame, channel, dark, size, nullptr);
}

void pe_luma_blur_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    pe_luma_blur_rgb_banded(frame, channel, dark, size, nullptr);
}
