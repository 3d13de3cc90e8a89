// Lines blended together (gfx_blit_alpha_accum_lines_part) against each line blended alone by
// the looked-up form, over whole frames and parts of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "gfx/alpha_blit.h"
#include "gfx_fixture.h"

namespace {

uint32_t mix(uint32_t v) {
    v ^= v >> 16, v *= 0x7feb352dU, v ^= v >> 15, v *= 0x846ca68bU;
    return v ^ (v >> 16);
}

struct Part {
    int32_t x0, y0, x1, y1;
};

struct LinesCase {
    const char* what;
    int32_t width, height;          // screen
    int32_t pic_width, pic_height;  // picture
    std::vector<GfxAccumLine> lines;
};

// One-pixel columns over every frame column, two on one place, then eleven-row bands the width
// of the frame down it, the last ones cut by the bottom: the plan of a picture rebuilt from
// lines.
std::vector<GfxAccumLine> columns_then_bands(int32_t width, int32_t height) {
    std::vector<GfxAccumLine> lines;
    for (int32_t x = 0; x < width; ++x)
        lines.push_back({x, 0, 1, height, (x * 7) % width, x % 3, uint8_t(x * 37)});
    lines.push_back({width / 2, 0, 1, height, 1, 0, 255});
    for (int32_t y = 0; y < height; y += 2) lines.push_back({0, y, width, 11, 0, y % 5, uint8_t(255 - y * 11)});
    return lines;
}

TEST(AccumLines, TogetherGiveEachLineAloneInTheLookedUpForm) {
    TestBlendTable table;
    const int32_t LEVELS[] = {0, 1, 100, 128, 254, 255};
    std::vector<LinesCase> cases = {
        {"columns then bands", 61, 29, 70, 40, columns_then_bands(61, 29)},
        {"columns then bands, a frame of whole groups", 32, 16, 32, 30, columns_then_bands(32, 16)},
        {"columns then bands, narrower than a group", 7, 13, 9, 20, columns_then_bands(7, 13)},
        // Widths off eight and sixteen from places off eight: whole groups, groups in part and
        // the rows' last pixels.
        {"wide lines off the groups", 61, 23, 80, 30,
         {{3, 0, 8, 23, 0, 0, 200}, {5, 2, 9, 20, 1, 1, 255}, {0, 1, 15, 5, 2, 0, 17}, {1, 3, 16, 9, 0, 4, 128},
          {7, 0, 17, 23, 5, 2, 254}, {2, 4, 23, 10, 0, 0, 1}, {11, 6, 33, 12, 3, 3, 90}, {0, 0, 61, 23, 9, 7, 255},
          {29, 8, 32, 15, 40, 0, 60}, {45, 0, 16, 23, 0, 0, 240}}},
        // Wide and narrow lines over the same pixels in turn: the order holds across the kinds.
        {"wide and narrow in turn", 40, 20, 50, 30,
         {{0, 0, 40, 20, 0, 0, 255}, {9, 0, 1, 20, 3, 1, 200}, {4, 2, 30, 9, 5, 0, 128}, {9, 1, 3, 17, 0, 2, 64},
          {8, 0, 12, 20, 1, 1, 255}, {10, 5, 7, 6, 2, 0, 33}, {0, 3, 40, 4, 0, 9, 250}, {9, 0, 1, 20, 7, 7, 255}}},
        // Reaching past the frame and the picture, from before them, and whole pictures.
        {"past the edges", 37, 19, 30, 25,
         {{-5, -3, 20, 10, 0, 0, 255}, {30, 10, 20, 20, 0, 0, 150}, {0, 0, 37, 19, -4, -2, 200},
          {2, 3, -1, -1, 0, 0, 128}, {0, 15, 37, 11, 0, 22, 77}, {-2, 0, 1, 19, 0, 0, 255}, {36, 0, 1, 19, 29, 0, 90},
          {3, 0, 40, 19, 27, 3, 254}}},
        // Narrow lines of every width below a group, some a few rows only, each alone.
        {"narrow widths and short heights", 29, 21, 40, 30,
         {{0, 0, 2, 21, 0, 0, 255}, {3, 1, 3, 7, 1, 0, 128}, {6, 0, 4, 3, 0, 5, 200}, {10, 2, 5, 19, 3, 3, 9},
          {15, 0, 6, 21, 2, 1, 255}, {21, 9, 7, 12, 0, 0, 160}, {0, 20, 7, 1, 4, 4, 255}, {4, 0, 7, 21, 9, 0, 250}}},
        {"many lines on one place", 24, 18, 24, 18, {}},
    };
    for (int k = 0; k < 40; ++k) cases.back().lines.push_back({2, 3, 20, 11, k % 4, k % 3, uint8_t(LEVELS[k % 6] + k)});
    for (const LinesCase& c : cases) {
        ScreenSize screen(c.width, c.height);
        ASSERT_TRUE(gfx_blend_rows_exact()) << "the test table's rows are r / 127";
        Picture pic = make_picture32(c.pic_width, c.pic_height, [](int32_t x, int32_t y) {
            return mix(uint32_t(x * 7919 + y * 104729 + 5));
        });
        const Part parts[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                              {0, 0, c.width, c.height},
                              {3, 5, c.width - 2, c.height - 1},
                              {8, 8, 24, 16},
                              {0, 7, c.width, 9},
                              {5, 0, 6, c.height}};
        for (const Part& part : parts) {
            SCOPED_TRACE(std::string(c.what) + ", part " + std::to_string(part.x0) + "," + std::to_string(part.y0) +
                         " to " + std::to_string(part.x1) + "," + std::to_string(part.y1));
            std::vector<uint32_t> start(size_t(c.width) * size_t(c.height));
            for (size_t i = 0; i < start.size(); ++i)
                start[i] = mix(uint32_t(i) + 77) | (i % 3 ? 0xF0000000u : 0);  // alphas near the top
            std::vector<uint32_t> want = start, got = start;
            for (const GfxAccumLine& l : c.lines)
                gfx_blit_alpha_accum_part(want.data(), l.x, l.y, l.w, l.h, pic, l.sx, l.sy, 1, 0, l.level, false,
                                          part.x0, part.y0, part.x1, part.y1);
            gfx_blit_alpha_accum_lines_part(got.data(), c.lines.data(), c.lines.size(), pic, true, part.x0, part.y0,
                                            part.x1, part.y1);
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "pixel " << i % size_t(c.width) << "," << i / size_t(c.width);
            const int64_t across = int64_t{std::min(part.x1, c.width)} - std::max(part.x0, 0);
            const int64_t down = int64_t{std::min(part.y1, c.height)} - std::max(part.y0, 0);
            if (across > 0 && down > 0) {
                ASSERT_NE(want, start) << "the lines drew";
            }
        }
        free_picture(pic);
    }
}

}  // namespace
