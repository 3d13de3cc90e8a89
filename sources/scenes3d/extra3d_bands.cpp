// "extra3d": the banded draw. The faces in painted order are cut into chunks whose callbacks run
// at once, each keeping its pieces per band of rows; each band then clears its rows and draws
// its pieces, chunk after chunk, clipped to them. A pixel sees the same writes in the same
// order as in the straight draw, so the bytes are the same.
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

void draw_band(uint32_t* frame, Extra3dBands& b, int32_t k) {
    const int32_t first = band_first_row(b, k), end = band_first_row(b, k + 1);
    if (first >= end) return;
    const size_t w = static_cast<size_t>(b.width);
    std::memset(frame + static_cast<size_t>(first) * w, 0,
                static_cast<size_t>(end - first) * w * sizeof(uint32_t));
    EdgeTable& edges = b.edges[static_cast<size_t>(k)];
    Vertex3D corners[3] = {};  // a fill's corners; the fill reads only their screen points
    Face3D face = {};
    for (int c = 0; c < 3; ++c) face.v[c] = &corners[c];
    for (int32_t chunk = 0; chunk < b.chunk_count; ++chunk) {
        const Extra3dBand& band = cell(b, chunk, k);
        const Extra3dLinePiece* line = band.lines.data();
        const Extra3dFillPiece* fill = band.fills.data();
        for (const Extra3dBand::Run& run : band.runs) {
            if (run.fills) {
                for (uint32_t i = 0; i < run.count; ++i, ++fill) {
                    for (int c = 0; c < 3; ++c) {
                        corners[c].sx = fill->x[c];
                        corners[c].sy = fill->y[c];
                    }
                    triangle_fill_rows(frame, edges, &face, fill->colour, first, end);
                }
            } else {
                for (uint32_t i = 0; i < run.count; ++i, ++line) {
                    const AaLineSetup setup{line->acc0,      line->step,      line->major0,   line->count,
                                            line->first,     line->row_first, line->row_last, line->x_major};
                    draw_line_alpha_rows(frame, setup, line->colour, line->opacity, first, end);
                }
            }
        }
    }
}

}  // namespace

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

void extra3d_bands_line(Extra3dBands& b, int32_t chunk, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        const uint8_t* colour, uint8_t opacity, uint8_t skip_first) {
    if (b.width != screen_width || b.height != screen_height) return;  // drawn for another size
    AaLineSetup line;
    if (!draw_line_alpha_setup(x0, y0, x1, y1, skip_first, line)) return;
    // The setup's ends lie on the frame, whose sides the render keeps within EXTRA3D_BANDS_SIDE.
    Extra3dLinePiece piece;
    piece.acc0 = static_cast<int32_t>(line.acc0);
    piece.step = static_cast<int32_t>(line.step);
    piece.major0 = static_cast<int16_t>(line.major0);
    piece.count = static_cast<int16_t>(line.count);
    piece.row_first = static_cast<int16_t>(line.row_first);
    piece.row_last = static_cast<int16_t>(line.row_last);
    piece.colour = pack(colour);
    piece.opacity = opacity;
    piece.first = static_cast<uint8_t>(line.first);
    piece.x_major = line.x_major;
    const int32_t last = std::min(line.row_last, b.height - 1);
    const int32_t k0 = b.row_band[static_cast<size_t>(std::max(line.row_first, 0))];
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
