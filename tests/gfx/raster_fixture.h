// Shared pieces of the rasterizer tests: a frame with guard pixels around it at a chosen
// screen size, a hand-built blend table, and faces made from screen points.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/picture.h"
#include "gfx/model3d/mesh3d.h"

// Sets the screen size for its lifetime and owns a frame of that size, surrounded by guard
// pixels that no drawing call may touch.
class RasterFrame {
public:
    RasterFrame(int32_t width, int32_t height, uint32_t fill = 0);
    ~RasterFrame();
    RasterFrame(const RasterFrame&) = delete;
    RasterFrame& operator=(const RasterFrame&) = delete;

    uint32_t* data() { return store_.data() + GUARD; }
    uint32_t& at(int32_t x, int32_t y) { return data()[static_cast<size_t>(y) * width_ + x]; }
    void fill(uint32_t value);
    bool guards_intact() const;
    // Pixels that differ from `value`, as (x, y) pairs in row order.
    std::vector<std::pair<int32_t, int32_t>> changed(uint32_t value) const;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    static constexpr size_t GUARD = 4096;
    static constexpr uint32_t GUARD_VALUE = 0xDEADBEEF;

private:
    int32_t width_, height_, saved_width_, saved_height_;
    std::vector<uint32_t> store_;
};

// Points blend_table at a table built like the shipped one (row k scales by k / 127, rows
// 256 + j repeat row 127 - j) for its lifetime.
class HandBlendTable {
public:
    HandBlendTable();
    ~HandBlendTable();
    std::vector<uint8_t> rows;

private:
    uint8_t* saved_;
};

// A stand-alone face whose corners carry screen points (and, for textured faces, depth and
// texture coordinates).
struct TestFace {
    Vertex3D corner[3] = {};
    Face3D face = {};
    TestFace(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    TestFace(const TestFace&) = delete;
    TestFace& with_texture(Picture* texture);
    TestFace& with_uv(int i, float u, float v, float depth);
};

// A 32-bit picture whose texel (column c, row r) holds r << 16 | c.
struct CoordTexture {
    Picture picture;
    std::vector<uint32_t> pixels;
    CoordTexture(int32_t width, int32_t height);
};
