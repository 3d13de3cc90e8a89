// Frame blend by mix mode: each mode's bytes, the level and direction rules, the result in
// frame A every time; and the output shaders reaching it through the installed hook.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/shaders/glshaders.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "screen_fixture.h"

namespace {
constexpr int32_t W = 48, H = 36;

// Per byte of every pixel, B, G, R and the fourth byte.
template <typename F>
std::vector<uint32_t> per_byte(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, F f) {
    std::vector<uint32_t> out(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t v = 0;
        for (int s = 0; s < 32; s += 8) v |= uint32_t(f(int((a[i] >> s) & 255), int((b[i] >> s) & 255)) & 255) << s;
        out[i] = v;
    }
    return out;
}

class BlendMode : public KernelScreen {
protected:
    void SetUp() override {
        use(W, H);
        // A blend table whose row r weights a byte by r / 127 (the library loads the real one).
        table.resize(384 * 256);
        for (int r = 0; r < 384; ++r)
            for (int c = 0; c < 256; ++c) table[size_t(r) * 256 + c] = uint8_t(c * (r < 128 ? r : 383 - r) / 127);
        saved_table = blend_table;
        blend_table = table.data();
        a.assign(pixels() + W, 0);
        b.assign(pixels() + W, 0);
        fill_noise(a.data(), pixels(), 11);
        fill_noise(b.data(), pixels(), 22);
    }
    void TearDown() override {
        blend_table = saved_table;
        KernelScreen::TearDown();
    }
    std::vector<uint32_t> picture(const std::vector<uint32_t>& f) const { return {f.begin(), f.begin() + pixels()}; }
    void run(int32_t level, int32_t mode, int32_t reverse) {
        uint32_t* pa = a.data();
        uint32_t* pb = b.data();
        frame_blend_mode(&pa, &pb, level, mode, reverse, 77);
        ASSERT_EQ(pa, a.data());  // the cells are not changed
        ASSERT_EQ(pb, b.data());
    }
    std::vector<uint8_t> table;
    uint8_t* saved_table = nullptr;
    std::vector<uint32_t> a, b;
};
}  // namespace

// Level 0 without reverse leaves frame A as it was in every mode but "lumashade" and "offset".
TEST_F(BlendMode, LevelZeroLeavesFrameA) {
    for (int32_t mode : {0, 1, 3, 4, 5, 6, 8, 9}) {
        fill_noise(a.data(), pixels(), 11);
        fill_noise(b.data(), pixels(), 22);
        const auto before_a = picture(a), before_b = picture(b);
        run(0, mode, 0);
        EXPECT_EQ(picture(a), before_a) << mode;
        EXPECT_EQ(picture(b), before_b) << mode;
    }
}

// A channel sum of 300: "add" folds it to 211, "addsatur" holds it at 255.
TEST_F(BlendMode, AddFoldsAndAddsaturSaturates) {
    std::fill(a.begin(), a.end(), 0x96969696u);  // 150
    std::fill(b.begin(), b.end(), 0x96969696u);
    run(127, BLEND_ADD, 0);  // from 127: second + first * 128 / 128
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(a[i], 0xD3D3D3D3u);  // 511 - 300
    std::fill(a.begin(), a.end(), 0x96969696u);
    std::fill(b.begin(), b.end(), 0x98989898u);  // 152 * 127 >> 7 = 150
    run(127, BLEND_ADDSATUR, 0);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(a[i], 0xFFFFFFFFu);
}

// Every mode's bytes against its rule, forward and reversed: with reverse the roles swap,
// the level turns to 255 - level (not for "lumashade"), and both frames end on the result.
TEST_F(BlendMode, ModesWriteTheirRuleIntoFrameA) {
    for (int32_t reverse : {0, 1})
        for (int32_t level : {1, 90, 127, 128, 200, 254}) {
            const auto pa = picture(a), pb = picture(b);
            const auto& first = reverse ? pb : pa;
            const auto& second = reverse ? pa : pb;
            const int L = reverse ? 255 - level : level;
            const struct {
                int32_t mode;
                std::vector<uint32_t> want;
            } cases[] = {
                {BLEND_CROSS, per_byte(first, second, [&](int f, int s) { return f + (((s - f) * L) >> 8); })},
                {BLEND_ADD, per_byte(first, second,
                                     [&](int f, int s) {
                                         const int v = L < 127 ? f + ((s * L) >> 7) : s + ((f * (255 - L)) >> 7);
                                         return v > 255 ? 511 - v : v;
                                     })},
                {BLEND_ADDSATUR, per_byte(first, second,
                                          [&](int f, int s) {
                                              const int t = std::min(255, L < 128 ? (s * L) >> 7 : (f * (255 - L)) >> 7);
                                              return std::min(255, (L < 128 ? f : s) + t);
                                          })},
                {BLEND_DIF, per_byte(first, second,
                                     [&](int f, int s) {
                                         const int d = L < 127 ? f - ((s * L) >> 7) : ((f * (255 - L)) >> 7) - s;
                                         return d < 0 ? -d - 1 : d;
                                     })},
                {BLEND_COLORIZE, per_byte(first, second,
                                          [&](int f, int s) {
                                              const int m = (f * s) >> 8;
                                              return L < 128 ? f + (((m - f) * 2 * L) >> 8)
                                                             : m + (((s - m) * (2 * L - 256)) >> 8);
                                          })},
            };
            for (const auto& c : cases) {
                std::copy(pa.begin(), pa.end(), a.begin());
                std::copy(pb.begin(), pb.end(), b.begin());
                run(level, c.mode, reverse);
                ASSERT_EQ(picture(a), c.want) << "mode " << c.mode << " level " << level << " reverse " << reverse;
                ASSERT_EQ(picture(b), reverse ? c.want : pb) << "mode " << c.mode;
            }
            // The keys: pixels of second brighter than 765 - 3L, or darker than 3L, replace first.
            for (int32_t mode : {BLEND_LUMACUT, BLEND_LUMACUTINV}) {
                std::copy(pa.begin(), pa.end(), a.begin());
                std::copy(pb.begin(), pb.end(), b.begin());
                run(level, mode, reverse);
                std::vector<uint32_t> want = first;
                for (size_t i = 0; i < want.size(); ++i) {
                    const int sum = int(second[i] & 255) + int((second[i] >> 8) & 255) + int((second[i] >> 16) & 255);
                    if (mode == BLEND_LUMACUT ? sum > 765 - 3 * L : sum < 3 * L) want[i] = second[i];
                }
                ASSERT_EQ(picture(a), want) << "mode " << mode << " level " << level << " reverse " << reverse;
                if (reverse) { ASSERT_EQ(picture(b), want); }
            }
            // "lumakey": the weight at 6L + the sum of second: 0 below 768, the ramp, then full.
            std::copy(pa.begin(), pa.end(), a.begin());
            std::copy(pb.begin(), pb.end(), b.begin());
            run(level, BLEND_LUMAKEY, reverse);
            std::vector<uint32_t> want(first.size());
            for (size_t i = 0; i < want.size(); ++i) {
                const int sum = int(second[i] & 255) + int((second[i] >> 8) & 255) + int((second[i] >> 16) & 255);
                const int index = 6 * L + sum;
                const int w = index < 768 ? 0 : (index >= 1536 ? 255 : 255 * ((index - 768) / 3) / 256);
                uint32_t v = 0;
                for (int s = 0; s < 32; s += 8) {
                    const int f = (first[i] >> s) & 255, g = (second[i] >> s) & 255;
                    v |= uint32_t(f + (((g - f) * w) >> 8)) << s;
                }
                want[i] = v;
            }
            ASSERT_EQ(picture(a), want) << "lumakey level " << level << " reverse " << reverse;
            // "lumashade" keeps the level in both directions: reversed it is the forward
            // blend of the swapped frames at the same level.
            std::copy(pa.begin(), pa.end(), a.begin());
            std::copy(pb.begin(), pb.end(), b.begin());
            run(level, BLEND_LUMASHADE, reverse);
            std::vector<uint32_t> shaded = first;
            frame_lumashade(0, shaded.data(), second.data(), level);
            ASSERT_EQ(picture(a), shaded) << "lumashade level " << level << " reverse " << reverse;
            std::copy(pa.begin(), pa.end(), a.begin());
            std::copy(pb.begin(), pb.end(), b.begin());
        }
}

// "offset": displaced by the colours of second up to the middle, then crossfaded towards it.
TEST_F(BlendMode, OffsetDisplacesThenCrossfades) {
    std::fill(b.begin(), b.end(), 0x00404040u);  // b + g = g + r = 128: a push of (128 * L) >> 9
    const auto pa = picture(a), pb = picture(b);
    auto displaced = [&](int amount) {
        std::vector<uint32_t> out(pixels());
        const int d = (128 * amount) >> 9;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                out[size_t(y) * W + x] = pa[size_t(std::min(y + d, H - 1)) * W + std::min(x + d, W - 1)];
        return out;
    };
    run(127, BLEND_OFFSET, 0);
    EXPECT_EQ(picture(a), displaced(127));
    std::copy(pa.begin(), pa.end(), a.begin());
    run(128, BLEND_OFFSET, 0);  // amount 127, crossfade 0
    EXPECT_EQ(picture(a), displaced(127));
    EXPECT_EQ(picture(b), pb);
    // Level 0 reversed is 255: no displacement of B, a crossfade of 254 towards A.
    std::copy(pa.begin(), pa.end(), a.begin());
    run(0, BLEND_OFFSET, 1);
    EXPECT_EQ(picture(a), per_byte(pb, pa, [](int f, int s) { return f + (((s - f) * 254) >> 8); }));
}

// A mode beyond the list blends nothing: A stays, or with reverse becomes a copy of B.
TEST_F(BlendMode, UnknownModesCopyOnlyWhenReversed) {
    const auto pa = picture(a), pb = picture(b);
    run(100, 12, 0);
    EXPECT_EQ(picture(a), pa);
    run(100, 12, 1);
    EXPECT_EQ(picture(a), pb);
    EXPECT_EQ(picture(b), pb);
}

// The output shaders below the mixer reach the blend through the hook this library installs:
// "add" below full level gives the kernel's bytes, then the level blend towards the result.
TEST(BlendModeHook, OutputShaderAddBelowFullLevel) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int32_t saved_w = screen_width, saved_h = screen_height;
    screen_width = W, screen_height = H;
    input_event = InputEvent{};
    posteffects_install_hooks();
    ASSERT_EQ(glshaders_init(W, H), 1);
    ASSERT_EQ(glshaders_pipeline_init(W, H), 1);
    {
        const std::string list = "i invert.glsl 0 0 0 0\n";
        const std::string invert =
            "uniform sampler2D frame; uniform vec2 iResolution;"
            "void main(void){vec4 c=texture2D(frame,gl_FragCoord.xy/iResolution);gl_FragColor=vec4(1.0-c.rgb,c.a);}";
        std::vector<DatapackInput> entries{
            {std::string(GLSHADER_FOLDER) + "list.txt", {list.begin(), list.end()}, false},
            {std::string(GLSHADER_FOLDER) + "invert.glsl", {invert.begin(), invert.end()}, false}};
        char path[] = "/tmp/blend_mode_testXXXXXX";
        const int fd = mkstemp(path);
        std::vector<uint8_t> pack;
        std::string error;
        ASSERT_TRUE(datapack_build(entries, pack, &error)) << error;
        ASSERT_EQ(write(fd, pack.data(), pack.size()), static_cast<ssize_t>(pack.size()));
        close(fd);
        ASSERT_EQ(datapack_open_paths(nullptr, path), 0);
        glshaders_load_list();
        datapack_close();
        std::remove(path);
    }
    for (const char* line : {"name,invert.glsl", "mix_level,100", "mix_fader,add", "mix_dir,up"}) glshaders_parse_line(line);
    // The first run after priming hands back the primed frame as the shader's result.
    const size_t n = size_t(W) * H;
    std::vector<uint32_t> result(n, 0xFF90A0B0u), frame(n);
    for (size_t i = 0; i < n; ++i) frame[i] = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFFu);
    glshaders_prime_buffers(result.data());
    const auto before = frame;
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    const auto added = per_byte(before, result, [](int f, int s) {
        const int v = f + ((s * 100) >> 7);
        return v > 255 ? 511 - v : v;
    });
    EXPECT_EQ(frame, per_byte(added, result, [](int f, int s) { return f + (((s - f) * 100) >> 8); }));
    gl_shutdown();
    engine_hooks_reset();
    screen_width = saved_w, screen_height = saved_h;
}
