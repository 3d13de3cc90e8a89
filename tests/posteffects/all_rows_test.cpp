// Every row of the effect table switched on, alone and all in one chain, at the show's screen
// sizes: each runs over frames of exactly the engine's size (the sanitizer builds see any
// access beyond them) and hands back a picture of that size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "posteffects/module.h"
#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
using Setter = void (*)(PosteffectParams&);
// One row's settings: the row switched on with values that make it work.
const Setter row_on[PE_EFFECTS] = {
    [](PosteffectParams& s) { s.rotate_90 = 1; },
    [](PosteffectParams& s) { s.screenshot_request = 1; },
    [](PosteffectParams& s) { s.merge = 1; },
    [](PosteffectParams& s) { s.median = 1, s.median_level = 2; },
    [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 100; },
    [](PosteffectParams& s) { s.raster = 1, s.raster_type = 3; },
    [](PosteffectParams& s) { s.lens_twirl = 1; },
    [](PosteffectParams& s) { s.flip_hor = 1, s.flip_ver = 1; },
    [](PosteffectParams& s) { s.mirror_hor = 1, s.mirror_ver = 1; },
    [](PosteffectParams& s) { s.mirror_hor_cross = 1, s.mirror_ver_cross = 1; },
    [](PosteffectParams& s) { s.zoom2x = 1; },
    [](PosteffectParams& s) { s.zoom = 1, s.zoom_size = 40; },
    [](PosteffectParams& s) { s.mosaic = 1, s.mosaic_size = 12; },
    [](PosteffectParams& s) { s.mosaic816 = 1, s.mosaic816_type = 1; },
    [](PosteffectParams& s) { s.vectorize = 1; },
    [](PosteffectParams& s) { s.blur = 1, s.blur_size = 3; },
    [](PosteffectParams& s) { s.gausian = 1; },
    [](PosteffectParams& s) { s.gray = 1; },
    [](PosteffectParams& s) { s.emboss = 1; },
    [](PosteffectParams& s) { s.nega = 1; },
    [](PosteffectParams& s) { s.strobo = 1; },
    [](PosteffectParams& s) { s.merge_swap = 1; },
    [](PosteffectParams& s) { s.trashhold = 1; },
    [](PosteffectParams& s) { s.posterize = 1; },
    [](PosteffectParams& s) { s.dither = 1, s.dither_level = 100; },
    [](PosteffectParams& s) { s.font = 1; },
    [](PosteffectParams& s) { s.modulo = 1; },
    [](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 50; },
    [](PosteffectParams& s) { s.luma_pixel = 1, s.luma_pixel_size = 20; },
    [](PosteffectParams& s) { s.luma_blur = 1, s.luma_blur_size = 20; },
    [](PosteffectParams& s) { s.emboss_blur = 1, s.emboss_blur_size = 30; },
    [](PosteffectParams& s) { s.pixelate_interpol = 1, s.pixelate_interpol_size = 30; },
    [](PosteffectParams& s) { s.offset = 1; },
    [](PosteffectParams& s) { s.tile = 1, s.tile_size = 30; },
    [](PosteffectParams& s) { s.pos_x = 10, s.pos_y = 7; },
    [](PosteffectParams& s) { s.difference = 1; },
    [](PosteffectParams& s) { s.hue = 1, s.hue_level = 100; },
    [](PosteffectParams& s) { s.saturation = 1, s.saturation_level = 100; },
    [](PosteffectParams& s) { s.red_level = 200; },
    [](PosteffectParams& s) { s.sphere3d = 1, s.sphere3d_size = 100; },
    [](PosteffectParams& s) { s.plane3d = 1, s.plane3d_angle_y = 300; },
    [](PosteffectParams& s) { s.stretch = 1, s.stretch_level = 148; },
    [](PosteffectParams& s) { s.countour = 1; },
    [](PosteffectParams& s) { s.histodistort = 1, s.histodistort_level = 100; },
    [](PosteffectParams& s) { s.feedback = 1; },
    [](PosteffectParams& s) { s.gapper = 1; },
    [](PosteffectParams& s) { s.anaglyph = 1, s.anaglyph_level = 30; },
    [](PosteffectParams& s) { s.gamma = 1, s.gamma_level = 90; },
    [](PosteffectParams& s) { s.kaleido = 1, s.kaleido_size = 200; },
    [](PosteffectParams& s) { s.copper = 1, s.copper_level = 100; },
    [](PosteffectParams& s) { s.crt = 1; },
    [](PosteffectParams& s) { s.rgb_split = 1, s.rgb_split_rx = 10; },
    [](PosteffectParams& s) { s.block_swap = 1, s.block_swap_rand = 200; },
    [](PosteffectParams& s) { s.pixel_sort = 1; },
    [](PosteffectParams& s) { s.merge = 1, s.merge_level = 100; },
    [](PosteffectParams& s) { s.fader_snap = 1; },
    [](PosteffectParams& s) { s.sharpen = 1; },
    [](PosteffectParams& s) { s.grad_map = 1, s.grad_map_level = 200; },
    [](PosteffectParams& s) { s.overlay = 1, s.overlay_level = 200; },
    [](PosteffectParams& s) { s.hologram = 1; },
};
static_assert(sizeof row_on / sizeof row_on[0] == PE_EFFECTS);

class AllRows : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    // The load step builds every table the rows read.
    void SetUp() override {
        const auto [w, h] = GetParam();
        ASSERT_TRUE(pe_test_start(w, h));
    }
    // Two frames through channel c, as the show renders them: effects with memory run their
    // second frame on what the first one kept.
    void render_twice(int c) {
        for (int i = 0; i < 2; ++i) {
            crt_srand(uint32_t(11 + i));
            std::vector<uint32_t> f = effects_picture();
            effects_render(c, f);
            ASSERT_EQ(f.size(), size_t(screen_width) * size_t(screen_height + 1));
        }
    }
};
}  // namespace

TEST_P(AllRows, EveryRowAlone) {
    for (int row = 0; row < PE_EFFECTS; ++row) {
        SCOPED_TRACE(pe_table[row].key);
        const int c = row % 4;
        pe_reset_channel(c);
        PosteffectParams& s = pe_test_set(c);
        effects_all_off(s);
        for (int e = 0; e < PE_EFFECTS; ++e) ASSERT_FALSE(pe_table[e].active(s)) << pe_table[e].key << " on by default";
        row_on[row](s);
        // A shared flag may switch a partner row on too (FEEDBACK OUT and IN, MERGE IN and OUT).
        ASSERT_TRUE(pe_table[row].active(s));
        render_twice(c);
    }
}

TEST_P(AllRows, AllRowsInOneChain) {
    for (int c = 0; c < 4; ++c) {
        PosteffectParams& s = pe_test_set(c);
        effects_all_off(s);
        for (const Setter on : row_on) on(s);
        for (int e = 0; e < PE_EFFECTS; ++e) ASSERT_TRUE(pe_table[e].active(s)) << pe_table[e].key;
        // The table's order, and on channel 3 the reverse.
        if (c == 3)
            for (int e = 0; e < PE_EFFECTS; ++e) s.order[e] = PE_EFFECTS - 1 - e;
        render_twice(c);
    }
}

INSTANTIATE_TEST_SUITE_P(ShowSizes, AllRows, ::testing::Values(std::pair{1280, 720}, std::pair{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
