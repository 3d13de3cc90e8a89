// Four render workers filling faces in four render contexts at once get the pictures that
// one thread gets drawing the same faces alone.
#include <gtest/gtest.h>

#include <thread>

#include "gfx/raster/raster.h"
#include "tests/gfx/raster_fixture.h"

namespace {

// Draws four seeded scenes twice, first one after another and then on four threads, and compares
// the pictures pixel by pixel. Worker i uses context i in both runs, so the only difference is
// that the others draw at the same time. The workers share the texture, the blend table and the
// screen size, while frame, scene and context belong to one worker each.
constexpr int32_t W = 320, H = 240;

struct Scene {
    uint32_t seed;
    std::vector<uint32_t> source = std::vector<uint32_t>(W * H, 0x00804020u);
};

// Draws a run of faces of every filler kind, all from the seed, in the given context.
void draw_scene(uint32_t* frame, int32_t context, const Scene& scene, Picture* texture) {
    uint32_t state = scene.seed;
    // Steps the state modulo 2^32 and drops its low 8 bits, which repeat soonest in such a
    // generator. Both ends are included: next(1, 4) takes the remainder by 4 and adds 1.
    auto next = [&](int32_t lo, int32_t hi) {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    // Corners reach up to 100 columns and 80 rows off the screen, so clipping runs too. Each of
    // the seven kinds comes up at least 17 times.
    for (int i = 0; i < 120; ++i) {
        TestFace face(next(-100, W + 100), next(-80, H + 80), next(-100, W + 100), next(-80, H + 80),
                      next(-100, W + 100), next(-80, H + 80));
        const uint8_t colour[3] = {static_cast<uint8_t>(next(0, 255)), static_cast<uint8_t>(next(0, 255)),
                                   static_cast<uint8_t>(next(0, 255))};
        // Corner 1 gets a depth of 0.5, 1, 1.5 or 2, never 0.
        face.with_texture(texture).with_uv(0, 0, 0, 1).with_uv(1, 1, 0, next(1, 4) * 0.5f).with_uv(2, 0.5f, 1, 1);
        switch (i % 7) {
        case 0: triangle_fill(frame, context, &face.face, colour); break;
        case 1: triangle_fill_aa(frame, context, &face.face, colour); break;
        case 2: triangle_fill_alpha(frame, context, &face.face, colour, next(0, 255)); break;
        case 3: triangle_blend_frame(frame, context, &face.face, scene.source.data(), next(0, 255)); break;
        case 4: triangle_fill_tint(frame, context, &face.face, colour); break;
        case 5: triangle_fill_textured(frame, context, &face.face, 0); break;
        default: {
            const PolyPoint points[] = {{float(next(0, W)), float(next(0, H))}, {float(next(0, W)), float(next(0, H))},
                                        {float(next(0, W)), float(next(0, H))}, {float(next(0, W)), float(next(0, H))}};
            polygon_fill_alpha(frame, colour, points, 4, next(128, 255));
            gfx_blit_rotozoom(frame, context, next(0, W), next(0, H), 0.5f, next(0, 6) * 0.5f, texture);
        }
        }
    }
}

TEST(RasterThreads, FourContextsAtOnceDrawWhatOneThreadDraws) {
    HandBlendTable table;
    CoordTexture texture(64, 32);
    RasterFrame screen(W, H);  // the screen size every worker reads
    constexpr int WORKERS = 4;
    Scene scenes[WORKERS];
    std::vector<uint32_t> alone[WORKERS], together[WORKERS];
    for (int i = 0; i < WORKERS; ++i) {
        scenes[i].seed = 1234u + 977u * i;
        // Both buffers get their full size before a thread starts, so none moves while being drawn
        // into.
        alone[i].assign(W * H, 0);
        together[i].assign(W * H, 0);
        draw_scene(alone[i].data(), i, scenes[i], &texture.picture);
    }
    std::vector<std::thread> workers;
    // The index is captured by value because the loop goes on changing it while the workers run.
    for (int i = 0; i < WORKERS; ++i)
        workers.emplace_back([&, i] { draw_scene(together[i].data(), i, scenes[i], &texture.picture); });
    for (std::thread& t : workers) t.join();
    for (int i = 0; i < WORKERS; ++i) EXPECT_EQ(together[i], alone[i]) << "context " << i;
    // Different seeds must give different pictures; otherwise two blank frames would pass as
    // equal.
    EXPECT_NE(alone[0], alone[1]);
}

}  // namespace
