// The mapping tool: projection, the picture list from the image cache, "add" and the render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "gfx/raster/raster.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/core/module_fixture.h"
#include "tools/mapping.h"

namespace {
constexpr int W = 320, H = 200;

class MappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(W, H);
        raster_row_table_init();
        img_cache_reset_for_test();
        mapping_reset_for_test();
        ModuleCall call;
        mapping_tool(MSG_DEFAULTS, &call);
        st = mapping_state;
        frame.assign(size_t(W) * (H + 1), 0x123456u);
    }
    void TearDown() override {
        img_cache_reset_for_test();
        mapping_reset_for_test();
        for (Picture& p : pictures) free_picture(p);
        engine_test_reset();
    }
    void render() {
        uint32_t* f = frame.data();
        ModuleCall call;
        call.state = &st;
        call.frame = &f;
        call.slot = 0;
        mapping_tool(MSG_RENDER, &call);
    }
    // Cache entries: colour (true) or grey pictures, each 16 x 16 of a flat colour.
    void fill_cache(const std::vector<bool>& colour) {
        pictures.resize(colour.size());
        for (size_t i = 0; i < colour.size(); ++i) {
            if (colour[i]) {
                pic_alloc32(pictures[i], 16, 16);
                std::fill_n(reinterpret_cast<uint32_t*>(pictures[i].pixels), 256, 0x00ff8000u + uint32_t(i));
            } else {
                pic_alloc8(pictures[i], 16, 16);
            }
            img_cache_add(&pictures[i], ("p" + std::to_string(i)).c_str(), "test");
        }
        ModuleCall call;
        mapping_tool(MSG_POSTLOAD, &call);
    }
    std::vector<uint32_t> frame;
    std::vector<Picture> pictures;
    MappingState st{};
};

TEST_F(MappingTest, ProjectionByDepth) {
    const struct {
        float z;
        int32_t dx, dy;  // offset of corner 1 (x) and corner 3 (y) from the centre
    } cases[] = {{1.0f, 12800, 12800}, {100.0f, 128, 128}, {0.0f, 128000000, 128000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        for (Vertex3D& v : st.triangles[0].v) v.z = c.z;
        render();
        const MapTriangle& t = st.triangles[0];
        // Single-precision floats: exact for small offsets, within a millionth for the huge ones.
        const double tolerance = c.dx / 1e6;
        EXPECT_NEAR(t.v[0].sx, W / 2 - c.dx, tolerance);
        EXPECT_NEAR(t.v[1].sx, W / 2 + c.dx, tolerance);
        EXPECT_NEAR(t.v[2].sy, H / 2 + c.dy, tolerance);
        EXPECT_EQ(t.v[0].sy, H / 2);
        EXPECT_EQ(t.v[0].tz, c.z);  // the depth as edited, 0 included
    }
}

TEST_F(MappingTest, OnlyColourCachePicturesAreListed) {
    fill_cache({true, true, true, false, true});
    ASSERT_EQ(mapping_picture_count, 4);
    EXPECT_EQ(mapping_pictures[3], &pictures[4]);
    EXPECT_EQ(mapping_pictures[2], &pictures[2]);
}

TEST_F(MappingTest, RenderDrawsTheTextureAndNothingWithoutPictures) {
    for (Vertex3D& v : st.triangles[0].v) v.z = 100.0f;
    render();  // empty list: a black frame
    EXPECT_TRUE(std::all_of(frame.begin(), frame.begin() + W * H, [](uint32_t p) { return p == 0; }));
    fill_cache({true});
    render();
    // Inside the triangle (between the corners at depth 100), the picture's colour.
    EXPECT_EQ(frame[size_t(H / 2 + 20) * W + W / 2] & 0xffffffu, 0x00ff8000u);
    EXPECT_EQ(frame[0], 0u);
}

TEST_F(MappingTest, AddStopsAt32AndOtherButtonsDoNothing) {
    mapping_state = st;
    for (int i = 0; i < 40; ++i) mapping_buttons(0);
    EXPECT_EQ(mapping_state.count, MAPPING_TRIANGLES);
    EXPECT_EQ(mapping_state.current, MAPPING_TRIANGLES);
    const MappingState before = mapping_state;
    mapping_buttons(1);
    mapping_buttons(2);
    EXPECT_EQ(std::memcmp(&before, &mapping_state, sizeof before), 0);
    // All 32 render with huge coordinates (depth 0) without writing outside the frame.
    st = mapping_state;
    fill_cache({true});
    for (MapTriangle& t : st.triangles)
        for (Vertex3D& v : t.v) v.z = 0.0f;
    st.triangles[5].v[2].z = 1.0f;
    render();
    EXPECT_EQ(frame[size_t(W) * H], 0x123456u);  // the spare row after the frame
    // The page's count text and the edit record through tick.
    EXPECT_STREQ(mapping_count_text(0, nullptr), "032#02#~169~count");
    mapping_select(3);
    EXPECT_EQ(mapping_state.current, 3);
    st.current = 2;
    st.edit.v[0].x = 77.0f;
    ModuleCall call;
    call.state = &st;
    mapping_tool(MSG_TICK, &call);
    EXPECT_EQ(st.triangles[1].v[0].x, 77.0f);
    // A parameter line changes nothing.
    const MappingState kept = st;
    call.param_line = "count,5";
    mapping_tool(MSG_PARSE, &call);
    EXPECT_EQ(std::memcmp(&kept, &st, sizeof st), 0);
}

// "add" raises the top of the page's "active" choice, also on a page built again (whose record
// is a new one), so that every added triangle can be chosen.
TEST_F(MappingTest, ActiveChoiceReachesEveryAddedTriangle) {
    for (int builds : {1, 2}) {
        SCOPED_TRACE(builds);
        ModuleCall call;
        mapping_tool(MSG_DEFAULTS, &call);
        for (int b = 0; b < builds; ++b) mapping_tool(MSG_GUI, &call);
        auto active_max = [] {
            for (const GuiWidget* w = mapping_page.widgets; w; w = w->next)
                if (w->type == GUI_WIDGET_GET_INT) return static_cast<const GuiGetIntDesc*>(w->descriptor)->max;
            ADD_FAILURE() << "no active choice";
            return -1;
        };
        EXPECT_EQ(active_max(), 1);
        mapping_buttons(0);
        mapping_buttons(0);
        EXPECT_EQ(active_max(), 3);
    }
    gui_window_free_for_test(&mapping_page);
    ModuleCall call;
    mapping_tool(MSG_DEFAULTS, &call);
}

}  // namespace
