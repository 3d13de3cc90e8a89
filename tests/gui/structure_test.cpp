// The structure view: the layout each pair of options chooses and where its boxes land (the
// PFX 4 box behind the final stage, Source 4's long line into Mix 3), the selection frames,
// the label shadows, and an empty slot's "<none>".
#include "gui/panels/structure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "gfx/target.h"
#include "guikit/core/window.h"
#include "tests/guikit/core/test_screen.h"

namespace {
// A grey that is neither the black nor the grey of the label shadows, nor the white of the lines,
// so untouched background is never counted as something drawn.
constexpr uint32_t BACK = 0x202020;
constexpr int32_t X0 = 48, Y0 = 160;

// Draws into a plain pixel buffer and checks both the node positions and the pixels. The two
// engine options are global, so they are saved and restored around each test.
class Structure : public ::testing::Test {
protected:
    void SetUp() override {
        gui_test_screen(1408, 768, target_);
        std::fill(target_.begin(), target_.end(), BACK);
        saved_fx_ = engine_options.master_with_fx_on;
        saved_last_ = engine_options.master_last_on;
        // Row 4 frames no box, so tests that do not care about the selection get a picture without
        // frames.
        selected_row = 4;
        gui_structure_build();
    }
    void TearDown() override {
        gui_window_free_for_test(&gui_structure_window);
        gui_windows_reset_for_test();
        engine_options.master_with_fx_on = saved_fx_;
        engine_options.master_last_on = saved_last_;
        selected_row = 0;
    }
    // The options must be set before the index is asked for, as they choose the layout. Box
    // positions include the origin passed to the draw, so read them from the returned layout
    // afterwards.
    StructureNode* draw(bool with_fx, bool last) {
        engine_options.master_with_fx_on = with_fx;
        engine_options.master_last_on = last;
        StructureNode* layout = structure_layouts[structure_layout_index()];
        gui_structure_draw(X0, Y0, layout);
        return layout;
    }
    // A layout is an array closed by id -1. If the id is missing the test is marked as failed, and
    // a static blank node keeps the returned reference valid.
    static const StructureNode& node(const StructureNode* layout, int32_t id) {
        for (const StructureNode* n = layout; n->id != -1; ++n)
            if (n->id == id) return *n;
        static StructureNode none{};
        ADD_FAILURE() << "no box " << id;
        return none;
    }
    // Rows are 1408 pixels long, the width given in SetUp; another screen width there needs the
    // same change here.
    uint32_t at(int32_t x, int32_t y) const { return target_[size_t(y) * 1408 + x] & 0xFFFFFF; }
    std::vector<uint32_t> target_;
    uint8_t saved_fx_ = 0, saved_last_ = 0;
};

// Columns are 68 pixels apart, so PFX 4 in column 6 stands at 48 + 68 * 6 = 456. With the master
// first the output takes PFX 4 (7); with the master last PFX 4 moves ahead of Mix 3 and the output
// takes Mix 3 (10).
TEST_F(Structure, WithoutMasterFxThePfx4BoxStandsBehindTheFinalStage) {
    const struct {
        bool last;
        int32_t pfx4_column, mix3_column, final_column;
        int32_t output_input;
    } cases[] = {{false, 6, 4, 5, 7}, {true, 5, 6, 4, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last ? "master last" : "master first");
        const StructureNode* l = draw(false, c.last);
        const StructureNode &pfx4 = node(l, 7), &mix3 = node(l, 10), &final_stage = node(l, 11),
                            &source4 = node(l, 3), &output = node(l, 12);
        EXPECT_EQ(pfx4.x, X0 + 68 * c.pfx4_column);
        EXPECT_EQ(mix3.x, X0 + 68 * c.mix3_column);
        EXPECT_EQ(final_stage.x, X0 + 68 * c.final_column);
        EXPECT_EQ(pfx4.input_a, 11) << "PFX 4 takes the final stage";
        EXPECT_EQ(output.input_a, c.output_input);
        // Source 4 (the top of column 0) feeds Mix 3 directly: its line leaves the box's right edge.
        EXPECT_EQ(source4.x, X0);
        EXPECT_EQ(source4.y, Y0);
        EXPECT_EQ(mix3.input_a, 3);
        // A white pixel just beyond the box, 16 rows down, shows that the line was really drawn
        // and not only entered in the node's input.
        EXPECT_EQ(at(source4.x + 53, source4.y + 16), 0xFFFFFFu);
    }
    // With master fx on PFX 4 stands with the other sets.
    EXPECT_EQ(node(draw(true, false), 7).x, X0 + 68);
    EXPECT_EQ(node(draw(true, true), 7).x, X0 + 68);
}

TEST_F(Structure, SelectedRowFramesItsBoxes) {
    const struct {
        int32_t row;
        std::vector<int32_t> framed;
    } cases[] = {{6, {9, 11}}, {0, {0, 4}}, {7, {10, 11}}, {4, {}}, {8, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The buffer is wiped for each case, otherwise the frames of the previous row would still
        // be found.
        std::fill(target_.begin(), target_.end(), BACK);
        selected_row = c.row;
        const StructureNode* l = draw(true, false);
        for (const StructureNode* n = l; n->id != -1; ++n) {
            if (n->id == 12) continue;
            const bool framed = std::find(c.framed.begin(), c.framed.end(), n->id) != c.framed.end();
            const uint32_t colour = uint32_t(n->r) << 16 | uint32_t(n->g) << 8 | n->b;
            // Compares two truths: the pixel three to the left of the box has the box's own colour
            // exactly when the box is listed. Unlisted boxes are thus checked for having no frame.
            EXPECT_EQ(at(n->x - 3, n->y + 20) == colour, framed) << "box " << n->id;
        }
    }
}

TEST_F(Structure, Mix2HasABlackShadowTheOthersGrey) {
    const StructureNode* l = draw(true, false);
    // Counts exact colour matches in the label area, 49 by 10 pixels inside the box, so an
    // antialiased or blended shade would not count.
    auto shadow_count = [&](const StructureNode& n, uint32_t colour) {
        int32_t count = 0;
        for (int32_t y = n.y + 2; y < n.y + 12; ++y)
            for (int32_t x = n.x + 1; x < n.x + 50; ++x) count += at(x, y) == colour;
        return count;
    };
    EXPECT_GT(shadow_count(node(l, 9), 0x000000), 0);
    EXPECT_EQ(shadow_count(node(l, 9), 0x808080), 0);
    for (int32_t id : {0, 4, 8, 10})
        EXPECT_GT(shadow_count(node(l, id), 0x808080), 0) << id;
}

TEST_F(Structure, EmptySlotShowsNone) {
    // The fixture does not save the slots, so this test keeps the module itself and puts it back
    // at the end.
    const int32_t saved = source_slots[2].module.load();
    source_slots[2].module = -1;
    // Content starts with a line break. Box 2 reads slot 2, box 9 shows the text of fader2, and
    // box 11 has no content, not even the break.
    EXPECT_EQ(gui_structure_content(2), "\n<none>");
    std::strcpy(mixer_state.fader2, "dif");
    EXPECT_EQ(gui_structure_content(9), "\ndif");
    EXPECT_EQ(gui_structure_content(11), "");
    source_slots[2].module = saved;
}
}  // namespace
