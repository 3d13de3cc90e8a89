// "ulmologo": circle packing of the logo mask, the circles' 3D points, the depth order and the
// nearest-point search.
#include <cmath>
#include <cstdlib>

#include "core/engine.h"
#include "core/log.h"
#include "platform/crt_rand.h"
#include "sources/datavis/logoshow/ulmologo.h"

// Packs circles into a mask from large to small on a grid, then gives each one a random depth as a
// 3D point. A candidate must have the mask's inside colour at samples on rings of radius size - 1
// down to 1, an eighth of a turn apart, and must keep clear of the circles accepted before it.
// Packing and depth each seed the generator themselves, so equal pictures and screen size give
// equal results. The depth order and the nearest-point search work on the finished points.
void logo_ring_samples(int32_t x, int32_t y, int32_t size, void (*visit)(int32_t col, int32_t row, void* user),
                       void* user) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    for (float r = static_cast<float>(size - 1); r > 0.0f; r -= 1.0f)
        for (float a = 0.0f; static_cast<double>(a) < 6.283185306;
             a = static_cast<float>(static_cast<double>(a) + 0.78539816325)) {
            const auto s = static_cast<float>(std::sin(static_cast<double>(a)));
            const auto c = static_cast<float>(std::cos(static_cast<double>(a)));
            visit(static_cast<int32_t>(fx + r * s), static_cast<int32_t>(fy + r * c), user);
        }
}

namespace {
struct MaskTest {
    const uint32_t* mask;
    int32_t width;
    bool inside;
};
void mask_visit(int32_t col, int32_t row, void* user) {
    auto& t = *static_cast<MaskTest*>(user);
    // The ring loop cannot be stopped from here, so after the first miss the remaining visits skip
    // the pixel read. The whole 32-bit word is compared, so a differing top byte also counts as
    // outside.
    if (t.inside && t.mask[static_cast<size_t>(row) * static_cast<size_t>(t.width) + static_cast<size_t>(col)] !=
                        LOGO_MASK_INSIDE)
        t.inside = false;
}
}  // namespace

// Compares boxes, not discs, with size taken as a full width. Sizes 16 and 9 give apart = 12:
// centres 11 and 11 away overlap, although their distance is over 15, while 12 and 0 away do not.
int logo_circle_overlaps(int32_t x, int32_t y, int32_t size, const LogoCircle* circles, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const LogoCircle& c = circles[i];
        const int32_t apart = (c.size + size) / 2;
        if (std::abs(c.x - x) < apart && std::abs(c.y - y) < apart) return 1;
    }
    return 0;
}

int logo_circle_fits(const uint32_t* mask, int32_t x, int32_t y, int32_t size, const LogoCircle* circles,
                     int32_t count) {
    // Samples of a grid point of the packing stay at least one pixel inside a screen-size mask.
    MaskTest test{mask, screen_width, true};
    logo_ring_samples(x, y, size, mask_visit, &test);
    if (!test.inside) return 0;
    return logo_circle_overlaps(x, y, size, circles, count) ? 0 : 1;
}

void logo_pack_circles(const uint32_t* mask, const uint32_t* colours, LogoCircle* circles, int32_t* count,
                       int32_t capacity) {
    crt_srand(LOGO_PACK_SEED);
    const int32_t w = screen_width, h = screen_height;
    int32_t n = 0;
    // Large circles go first and the later, finer grids fill the gaps. The grid step shrinks from
    // 8 at s = 16 to 2 at s = 5.
    for (int32_t s = 16; s >= 5; --s) {
        const int32_t step = s / 2;
        log_line("--------------------");
        for (int32_t y = s; y + s < h; y += step)
            for (int32_t x = s; x + s < w; x += step) {
                // The size lies in step to 2 * step - 1, so 8 to 15 for s = 16, and stays below s,
                // which keeps the rings within the screen. It is drawn before the test, so
                // rejected grid points use up a random number too.
                const int32_t d = step + crt_rand() % step;
                if (!logo_circle_fits(mask, x, y, d, circles, n)) continue;
                // Checked only after a fit, so a full table ends the packing when one more circle
                // would have gone in.
                if (n >= capacity) {
                    log_line("out of data");
                    *count = n;
                    return;
                }
                const uint32_t colour = colours[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                circles[n] = LogoCircle{x, y, d, static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                        static_cast<uint8_t>(colour)};
                // The value is dropped, but the draw advances the generator; without it every
                // later candidate would get another size.
                crt_rand();
                ++n;
            }
    }
    *count = n;
    log_printf("num: %d", n);
}

void logo_circles_to_points(LogoPoint* points, const LogoCircle* circles, int32_t count) {
    crt_srand(LOGO_DEPTH_SEED);
    const int32_t half_w = screen_width / 2, half_h = screen_height / 2;
    for (int32_t i = 0; i < count; ++i) {
        const LogoCircle& c = circles[i];
        LogoPoint& p = points[i];
        // Moves the origin to the screen's centre and turns y upward.
        const auto x = static_cast<float>(c.x - half_w), y = static_cast<float>(half_h - c.y);
        // Larger circles come nearer: size 15 gives 33 to 544, size 2 gives 449 to 960. Sizes of
        // 16 and up could bring z to 1 or below.
        const auto z = static_cast<float>(513 + crt_rand() % 512 - 32 * c.size);
        constexpr float unit = 1.0f / 4096.0f;
        // Scaling by z cancels a later division by z, so the random depths leave the flat picture
        // intact. An x of 100 at z = 512 becomes 12.5, and 12.5 / 512 * 4096 is 100 again.
        p.x = x * unit * z;
        p.y = y * unit * z;
        p.size = static_cast<float>(c.size) * unit * z;
        p.z = z;
        p.red = c.red, p.green = c.green, p.blue = c.blue;
    }
}

// Sorts indices, not points, with the largest z first. It reads the global logo_points, which must
// be the table those indices belong to.
int logo_point_depth_compare(const void* a, const void* b) {
    const float za = logo_points[*static_cast<const int32_t*>(a)].z;
    const float zb = logo_points[*static_cast<const int32_t*>(b)].z;
    if (za > zb) return -1;
    if (za == zb) return 0;
    return 1;
}

// Needs screen_x and screen_y filled in beforehand, which logo_circles_to_points does not do. Both
// distance limits are exclusive, so a minimum of 0 still skips a point exactly at x, y. On a tie
// the lower index wins, and -1 means no point qualified.
int32_t logo_nearest_point(const LogoPoint* points, int32_t count, int32_t exclude, float x, float y,
                           int32_t min_distance, int32_t max_distance) {
    if (!points || count <= 0) return -1;
    float best = 9999999.0f;
    int32_t result = -1;
    const auto lo = static_cast<float>(min_distance), hi = static_cast<float>(max_distance);
    for (int32_t i = 0; i < count; ++i) {
        if (i == exclude) continue;
        const float dx = points[i].screen_x - x, dy = points[i].screen_y - y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < best && d > lo && d < hi) best = d, result = i;
    }
    return result;
}
