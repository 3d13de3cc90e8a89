// Audio overlays: the spectrum as mirrored spikes and rings, a branching star of line walks,
// and a table of values.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "mixer/mixer_local.h"

namespace {
// Draws the current spectrum over the frame in three ways, each taking its position from a
// parameter packed once by an init function. The packing puts x in bits 0 to 9 and y in bits 10 to
// 19, with the two shape flags above them, so a coordinate has to fit 0..1023. In the spike, ring
// and star drawings the level sets the opacity and also divides the size, so shapes shrink as they
// brighten. The renders therefore return on a level of zero or less before any scaling.
const uint8_t WHITE[3] = {255, 255, 255};
constexpr int32_t LINES_BIT = 1 << 24, RINGS_BIT = 1 << 25;

// A spectrum value scaled by k / level in single precision, truncated.
int32_t scaled(float value, float k, int32_t level) {
    // The level must not be zero. With k = 2047000 a value of 0.5 gives 500 at level 2047 and 1000
    // at level 1023.
    return mixer_to_pixel(static_cast<double>(value * k / static_cast<float>(level)));
}

int32_t part_value(const std::string& text, int n) {
    return decimal_value(csv_field(text, n, '-', true).substr(0, 31));
}

// Whether a one-pixel ring of radius r about (x, y) can touch the screen: its distance from
// the centre must lie between the nearest and the farthest screen pixel, give or take one.
bool ring_on_screen(int32_t x, int32_t y, int32_t r) {
    // The squares are taken in 64 bits because a loud value at a low level can give a very large
    // radius.
    const int64_t w = screen_width, h = screen_height, R = r;
    if (R < 0 || w <= 0 || h <= 0) return false;
    const int64_t nx = x < 0 ? -int64_t{x} : (x >= w ? x - (w - 1) : 0);
    const int64_t ny = y < 0 ? -int64_t{y} : (y >= h ? y - (h - 1) : 0);
    const int64_t fx = std::max<int64_t>(x, w - 1 - int64_t{x}),
                  fy = std::max<int64_t>(y, h - 1 - int64_t{y});
    const int64_t near2 = nx * nx + ny * ny, far2 = fx * fx + fy * fy;
    // On a 1280 by 720 screen with the centre at (640, 360), far2 is 539200, so radius 736 passes
    // (734 squared is 538756) and 737 does not. Radii up to 2 skip the second test, since squaring
    // a negative R - 2 would make it grow again.
    return (R + 2) * (R + 2) >= near2 && (R <= 2 || (R - 2) * (R - 2) <= far2);
}

struct Point {
    int32_t x, y;
};

// Takes 256 steps, each from a pair of spectrum values: the first moves along (sin a, cos a), the
// second at right angles to it. Branches start from points on the way with 80 percent of the size,
// so 40 becomes 32 and then 25, and the falling depth ends the recursion.
void walk(uint32_t* frame, const float* spectrum, Point p, float a, int32_t size, int32_t depth,
          int32_t level, uint8_t v) {
    const double s = std::sin(static_cast<double>(a)), c = std::cos(static_cast<double>(a));
    const float k = static_cast<float>(size * 2047);
    int32_t sign = 1;
    const double b = static_cast<double>(a) + 0.392699081625;
    // An x of -1 means there is no previous point yet, so the first step moves without drawing or
    // branching.
    Point prev{-1, 0};
    for (int32_t i = 0; i <= 510; i += 2) {
        const int32_t u = scaled(spectrum[i], k, level), w = scaled(spectrum[i + 1], k, level);
        const Point n{mixer_to_pixel(p.x + s * u + c * w), mixer_to_pixel(p.y + c * u - s * w)};
        if (prev.x != -1) {
            if (v) draw_line_alpha(frame, p.x, p.y, n.x, n.y, WHITE, v, 1);
            // True at i = 128, 256 and 384 once the first step is past, so a walk has up to three
            // branches, whose angle changes sign from one to the next.
            if (i % 128 == 0 && depth != 0) {
                walk(frame, spectrum, n, static_cast<float>(sign * b), size * 80 / 100, depth - 1, level, v);
                sign = -sign;
            }
        }
        prev = p;
        p = n;
    }
}
}  // namespace

int32_t overlay_fft_pos_init(const char* text) {
    const std::string t = text ? text : "";
    // "640-360" packs as 640 + 360 * 1024 = 369280.
    return part_value(t, 0) | part_value(t, 1) << 10;
}

int32_t overlay_fft_osci_init(const char* text) {
    const std::string t = text ? text : "";
    int32_t flags = 0;
    // The two words may come in either order; other words set nothing.
    for (int n = 2; n <= 3; ++n) {
        const std::string word = trimmed_lower(csv_field(t, n, '-', false)).substr(0, 31);
        if (word == "circ") flags |= RINGS_BIT;
        if (word == "line") flags |= LINES_BIT;
    }
    return flags | part_value(t, 1) << 10 | part_value(t, 0);
}

void overlay_fft_osci(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
    if (level <= 0) return;
    const float* spectrum = get_spectrum();
    const int32_t v = level * 255 / 2047;
    int32_t x, y;
    bool lines, rings;
    // A parameter of 0 selects the default: spikes only, from the middle of the screen.
    if (param == 0) {
        x = screen_width / 2, y = screen_height / 2, lines = true, rings = false;
    } else {
        x = param & 1023, y = (param >> 10) & 1023, lines = (param & LINES_BIT) != 0,
        rings = (param & RINGS_BIT) != 0;
    }
    if (lines) {
        for (int32_t i = 0; i < 128; ++i) {
            const int32_t g = scaled(spectrum[i], 2047000.0f, level);
            // Opacity falls with distance from the centre: at v = 255 it is 253 for i = 0 and 0
            // for i = 127.
            const uint8_t o = static_cast<uint8_t>(v * (127 - i) >> 7);
            // The extra -1 keeps the left half off column x, where the right half begins.
            const int32_t xr = x + 4 * i, xl = x - 4 * i - 1;
            draw_line_alpha(frame, xr, y, xr, y - g, WHITE, o, 0);
            draw_line_alpha(frame, xr, y - g, xr + 4, y, WHITE, o, 0);
            draw_line_alpha(frame, xr, y, xr, y + g, WHITE, o, 0);
            draw_line_alpha(frame, xr, y + g, xr + 4, y, WHITE, o, 0);
            draw_line_alpha(frame, xl, y, xl, y + 1 - g, WHITE, o, 0);
            draw_line_alpha(frame, xl, y + 1 - g, xl - 4, y + 1, WHITE, o, 0);
            draw_line_alpha(frame, xl, y, xl, y + g + 1, WHITE, o, 0);
            draw_line_alpha(frame, xl, y + g + 1, xl - 4, y + 1, WHITE, o, 0);
        }
    }
    if (rings) {
        for (int32_t i = 0; i < 512; ++i) {
            const int32_t r = scaled(spectrum[i], 2047000.0f, level);
            if (!ring_on_screen(x, y, r)) continue;
            // Small rings are fainter: radius 100 at v = 255 gives 99, and from radius 255 on the
            // value stays at its maximum.
            gfx_ring_alpha(frame, x, y, r, WHITE, (r < 255 ? r : 255) * v >> 8);
        }
    }
}

void overlay_fft_hex(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
    if (level <= 0) return;
    const float* spectrum = get_spectrum();
    // The level sets how many values are printed, 255 at level 1023 and all 512 at 2047, in
    // columns of 48 rows; value 100 lands in column 2, row 4.
    const int32_t count = level * 512 / 2047;
    const int32_t x = param & 1023, y = (param >> 10) & 1023;
    for (int32_t i = 0; i < count; ++i)
        font_print(frame, x + (i / 48) * 128, y + (i % 48) * 8, 1, "%.7f", static_cast<double>(spectrum[i]));
}

void overlay_fft_lines(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
    if (level <= 0) return;
    const float* spectrum = get_spectrum();
    const uint8_t v = static_cast<uint8_t>(level * 255 / 2047);
    const Point start = param == 0 ? Point{640, 360} : Point{param & 1023, (param >> 10) & 1023};
    float a = 0.0f;
    for (int arm = 0; arm < 8; ++arm) {
        // Each arm turns by 45 degrees, so eight of them fill the circle.
        if (arm) a = static_cast<float>(a + 0.78539816325);
        walk(frame, spectrum, start, a, 40, 2, level, v);
    }
}
