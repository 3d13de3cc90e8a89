// The about screen: its clock, the trail blur, the credits layout, missing assets, the
// buffers it leaves, and golden frames with the generated assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "gfx/pixel_ops.h"
#include "platform/crt_rand.h"
#include "sources/plain/quimbo.h"
#include "tests/guard_pages.h"
#include "tests/sources/picture_fixture.h"

namespace {
std::vector<uint8_t> generated(const std::string& name) {
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/velmora/quimbo/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const asset_names[] = {"txt3.tga", "quimbo.3d", "fontterminal12.tga", "velm_logo.tga"};

class QuimboTest : public PictureSourceTest {
protected:
    void TearDown() override {
        quimbo_reset_for_test();
        PictureSourceTest::TearDown();
    }
    // The generated assets but `missing` into a pack, then MSG_LOAD and MSG_DEFAULTS.
    void start(int32_t width, int32_t height, const std::string& missing = "") {
        reset(width, height);
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        for (const char* name : asset_names)
            if (missing != name) entries.push_back({std::string("velmora\\quimbo\\") + name, generated(name)});
        open_pack(entries);
        send(MSG_LOAD);
        send(MSG_DEFAULTS);
    }
    void send(int message, uint8_t step = 0) {
        ModuleCall c;
        c.tick_steps = step;
        c.frame = &frame_output;
        quimbo_source(message, &c);
    }
    // n frames of `step` ms as the mixer shows them: a tick, then a render into frame_output.
    void frames(int n, uint8_t step) {
        for (int i = 0; i < n; ++i) send(MSG_TICK, step), send(MSG_RENDER);
    }
    std::vector<uint32_t> output() const {
        return {frame_output, frame_output + size_t(screen_width) * screen_height};
    }
};

TEST_F(QuimboTest, TheClockAdvancesByTheFrameStep) {
    start(64, 48);
    send(MSG_TICK, 20);
    EXPECT_FLOAT_EQ(quimbo_block.spin_z, 0.1f);
    EXPECT_FLOAT_EQ(quimbo_block.spin_x, 0.23f);
    EXPECT_FLOAT_EQ(quimbo_block.light_phase, -0.15f);
    EXPECT_FLOAT_EQ(quimbo_block.wire_phase, static_cast<float>(0.0245436926015625 * 20));
    EXPECT_EQ(quimbo_block.scroll_row, 20);
    // A step of 0 moves only the dot step.
    const QuimboState before = quimbo_block;
    send(MSG_TICK, 0);
    EXPECT_EQ(quimbo_block.dot_step, before.dot_step + 1);
    EXPECT_EQ(quimbo_block.spin_x, before.spin_x);
    EXPECT_EQ(quimbo_block.scroll_row, before.scroll_row);
    // scroll_row wraps modulo 128 of the sum.
    struct Case {
        int32_t from;
        uint8_t step;
        int32_t to;
    } cases[] = {{127, 1, 0}, {100, 100, 72}, {0, 255, 127}, {5, 0, 5}};
    for (const Case& c : cases) {
        quimbo_block.scroll_row = c.from;
        send(MSG_TICK, c.step);
        EXPECT_EQ(quimbo_block.scroll_row, c.to) << c.from << " + " << int(c.step);
    }
}

TEST_F(QuimboTest, DotSpacingRunsTwoToSeventeenAndBack) {
    start(64, 48);
    std::vector<int32_t> spacing;
    for (int i = 0; i < 33; ++i) {
        spacing.push_back(quimbo_dot_spacing(quimbo_block.dot_step));
        send(MSG_TICK, 1);
    }
    std::vector<int32_t> expected;
    for (int k = 2; k <= 17; ++k) expected.push_back(k);
    for (int k = 17; k >= 2; --k) expected.push_back(k);
    expected.push_back(2);  // dot_step wrapped from 31 to 0
    EXPECT_EQ(spacing, expected);
}

TEST_F(QuimboTest, TheTrailRisesOneRowAndSpreadsWithZeroBorders) {
    constexpr int W = 9, H = 7;
    start(W, H);
    for (int i = 0; i < W * H; ++i) quimbo_trail[i] = uint32_t(i * 2654435761u);
    const std::vector<uint32_t> P(quimbo_trail, quimbo_trail + W * H);
    quimbo_trail_blur();
    auto at = [&](int x, int y) { return quimbo_trail[y * W + x]; };
    auto p = [&](int x, int y, int k) { return int(P[y * W + x] >> (8 * k) & 255); };
    // Pixel (x, y - 1) from the values before the step in rows y and y + 1, every byte.
    for (int y = 2; y <= H - 2; ++y)
        for (int x = 1; x <= W - 2; ++x)
            for (int k = 0; k < 4; ++k) {
                const int v = (p(x - 1, y, k) + p(x + 1, y, k) + 2 * p(x - 1, y + 1, k) + 2 * p(x, y + 1, k) +
                               2 * p(x + 1, y + 1, k)) >> 3;
                EXPECT_EQ(int(at(x, y - 1) >> (8 * k) & 255), v) << x << "," << y - 1 << " byte " << k;
            }
    for (int x = 0; x < W; ++x) EXPECT_EQ(at(x, 0) | at(x, H - 1), 0u) << x;
    for (int y = 0; y < H; ++y) EXPECT_EQ(at(0, y) | at(W - 1, y), 0u) << y;
    // The second-last row keeps its values but for its ends.
    for (int x = 1; x <= W - 2; ++x) EXPECT_EQ(at(x, H - 2), P[(H - 2) * W + x]) << x;
}

// The background's one pass against the copy and the two adds it stands for, on noise, at
// widths odd and even (the adds leave the frame's last pixel alone when the pairs end short).
TEST_F(QuimboTest, TheAddsInOnePassMatchTheCopyAndTwoAdds) {
    for (const auto& [w, h] : {std::pair{9, 7}, std::pair{16, 3}, std::pair{33, 5}, std::pair{1, 4}, std::pair{2, 1}})
        for (const bool in_place : {false, true}) {
            screen_width = w, screen_height = h;
            const size_t n = size_t(w) * size_t(h);
            std::vector<uint32_t> base(n), a(n), b(n), got(n, 0x12345678u), want;
            uint32_t seed = uint32_t(w * 31 + h);
            for (auto* v : {&base, &a, &b})
                for (uint32_t& p : *v) p = seed = seed * 1103515245u + 12345u;
            // Saturation at both adds: a bright third of the bytes.
            for (size_t i = 0; i < n; i += 3) a[i] |= 0xC0C0C0C0u;
            want = base;
            gfx_frame_xfade_add2(want.data(), a.data(), 128, -1);
            gfx_frame_xfade_add2(want.data(), b.data(), 128, -1);
            if (in_place) got = base;
            quimbo_add2_twice(got.data(), in_place ? got.data() : base.data(), a.data(), b.data());
            EXPECT_EQ(got, want) << w << "x" << h << (in_place ? " in place" : "");
        }
}

// The two wide forms (the one-pass adds and the trail's rows) over frames that end exactly at
// a page no access may touch, or begin just after one, in the optimised build where their AVX2
// clones run: any load or store past the last row (before the first) stops the test.
TEST_F(QuimboTest, TheWideFormsStayInsideFramesBetweenGuardPages) {
    uint32_t* const trail = quimbo_trail;
    for (const GuardSide side : {GuardSide::after, GuardSide::before})
        for (const auto& [w, h] : {std::pair{37, 23}, std::pair{61, 9}, std::pair{9, 33}, std::pair{203, 5}, std::pair{3, 3}}) {
            const GuardCase in_case("quimbo at " + std::to_string(w) + "x" + std::to_string(h) +
                                    (side == GuardSide::after ? ", guard after" : ", guard before"));
            screen_width = w, screen_height = h;
            const size_t bytes = size_t(w) * size_t(h) * 4;
            GuardedBuffer dst(bytes, side), base(bytes, side), a(bytes, side), b(bytes, side);
            uint32_t seed = uint32_t(w * 7 + h);
            for (GuardedBuffer* v : {&dst, &base, &a, &b})
                for (size_t i = 0; i < bytes / 4; ++i) v->as<uint32_t>()[i] = seed = seed * 1103515245u + 12345u;
            quimbo_add2_twice(dst.as<uint32_t>(), base.as<uint32_t>(), a.as<uint32_t>(), b.as<uint32_t>());
            quimbo_add2_twice(dst.as<uint32_t>(), dst.as<uint32_t>(), a.as<uint32_t>(), b.as<uint32_t>());
            quimbo_trail = dst.as<uint32_t>();
            quimbo_trail_blur();
            quimbo_trail = trail;
        }
}

TEST_F(QuimboTest, ACreditsLineOfAnUnknownCodeKeepsItsRow) {
    start(640, 360);
    const char* const lines[] = {"_A", "?A", "!A", nullptr};
    std::vector<uint32_t> frame(size_t(640) * 360, 0);
    quimbo_text_layer(frame.data(), lines);
    auto row_lit = [&](int32_t y0) {  // columns 10-19: left of the engine logo at (58, 7)
        uint32_t colour = 0;
        for (int32_t y = y0; y < y0 + 14; ++y)
            for (int32_t x = 10; x < 20; ++x) colour |= frame[size_t(y) * 640 + x];
        return colour;
    };
    EXPECT_EQ(row_lit(10), 0xFFFFFFu);  // white
    EXPECT_EQ(row_lit(25), 0u);         // unknown code: nothing, and the next line keeps row 40
    EXPECT_EQ(row_lit(40), 0xFFC000u);
    // The built-in table: the title with the engine's name, 36 lines, the last 15 empty.
    int count = 0;
    while (quimbo_credits[count]) ++count;
    EXPECT_EQ(count, QUIMBO_CREDITS_LINES);
    EXPECT_NE(std::string(quimbo_credits[0]).find("VELMORA 1.0"), std::string::npos);
    for (int i = QUIMBO_CREDITS_LINES - 15; i < QUIMBO_CREDITS_LINES; ++i) EXPECT_STREQ(quimbo_credits[i], "_") << i;
    EXPECT_STRNE(quimbo_credits[QUIMBO_CREDITS_LINES - 16], "_");
    uint8_t rgb[3];
    for (char code : {'_', '!', '-', '='}) EXPECT_TRUE(quimbo_code_colour(code, rgb)) << code;
    for (char code : {'?', 'a', ' ', '\0'}) EXPECT_FALSE(quimbo_code_colour(code, rgb)) << int(code);
}

// A missing asset skips its pass with one line; the frame still renders, on small screens too.
TEST_F(QuimboTest, AMissingAssetSkipsItsPass) {
    struct Case {
        std::string missing, line;
    } cases[] = {
        {"txt3.tga", "quimbo: no 32-bit 256 x 255 texture"},
        {"quimbo.3d", "quimbo: no logo model"},
        {"fontterminal12.tga", "quimbo: no 8-bit picture font"},
        {"velm_logo.tga", "quimbo: no 32-bit engine logo"},
    };
    for (const Case& c : cases)
        for (const auto& [w, h] : {std::pair{320, 200}, std::pair{96, 64}}) {
            quimbo_reset_for_test();
            start(w, h, c.missing);
            EXPECT_TRUE(log_has(c.line)) << c.missing;
            frames(3, 20);
        }
    quimbo_reset_for_test();
    start(64, 48, "none missing");
    for (const char* line : {"texture", "model", "font", "engine logo"})
        EXPECT_FALSE(log_has(std::string("quimbo: no ") + line)) << line;
}

// The engine can start again in one process: the shutdown's MSG_UNLOAD lets go of every
// asset, and a load after it draws as the first did.
TEST_F(QuimboTest, UnloadFreesTheAssetsAndALaterLoadDrawsAlike) {
    start(96, 64);
    crt_srand(7);
    frames(5, 20);
    const std::vector<uint32_t> first = output();
    send(MSG_UNLOAD);
    EXPECT_EQ(quimbo_texture.pixels, nullptr);
    EXPECT_EQ(quimbo_texture_pixels, nullptr);
    EXPECT_EQ(quimbo_font.pixels, nullptr);
    EXPECT_EQ(quimbo_logo.pixels, nullptr);
    EXPECT_EQ(quimbo_trail, nullptr);
    EXPECT_EQ(quimbo_model.object_count, 0);
    send(MSG_LOAD);
    send(MSG_DEFAULTS);
    std::fill(frame_output, frame_output + size_t(screen_width) * screen_height, 0u);
    crt_srand(7);
    frames(5, 20);
    EXPECT_EQ(output(), first);
}

TEST_F(QuimboTest, TheFinishedPictureEndsInTheFramePointer) {
    start(64, 48);
    uint32_t* const frame = frame_output;
    uint32_t* const scratch = frame_scratch[0];
    uint32_t* const scratch2 = frame_scratch2[0];
    frames(1, 20);
    EXPECT_EQ(frame_output, scratch2);
    EXPECT_EQ(frame_scratch[0], frame);
    EXPECT_EQ(frame_scratch2[0], scratch);
}

// Checksums of the output after 25 frames of 20 ms from a fixed seed, at two sizes.
TEST_F(QuimboTest, GoldenFrames) {
    struct Case {
        int32_t w, h;
        uint64_t hash;
    } cases[] = {{1280, 720, 2041607426061901388ull}, {640, 360, 2915357462563889588ull}};
    const bool print = std::getenv("VELMORA_PRINT_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        quimbo_reset_for_test();
        start(c.w, c.h);
        crt_srand(7);
        frames(25, 20);
        std::vector<uint32_t> out = output();
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t p : out) hash = (hash ^ p) * 1099511628211ull;
        if (print) std::printf("golden %dx%d: %lluull\n", c.w, c.h, static_cast<unsigned long long>(hash));
        if (const char* dump = std::getenv("VELMORA_DUMP_ABOUT")) {
            const std::string path = std::string(dump) + "_" + std::to_string(c.w) + ".tga";
            std::ofstream f(path, std::ios::binary);
            const auto bytes = tga_bytes(c.w, c.h, PICTURE_COLOR, [&](int32_t x, int32_t y) { return out[size_t(y) * c.w + x]; });
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_EQ(hash, c.hash) << c.w << "x" << c.h;
        std::sort(out.begin(), out.end());
        EXPECT_GT(std::unique(out.begin(), out.end()) - out.begin(), 64) << c.w;
    }
}
}  // namespace
