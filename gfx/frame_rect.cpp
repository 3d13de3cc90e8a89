// Rectangle outlines: four lines of the rasterizer.
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"

void gfx_rect(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
    draw_line(frame, x1, y1, x2, y1, rgb);
    draw_line(frame, x2, y1, x2, y2, rgb);
    draw_line(frame, x2, y2, x1, y2, rgb);
    draw_line(frame, x1, y2, x1, y1, rgb);
}

void gfx_rect_alpha(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb,
                    int32_t alpha) {
    const uint8_t a = static_cast<uint8_t>(alpha & 255);
    draw_line_alpha(frame, x1, y1, x2, y1, rgb, a, 0);
    draw_line_alpha(frame, x2, y1, x2, y2, rgb, a, 0);
    draw_line_alpha(frame, x2, y2, x1, y2, rgb, a, 0);
    draw_line_alpha(frame, x1, y2, x1, y1, rgb, a, 0);
}
