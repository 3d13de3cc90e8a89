// Luma displacement grid: a wire mesh whose points the picture's brightness pushes around.
#include "core/engine.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "kernels/kernels.h"

namespace {
// Sums the three low bytes (0 to 765) and maps them to a step of -19 to 19; the top byte is
// ignored. Black gives 0 / 20 - 19 = -19, white 765 / 20 - 19 = 19, and sums of 380 to 399 give 0,
// so mid grey leaves a point in place.
inline int32_t brightness_step(uint32_t pixel) {
    const int32_t sum = int32_t(pixel & 255) + int32_t((pixel >> 8) & 255) + int32_t((pixel >> 16) & 255);
    return sum / 20 - 19;
}

// Carried through the void* of luma_grid_lines to draw_one. It only borrows both pointers, so they
// must outlive that call.
struct DrawTarget {
    uint32_t* frame;
    const LumaGridParams* params;
};

void draw_one(void* user, const int32_t* from, const int32_t* to) {
    const DrawTarget& t = *static_cast<const DrawTarget*>(user);
    draw_line_alpha(t.frame, from[0], from[1], to[0], to[1], t.params->colour, t.params->opacity, 0);
}
}  // namespace

void luma_grid_sample(const uint32_t* frame, const LumaGridParams& p, LumaGridPoints& points) {
    const int32_t w = screen_width, h = screen_height;
    if (!frame || w <= 0 || h <= 0) return;
    const size_t pitch = static_cast<size_t>(w);
    for (int32_t i = 0; i < LUMA_GRID_CORNER_ROWS; ++i) {
        // Scaling by h - 1 keeps the sample inside the frame: i = 48 reads row h - 1, not h.
        const int32_t sample_y = (i * (h - 1)) / 48;
        const int32_t base_y = (i * h - 1) / 48;
        for (int32_t j = 0; j < LUMA_GRID_CORNER_COLUMNS; ++j) {
            const int32_t v = brightness_step(frame[size_t(sample_y) * pitch + size_t((j * (w - 1)) / 64)]);
            int32_t* point = points.corner[i * LUMA_GRID_CORNER_COLUMNS + j];
            // A scale of 256 moves the point by v whole pixels. Division truncates toward zero, so
            // scale 128 gives 9 for v = 19 and -9 for v = -19.
            point[0] = p.corner_x + (j * w - 1) / 64 + (p.corner_scale_x * v) / 256;
            point[1] = p.corner_y + base_y + (p.corner_scale_y * v) / 256;
        }
    }
    for (int32_t i = 0; i < LUMA_GRID_CENTRE_ROWS; ++i) {
        // Half a cell is added to the place sampled, but not to base_y, so centre_x and centre_y
        // alone set the drawn offset from the corner grid.
        const int32_t sample_y = h / 96 + (i * (h - 1)) / 48;
        const int32_t base_y = (i * h - 1) / 48;
        for (int32_t j = 0; j < LUMA_GRID_CENTRE_COLUMNS; ++j) {
            const int32_t sample_x = (j * (w - 1)) / 64 + w / 128;
            const int32_t v = brightness_step(frame[size_t(sample_y) * pitch + size_t(sample_x)]);
            int32_t* point = points.centre[i * LUMA_GRID_CENTRE_COLUMNS + j];
            point[0] = p.centre_x + (p.centre_scale_x * v) / 256 + (j * w - 1) / 64;
            point[1] = p.centre_y + base_y + (p.centre_scale_y * v) / 256;
        }
    }
}

void luma_grid_lines(const LumaGridPoints& points, void (*line)(void* user, const int32_t* from, const int32_t* to),
                     void* user) {
    // Each step draws a diamond around the edge from one corner to the one below it, through the
    // centres on either side. Columns stop one short because right reads j + 1.
    for (int32_t i = 0; i < LUMA_GRID_CENTRE_ROWS; ++i)
        for (int32_t j = 0; j < LUMA_GRID_CENTRE_COLUMNS - 1; ++j) {
            const int32_t* corner = points.corner[i * LUMA_GRID_CORNER_COLUMNS + j + 1];
            const int32_t* below = points.corner[(i + 1) * LUMA_GRID_CORNER_COLUMNS + j + 1];
            const int32_t* left = points.centre[i * LUMA_GRID_CENTRE_COLUMNS + j];
            const int32_t* right = points.centre[i * LUMA_GRID_CENTRE_COLUMNS + j + 1];
            line(user, corner, left);
            line(user, left, below);
            line(user, corner, right);
            line(user, right, below);
        }
}

void luma_grid_draw(uint32_t* frame, const LumaGridParams& params) {
    if (!frame || screen_width <= 0 || screen_height <= 0) return;
    LumaGridPoints points;
    // Sampling must finish before the clear, which would wipe the brightness that the points come
    // from.
    luma_grid_sample(frame, params, points);
    if (params.clear) gfx_frame_clear(frame);
    DrawTarget target{frame, &params};
    luma_grid_lines(points, draw_one, &target);
}
