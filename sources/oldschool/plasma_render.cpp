// "plasma": the two sine tables, the moving windows and the colour ramp.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/picture.h"
#include "sources/oldschool/plasma.h"

// Draws a moving two-colour plasma by adding two wave tables, read through two drifting windows,
// and using the sum as an index into a 257-entry colour ramp. The tables are shared between states
// as counted references behind plasma_tables_lock; a table is filled before it is published and
// not written afterwards. plasma_render first serves a state's rebuild requests, then takes its
// own references, so a swap or plasma_tables_free on another thread cannot free cells it is
// reading.
std::mutex plasma_tables_lock;
PlasmaTableRef plasma_table1;
PlasmaTableRef plasma_table2;

namespace {
// The waves the tables hold from the load until a rebuild is asked for.
constexpr PlasmaParams load_waves[2] = {
    {1.520796f, 3.141593f, 0.785398f, 4.86239f, 0.02f, 0.011f, 0.009f, 0.019f},
    {2.094395f, 3.783369f, 0.950607f, 1.791177f, 0.0143f, 0.0201f, 0.00023f, 0.001f},
};

// Toward zero into a cell; a sum that is not a number (a parameter line of "nan" or "inf")
// gives 0 instead of an undefined cast.
uint8_t cell_value(double v) {
    if (!(v >= 0.0)) return 0;
    // The cap keeps the sum of two cells at 256 or less, the last index of the ramp.
    if (v > 128.0) return 128;
    return static_cast<uint8_t>(static_cast<int32_t>(v));
}

double theta(int32_t period, int32_t now) {
    // Period 0 becomes 1, whose remainder is 0, so the window stands still. Period 4000 at now
    // 5000 leaves 1000, a quarter turn of about 1.571.
    const int64_t t = period == 0 ? 1 : period;
    const int64_t rem = static_cast<int64_t>(now) % t;
    return 6.283185306 * static_cast<double>(static_cast<float>(rem)) / static_cast<double>(t);
}

void install(PlasmaTableRef& slot, PlasmaTableRef table) {
    std::lock_guard<std::mutex> hold(plasma_tables_lock);
    slot = std::move(table);
}

void serve_request(uint8_t& request, const PlasmaParams& waves, PlasmaTableRef& slot, int which) {
    if (!request) return;
    request = 0;
    // The flag is already down, so a failed build is not tried again on the next frame. The sines
    // are computed outside the lock, which install takes just to replace the reference.
    PlasmaTableRef table = plasma_table_make(waves);
    if (table)
        install(slot, std::move(table));
    else
        log_printf("plasma: no memory to rebuild table %d, the old one stays", which);
}
}  // namespace

PlasmaTable::~PlasmaTable() { free_picture(cells); }

int32_t plasma_table_side() { return std::max({PLASMA_TABLE_SIDE, screen_width, screen_height}); }

void plasma_table_build(uint8_t* cells, int32_t side, float s1x, float s2x, float s1y, float s2y, float p1x,
                        float p2x, float p1y, float p2y) {
    if (!cells || side <= 0) return;
    // The column terms are the same on every row: each row walks the same phases.
    std::vector<double> col1(static_cast<size_t>(side)), col2(static_cast<size_t>(side));
    // The phases are summed in float, so rounding builds up along the row; computing start + c *
    // step instead would change cells.
    float a = s1x, b = s2x;
    for (int32_t c = 0; c < side; ++c) {
        col1[c] = 16.0 * std::sin(static_cast<double>(a));
        col2[c] = 16.0 * std::sin(static_cast<double>(b));
        a = a + p1x;
        b = b + p2x;
    }
    float ra = s1y, rb = s2y;
    for (int32_t r = 0; r < side; ++r) {
        const double row1 = 16.0 * static_cast<double>(std::sin(ra));
        const double row2 = 16.0 * static_cast<double>(std::sin(rb));
        uint8_t* out = cells + static_cast<size_t>(r) * static_cast<size_t>(side);
        // Four waves of height 16 around 64 span 0 to 128: four sines at 1 give 64 + 4 x 16 = 128,
        // four at -1 give 0.
        for (int32_t c = 0; c < side; ++c) out[c] = cell_value(64.0 + col1[c] + col2[c] + row1 + row2);
        ra = ra + p1y;
        rb = rb + p2y;
    }
}

PlasmaTableRef plasma_table_make(const PlasmaParams& p) {
    auto table = std::make_shared<PlasmaTable>();
    const int32_t side = plasma_table_side();
    if (!pic_alloc8(table->cells, side, side) || !table->cells.pixels) return nullptr;
    plasma_table_build(table->cells.pixels, side, p.s1x, p.s2x, p.s1y, p.s2y, p.p1x, p.p2x, p.p1y, p.p2y);
    return table;
}

bool plasma_tables_init() {
    PlasmaTableRef one = plasma_table_make(load_waves[0]);
    PlasmaTableRef two = one ? plasma_table_make(load_waves[1]) : nullptr;
    // Both tables or neither: if the second cannot be made the first is dropped too, and
    // plasma_render clears the frame.
    install(plasma_table1, one && two ? one : nullptr);
    install(plasma_table2, two);
    return one && two;
}

void plasma_tables_free() {
    install(plasma_table1, nullptr);
    install(plasma_table2, nullptr);
}

void plasma_palette(const PlasmaState& s, uint32_t (&palette)[257]) {
    for (int64_t i = 0; i < 256; ++i) {
        uint32_t packed = 0;
        for (int ch = 2; ch >= 0; --ch) {  // red, green, blue
            const int64_t c1 = s.colour1[ch], c2 = s.colour2[ch];
            // The ramp stops just short of colour2: from 0 to 255 it gives 127 at i = 128 and 254
            // at i = 255. Channel 2 is packed first and ends in bits 16 to 23.
            packed = packed << 8 | static_cast<uint32_t>((c1 + ((i * (c2 - c1)) >> 8)) & 0xFF);
        }
        palette[i] = packed;
    }
    palette[256] = palette[255];  // both cells at 128
}

PlasmaOffsets plasma_offsets(const PlasmaState& s, int32_t side, int32_t width, int32_t height, int32_t now) {
    // The corner swings by ax around mx + ax, which keeps the window inside the table as long as
    // side is at least the width and height. Side 2000 and width 1280 give mx 360, ax 180 and
    // corners from 360 to 720, and 720 + 1280 = 2000.
    const int32_t mx = (side - width) / 2, my = (side - height) / 2, ax = mx / 2, ay = my / 2;
    auto at = [](int32_t base, int32_t amp, double wave) {
        return static_cast<int32_t>(static_cast<double>(base) + static_cast<double>(amp) * wave);
    };
    return {at(mx + ax, ax, std::sin(theta(s.plasma1_tx, now))), at(my + ay, ay, std::cos(theta(s.plasma1_ty, now))),
            at(mx + ax, ax, std::cos(theta(s.plasma2_tx, now))), at(my + ay, ay, std::sin(theta(s.plasma2_ty, now)))};
}

void plasma_render(PlasmaState& s, uint32_t* frame) {
    serve_request(s.gen1, s.plasma1, plasma_table1, 1);
    serve_request(s.gen2, s.plasma2, plasma_table2, 2);
    PlasmaTableRef one, two;
    {
        std::lock_guard<std::mutex> hold(plasma_tables_lock);
        one = plasma_table1;
        two = plasma_table2;
    }
    const int32_t W = screen_width, H = screen_height;
    // Tables built for a smaller screen than the present one would be read past their end.
    if (!one || !two || W <= 0 || H <= 0 || std::min(one->cells.width, two->cells.width) < std::max(W, H)) {
        gfx_frame_clear(frame);
        return;
    }
    // Tables built at different screen sizes can differ in side. Offsets from the smaller one fit
    // both, while rows are stepped by each table's own width.
    const int32_t side = std::min(one->cells.width, two->cells.width);
    const PlasmaOffsets o = plasma_offsets(s, side, W, H, time_now.load());
    uint32_t palette[257];
    plasma_palette(s, palette);
    const size_t row1 = static_cast<size_t>(one->cells.width), row2 = static_cast<size_t>(two->cells.width);
    for (int32_t r = 0; r < H; ++r) {
        const uint8_t* a = one->cells.pixels + static_cast<size_t>(o.y1 + r) * row1 + o.x1;
        const uint8_t* b = two->cells.pixels + static_cast<size_t>(o.y2 + r) * row2 + o.x2;
        uint32_t* out = frame + static_cast<size_t>(r) * static_cast<size_t>(W);
        for (int32_t c = 0; c < W; ++c) out[c] = palette[a[c] + b[c]];
    }
}
