// Vectorize: a window of a fixed ring of random points triangulated (Delaunay, by insertion
// in y order) every frame, each triangle coloured from the frame at its corners and split
// where the corners disagree.
#pragma once
#include <cstdint>

struct VectorizePoint {
    float x, y;  // pixels, y downwards
};
struct VectorizeTriangle {
    int32_t p[3];        // point indices
    float cx, cy, r2;    // circle through the corners; r2 -1: not yet computed, -2: collinear
    uint32_t colour;     // B, G, R, fourth byte
};

constexpr int VECTORIZE_RING = 3072;        // points 2048..3071 repeat 0..1023
constexpr int VECTORIZE_RING_WINDOW = 2048;
constexpr int VECTORIZE_CHANNELS = 4;
constexpr int VECTORIZE_MIN_POINTS = 200;

// Builds the ring inside (x0, y0)-(x1, y1) from the calling thread's random numbers and each
// channel's working buffers for up to n_max points; the ring positions start at 0. 1 on
// success, 0 when a buffer cannot be allocated (logged; triangulate then gives nothing).
int vectorize_setup(int32_t n_max, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Triangulates points start .. start + n - 1 of the ring (start: the channel's position mod
// 2048, which then moves on by n / 8) and colours the triangles from `pixels` (rows of `width`
// pixels covering the setup rectangle). The outputs name the channel's buffers, valid until
// its next call; n is held to 200..n_max. 0 (and empty outputs) without a setup.
int vectorize_triangulate(const uint32_t* pixels, int32_t width, VectorizeTriangle** triangles,
                          int32_t* triangle_count, VectorizePoint** points, int32_t* point_count, int32_t n,
                          int32_t channel);
// Releases the working buffers; the stored point count becomes 0.
void vectorize_free();
// y order for the sort: -1, 0 or 1.
int vectorize_compare_y(const VectorizePoint& a, const VectorizePoint& b);
// The channel's ring position (for the effect's state and tests).
int32_t vectorize_ring_position(int32_t channel);
