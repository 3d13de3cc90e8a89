// The effect label pictures: box widths, the off picture's frame round the text, the on
// picture's dark text, checked against font 0's glyph bits drawn here on their own; the
// generated pictures of the posteffects panel.
#include "gui/panels/pe_labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/fonts/bitmap_fonts.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "posteffects/module.h"

namespace {

// The text's ink in font 0 as a w x 6 mask, glyph by glyph from the font data.
std::vector<uint8_t> ink_of(const char* text, int32_t& w) {
    const BitmapFont& f = bitmap_fonts[0];
    w = 0;
    for (const char* c = text; *c; ++c) w += bitmap_font_advance(f, uint8_t(*c) - f.first);
    std::vector<uint8_t> ink(size_t(w) * f.height, 0);
    int32_t x = 0;
    for (const char* c = text; *c; ++c) {
        const int g = uint8_t(*c) - f.first;
        const int adv = bitmap_font_advance(f, g);
        for (int y = 0; y < f.height; ++y) {
            const uint8_t bits = f.data[(g * f.height + y) * f.row_bytes];
            for (int i = 0; i < adv && i < 8; ++i)
                if (bits & (0x80 >> i)) ink[size_t(y) * w + x + i] = 1;
        }
        x += adv;
    }
    return ink;
}

TEST(PeLabels, EveryEffectGetsBoxWidthFramedOffAndDarkOnPictures) {
    pe_labels_build();
    for (int e = 0; e < PE_EFFECTS; ++e) {
        SCOPED_TRACE(pe_table[e].label);
        int32_t w = 0, h = 0;
        font_measure(&w, &h, 0, "%s", pe_table[e].label);
        int32_t ink_w = 0;
        const std::vector<uint8_t> ink = ink_of(pe_table[e].label, ink_w);
        ASSERT_EQ(ink_w, w) << "the measured width is the glyph advances";
        const PeLabel& l = pe_labels[e];
        const int32_t W = w + 3;
        ASSERT_EQ(l.width, W);
        for (const Picture* p : {&l.off, &l.on}) {
            ASSERT_EQ(p->kind, PICTURE_GREY);
            ASSERT_EQ(p->width, W);
            ASSERT_EQ(p->height, 9);
            ASSERT_NE(p->pixels, nullptr);
        }
        int inked = 0;
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const bool frame = y == 0 || y == 8 || x == 0 || x == W - 1;
                const int32_t tx = x - 2, ty = y - 2;
                const bool in_text = tx >= 0 && tx < w && ty >= 0 && ty < bitmap_fonts[0].height;
                const bool is_ink = in_text && ink[size_t(ty) * w + tx];
                inked += is_ink;
                const uint8_t off = l.off.pixels[size_t(y) * W + x], on = l.on.pixels[size_t(y) * W + x];
                ASSERT_EQ(off, frame ? 200 : is_ink ? 255 : 0) << "off at " << x << "," << y;
                ASSERT_EQ(on, is_ink ? 0 : 255) << "on at " << x << "," << y;
            }
        EXPECT_GT(inked, 0);
    }
}

TEST(PeLabels, RebuildingDrawsTheSamePicturesAgain) {
    pe_labels_build();
    const int e = PE_EFFECTS - 1;
    const std::vector<uint8_t> off(pe_labels[e].off.pixels, pe_labels[e].off.pixels + pe_labels[e].width * 9);
    std::memset(pe_labels[e].on.pixels, 7, size_t(pe_labels[e].width) * 9);
    pe_labels_build();
    EXPECT_EQ(0, std::memcmp(off.data(), pe_labels[e].off.pixels, off.size()));
    EXPECT_EQ(pe_labels[e].on.pixels[0], 255);
}

Picture generated(const char* name) {
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/velmora/gui/" + name, std::ios::binary);
    const std::vector<uint8_t> tga{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Picture p;
    if (tga_decode(tga.data(), tga.size(), p, TGA_FROM_PACK, name) != 0) p = Picture{};
    return p;
}
uint32_t rgb_at(const Picture& p, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, p.pixels + (size_t(y) * size_t(p.width) + size_t(x)) * 4, 4);
    return v & 0xffffff;
}

// Sizes and kinds the panel's drawings take them in: colour sheets for the copies and keyed
// overlays, grey with 0 left out for the pipeline decoration.
TEST(PePanelContent, PicturesHaveTheSizesAndKindsTheirDrawingsUse) {
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t width, height;
    } cases[] = {{"wpesel_sub.tga", PICTURE_COLOR, 240, 64},   {"wpe_pipe_in.tga", PICTURE_GREY, 41, 21},
                 {"wpe_pipe_out.tga", PICTURE_GREY, 41, 18},    {"wpe_pipe_order.tga", PICTURE_GREY, 36, 400},
                 {"wpe_combo_sel.tga", PICTURE_COLOR, 64, 24},  {"wpe_combo_seln.tga", PICTURE_COLOR, 9, 7},
                 {"wpe_combo_noicon.tga", PICTURE_COLOR, 64, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p = generated(c.name);
        ASSERT_NE(p.pixels, nullptr);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        free_picture(p);
    }
}

TEST(PePanelContent, TabsCombosAndPipelineMarksShowWhatTheirDrawingsTakeFromThem) {
    // Every tab of every layer looks different chosen (rows 16L..) and not (8 rows lower).
    Picture tabs = generated("wpesel_sub.tga");
    ASSERT_EQ(tabs.kind, PICTURE_COLOR);
    const int32_t tab_x[5] = {0, 44, 88, 132, 196};
    for (int32_t l = 0; l < 4; ++l)
        for (int32_t x : tab_x) EXPECT_NE(rgb_at(tabs, x + 1, 16 * l), rgb_at(tabs, x + 1, 16 * l + 8)) << l << " " << x;
    free_picture(tabs);
    // The selection frame leaves the icon's middle to show through (grey 128 is the key).
    Picture sel = generated("wpe_combo_sel.tga");
    ASSERT_EQ(sel.kind, PICTURE_COLOR);
    EXPECT_EQ(rgb_at(sel, 32, 12), 0x808080u);
    EXPECT_NE(rgb_at(sel, 0, 0), 0x808080u);
    EXPECT_NE(rgb_at(sel, 63, 23), 0x808080u);
    free_picture(sel);
    // Delete-mark arrows: tiles 0 and 3 mirror each other, tile 6 is blank.
    Picture marks = generated("wpe_combo_seln.tga");
    ASSERT_EQ(marks.kind, PICTURE_COLOR);
    int inked = 0;
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            inked += rgb_at(marks, x, y) != 0;
            EXPECT_EQ(rgb_at(marks, x, y), rgb_at(marks, 5 - x, y)) << x << "," << y;
            EXPECT_EQ(rgb_at(marks, 6 + x, y), 0u) << x << "," << y;
        }
    EXPECT_GT(inked, 0);
    free_picture(marks);
    // The chain's ends meet the editor's anchors: the entry's stem reaches its last row in
    // column 20, the exit's starts on its first row there.
    Picture in = generated("wpe_pipe_in.tga"), out = generated("wpe_pipe_out.tga");
    ASSERT_EQ(in.kind, PICTURE_GREY);
    ASSERT_EQ(out.kind, PICTURE_GREY);
    EXPECT_NE(in.pixels[size_t(in.height - 1) * in.width + 20], 0);
    EXPECT_NE(out.pixels[20], 0);
    EXPECT_EQ(in.pixels[size_t(in.height - 1) * in.width], 0) << "clear beside the stem";
    free_picture(in);
    free_picture(out);
}

// A reset with the GUI on a display lays the boxes out from the label widths and tells the
// pipeline editor; without one the positions stay cleared and the editor is not told.
TEST(PeLabels, ResetLaysBoxesOutByLabelWidthAndFlagsThePipelineEditor) {
    pe_labels_build();
    const uint8_t gui_before = engine_options.gui_present;
    engine_options.gui_present = 1;
    pe_pipeline_changed.store(0);
    posteffects_defaults(-1);
    EXPECT_EQ(pe_pipeline_changed.exchange(0), 1);
    for (int e = 0; e < PE_EFFECTS; ++e) {
        SCOPED_TRACE(pe_table[e].label);
        const int32_t W = pe_labels[e].width, x = pe_edit_block.pipeline[e].x;
        switch ((e + 2) % 5) {
            case 0: EXPECT_EQ(x, 0); break;
            case 4: EXPECT_EQ(x + W, 360) << "right-aligned"; break;
            default: EXPECT_EQ(x, 30 + 74 * ((e + 2) % 5) - (W >> 1)) << "centred"; break;
        }
    }
    // Rows spread evenly over 0..353; the last row is 353 although 59 steps would reach 352.
    const struct {
        int e, y;
    } rows[] = {{0, 0}, {1, 5}, {2, 11}, {3, 17}, {57, 341}, {58, 347}, {59, 353}};
    for (const auto& r : rows) EXPECT_EQ(pe_edit_block.pipeline[r.e].y, r.y) << r.e;
    for (int e = 1; e < PE_EFFECTS; ++e) EXPECT_GT(pe_edit_block.pipeline[e].y, pe_edit_block.pipeline[e - 1].y) << e;

    engine_options.gui_present = 0;
    posteffects_defaults(-1);
    EXPECT_EQ(pe_pipeline_changed.load(), 0);
    for (int e = 0; e < PE_EFFECTS; ++e) {
        EXPECT_EQ(pe_edit_block.pipeline[e].x, 0);
        EXPECT_EQ(pe_edit_block.pipeline[e].y, 0);
    }
    engine_options.gui_present = gui_before;
}

}  // namespace
