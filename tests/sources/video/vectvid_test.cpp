// The triangle video source: frame indexing, the looping tick, the grey levels, the model's
// motion and the slide toward its faces, keys and "vid" lines, and what missing content shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "data/datapack.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/model3d/render3d.h"
#include "sources/page_builder.h"
#include "sources/video/vectvid.h"
#include "tests/sources/picture_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A marker is as long as one triangle record, so a video can be walked in steps of seven bytes
// whether the next piece is a triangle or the end of a frame.
Bytes marker() { return Bytes(7, 0xff); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// One record: three corners as x, y pairs, then the shade. Each coordinate runs from 0 to 255
// across the whole screen, whatever its size.
Bytes triangle(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t x3, uint8_t y3, uint8_t shade) {
    return {x1, y1, x2, y2, x3, y3, shade};
}
// Each frame is one triangle and one marker, so frame f starts at byte f * 14.
Bytes frames(int count) {
    Bytes out;
    for (int f = 0; f < count; ++f) out = cat({out, triangle(10, 10, 200, 20, 100, 200, 90), marker()});
    return out;
}

class Vectvid : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        // The fillers are global, so one set earlier in the same program would otherwise still be
        // there when these tests render.
        for (auto& f : face_fillers) f = nullptr;
    }
    void TearDown() override {
        vectvid_unload();
        // The clock is global too; the tests move it freely, so it goes back to zero here.
        time_now = 0;
        PictureSourceTest::TearDown();
    }
    // The pack with these two videos (empty: left out) and, when `model`, a small sphere.
    void load(const Bytes& video0, const Bytes& video1, bool model = true,
              const ModelMesh& mesh = model_sphere(4.0f, 8, 12)) {
        std::vector<std::pair<std::string, Bytes>> entries;
        if (!video0.empty()) entries.push_back({"demos\\nadrel\\aviplay.vec", video0});
        if (!video1.empty()) entries.push_back({"demos\\nadrel\\aviplay3.vec", video1});
        // The file holds a single mesh, which is why the tests look at objects[0] alone.
        if (model) entries.push_back({"demos\\nadrel\\lotus.3d", model3d_file_bytes({mesh})});
        open_pack(entries);
        ModuleCall c;
        vectvid_source(MSG_LOAD, &c);
        // A missing video or model is no load failure: the missing-content tests come through here
        // too and find the effect in the log and the picture.
        EXPECT_EQ(c.load_failed, 0);
    }
    // Returns a copy of the block, so a test can hold several states that change independently.
    // Tests set the clock relative to the state's own start.
    VectvidState fresh() {
        ModuleCall c;
        vectvid_source(MSG_DEFAULTS, &c);
        return *static_cast<VectvidState*>(c.state_block);
    }
    std::vector<uint32_t> render(const VectvidState& s, int slot = 0) {
        // The fill is neither black nor a grey, so a pixel the source leaves unwritten can't pass
        // for cleared background or for a triangle.
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x123456u);
        // The source gets a copy, so one state can be rendered again at other times or in other
        // slots with nothing carried over in it.
        VectvidState copy = s;
        call(vectvid_source, MSG_RENDER, slot, &copy, frame.data());
        return frame;
    }
    static uint32_t rgb(uint8_t g) { return uint32_t{g} << 16 | uint32_t{g} << 8 | g; }
    uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y) const {
        // The top byte is masked off, so only the colour is compared.
        return f[size_t(y) * screen_width + x] & 0xffffffu;
    }
};

}  // namespace

TEST_F(Vectvid, IndexerFindsFramesByTheirMarkers) {
    const Bytes two = cat({triangle(1, 2, 3, 4, 5, 6, 7), triangle(8, 9, 10, 11, 12, 13, 14)});
    const struct {
        const char* what;
        Bytes bytes;
        // Each wanted entry is the byte offset of the frame's first triangle and its triangle
        // count. With two markers in a row the second frame starts at 14 + 7 = 21 and is empty,
        // yet still counts as a frame.
        std::vector<VecFrameEntry> want;
    } cases[] = {
        {"two triangles and a marker", cat({two, marker()}), {{0, 2}}},
        {"no marker", two, {}},
        {"two markers in a row", cat({two, marker(), marker()}), {{0, 2}, {21, 0}}},
        // Seven 0xFF bytes end the frame even where a triangle of full white was meant.
        {"seven 0xFF always a marker", cat({triangle(1, 1, 1, 1, 1, 1, 1), marker(), two, marker()}),
         {{0, 1}, {14, 2}}},
        {"a tail shorter than a record", cat({two, marker(), Bytes{0xff, 0xff, 0xff}}), {{0, 2}}},
        {"an unfinished frame after the last marker", cat({two, marker(), two}), {{0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the "0 frames" line from an earlier case would still be found in the later
        // ones.
        log_reset_for_test();
        VecFrameEntry index[VECTVID_MAX_FRAMES];
        const int32_t n = vectvid_index_frames(c.bytes.data(), int32_t(c.bytes.size()), index);
        ASSERT_EQ(n, int32_t(c.want.size()));
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(index[k].first, c.want[k].first) << k;
            EXPECT_EQ(index[k].count, c.want[k].count) << k;
        }
        // Checked both ways: the line must appear when nothing was found and must stay away
        // otherwise.
        EXPECT_EQ(log_has("vector video: 0 frames"), n == 0);
    }
}

TEST_F(Vectvid, IndexerStopsAt512FramesWithALogLine) {
    const Bytes bytes = frames(515);
    // Eight spare entries behind the limit, all preset to -1, so a write past entry 511 shows as a
    // changed value.
    std::vector<VecFrameEntry> index(VECTVID_MAX_FRAMES + 8, VecFrameEntry{-1, -1});
    EXPECT_EQ(vectvid_index_frames(bytes.data(), int32_t(bytes.size()), index.data()), 512);
    // The last entry is the 512th frame of the file, so the first frames are kept and the three
    // extra ones dropped.
    EXPECT_EQ(index[511].first, 511 * 14);
    EXPECT_EQ(index[512].first, -1);  // nothing written past the index
    EXPECT_TRUE(log_has("more than 512 frames"));
}

TEST_F(Vectvid, TickLoopsThroughTheFrames) {
    load(frames(10), frames(10));
    const struct {
        int32_t video;
        float from;
        uint8_t steps;
        float position;
        // The frame is the position with its fraction cut off. The first case lands exactly on a
        // frame boundary: the position has a tolerance but the frame has none, so a sum rounded to
        // just under 4.0 would fail with frame 3.
        int32_t frame;
    } cases[] = {
        {0, 9.0f, 100, 4.0f, 4},     // 9.0 + 5.0 wraps to 4.0
        {0, 0.0f, 1, 0.05f, 0},
        {1, 9.5f, 20, 0.2f, 0},      // 9.5 + 0.7
        {1, 3.0f, 255, 1.925f, 1},   // 3.0 + 8.925 - 10
    };
    for (const auto& c : cases) {
        VectvidState s = fresh();
        s.video = c.video;
        s.position = c.from;
        // One step moves video 0 by 0.05 and video 1 by 0.035 of a frame: 100 steps give 5.0, 20
        // give 0.7 and 255, the most a uint8_t holds, give 8.925.
        call(vectvid_source, MSG_TICK, 0, &s, nullptr, nullptr, c.steps);
        EXPECT_NEAR(s.position, c.position, 1e-4) << c.from;
        EXPECT_EQ(s.frame, c.frame) << c.from;
    }
}

TEST_F(Vectvid, GreyLevelsAndTheTimedMotion) {
    // Video 0 keeps the file's shade. Video 1 brightens it about 1.58 times: 161 gives 254.4, cut
    // to 254, and 255 would give about 403, so the result has to stop at 255 instead of wrapping
    // round the byte.
    EXPECT_EQ(vectvid_grey(0, 100), 100);
    EXPECT_EQ(vectvid_grey(1, 100), 158);
    EXPECT_EQ(vectvid_grey(1, 161), 254);
    EXPECT_EQ(vectvid_grey(1, 162), 255);
    EXPECT_EQ(vectvid_grey(1, 255), 255);
    // The depth holds at 10, then jumps at 7500 ms to 10 + t / 500 in whole numbers: 7999 / 500 is
    // 15, giving 25, and 8000 / 500 is 16, giving 26.
    const struct {
        int32_t t, z;
    } zs[] = {{0, 10}, {7499, 10}, {7500, 25}, {7999, 25}, {8000, 26}, {20000, 50}};
    for (const auto& c : zs) EXPECT_EQ(vectvid_model_z(c.t), c.z) << c.t;
    // The slide is (t - 5500) / 17500, held between 0 and 0.95: 14250 gives 8750 / 17500 = 0.5,
    // and 22125 gives 16625 / 17500 = 0.95. Because of the cap a triangle never quite reaches its
    // face.
    const struct {
        int32_t t;
        float r;
    } rs[] = {{0, 0.0f}, {5500, 0.0f}, {14250, 0.5f}, {22125, 0.95f}, {60000, 0.95f}};
    for (const auto& c : rs) EXPECT_FLOAT_EQ(vectvid_slide(c.t), c.r) << c.t;
    // One millisecond before the cap the slide must still be growing.
    EXPECT_LT(vectvid_slide(22124), 0.95f);
}

TEST_F(Vectvid, TrianglesAreGreyWhereTheFilePutsThemUntilTheSlide) {
    reset(640, 480);
    load(cat({triangle(0, 0, 255, 0, 0, 255, 100), marker()}), cat({triangle(0, 0, 255, 0, 0, 255, 100), marker()}));
    VectvidState s = fresh();
    // The last moment at which the slide is still 0, so the corners lie where the file has them.
    time_now = s.start + 5500;
    const std::vector<uint32_t> v0 = render(s);
    // The triangle covers the upper left half of the screen: (5, 5) is inside, while (600, 400)
    // lies beyond the diagonal.
    EXPECT_EQ(at(v0, 5, 5), rgb(100));
    EXPECT_EQ(at(v0, 600, 400), 0u);  // cleared to black outside
    s.video = 1;
    EXPECT_EQ(at(render(s), 5, 5), rgb(158));
}

TEST_F(Vectvid, AtHalfSlideEachCornerIsHalfwayToItsFaceCorner) {
    reset(320, 240);
    const Bytes video = cat({triangle(20, 30, 200, 40, 90, 220, 77), marker()});
    load(video, video);
    VectvidState s = fresh();
    time_now = s.start + 14250;
    const std::vector<uint32_t> got = render(s);

    // The model as the render left it in context 0: the shade picks face 77 mod faces, or the
    // next one in view.
    const Object3D& obj = vectvid_models[0].objects[0];
    // The search wraps round the face list and ends only because some face is in view; the render
    // above must come first, as it sets the face states and screen positions read here.
    int32_t i = 77 % obj.face_count;
    while (obj.faces[i].state == 0) i = (i + 1) % obj.face_count;
    // Whole-number scaling from 0..255 to pixels, for example 320 * 20 / 255 = 25.
    const int32_t x[3] = {320 * 20 / 255, 320 * 200 / 255, 320 * 90 / 255};
    const int32_t y[3] = {240 * 30 / 255, 240 * 40 / 255, 240 * 220 / 255};
    Vertex3D v[3]{};
    Face3D f{};
    for (int k = 0; k < 3; ++k) {
        // The sum is cut to a whole pixel only at the end: from 25 toward 100 at half way is 62.5,
        // so 62. Another rounding could shift an edge and fail the comparison of whole frames.
        v[k].sx = int32_t(float(x[k]) + float(obj.faces[i].v[k]->sx - x[k]) * 0.5f);
        v[k].sy = int32_t(float(y[k]) + float(obj.faces[i].v[k]->sy - y[k]) * 0.5f);
        f.v[k] = &v[k];
    }
    std::vector<uint32_t> want(got.size(), 0);
    const uint8_t grey[3] = {77, 77, 77};
    triangle_fill(want.data(), 0, &f, grey);
    EXPECT_EQ(got, want);
    // Not where the file put it.
    VectvidState early = s;
    // At 1000 ms there is no slide yet. This render moves the model of context 0 again, so it has
    // to follow the use of obj above.
    early.start = time_now - 1000;
    EXPECT_NE(render(early), want);
}

TEST_F(Vectvid, WithoutAModelOrAFaceInViewTheTrianglesStay) {
    const Bytes video = cat({triangle(20, 30, 200, 40, 90, 220, 77), marker()});
    const struct {
        const char* what;
        bool model;
        // Without a model the mesh is not put in the pack; the cube only fills the field.
        ModelMesh mesh;
    } cases[] = {
        {"no model", false, model_cube(1)},
        // A sphere far larger than the far clip around the camera: every face has a corner out of view.
        {"no face in view", true, model_sphere(3000.0f, 6, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(video, video, c.model, c.mesh);
        VectvidState s = fresh();
        time_now = s.start + 1000;
        const std::vector<uint32_t> still = render(s);
        // Makes sure the triangle is visible at all, since two empty pictures would also compare
        // equal below.
        EXPECT_NE(std::count(still.begin(), still.end(), rgb(77)), 0);
        // One time in the middle of the slide and one after it has reached its cap.
        for (int32_t t : {14250, 30000}) {
            time_now = s.start + t;
            EXPECT_EQ(render(s), still) << t;
        }
        // Each case loads its own pack, so the module and the pack are both let go before the next
        // one.
        vectvid_unload();
        datapack_close();
    }
}

TEST_F(Vectvid, VideosWithoutFramesShowBlackAndTheTickEnds) {
    load({}, cat({triangle(1, 2, 3, 4, 5, 6, 7)}));  // video 0 missing, video 1 without a marker
    EXPECT_TRUE(log_has("error loading vector video"));
    EXPECT_TRUE(log_has("vector video: 0 frames"));
    for (int32_t video : {0, 1}) {
        VectvidState s = fresh();
        s.video = video;
        // With no frames there is no length to wrap by: a loop that subtracts the frame count
        // until the position fits would never finish.
        call(vectvid_source, MSG_TICK, 0, &s, nullptr, nullptr, 200);
        EXPECT_EQ(s.frame, 0);
        EXPECT_EQ(s.position, 0.0f);
        const std::vector<uint32_t> f = render(s);
        EXPECT_EQ(std::count(f.begin(), f.end(), 0u), std::ptrdiff_t(f.size())) << video;
    }
}

TEST_F(Vectvid, KeysAndVidLinesRestartAVideo) {
    load(frames(10), frames(10));
    VectvidState s = fresh();
    const struct {
        const char* line;
        // A number out of range goes to the nearest video, -3 to 0 and 7 to 1; a line with no
        // number selects video 0.
        int32_t video;
    } lines[] = {{"vid,1", 1}, {"vid,-3", 0}, {"vid,7", 1}, {"vid", 0}};
    int32_t now = 1000;
    for (const auto& c : lines) {
        s.frame = 5, s.position = 5.5f;
        // The clock moves on for each line, so a matching start can only have been set by this
        // one.
        time_now = now += 100;
        call(vectvid_source, MSG_PARSE, 0, &s, nullptr, c.line);
        EXPECT_EQ(s.video, c.video) << c.line;
        EXPECT_EQ(s.frame, 0);
        EXPECT_EQ(s.position, 0.0f);
        EXPECT_EQ(s.start, now);
    }
    s.frame = 3;
    // This key begins with "vid" as well, so it shows that the whole key has to match.
    call(vectvid_source, MSG_PARSE, 0, &s, nullptr, "video,1");  // other keys are ignored
    EXPECT_EQ(s.frame, 3);
    key(vectvid_source, 0, &s, '2', true);  // Ctrl held: nothing
    EXPECT_EQ(s.video, 0);
    key(vectvid_source, 0, &s, '2');
    EXPECT_EQ(s.video, 1);
    EXPECT_EQ(s.frame, 0);
    s.frame = 4;
    time_now = 5000;
    key(vectvid_source, 0, &s, '2');  // the current video's key restarts it
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.start, 5000);
    key(vectvid_source, 0, &s, '1');
    EXPECT_EQ(s.video, 0);
    // The source writes no lines of its own when the show is saved.
    EXPECT_TRUE(save_lines(vectvid_source, &s).empty());
}

TEST_F(Vectvid, EachRenderContextMovesItsOwnModel) {
    load(frames(4), frames(4));
    VectvidState a = fresh(), b = fresh();
    // b is nine seconds further into its motion than a.
    b.start = a.start - 9000;
    const std::vector<uint32_t> alone = render(a, 0);
    render(b, 1);  // another slot at another time in between
    // If both slots shared one model, the render of b would have left its position or its faces in
    // view behind for this one.
    EXPECT_EQ(render(a, 0), alone);
    EXPECT_NE(vectvid_models[0].objects[0].matrix.m[14], vectvid_models[1].objects[0].matrix.m[14]);
}

TEST_F(Vectvid, PanelIsThePageFrameAlone) {
    ModuleCall c;
    vectvid_source(MSG_GUI, &c);
    // Asked twice on purpose: the second request must not add a second frame to the page, which
    // the check for a null next would catch.
    vectvid_source(MSG_GUI, &c);
    ASSERT_NE(c.gui_page, nullptr);
    EXPECT_STREQ(c.gui_page->title, "VETVID");
    ASSERT_NE(c.gui_page->widgets, nullptr);
    EXPECT_EQ(c.gui_page->widgets->type, GUI_WIDGET_CANVAS);
    EXPECT_EQ(c.gui_page->widgets->next, nullptr);
    page_reset(*c.gui_page);
}

// The generated lotus at the camera's distance: faces in view from the start to long after
// the slide's end, so that the triangles have somewhere to go.
TEST_F(Vectvid, TheGeneratedLotusStaysInView) {
    reset(640, 480);
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/demos/nadrel/lotus.3d", std::ios::binary);
    const Bytes lotus{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The lotus is produced by the build; if it isn't there, the stream yields no bytes and the
    // test stops here.
    ASSERT_FALSE(lotus.empty());
    const Bytes video = cat({triangle(20, 30, 200, 40, 90, 220, 77), marker()});
    open_pack({{"demos\\nadrel\\aviplay.vec", video}, {"demos\\nadrel\\lotus.3d", lotus}});
    vectvid_load();
    VectvidState s = fresh();
    // The start, the jump in depth, the moment the slide reaches its cap, and long after, with the
    // depth at 10 + 120 = 130.
    for (int32_t t : {0, 7500, 22125, 60000}) {
        time_now = s.start + t;
        render(s);
        const Object3D& obj = vectvid_models[0].objects[0];
        int32_t in_view = 0;
        for (int32_t i = 0; i < obj.face_count; ++i) in_view += obj.faces[i].state != 0;
        EXPECT_GT(in_view, obj.face_count / 2) << t;
    }
}
