// "extra3d": the banded draw. The faces in painted order are cut into chunks whose callbacks run
// at once, each keeping its pieces per band of rows; each band then clears its rows and draws
// its pieces, chunk after chunk, clipped to them. A pixel sees the same writes in the same
// order as in the straight draw, so the bytes are the same.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "mixer/mixer.h"
#include "sources/scenes3d/extra3d.h"

Extra3dBands extra3d_bands[EXTRA3D_CONTEXTS];

namespace {

int32_t band_first_row(const Extra3dBands& b, int32_t k) {
    return static_cast<int32_t>(int64_t{b.height} * k / b.band_count);
}

Extra3dBand& cell(Extra3dBands& b, int32_t chunk, int32_t band) {
    return b
        .cells[static_cast<size_t>(chunk) * static_cast<size_t>(b.band_count) + static_cast<size_t>(band)];
}

void add_run(Extra3dBand& band, uint8_t fills) {
    if (band.runs.empty() || band.runs.back().fills != fills) band.runs.push_back({0, fills});
    band.runs.back().count += 1;
}

uint32_t pack(const uint8_t* colour) {
    return uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
}

// Blends of an anti-aliased line's steps as draw_line_alpha makes them: each colour channel
// (colour * paint >> 16) + (pixel * keep >> 16), the fourth byte kept, with paint = 65535 - keep.
// A pixel's channels are 16-bit lanes, so one register blends a step's two pixels.
const __m128i channel_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
const __m128i fourth_lanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);

// keep: the two pixels' keep weights in lanes 0-2 and 4-6, 0 in 3 and 7.
inline __m128i blend_lanes(__m128i pixels, __m128i colour, __m128i keep) {
    const __m128i paint = _mm_sub_epi16(channel_lanes, keep);
    const __m128i mixed = _mm_add_epi16(_mm_mulhi_epu16(colour, paint), _mm_mulhi_epu16(pixels, keep));
    return _mm_packus_epi16(_mm_or_si128(mixed, _mm_and_si128(pixels, fourth_lanes)), _mm_setzero_si128());
}

inline __m128i keep_lanes(uint32_t near_keep, uint32_t far_keep) {
    __m128i keep = _mm_cvtsi32_si128(static_cast<int>(near_keep | far_keep << 16));
    keep = _mm_unpacklo_epi16(keep, keep);
    return _mm_and_si128(_mm_unpacklo_epi32(keep, keep), channel_lanes);
}

inline __m128i pixel_lanes(uint32_t near, uint32_t far) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(near)), _mm_cvtsi32_si128(static_cast<int>(far))),
        _mm_setzero_si128());
}

// One step at f (the 16.16 coordinate's fraction): the near pixel and the far one `far_offset`
// after it. k: 255 - opacity. colour: the line's colour in 16-bit lanes, twice.
inline void blend_step(uint32_t* frame, size_t near, size_t far_offset, uint32_t f, __m128i colour, uint32_t k) {
    const uint32_t g = 65535u - f;
    uint32_t* far = frame + near + far_offset;
    const __m128i mixed =
        blend_lanes(pixel_lanes(frame[near], *far), colour, keep_lanes(f + ((k * g) >> 8), g + ((k * f) >> 8)));
    frame[near] = static_cast<uint32_t>(_mm_cvtsi128_si32(mixed));
    *far = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(mixed, 4)));
}

// One pixel of a step, its partner lying outside the band.
inline void blend_one(uint32_t* pixel, uint32_t keep, __m128i colour) {
    *pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(blend_lanes(pixel_lanes(*pixel, 0), colour, keep_lanes(keep, 0))));
}

// A line piece on the band's rows [first, end) only, stepped as draw_line_alpha_rows steps it.
inline void draw_line_piece(uint32_t* frame, const Extra3dLinePiece& line, int32_t first, int32_t end) {
    if (line.row_last < first || line.row_first >= end) return;
    const uint32_t k = 255u - line.opacity;
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(line.colour)), _mm_setzero_si128());
    const int64_t w = screen_width;
    const bool inside = line.row_first >= first && line.row_last < end;
    if (line.x_major) {
        int64_t acc = int64_t{line.acc0} + int64_t{line.first} * line.step;
        if (inside) {
            for (int64_t i = line.first; i <= line.count; ++i, acc += line.step)
                blend_step(frame, static_cast<size_t>((acc >> 16) * w + line.major0 + i), static_cast<size_t>(w),
                           static_cast<uint32_t>(acc & 0xFFFF), c, k);
            return;
        }
        for (int64_t i = line.first; i <= line.count; ++i, acc += line.step) {
            const int64_t y = acc >> 16;
            if (y + 1 < first || y >= end) continue;
            const uint32_t f = static_cast<uint32_t>(acc & 0xFFFF), g = 65535u - f;
            const size_t near = static_cast<size_t>(y * w + line.major0 + i);
            if (y >= first && y + 1 < end) blend_step(frame, near, static_cast<size_t>(w), f, c, k);
            else if (y >= first) blend_one(frame + near, f + ((k * g) >> 8), c);
            else blend_one(frame + near + static_cast<size_t>(w), g + ((k * f) >> 8), c);
        }
        return;
    }
    // Every step is a row of its own: walk only the band's.
    const int64_t lo = std::max<int64_t>(line.first, int64_t{first} - line.major0);
    const int64_t hi = std::min<int64_t>(line.count, int64_t{end} - 1 - line.major0);
    int64_t acc = int64_t{line.acc0} + lo * line.step;
    for (int64_t i = lo; i <= hi; ++i, acc += line.step)
        blend_step(frame, static_cast<size_t>((line.major0 + i) * w + (acc >> 16)), 1,
                   static_cast<uint32_t>(acc & 0xFFFF), c, k);
}

// A fill piece on the band's rows [first, end) only: the rasterizer's band fill of its corners.
inline void fill_piece(uint32_t* frame, EdgeTable& t, const Extra3dFillPiece& p, int32_t first, int32_t end) {
    Vertex3D corners[3] = {};  // the fill reads only their screen points
    Face3D face = {};
    for (int c = 0; c < 3; ++c) {
        corners[c].sx = p.x[c], corners[c].sy = p.y[c];
        face.v[c] = &corners[c];
    }
    triangle_fill_rows(frame, t, &face, p.colour, first, end);
}

void draw_band(uint32_t* frame, Extra3dBands& b, int32_t k) {
    const int32_t first = band_first_row(b, k), end = band_first_row(b, k + 1);
    if (first >= end) return;
    const size_t w = static_cast<size_t>(b.width);
    std::memset(frame + static_cast<size_t>(first) * w, 0,
                static_cast<size_t>(end - first) * w * sizeof(uint32_t));
    EdgeTable& edges = b.edges[static_cast<size_t>(k)];
    for (int32_t chunk = 0; chunk < b.chunk_count; ++chunk) {
        const Extra3dBand& band = cell(b, chunk, k);
        const Extra3dLinePiece* line = band.lines.data();
        const Extra3dFillPiece* fill = band.fills.data();
        for (const Extra3dBand::Run& run : band.runs) {
            if (run.fills) {
                for (uint32_t i = 0; i < run.count; ++i, ++fill) fill_piece(frame, edges, *fill, first, end);
            } else {
                for (uint32_t i = 0; i < run.count; ++i, ++line) draw_line_piece(frame, *line, first, end);
            }
        }
    }
}

}  // namespace

void extra3d_bands_draw_line(uint32_t* frame, const Extra3dLinePiece& line, int32_t row_first, int32_t row_end) {
    draw_line_piece(frame, line, row_first, row_end);
}

void extra3d_bands_draw_fill(uint32_t* frame, EdgeTable& edges, const Extra3dFillPiece& fill, int32_t row_first,
                             int32_t row_end) {
    fill_piece(frame, edges, fill, row_first, row_end);
}

void extra3d_bands_begin(Extra3dBands& b, int32_t bands, int32_t chunks) {
    b.width = std::max(screen_width, 0);
    b.height = std::max(screen_height, 0);
    b.band_count = std::max(bands, 1);
    b.chunk_count = std::max(chunks, 1);
    b.cells.resize(static_cast<size_t>(b.band_count) * static_cast<size_t>(b.chunk_count));
    for (Extra3dBand& band : b.cells) {
        band.lines.clear();
        band.fills.clear();
        band.runs.clear();
    }
    b.edges.resize(static_cast<size_t>(b.band_count));
    const size_t rows = static_cast<size_t>(edge_table_rows());
    for (EdgeTable& t : b.edges)
        if (t.left.size() != rows) {
            t.left.assign(rows, EDGE_EMPTY_LEFT);
            t.right.assign(rows, EDGE_EMPTY_RIGHT);
        }
    b.faces.clear();
    b.row_band.resize(static_cast<size_t>(b.height));
    for (int32_t k = 0; k < b.band_count; ++k)
        std::fill(b.row_band.begin() + band_first_row(b, k), b.row_band.begin() + band_first_row(b, k + 1),
                  k);
}

bool extra3d_line_piece(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour, uint8_t opacity,
                        uint8_t skip_first, Extra3dLinePiece& piece) {
    const int32_t w = screen_width, h = screen_height;
    piece.colour = pack(colour);
    piece.opacity = opacity;
    piece.first = skip_first ? 1 : 0;
    AaLineSetup line;
    if (w > EXTRA3D_BANDS_SIDE || h > EXTRA3D_BANDS_SIDE || !draw_line_alpha_setup(x0, y0, x1, y1, skip_first, line))
        return false;
    // The setup's ends lie on the frame, whose sides stay within EXTRA3D_BANDS_SIDE.
    piece.acc0 = static_cast<int32_t>(line.acc0);
    piece.step = static_cast<int32_t>(line.step);
    piece.major0 = static_cast<int16_t>(line.major0);
    piece.count = static_cast<int16_t>(line.count);
    piece.row_first = static_cast<int16_t>(line.row_first);
    piece.row_last = static_cast<int16_t>(line.row_last);
    piece.x_major = line.x_major;
    return true;
}

void extra3d_bands_line(Extra3dBands& b, int32_t chunk, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        const uint8_t* colour, uint8_t opacity, uint8_t skip_first) {
    if (b.width != screen_width || b.height != screen_height) return;  // drawn for another size
    Extra3dLinePiece piece;
    if (!extra3d_line_piece(x0, y0, x1, y1, colour, opacity, skip_first, piece)) return;
    const int32_t last = std::min<int32_t>(piece.row_last, b.height - 1);
    const int32_t k0 = b.row_band[static_cast<size_t>(std::max<int32_t>(piece.row_first, 0))];
    const int32_t k1 = b.row_band[static_cast<size_t>(std::max(last, 0))];
    for (int32_t k = k0; k <= k1; ++k) {
        Extra3dBand& band = cell(b, chunk, k);
        band.lines.push_back(piece);
        add_run(band, 0);
    }
}

void extra3d_bands_fill(Extra3dBands& b, int32_t chunk, const Face3D* face, const uint8_t* colour) {
    if (b.width != screen_width || b.height != screen_height || b.height <= 0) return;
    Extra3dFillPiece piece;
    for (int c = 0; c < 3; ++c) {
        piece.x[c] = face->v[c]->sx;
        piece.y[c] = face->v[c]->sy;
    }
    piece.colour = pack(colour);
    // A fill reaches only the rows between its corners.
    const int32_t top = std::max(0, std::min({piece.y[0], piece.y[1], piece.y[2]}));
    const int32_t bottom = std::min(b.height - 1, std::max({piece.y[0], piece.y[1], piece.y[2]}));
    if (top > bottom) return;
    const int32_t k1 = b.row_band[static_cast<size_t>(bottom)];
    for (int32_t k = b.row_band[static_cast<size_t>(top)]; k <= k1; ++k) {
        Extra3dBand& band = cell(b, chunk, k);
        band.fills.push_back(piece);
        add_run(band, 1);
    }
}

void extra3d_bands_record(Extra3dBands& b, int context, const Extra3dPass* passes, int32_t pass_count) {
    struct Ctx {
        Extra3dBands* b;
        int context;
        const Extra3dPass* passes;
        int64_t faces, steps;
    } ctx{&b, context, passes, static_cast<int64_t>(b.faces.size()),
          static_cast<int64_t>(b.faces.size()) * pass_count};
    mixer_slices(
        b.chunk_count,
        [](void* c, int32_t piece, int32_t pieces) {
            const Ctx& x = *static_cast<const Ctx*>(c);
            const Extra3dSink sink{nullptr, x.context, x.b, piece};
            const int64_t first = x.steps * piece / pieces, end = x.steps * (piece + 1) / pieces;
            for (int64_t i = first; i < end; ++i)
                x.passes[i / x.faces](sink, x.b->faces[static_cast<size_t>(i % x.faces)]);
        },
        &ctx);
}

void extra3d_bands_draw(uint32_t* frame, Extra3dBands& b) {
    if (!frame || b.width != screen_width || b.height != screen_height) return;
    // A fill piece costs about three line pieces.
    b.work.assign(static_cast<size_t>(b.band_count), 0);
    for (int32_t chunk = 0; chunk < b.chunk_count; ++chunk)
        for (int32_t k = 0; k < b.band_count; ++k) {
            const Extra3dBand& band = cell(b, chunk, k);
            b.work[static_cast<size_t>(k)] += band.lines.size() + 3 * band.fills.size();
        }
    b.band_order.resize(static_cast<size_t>(b.band_count));
    for (int32_t k = 0; k < b.band_count; ++k) b.band_order[static_cast<size_t>(k)] = k;
    std::stable_sort(b.band_order.begin(), b.band_order.end(), [&b](int32_t p, int32_t q) {
        return b.work[static_cast<size_t>(p)] > b.work[static_cast<size_t>(q)];
    });
    struct Ctx {
        uint32_t* frame;
        Extra3dBands* b;
    } ctx{frame, &b};
    mixer_slices(
        b.band_count,
        [](void* c, int32_t piece, int32_t) {
            const Ctx& x = *static_cast<const Ctx*>(c);
            draw_band(x.frame, *x.b, x.b->band_order[static_cast<size_t>(piece)]);
        },
        &ctx);
}
