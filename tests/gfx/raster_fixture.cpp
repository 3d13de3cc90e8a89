// Shared pieces of the rasterizer tests.
#include "tests/gfx/raster_fixture.h"

#include <algorithm>

#include "core/engine.h"
#include "gfx/tables.h"
#include "tests/gfx/blend_stand_in.h"

// Gives a test its own screen size, frame, blend table, faces and texture, and puts the replaced
// globals back when the owning objects end. Constructing a frame saves the current screen size
// before setting the new one, so nested frames must end in reverse order. Only the pixels between
// the two guard blocks are ever filled; a negative width or height leaves no pixels but still both
// guards.
RasterFrame::RasterFrame(int32_t width, int32_t height, uint32_t value)
    : width_(width), height_(height), saved_width_(screen_width), saved_height_(screen_height),
      store_(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) + 2 * GUARD, GUARD_VALUE) {
    screen_width = width;
    screen_height = height;
    fill(value);
}

RasterFrame::~RasterFrame() {
    screen_width = saved_width_;
    screen_height = saved_height_;
}

void RasterFrame::fill(uint32_t value) { std::fill(store_.begin() + GUARD, store_.end() - GUARD, value); }

bool RasterFrame::guards_intact() const {
    return std::all_of(store_.begin(), store_.begin() + GUARD, [](uint32_t p) { return p == GUARD_VALUE; }) &&
           std::all_of(store_.end() - GUARD, store_.end(), [](uint32_t p) { return p == GUARD_VALUE; });
}

std::vector<std::pair<int32_t, int32_t>> RasterFrame::changed(uint32_t value) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
            if (store_[GUARD + static_cast<size_t>(y) * width_ + x] != value) out.emplace_back(x, y);
    return out;
}

HandBlendTable::HandBlendTable() : rows(384 * 256), saved_(blend_table) {
    rows = blend_table_stand_in();
    // Taken after the assignment above, which may replace the vector's buffer. For the same reason
    // rows must not be resized while blend_table points into it.
    blend_table = rows.data();
}

HandBlendTable::~HandBlendTable() { blend_table = saved_; }

TestFace::TestFace(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    corner[0].sx = x0, corner[0].sy = y0;
    corner[1].sx = x1, corner[1].sy = y1;
    corner[2].sx = x2, corner[2].sy = y2;
    // The face points at this object's own corners, so it is valid only while the object lives.
    // Depth stays 1 unless with_uv sets another.
    for (int i = 0; i < 3; ++i) {
        corner[i].tz = 1.0f;
        face.v[i] = &corner[i];
    }
}

TestFace& TestFace::with_texture(Picture* texture) {
    face.texture = texture;
    return *this;
}

TestFace& TestFace::with_uv(int i, float u, float v, float depth) {
    corner[i].u = u, corner[i].v = v, corner[i].tz = depth;
    return *this;
}

CoordTexture::CoordTexture(int32_t width, int32_t height) : pixels(static_cast<size_t>(width) * height) {
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) pixels[static_cast<size_t>(r) * width + c] = uint32_t(r) << 16 | uint32_t(c);
    picture.kind = PICTURE_COLOR;
    picture.width = width;
    picture.height = height;
    // The picture borrows the vector's storage as bytes, so the vector must keep its size while
    // the picture is in use.
    picture.pixels = reinterpret_cast<uint8_t*>(pixels.data());
}
