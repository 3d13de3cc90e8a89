// The brightness-sized blur in column tiles and row bands, on threads of their own and as the
// render threads split it, against its plain twin that walks every row whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "kernels/kernels1.h"
#include "mixer/mixer.h"
#include "posteffects/effects.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

// Uneven bands (an empty one before each, growing), all at once on threads, the last first.
void odd_bands(int32_t rows, PeBandFn fn, void* ctx) {
    std::vector<int32_t> bounds{0};
    for (int32_t step = 1; bounds.back() < rows; step *= 3) {
        bounds.push_back(bounds.back());
        bounds.push_back(std::min(rows, bounds.back() + step));
    }
    std::vector<std::thread> threads;
    for (size_t k = bounds.size() - 1; k > 0; --k) threads.emplace_back([=] { fn(ctx, bounds[k - 1], bounds[k]); });
    for (std::thread& t : threads) t.join();
}

// The render threads' split: its pieces each on a thread of their own.
void render_bands(int32_t rows, PeBandFn fn, void* ctx) {
    mixer_slice_runner = threads_runner;
    pe_on_render_threads(rows, fn, ctx);
    mixer_slice_runner = nullptr;
}

enum Picture {
    BUSY,   // every byte lit, neighbours seldom sharing a radius
    LOGO,   // a lit patch off the tile grid and a small one lower left, dark bytes of 1..7 around
    EDGE,   // the lower part of the right edge column lit, nothing else
    NONE,   // no byte of 8 or more
};

struct Form {
    const char* name;
    void (*banded)(uint32_t**, int32_t, uint8_t, uint8_t, PeRowBands);
    void (*plain)(uint32_t**, int32_t, uint8_t, uint8_t);
    uint8_t dark;
};
constexpr Form FORMS[] = {
    {"light_luma", pe_luma_blur_luma_banded, pe_luma_blur_luma_plain, 0},
    {"dark_luma", pe_luma_blur_luma_banded, pe_luma_blur_luma_plain, 1},
    {"light_rgb", pe_luma_blur_rgb_banded, pe_luma_blur_rgb_plain, 0},
    {"dark_rgb", pe_luma_blur_rgb_banded, pe_luma_blur_rgb_plain, 1},
};

struct Split {
    const char* name;
    PeRowBands bands;
};
constexpr Split SPLITS[] = {{"one band", nullptr}, {"odd bands", odd_bands}, {"render threads", render_bands}};

class LumaBlurTiles : public KernelScreen {
protected:
    void picture(Picture kind) {
        const int32_t w = screen_width, h = screen_height;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t p = 0;
                for (int k = 0; k < 3; ++k) {
                    const double v = 128 + 60 * std::sin(x * 0.011 * (k + 1) + y * 0.017) +
                                     60 * std::sin(x * 0.37 + y * 0.23 * (k + 1));
                    p |= uint32_t(v) << (8 * k);
                }
                p |= uint32_t(x * 7 + y) << 24;  // the fourth byte, which both forms keep
                const bool lit = kind == BUSY || (kind == LOGO && x > w / 3 + 5 && x < w / 2 && y > h / 3 && y < h / 2) ||
                                 (kind == LOGO && x / 4 == w / 32 && y / 3 == h / 5) ||
                                 (kind == EDGE && x == w - 1 && y >= h / 2);
                at(frame, x, y) = lit ? p : p & 0xFF070707u;
            }
        input.assign(frame, frame + pixels());
    }
    // The frame and channel 0's scratch frame as `form` leaves them, from the picture and a
    // scratch frame of garbage.
    template <typename Run>
    std::vector<uint32_t> run(Run form) {
        frame = work.data(), frame_scratch[0] = scratch[0].data();
        std::copy(input.begin(), input.end(), frame);
        std::fill(frame_scratch[0], frame_scratch[0] + pixels(), 0xA5A5A5A5u);
        form();
        std::vector<uint32_t> out(frame, frame + pixels());
        out.insert(out.end(), frame_scratch[0], frame_scratch[0] + pixels());
        return out;
    }
    std::vector<uint32_t> input;
};

struct Size {
    int32_t w, h;
    std::vector<int> radii;
    std::vector<Picture> pictures;
};

// The show's sizes and odd ones: narrower than a tile, a tile and a column, taller than two
// radii and lower than one; a frame of one column and of one row.
TEST_F(LumaBlurTiles, TilesAndBandsGiveThePlainTwinsBytes) {
    const std::vector<Size> sizes = {
        {1920, 1080, {255}, {BUSY}}, {1280, 720, {255}, {BUSY, LOGO}},
        {129, 700, {1, 37, 255}, {BUSY, LOGO, EDGE, NONE}}, {300, 260, {1, 100, 255}, {BUSY, LOGO, EDGE, NONE}},
        {257, 3, {1, 255}, {BUSY, EDGE}}, {1, 300, {7, 255}, {BUSY, EDGE}}, {200, 1, {7, 255}, {BUSY, EDGE}},
    };
    for (const Size& s : sizes)
        for (const Picture kind : s.pictures)
            for (const int radius : s.radii)
                for (const Form& f : FORMS) {
                    use(s.w, s.h);
                    picture(kind);
                    const uint8_t dark = f.dark, n = uint8_t(radius);
                    const std::vector<uint32_t> want = run([&] { f.plain(&frame, 0, dark, n); });
                    for (const Split& split : SPLITS) {
                        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " picture " << kind << " radius "
                                                        << radius << " " << f.name << " in " << split.name);
                        const std::vector<uint32_t> got = run([&] { f.banded(&frame, 0, dark, n, split.bands); });
                        const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
                        if (diff.first == got.end()) continue;
                        const size_t i = size_t(diff.first - got.begin()) % pixels();
                        ADD_FAILURE() << (size_t(diff.first - got.begin()) < pixels() ? "frame" : "scratch") << " at ("
                                      << i % size_t(s.w) << ", " << i / size_t(s.w) << "): " << std::hex << *diff.first
                                      << ", plain " << *diff.second;
                    }
                }
}
}  // namespace
