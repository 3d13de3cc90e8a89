// The wire scenes built from the generated content, drawn on llvmpipe: loading, instance and
// dancer counts by primitives, time bands that only clear, the beat pulse, the dancer choice
// and golden frames.
#include <gtest/gtest.h>

#include <cmath>

#include "framework_fixture.h"
#include "platform/gl.h"
#include "show/curve.h"
#include "show/wire_scenes.h"
#include "show_fixture.h"

namespace {
constexpr int W = 320, H = 180;

struct Wire {
    Wire() {
        show_test_window();
        ScopedChdir run(framework_run_folder());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        part = std::make_unique<Part_WireScenes>();
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        ShowPlayer player;
        player.width = W, player.height = H;
        part->init(player);
    }
    // Primitives assembled by one render of the scene.
    GLuint render(int scene, float T, float E = 1.0f, float s3 = 0.0f, float s4 = 0.0f) {
        GLuint query = 0, count = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        part->wire_scenes_render_at(scene, T, E, 0.5f, 0.5f, s3, s4);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
        glDeleteQueries(1, &query);
        return count;
    }
    int lit_pixels() const {
        int lit = 0;
        for (size_t i = 0; i < part->pixels.size(); i += 4)
            if (part->pixels[i] | part->pixels[i + 1] | part->pixels[i + 2]) ++lit;
        return lit;
    }
    double mean(int channel) const {
        double sum = 0;
        for (size_t i = channel; i < part->pixels.size(); i += 4) sum += part->pixels[i];
        return sum / (part->pixels.size() / 4);
    }
    std::unique_ptr<Part_WireScenes> part;
    std::string out, err;
};

// Primitives of one dancer drawn once in the figure style (23 bones, the hip's 3 without a part).
constexpr GLuint kDancerOnce = 20 * 12;
}  // namespace

TEST(WireScenes, GeneratedContentLoadsWithoutAnErrorLine) {
    Wire w;
    EXPECT_EQ(w.err, "");
    ASSERT_NE(w.part->dancerA, nullptr);
    ASSERT_NE(w.part->dancerB, nullptr);
    for (int k = 0; k < WIRE_MESH_SLOTS; ++k) {
        EXPECT_TRUE(w.part->meshes[k].loaded) << k;
        EXPECT_GE(w.part->meshes[k].mesh_object_count(), 1) << k;
    }
    EXPECT_EQ(w.part->meshes[0].mesh_object_count(), 19);
    EXPECT_GE(w.part->meshes[8].mesh_object_count(), 3);
    EXPECT_NE(w.out.find("File \"dancers/dancer_a.bvh\" found."), std::string::npos);
    // The figure with its rigid parts and the curve files load too.
    ScopedChdir run(framework_run_folder());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bvhMotion figure("other/figure.bvh");
    Curve ring;
    EXPECT_TRUE(curve_load(ring, "curves/ring.crv"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    int parts = 0;
    for (const bvhJoint* j : figure.joints) parts += j->part != nullptr;
    EXPECT_EQ(parts, 15);
    EXPECT_GT(figure.bvh_frame_count(), 1);
    EXPECT_EQ(ring.count, 16);
}

TEST(WireScenes, LargeGridDrawsEveryInstance) {
    Wire w;
    const GLuint triangles = static_cast<GLuint>(w.part->meshes[11].numTriangles);
    EXPECT_EQ(w.render(9, 3.0f), 9261u * triangles);
    EXPECT_EQ(w.render(6, 3.0f, 1.0f, 0.1f), 27u * static_cast<GLuint>(w.part->meshes[9].numTriangles));
    EXPECT_GT(w.lit_pixels(), 0);
}

TEST(WireScenes, SculptureBandBoundariesOnlyClear) {
    Wire w;
    for (float T : {15.0f, 35.0f, 44.0f, 53.0f, 82.0f, 100.0f}) {
        EXPECT_EQ(w.render(1, T), 0u) << T;
        EXPECT_EQ(w.lit_pixels(), 0) << T;
    }
    for (float T : {14.9f, 15.1f, 40.0f, 50.0f, 60.0f}) {
        EXPECT_GT(w.render(1, T), 0u) << T;
        // Bands C and D draw their tinted and white passes at the depth of the black one, so
        // with the fixed-function pipeline only black reaches the frame.
        if (T < 35.0f || T > 53.0f) { EXPECT_GT(w.lit_pixels(), 0) << T; }
    }
}

TEST(WireScenes, DancerRowFollowsTheFourthSlider) {
    Wire w;
    struct Case {
        float s4;
        GLuint dancers;
    } cases[] = {{0.5f, 5}, {0.75f, 3}, {0.76f, 1}, {NAN, 5}};
    for (const Case& c : cases)  // each dancer: filled, shadow and wireframe
        EXPECT_EQ(w.render(2, 10.0f, 1.0f, 0.0f, c.s4), c.dancers * 3 * kDancerOnce) << c.s4;
    const GLuint with_floor = w.render(2, 10.0f, 1.0f, 0.0f, 0.1f);
    const GLuint rows = w.render(0, 10.0f);
    // Without dancers what is left is the floor stripes (below 0.15) and scene 0's backdrop.
    w.part->dancerA.reset();
    w.part->dancerB.reset();
    const GLuint floor = w.render(2, 10.0f, 1.0f, 0.0f, 0.1f), backdrop = w.render(0, 10.0f);
    EXPECT_GT(floor, 0u);
    EXPECT_EQ(w.render(2, 10.0f, 1.0f, 0.0f, 0.15f), 0u);
    EXPECT_EQ(with_floor, floor + 5 * 3 * kDancerOnce);
    // Scene 0: six dancers drawn twice in front and twelve once behind.
    EXPECT_GT(backdrop, 0u);
    EXPECT_EQ(rows, backdrop + (6 * 2 + 12) * kDancerOnce);
}

TEST(WireScenes, BeatPulseAndDancerChoice) {
    Wire w;
    struct Case {
        float E, added;
    } cases[] = {{0.0f, 0.0f}, {0.17647f, 1.0f}, {0.5f, 0.0f}};
    for (const Case& c : cases) {
        const float before = wire_beat_pulse;
        w.render(8, 1.0f, c.E);
        EXPECT_NEAR(wire_beat_pulse - before, c.added, 1e-4f) << c.E;
    }
    w.render(2, 10.0f, 1.0f, 0.49f, 0.9f);
    EXPECT_EQ(w.part->dancerA->mesh, &w.part->meshes[0]);
    EXPECT_EQ(w.part->dancerB->mesh, nullptr);
    w.render(2, 10.0f, 1.0f, 0.5f, 0.9f);
    EXPECT_EQ(wire_dancer_select, 0.5f);
    EXPECT_EQ(w.part->dancerB->mesh, &w.part->meshes[0]);
    // Scene 4 writes both dancers' frame: 7 T 85 / 60.
    w.render(4, 20.0f);
    EXPECT_FLOAT_EQ(w.part->dancerA->frame, static_cast<float>(7.0f * 20.0f * 85.0 / 60.0));
}

TEST(WireScenes, AbsentDancersAreSkipped) {
    Wire w;
    w.part->dancerA.reset();
    w.part->dancerB.reset();
    EXPECT_EQ(w.render(2, 10.0f, 1.0f, 0.0f, 0.9f), 0u);
    EXPECT_LT(w.render(0, 10.0f), kDancerOnce);  // the backdrop only
    EXPECT_GT(w.render(4, 20.0f), 0u);
}

TEST(WireScenes, GoldenFrames) {
    Wire w;
    struct Golden {
        int scene;
        float T;
        double b, g, r;
        int lit;
    } goldens[] = {
        {4, 20.0f, 12.437, 12.486, 12.532, 2975},
        {3, 4.0f, 11.727, 11.727, 11.727, 2649},
        {0, 5.0f, 49.247, 1.510, 76.257, 57600},
    };
    for (const Golden& g : goldens) {
        w.render(g.scene, g.T);
        EXPECT_NEAR(w.mean(0), g.b, 0.5) << g.scene;
        EXPECT_NEAR(w.mean(1), g.g, 0.5) << g.scene;
        EXPECT_NEAR(w.mean(2), g.r, 0.5) << g.scene;
        EXPECT_NEAR(w.lit_pixels(), g.lit, 1 + g.lit / 100) << g.scene;
    }
}
