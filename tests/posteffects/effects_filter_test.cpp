// The filter rows: mosaics, pixel interpolation, vectorize, font, the blurs, emboss and the
// brightness-driven blur and pixelation, through their pe_table rows on a channel's set.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernels/streaming.h"
#include "posteffects/effects.h"
#include "tests/posteffects/effects_filter_cases.h"

namespace {
// Runs filter rows on a fixed picture and compares the result with what the matching kernel,
// called directly, makes of the same picture. A test calls start() first, since the screen size,
// the module and the picture come from it; run() then sets up a channel and applies the row, while
// by_kernel() gives the reference. Channel sets, scratch frames, emboss tables and fonts are
// globals, so tests set a channel up again before a pass and write special values into its set
// only after that. Whole-picture checksums and chained runs at large screens cover the rows
// together.
class EffectsFilter : public ::testing::Test {
protected:
    void start(int32_t w = 1280, int32_t h = 720) {
        ASSERT_TRUE(pe_test_start(w, h));
        module_ = std::make_unique<FilterModule>();
        picture_ = filter_picture();
    }
    void TearDown() override { module_.reset(); }
    // The picture through one row with the case's lines.
    std::vector<uint32_t> run(const FilterCase& c, int channel = 0) {
        // The set-up resets the channel's set before it parses the case's lines, so nothing from
        // an earlier run on this channel carries over.
        filter_set_up(channel, c);
        std::vector<uint32_t> frame = picture_;
        filter_apply(c.row, channel, frame);
        return frame;
    }
    // The picture through a kernel of the usual or in-place form on channel 0's scratch frame.
    template <typename Kernel>
    std::vector<uint32_t> by_kernel(Kernel kernel) {
        // A copy, because kernels write into the frame they are given and picture_ has to stay the
        // common input of every comparison.
        std::vector<uint32_t> frame = picture_;
        uint32_t* p = frame.data();
        // A kernel of the usual form may swap the frame pointer with the channel's scratch
        // pointer. The engine's own pointer is kept here so that it can be put back whatever the
        // kernel does.
        uint32_t* saved = frame_scratch[0];
        // A known fill makes the reference independent of what an earlier pass left in the scratch
        // frame, even where a kernel skips pixels.
        filter_scratch_fill(0);
        kernel(&p);
        // After one exchange the result lies in the engine's buffer and is copied back into our
        // vector. After two exchanges, as when a lambda chains two such kernels, p is at our
        // vector again and no copy is needed.
        if (p != frame.data()) std::copy(p, p + frame.size(), frame.begin());
        // Without this the scratch pointer could keep naming the local vector, whose memory goes
        // once the caller drops the returned frame.
        frame_scratch[0] = saved;
        return frame;
    }
    static bool same_picture(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        // Only the visible width x height pixels count; whatever a frame holds after them is
        // ignored. Tests that expect no change at all compare the whole vectors with EXPECT_EQ
        // instead.
        const size_t n = size_t(screen_width) * size_t(screen_height);
        return std::equal(a.begin(), a.begin() + long(n), b.begin());
    }
    std::unique_ptr<FilterModule> module_;
    std::vector<uint32_t> picture_;
};

TEST_F(EffectsFilter, ActiveTestsFollowTheFlagsAndSizes) {
    start(64, 48);
    struct Case {
        int row;
        std::vector<std::string> lines;
        bool active;
    };
    const Case cases[] = {
        {ROW_MOSAIC, {}, false},  // on after a reset, but size 0
        {ROW_MOSAIC, {"mosaic_size,3"}, true},
        {ROW_MOSAIC, {"mosaic_size_gen,2"}, true},
        {ROW_MOSAIC, {"mosaic,off", "mosaic_size,3"}, false},
        {ROW_MOSAIC816, {"mosaic816,16"}, true},
        {ROW_VECTORIZE, {"vectorize"}, true},
        {ROW_BLUR, {"blur"}, true},  // no size 0: the line clamps to 1..6
        {ROW_BLUR, {"blur", "blur_size,0"}, true},
        {ROW_BLUR, {"blur,0"}, false},  // "0" is the off value
        {ROW_GAUSIAN, {"gausian"}, true},  // the reset's size 32
        {ROW_GAUSIAN, {"gausian", "gausian_size,0"}, false},
        {ROW_GAUSIAN, {"gausian", "gausian_size,0", "gausian_size_gen,1"}, true},
        {ROW_EMBOSS, {"emboss"}, true},
        {ROW_FONT, {"font"}, true},
        {ROW_LUMA_PIXEL, {"luma_pixel"}, false},
        {ROW_LUMA_PIXEL, {"luma_pixel,1"}, false},  // "1" only switches on
        {ROW_LUMA_PIXEL, {"luma_pixel,2"}, true},
        {ROW_LUMA_BLUR, {"luma_blur", "luma_blur_size_gen,3"}, true},
        {ROW_EMBOSS_BLUR, {"emboss_blur"}, false},
        {ROW_EMBOSS_BLUR, {"emboss_blur,5"}, true},
        {ROW_PIXELATE_INTERPOL, {"pixelate_interpol"}, false},
        {ROW_PIXELATE_INTERPOL, {"pixelate_interpol,9"}, true},
    };
    for (const Case& c : cases) {
        // The empty third member means no edit block lines. The test calls only the row's active
        // function, so no pixels are touched.
        filter_set_up(1, FilterCase{c.row, c.lines, {}});
        EXPECT_EQ(pe_table[c.row].active(pe_test_set(1)) != 0, c.active) << pe_table[c.row].key << " " << c.lines.size();
    }
    // The last case has no blur line, so this is the size the reset itself leaves. It is why plain
    // "blur" is active above while plain "mosaic_size"-less MOSAIC is not.
    EXPECT_EQ(pe_test_set(1).blur_size, 1);
}

TEST_F(EffectsFilter, Mosaic16FillsEightyByFortyFiveCellsInPlace) {
    start();
    filter_set_up(0, FilterCase{ROW_MOSAIC816, {"mosaic816,16"}, {}});
    std::vector<uint32_t> frame = picture_;
    uint32_t* p = frame.data();
    // The row's function is called directly here, not through filter_apply, so that the test can
    // see whether p or the scratch pointer moved.
    ModuleCall call;
    call.state = &pe_test_set(0);
    call.frame = &p;
    uint32_t* scratch = frame_scratch[0];
    pe_mosaic816_apply(&call);
    EXPECT_EQ(p, frame.data()) << "no exchange";
    EXPECT_EQ(frame_scratch[0], scratch);
    const int32_t w = screen_width;
    // Mismatches are counted and checked once, as a check per pixel could print 921600 failures.
    size_t wrong = 0;
    // Integer division finds the cell's top left pixel: x = 37, y = 20 gives column 32, row 16.
    // 1280 / 16 = 80 and 720 / 16 = 45 leave no remainder, so no partial cells need a rule of
    // their own.
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 0; x < 1280; ++x)
            wrong += frame[size_t(y) * w + x] != picture_[size_t(y / 16 * 16) * w + size_t(x / 16 * 16)];
    EXPECT_EQ(wrong, 0u) << "every pixel of the 80 x 45 whole cells";
}

TEST_F(EffectsFilter, Mosaic816TypesTakeTheirKernels) {
    start(96, 64);
    // Exactly one of the two kernel pointers is set in a case. It tells which form the kernel has:
    // frame only, or frame and channel.
    struct Case {
        const char* word;
        void (*in_place)(uint32_t**);
        void (*usual)(uint32_t**, int32_t);
    };
    const Case cases[] = {
        {"8", pe_mosaic8, nullptr},           {"8_interpol", nullptr, pe_mosaic8_interpol},
        {"8_smooth", nullptr, pe_mosaic8_smooth}, {"16", pe_mosaic16, nullptr},
        {"16_interpol", nullptr, pe_mosaic16_interpol}, {"16_smooth", nullptr, pe_mosaic16_smooth},
    };
    for (const Case& c : cases) {
        // The reference always uses channel 0, because by_kernel() prepares and restores that
        // channel's scratch frame only.
        const std::vector<uint32_t> want =
            c.in_place ? by_kernel([&](uint32_t** f) { c.in_place(f); }) : by_kernel([&](uint32_t** f) { c.usual(f, 0); });
        EXPECT_TRUE(same_picture(run(FilterCase{ROW_MOSAIC816, {std::string("mosaic816,") + c.word}, {}}), want)) << c.word;
    }
    // A type beyond the list changes nothing.
    filter_set_up(0, FilterCase{ROW_MOSAIC816, {"mosaic816"}, {}});
    // Written straight into the set, and after the set-up, whose reset would otherwise replace it.
    pe_test_set(0).mosaic816_type = 6;
    std::vector<uint32_t> frame = picture_;
    filter_apply(ROW_MOSAIC816, 0, frame);
    EXPECT_EQ(frame, picture_);
}

// Every modulated size reaches its kernel as stored value plus the generator's output,
// clamped to 0..255; a size of 0 calls nothing.
TEST_F(EffectsFilter, ModulatedSizesReachTheKernels) {
    start(96, 64);
    // The kernel is wrapped in a lambda so that kernels with different parameter lists can all be
    // called with just a frame and the final size.
    struct Case {
        int row;
        const char* lines;  // switch line, then the size selector line
        void (*kernel)(uint32_t** frame, int32_t n);
    };
    const Case cases[] = {
        {ROW_MOSAIC, "mosaic,10|mosaic_size_gen,1", [](uint32_t** f, int32_t n) { pe_mosaic(f, 0, n); }},
        {ROW_PIXELATE_INTERPOL, "pixelate_interpol,10|pixelate_interpol_size_gen,1",
         [](uint32_t** f, int32_t n) { pe_pixelate_interpol(reinterpret_cast<uint8_t*>(*f), n); }},
        {ROW_GAUSIAN, "gausian,10|gausian_size_gen,1", [](uint32_t** f, int32_t n) { blur_box_hor(f, n, 0); }},
        {ROW_EMBOSS_BLUR, "emboss_blur,10|emboss_blur_size_gen,1", [](uint32_t** f, int32_t n) { pe_emboss_blur(f, 0, n); }},
        {ROW_LUMA_BLUR, "luma_blur,10|luma_blur_size_gen,1",
         [](uint32_t** f, int32_t n) { pe_luma_blur_luma(f, 0, 0, uint8_t(n)); }},
        {ROW_LUMA_PIXEL, "luma_pixel,10|luma_pixel_size_gen,1",
         [](uint32_t** f, int32_t n) { pe_luma_pixel_luma(f, 0, 0, uint8_t(n)); }},
    };
    for (const Case& c : cases) {
        const std::string lines = c.lines;
        // "mosaic,10|mosaic_size_gen,1" splits into "mosaic,10", which stores size 10, and
        // "mosaic_size_gen,1", which selects the first generator, gens[0].
        const size_t bar = lines.find('|');
        // With the stored 10, output 30 gives 40, output 400 gives 410 and is cut to 255, and
        // output -10 gives 0.
        for (const auto& [output, want] : {std::pair{30, 40}, std::pair{400, 255}, std::pair{-10, 0}}) {
            filter_set_up(0, FilterCase{c.row, {lines.substr(0, bar), lines.substr(bar + 1)}, {}});
            // Planted after the set-up so that the reset cannot clear it; the expected sizes
            // depend on this exact output.
            pe_test_set(0).gens[0].output = output;
            std::vector<uint32_t> frame = picture_;
            filter_apply(c.row, 0, frame);
            // For a size of 0 the reference is the untouched picture, not a kernel called with 0.
            const std::vector<uint32_t> expected = want ? by_kernel([&](uint32_t** f) { c.kernel(f, want); }) : picture_;
            EXPECT_TRUE(same_picture(frame, expected)) << pe_table[c.row].key << " generator output " << output;
            // The pass must only read the generator: a clamped or summed value written back would
            // change the size of the next pass.
            EXPECT_EQ(pe_test_set(0).gens[0].output, output);
        }
    }
}

TEST_F(EffectsFilter, BlurSizesRefillTheirBorder) {
    start(96, 64);
    const uint32_t stale = 0xA5A5A5A5u;  // what run() fills the scratch frame with
    for (int size = 1; size <= 6; ++size) {
        const std::vector<uint32_t> frame = run(FilterCase{ROW_BLUR, {"blur," + std::to_string(size)}, {}});
        const size_t n = size_t(screen_width) * size_t(screen_height);
        // A border pixel that the blur left unwritten in the scratch frame would still hold the
        // fill after the exchange, and would be counted here.
        EXPECT_EQ(std::count(frame.begin(), frame.begin() + long(n), stale), 0) << "size " << size;
        EXPECT_FALSE(same_picture(frame, picture_)) << "size " << size;
    }
}

TEST_F(EffectsFilter, GausianTypesRunRowsColumnsOrBothInThatOrder) {
    start(160, 90);
    // 21 matches the "gausian,21" line below. No generator is selected there, so the stored size
    // reaches the kernels as it is.
    const std::vector<uint32_t> rows = by_kernel([](uint32_t** f) { blur_box_hor(f, 21, 0); });
    const std::vector<uint32_t> columns = by_kernel([](uint32_t** f) { blur_box_ver(f, 21, 0); });
    const std::vector<uint32_t> rows_then_columns = by_kernel([](uint32_t** f) {
        blur_box_hor(f, 21, 0);
        blur_box_ver(f, 21, 0);
    });
    const std::vector<uint32_t> columns_then_rows = by_kernel([](uint32_t** f) {
        blur_box_ver(f, 21, 0);
        blur_box_hor(f, 21, 0);
    });
    // If both orders gave the same pixels, the type 2 case below would pass with either order and
    // prove nothing.
    ASSERT_FALSE(same_picture(rows_then_columns, columns_then_rows)) << "the picture cannot tell the order";
    const std::pair<int, const std::vector<uint32_t>*> cases[] = {
        {0, &rows}, {1, &columns}, {2, &rows_then_columns}, {3, &picture_}};
    for (const auto& [type, want] : cases) {
        filter_set_up(0, FilterCase{ROW_GAUSIAN, {"gausian,21"}, {}});
        pe_test_set(0).gausian_type = uint8_t(type);  // 3 only from a set made elsewhere
        std::vector<uint32_t> frame = picture_;
        filter_apply(ROW_GAUSIAN, 0, frame);
        EXPECT_TRUE(same_picture(frame, *want)) << "type " << type;
    }
}

TEST_F(EffectsFilter, EmbossBuildsItsTableOnlyWhenLevelOrLightMove) {
    start(96, 64);
    const FilterCase emboss{ROW_EMBOSS, {"emboss,light", "emboss_level,90", "emboss_x,3", "emboss_y,-2"}, {}};
    filter_set_up(2, emboss);
    PosteffectParams& set = pe_test_set(2);
    // -1 marks a table as not built for the current settings. The next pass compares these three
    // fields with the level and light position, builds on a difference and then stores what it
    // built for.
    EXPECT_EQ(set.emboss_built_level, -1);
    // The table lives outside the set, so resetting the set clears the built marks but leaves the
    // table's bytes in place.
    uint8_t* table = pe_emboss_tables[2];
    ASSERT_NE(table, nullptr);
    std::vector<uint32_t> frame = picture_;
    filter_apply(ROW_EMBOSS, 2, frame);
    EXPECT_EQ(set.emboss_built_level, 90);
    EXPECT_EQ(set.emboss_built_x, 3);
    EXPECT_EQ(set.emboss_built_y, -2);
    // A byte inside the block every build below writes (row 128 + y, column 128 + x onwards):
    // scribbled before each call, it keeps the scribble unless the call builds.
    const size_t probe = size_t(128 + 60) * EMBOSS_TABLE_SIDE + 128 + 70;
    std::vector<uint8_t> fresh(size_t(EMBOSS_TABLE_SIDE) * EMBOSS_TABLE_SIDE);
    // One change to the settings or the built marks, and whether the next pass has to build the
    // table because of it.
    struct Step {
        const char* what;
        void (*change)(PosteffectParams&);
        bool builds;
    };
    const Step steps[] = {
        {"same settings", [](PosteffectParams&) {}, false},
        {"type alone", [](PosteffectParams& s) { s.emboss_type = 2; }, false},
        {"level", [](PosteffectParams& s) { s.emboss_level = 91; }, true},
        {"x", [](PosteffectParams& s) { s.emboss_x = 4; }, true},
        {"y", [](PosteffectParams& s) { s.emboss_y = -3; }, true},
        {"caches reset", [](PosteffectParams& s) { pe_invalidate_caches(s); }, true},
        {"reset by init", [](PosteffectParams& s) { s.emboss_built_level = s.emboss_built_x = s.emboss_built_y = -1; }, true},
    };
    for (const Step& s : steps) {
        filter_set_up(2, emboss);  // "init" first: the built values are -1 after it
        EXPECT_EQ(set.emboss_built_level, -1);
        // The set-up has just cleared the marks, so they are set by hand to claim a table built
        // for 90, 3, -2. Otherwise every step would build, and the two that must not build could
        // not be told apart.
        if (std::string(s.what) != "reset by init") set.emboss_built_level = 90, set.emboss_built_x = 3, set.emboss_built_y = -2;
        s.change(set);
        // Built after the change, so the reference byte belongs to the settings the pass will see.
        pe_emboss_curve_build(fresh.data(), set.emboss_x, set.emboss_y, uint8_t(set.emboss_level));
        // Inverting all bits guarantees a value different from the one a build writes, so the
        // check below cannot pass by chance.
        const uint8_t scribble = uint8_t(~fresh[probe]);
        table[probe] = scribble;
        frame = picture_;
        filter_apply(ROW_EMBOSS, 2, frame);
        EXPECT_EQ(table[probe], s.builds ? fresh[probe] : scribble) << s.what;
        EXPECT_EQ(set.emboss_built_level, set.emboss_level) << s.what;
        EXPECT_EQ(set.emboss_built_x, set.emboss_x) << s.what;
    }
    // The picture is that of a fresh table.
    pe_emboss_curve_build(fresh.data(), 3, -2, 90);
    // The reset puts the marks back to -1, so this pass builds again before it draws.
    filter_set_up(2, emboss);
    // by_kernel() fills channel 0's scratch frame in the same way; with both alike, pixels the
    // kernel leaves alone cannot differ.
    filter_scratch_fill(2);
    frame = picture_;
    filter_apply(ROW_EMBOSS, 2, frame);
    EXPECT_TRUE(same_picture(frame, by_kernel([&](uint32_t** f) { pe_emboss(f, 0, fresh.data(), 1, 90); })));
}

TEST_F(EffectsFilter, LumaTypesChooseKernelAndDarkFlag) {
    start(96, 64);
    using Luma = void (*)(uint32_t**, int32_t, uint8_t, uint8_t);
    // The two luma words and the two rgb words share their kernels; within a pair only the dark
    // flag differs.
    struct Case {
        const char* word;
        Luma blur, pixel;
        uint8_t dark;
    };
    const Case cases[] = {
        {"light_luma", pe_luma_blur_luma, pe_luma_pixel_luma, 0},
        {"dark_luma", pe_luma_blur_luma, pe_luma_pixel_luma, 1},
        {"light_rgb", pe_luma_blur_rgb, pe_luma_pixel_rgb, 0},
        {"dark_rgb", pe_luma_blur_rgb, pe_luma_pixel_rgb, 1},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> blur = by_kernel([&](uint32_t** f) { c.blur(f, 0, c.dark, 77); });
        const std::vector<uint32_t> pixel = by_kernel([&](uint32_t** f) { c.pixel(f, 0, c.dark, 77); });
        EXPECT_TRUE(same_picture(run(FilterCase{ROW_LUMA_BLUR, {std::string("luma_blur,77,") + c.word}, {}}), blur)) << c.word;
        EXPECT_TRUE(same_picture(run(FilterCase{ROW_LUMA_PIXEL, {std::string("luma_pixel,77,") + c.word}, {}}), pixel)) << c.word;
    }
    for (int row : {ROW_LUMA_BLUR, ROW_LUMA_PIXEL}) {
        filter_set_up(0, FilterCase{row, {std::string(pe_table[row].key) + ",77"}, {}});
        // Both types are set because the loop body serves both rows, and each row should then find
        // a type beyond its four words.
        pe_test_set(0).luma_blur_type = pe_test_set(0).luma_pixel_type = 4;
        std::vector<uint32_t> frame = picture_;
        filter_apply(row, 0, frame);
        EXPECT_EQ(frame, picture_) << "type 4 of " << pe_table[row].key;
    }
}

TEST_F(EffectsFilter, FontFacesTakeTheKernelOfTheirCellSize) {
    start(160, 96);
    FilterFont font814(8, 14, 256);
    using Font = void (*)(uint32_t*, const uint8_t*, const uint8_t*);
    struct Case {
        int32_t width, height;
        FilterFont* font;
        Font luma, rgb;
    };
    const Case cases[] = {
        {8, 8, &module_->font8, pe_font8x8_luma, pe_font8x8_rgb},
        {16, 16, &module_->font16, pe_font16x16_luma, pe_font16x16_rgb},
        {8, 16, &module_->font816, pe_font8x16_luma, pe_font8x16_rgb},
        // Cells of 8 x 14 take the 8 x 16 kernels (the data holds enough for their glyphs).
        {8, 14, &module_->font816, pe_font8x16_luma, pe_font8x16_rgb},
    };
    for (const Case& c : cases) {
        // The face goes into slot 1, which the "font_face,1" line below selects.
        filter_font_set(1, *c.font, c.width, c.height);
        const PeFont& face = pe_fonts[1];
        for (const char* mix : {"luma", "rgb"}) {
            // The font kernels draw in place and take a plain pixel pointer, so the reference
            // needs neither a scratch frame nor by_kernel().
            std::vector<uint32_t> want = picture_;
            (mix[0] == 'l' ? c.luma : c.rgb)(want.data(), face.glyphs, face.map);
            filter_set_up(0, FilterCase{ROW_FONT, {"font", "font_face,1", std::string("font_mix,") + mix}, {}});
            std::vector<uint32_t> frame = picture_;
            filter_apply(ROW_FONT, 0, frame);
            EXPECT_TRUE(same_picture(frame, want)) << c.width << "x" << c.height << " " << mix;
        }
    }
    // Glyph data that ends before the glyphs the 8 x 16 kernel would read: nothing is drawn.
    filter_font_set(1, font814, 8, 14);
    EXPECT_EQ(run(FilterCase{ROW_FONT, {"font", "font_face,1"}, {}}), picture_);
    // No font loaded: FONT is active and leaves the picture.
    filter_set_up(0, FilterCase{ROW_FONT, {"font"}, {}});
    // Cleared after the set-up, so the row is still switched on and has to cope with an empty font
    // list itself.
    pe_font_count = 0;
    std::vector<uint32_t> frame = picture_;
    filter_apply(ROW_FONT, 0, frame);
    EXPECT_EQ(frame, picture_);
}

TEST_F(EffectsFilter, VectorizeReadsLevelAndTypeFromTheEditBlock) {
    start(320, 200);
    auto render = [&](std::vector<std::string> lines, std::vector<std::string> edit) {
        // VECTORIZE keeps state from pass to pass. Starting it afresh makes two renders
        // comparable, which the equality check on the levels below relies on.
        FilterModule::vectorize_reset();
        return run(FilterCase{ROW_VECTORIZE, std::move(lines), std::move(edit)});
    };
    // Counts pixels whose four bytes are all 0, which is what VECTORIZE leaves where it draws
    // nothing.
    auto zero_pixels = [](const std::vector<uint32_t>& f) {
        return size_t(std::count(f.begin(), f.begin() + long(screen_width) * screen_height, 0u));
    };
    // 320 x 200 is 64000 pixels, so the limits below are more than 12800 zero pixels for outlines
    // and fewer than 3200 for filled triangles.
    const size_t n = size_t(screen_width) * size_t(screen_height);
    // The channel's own type is "flat_luma", the edit block's "wire_luma": outlines.
    const std::vector<uint32_t> wire =
        render({"vectorize", "vectorize_type,flat_luma"}, {"vectorize_level,400", "vectorize_type,wire_luma"});
    const std::vector<uint32_t> flat =
        render({"vectorize", "vectorize_type,wire_luma"}, {"vectorize_level,400", "vectorize_type,flat_luma"});
    EXPECT_GT(zero_pixels(wire), n / 5) << "outlines leave many pixels 0";
    EXPECT_LT(zero_pixels(wire), n);
    EXPECT_LT(zero_pixels(flat), n / 20) << "filled triangles cover the picture";
    // The channel's level plays no part; the edit block's does.
    EXPECT_EQ(render({"vectorize,1000"}, {"vectorize_level,400"}), render({"vectorize,200"}, {"vectorize_level,400"}));
    // The reverse of the check above: equal channel levels with different edit levels must give
    // different pictures.
    EXPECT_NE(render({"vectorize,200"}, {"vectorize_level,1000"}), render({"vectorize,200"}, {"vectorize_level,200"}));
    // Every pixel a filled triangle does not cover stays 0, the fourth byte of the rest too.
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(flat[i] >> 24, 0u) << i;
}

// Checksums of each case at 1280 x 720 on the procedural picture, the calling thread's
// generator seeded before each render. A changed figure means changed pixels: look before
// taking a new one.
TEST_F(EffectsFilter, GoldenChecksumsAt1280x720) {
    start();
    const uint64_t golden[] = {
        0xfb0474e0743f43e5ull, 0xc4a6b7a619ee7d32ull, 0xd2085ad1cdf02325ull,
        0x1f5e056f2d1961e2ull, 0x4e82e09919fe4ba3ull, 0x9a81660b4f6a99baull,
        0x386eefe438ec07e8ull, 0x0c706257c5c899aeull, 0x1361937b7e48e6e1ull,
        0x081007077a4c2a99ull, 0x0366101095d132d4ull, 0x4ca422677f7b9af6ull,
        0x8aaf4ab21f51fe3bull, 0x329eca3abb85e8e5ull, 0x055fc02127b84a17ull,
        0x181be9158ab6fbc5ull, 0xe56d7e71e4ce412full, 0xcdfa315fd4255a03ull,
        0x270aa32fe49d1cb2ull, 0x578cb87d6e974cd0ull, 0x2a6d5d4c0346353dull,
        0xb6a22d771cd4ec4eull,
    };
    const std::vector<FilterCase>& cases = filter_cases();
    // The loop indexes golden by case number, so a case added without its checksum must stop the
    // test here, before a read past the array.
    ASSERT_EQ(std::size(golden), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The vectorize state and the random generator start the same for each case, so a checksum
        // does not depend on which cases ran before it.
        FilterModule::vectorize_reset();
        crt_srand(5);
        const std::vector<uint32_t> frame = run(cases[i]);
        // Keeps a checksum of the untouched picture from being accepted as the golden figure of a
        // pass that does nothing.
        EXPECT_FALSE(same_picture(frame, picture_)) << "case " << i << " changed nothing";
        const uint64_t sum = filter_checksum(frame);
        EXPECT_EQ(sum, golden[i]) << "case " << i << " (" << pe_table[cases[i].row].key << ")";
    }
}

// Each case alone and all of them in one chain at the two large screen sizes (the address
// sanitizer build watches the reads and writes).
TEST_F(EffectsFilter, EveryCaseAloneAndChainedAtLargeScreens) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        start(w, h);
        // Carried from case to case, so later rows also meet pixels that earlier rows produced and
        // not just the smooth input.
        std::vector<uint32_t> chain = picture_;
        for (const FilterCase& c : filter_cases()) {
            crt_srand(5);
            const std::vector<uint32_t> alone = run(c, 3);
            EXPECT_FALSE(same_picture(alone, picture_)) << pe_table[c.row].key << " at " << w;
            // Set up anew because the run above has already applied a pass with this set, and a
            // pass may store state in it, as EMBOSS does.
            filter_set_up(3, c);
            filter_apply(c.row, 3, chain);
        }
        EXPECT_FALSE(same_picture(chain, picture_));
        // Destroyed before the next start(): assigning a new module there would construct it first
        // and destroy the old one afterwards.
        module_.reset();
    }
}
}  // namespace
