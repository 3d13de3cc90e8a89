// The triangle video source in slots 0 to 3 at different points of its motion and the playlist
// source beside them, all rendering at once: each render matches the same render made alone
// (each render context turns its own copy of the model and keeps its own faces in view).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "sources/video/geoplay.h"
#include "sources/video/vectvid.h"
#include "tests/sources/picture_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The model's faces in a flat colour from their tag-free index, so that a face drawn from
// another context's vertices would show.
void flat_filler(uint32_t* frame, int n, Face3D* face) {
    const uint8_t c[3] = {uint8_t(40 + face->index % 64), 30, 90};
    triangle_fill(frame, n, face, c);
}

Bytes vec_video() {
    Bytes out;
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 12; ++k)
            out.insert(out.end(), {uint8_t(10 + 19 * k), uint8_t(20 + 7 * f), uint8_t(30 + 17 * k), uint8_t(200 - 9 * f),
                                   uint8_t(5 + 20 * k), uint8_t(120 + 5 * k), uint8_t(30 + 17 * k)});
        out.insert(out.end(), 7, 0xff);
    }
    return out;
}

Bytes vcv_video() {
    Bytes out;
    for (int f = 0; f < 4; ++f) {
        for (int p = 0; p < 5; ++p) {
            out.insert(out.end(), {0xff, 0xff, uint8_t(10 + 40 * p), uint8_t(10 + 9 * f), uint8_t(30 + 40 * p), 200, 255, 128,
                                   uint8_t(40 * p), 255});
            out.insert(out.end(), {uint8_t(60 + 30 * p), uint8_t(100 + 20 * f)});
        }
        out.insert(out.end(), 7, 0xff);
        out.insert(out.end(), {1, 1, 9, 9, 9});
    }
    return out;
}

class VectvidThreads : public PictureSourceTest {
protected:
    void TearDown() override {
        vectvid_unload();
        geoplay_unload();
        for (int c = 0; c < 4; ++c) object3d_set_filler(c, nullptr);
        time_now = 0;
        PictureSourceTest::TearDown();
    }
};

}  // namespace

TEST_F(VectvidThreads, SlotsRenderAtOnceAsAlone) {
    reset(160, 120);
    const std::string list = "a.vcv\n";
    open_pack({{"demos\\nadrel\\aviplay.vec", vec_video()},
               {"demos\\nadrel\\aviplay3.vec", vec_video()},
               {"demos\\nadrel\\lotus.3d", model3d_file_bytes({model_sphere(3.0f, 8, 12)})},
               {"geoplay\\a.vcv", vcv_video()},
               {"geoplay\\list.txt", Bytes(list.begin(), list.end())}});
    ModuleCall load;
    vectvid_source(MSG_LOAD, &load);
    geoplay_source(MSG_LOAD, &load);
    for (int c = 0; c < 4; ++c) object3d_set_filler(c, flat_filler);
    time_now = 30000;
    VectvidState v[4];
    for (int c = 0; c < 4; ++c) {
        v[c] = VectvidState{};
        v[c].video = c & 1;
        v[c].start = 30000 - 4000 * (c + 1);  // t from 4 s (no slide) to 16 s (sliding, model receding)
    }
    ModuleCall d;
    geoplay_source(MSG_DEFAULTS, &d);
    GeoplayState g = geoplay_block;
    g.disp_type = 1;
    g.fill_freq = 2;

    const size_t n = size_t(screen_width) * screen_height;
    auto run = [&](int c, std::vector<uint32_t>& out, std::vector<uint32_t>& lines) {
        out.assign(n, 0);
        lines.assign(n, 0);
        VectvidState s = v[c];
        for (int frame = 0; frame < 4; ++frame) {
            vectvid_tick(s, 20);
            vectvid_render(s, c, out.data());
            geoplay_render(g, c, lines.data());
        }
    };
    std::vector<uint32_t> alone[4], alone_lines[4], together[4], together_lines[4];
    for (int c = 0; c < 4; ++c) run(c, alone[c], alone_lines[c]);
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) threads.emplace_back([&, c] { run(c, together[c], together_lines[c]); });
    for (std::thread& t : threads) t.join();
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(together[c] == alone[c]) << "vectvid in context " << c;
        EXPECT_TRUE(together_lines[c] == alone_lines[c]) << "geoplay in context " << c;
    }
    EXPECT_FALSE(alone[0] == alone[3]);
}
