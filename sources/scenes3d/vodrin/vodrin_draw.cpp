// The vodrin scene drawn back to front as isometric boxes, with the cursor marker.
#include <mutex>

#include "core/engine.h"
#include "gfx/frame_ops.h"
#include "sources/scenes3d/isobox.h"
#include "sources/scenes3d/vodrin/vodrin.h"

namespace {

// The multiplier and addend of a shading mode for a cell at (x, y, z); m < 0: no change.
void shade_terms(int32_t shade, int32_t x, int32_t y, int32_t z, int32_t& m, int32_t& a) {
    // Modes 1 to 6 only scale a colour and leave the addend at 0. In modes 7 to 12 the multiplier
    // and addend sum to 255, so the colour fades towards white and the result cannot pass 255:
    // mode 7 at x = 64 gives m = 64, a = 191, which turns 255 into 255 and 0 into 191.
    a = 0;
    switch (shade) {
        case 1: m = x; break;
        case 2: m = 255 - x; break;
        case 3: m = y; break;
        case 4: m = 255 - y; break;
        case 5: m = z; break;
        case 6: m = 255 - z; break;
        case 7: m = x, a = 255 - x; break;
        case 8: m = 255 - x, a = x; break;
        case 9: m = y, a = 255 - y; break;
        case 10: m = 255 - y, a = y; break;
        case 11: m = z, a = 255 - z; break;
        case 12: m = 255 - z, a = z; break;
        default: m = -1; break;
    }
}

void draw_cell(VodrinState& s, uint32_t* frame, const VodrinCell& cell, int32_t index, int32_t x, int32_t y) {
    // A scene file can carry any number as the colour, so one outside the tables falls back to
    // entry 0.
    const int32_t entry = cell.colour >= 0 && cell.colour < VODRIN_PALETTE_ENTRIES ? cell.colour : 0;
    int32_t m, a;
    shade_terms(cell.shade, index & 255, (index >> 8) & 255, (index >> 16) & 255, m, a);
    for (auto& table : s.palettes) {
        for (int c = 0; c < 3; ++c) {
            const int32_t v = table[entry][c];
            // The shaded colour goes to scratch entry 32, which the box is then drawn with, so the
            // stored scene colours survive. This write is why the state is not const here.
            table[32][c] = static_cast<uint8_t>(m < 0 ? v : (v * m / 255 + a) & 255);
        }
    }
    const float k = s.scale;
    vodrin_draw_box(s, frame, x, y, cell.size_x * k, cell.size_y * k, cell.size_z * k, 32);
}

}  // namespace

void vodrin_draw_scene(VodrinState& s, uint32_t* frame) {
    gfx_frame_clear(frame);
    const float k = s.scale;
    // Cells of a row lie k times the square root of 3 apart; at scale 8 that is about 13.86
    // pixels, and odd rows are shifted by half of it.
    const float step = static_cast<float>(static_cast<float>(2 * k) * 0.8660254038335881);
    const float half = 0.5f * step;
    const float even_rise = static_cast<float>(k * 0.4999999999148707);
    // Taking the rest of k makes two rows advance by k together, so rounding does not build up
    // down the rows.
    const float odd_rise = k - even_rise;
    bool cursor_drawn = false;
    int32_t cursor_px = 0, cursor_py = 0;
    VodrinCell cursor_cell{};

    std::shared_lock<std::shared_mutex> hold(vodrin_grid_lock);
    for (int32_t z = 0; z < 128; ++z) {
        // Each layer starts k pixels higher than the one below: with view_y = 720 and scale 8,
        // layer 0 starts at 360 and layer 1 at 352.
        float Y = (static_cast<float>(s.view_y) - 360) - static_cast<float>(z) * k;
        for (int32_t y = 0; y < 256; ++y) {
            // A row without any block holds no box: only its position moves on.
            if (vodrin_grid.row_present(y, z)) {
                // X starts at the right and falls as x grows, so higher x lies further left.
                float X = static_cast<float>(screen_width) + static_cast<float>(s.view_x) - k - ((y & 1) ? half : 0.0f);
                const int32_t Yi = static_cast<int32_t>(Y);
                for (int32_t x = 0; x < 256; ++x) {
                    const int32_t index = vodrin_index(x, y, z);
                    const VodrinCell& cell = vodrin_grid.at(index);
                    if (cell.object != 0 && Y > 0 && X > 0) {
                        const int32_t Xi = static_cast<int32_t>(X);
                        draw_cell(s, frame, cell, index, Xi, Yi);
                        // An empty cell never gets here, so the cursor is marked only where a box
                        // was drawn.
                        if (index == s.cursor_index) {
                            cursor_drawn = true;
                            cursor_px = Xi;
                            cursor_py = Yi;
                            cursor_cell = cell;
                        }
                    }
                    X = X - step;
                }
            }
            Y = Y + ((y & 1) ? odd_rise : even_rise);
        }
    }
    // The marker waits until the boxes are done, or later ones would cover it. White is drawn
    // first and one unit larger than red.
    if (cursor_drawn) {
        static constexpr uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
        const float a = cursor_cell.size_x * k, b = cursor_cell.size_y * k, h = cursor_cell.size_z * k;
        vodrin_draw_box_outline(frame, cursor_px, cursor_py, a + 2, b + 2, h + 2, white);
        vodrin_draw_box_outline(frame, cursor_px, cursor_py, a + 1, b + 1, h + 1, red);
    }
}
