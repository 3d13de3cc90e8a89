// The framework's GL paths on llvmpipe: lights, boxes, rigid parts, text mesh draws, tubes and
// the skeleton body in its styles, checked by primitive counts, GL state and golden frames.
#include <gtest/gtest.h>

#include <cmath>

#include "framework_fixture.h"
#include "platform/gl.h"
// GLU after the loader's GL header.
#include <GL/glu.h>

#include "show/body.h"
#include "show/curve.h"
#include "show/movable.h"
#include "show/rigid.h"
#include "show/text_mesh.h"
#include "show_fixture.h"

namespace {
constexpr int W = 320, H = 180;

// Primitives the GL pipeline assembled while `draw` ran.
template <class F>
GLuint primitives(F&& draw) {
    GLuint query = 0, count = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

struct FrameStats {
    double b = 0, g = 0, r = 0;  // mean over the frame
    int lit = 0;                 // pixels that differ from the clear colour
};

FrameStats read_stats() {
    std::vector<uint8_t> bgra(W * H * 4);
    glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    FrameStats s;
    for (int i = 0; i < W * H; ++i) {
        s.b += bgra[4 * i], s.g += bgra[4 * i + 1], s.r += bgra[4 * i + 2];
        if (bgra[4 * i] | bgra[4 * i + 1] | bgra[4 * i + 2]) ++s.lit;
    }
    s.b /= W * H, s.g /= W * H, s.r /= W * H;
    return s;
}

// A 320 x 180 view of a standing dancer (about 46 units tall).
void figure_view() {
    show_test_window();
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(W) / H, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 25, 70, 0, 25, 0, 0, 1, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void expect_stats(const FrameStats& s, const FrameStats& golden, const char* what) {
    EXPECT_NEAR(s.b, golden.b, 0.5) << what;
    EXPECT_NEAR(s.g, golden.g, 0.5) << what;
    EXPECT_NEAR(s.r, golden.r, 0.5) << what;
    EXPECT_NEAR(s.lit, golden.lit, 1 + golden.lit / 100) << what;
}

struct Figure {
    Figure() {
        testing::internal::CaptureStdout();
        dancer = std::make_unique<body>(framework_run_folder() + "/dancers/dancer_a.bvh");
        mesh.mesh_load((framework_run_folder() + "/meshes/figure.objt").c_str(), false);
        testing::internal::GetCapturedStdout();
    }
    std::unique_ptr<body> dancer;
    TextMesh mesh;
};
}  // namespace

TEST(FrameworkGl, LightFactorsAndColours) {
    show_test_window();
    light l(0, GL_LIGHT0, 10.0f, 5.0f, 1.0f);
    EXPECT_EQ(l.outerRadius2, 100.0f);
    EXPECT_EQ(l.innerRadius2, 25.0f);
    struct Case {
        float d2, factor;
    } cases[] = {{0, 1}, {25, 1}, {62.5f, 0.5f}, {100, 0}, {400, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(l.light_factor(c.d2), c.factor) << c.d2;
    l.transform.m[12] = 0, l.transform.m[13] = 0, l.transform.m[14] = 0;
    l.light_apply_at({std::sqrt(62.5f), 0, 0});
    float ambient[4], diffuse[4];
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_NEAR(ambient[0], 0.15f, 1e-5f);
    EXPECT_NEAR(diffuse[2], 0.25f, 1e-5f);
    EXPECT_EQ(ambient[3], 1.0f);
    EXPECT_EQ(l.ambient[0], 0.3f);  // the stored colours stay
    l.outerRadius2 = 0;
    EXPECT_EQ(l.light_factor(1e6f), 1.0f);
    {
        light outside(0, 0x4008, 1, 1, 1);
        outside.light_apply_at({0, 0, 0});
    }
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST(FrameworkGl, BoxesAndRigidPartsLeaveLightingAsDocumented) {
    show_test_window();
    movable m;
    glDisable(GL_LIGHTING);
    m.movable_draw_world_box();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING);
    m.movable_draw_local_box();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

    testing::internal::CaptureStdout();
    rigid part(framework_run_folder() + "/other/obj/torso.obj");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(primitives([&] { part.draw(); }), 12u);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    part.showBounds = true;
    part.draw();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING);
    EXPECT_EQ(primitives([&] { part.rigid_draw_lit({}); }), 12u);
    EXPECT_EQ(primitives([&] { part.rigid_draw_triangles(); }), 12u);
}

TEST(FrameworkGl, TextMeshDrawsItsObjects) {
    show_test_window();
    TextMesh never;
    EXPECT_EQ(primitives([&] { never.mesh_draw_range(-1); }), 0u);
    Figure f;
    ASSERT_EQ(f.mesh.mesh_object_count(), 19);
    EXPECT_EQ(primitives([&] { f.mesh.mesh_draw_range(-1); }), 19u * 12u);
    EXPECT_EQ(primitives([&] { f.mesh.mesh_draw_range(3); }), 12u);
    EXPECT_EQ(primitives([&] { f.mesh.mesh_draw_range(19); }), 0u);
    // A buffer the caller had bound stays bound, and the draw still reads client memory.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    EXPECT_EQ(primitives([&] { f.mesh.mesh_draw_range(0); }), 12u);
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    f.mesh.mesh_reset();  // still "loaded", but its objects name triangles it no longer holds
    EXPECT_EQ(primitives([&] { f.mesh.mesh_draw_range(-1); }), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FrameworkGl, TubeStrips) {
    show_test_window();
    Curve c;
    for (int i = 0; i < 4; ++i) {
        c.points.push_back({1, static_cast<float>(i % 2), static_cast<float>(i / 2), 0});
        c.radii.push_back({1, 0.2f, 0, 0});
        ++c.count;
    }
    const TaggedVec3 up{1, 0, 0, 1};
    // Three strips of 10 vertices: 8 triangles each.
    EXPECT_EQ(primitives([&] { curve_draw_tube(c, up, 0.0, 3.0, 3, 4); }), 24u);
}

TEST(FrameworkGl, BodyStylesGoldenFrames) {
    Figure f;
    f.dancer->frame = 5.0f;
    figure_view();
    const GLuint style1 = primitives([&] { f.dancer->body_draw(&f.mesh, 1.0, 1.0, 1.0); });
    expect_stats(read_stats(), {0.378, 0.781, 1.159, 1451}, "style 1");
    EXPECT_EQ(f.dancer->matrixStack.size(), 1u);
    // One part per child of a joint with a part (23 bones): the hip's three have none here.
    EXPECT_EQ(style1, 12u * 20u);
    EXPECT_EQ(f.dancer->name, "rFoot");  // the last joint drawn with a part

    f.dancer->style = 2;
    figure_view();
    glColor3f(0.2f, 0.8f, 0.4f);
    const GLuint style2 = primitives([&] { f.dancer->body_draw(&f.mesh, 1.0, 1.0, 1.0); });
    expect_stats(read_stats(), {2.182, 4.363, 1.091, 1232}, "style 2");
    EXPECT_EQ(style2, 12u * 23u);  // every joint with children has a part in this layout

    f.dancer->style = 0;
    figure_view();
    glDisable(GL_LIGHTING);
    EXPECT_EQ(primitives([&] { f.dancer->body_draw(&f.mesh, 1.0, 1.0, 1.0); }), 23u);  // one line per bone
    expect_stats(read_stats(), {0.131, 0.222, 1.448, 331}, "style 0");

    f.dancer->style = 7;  // walks the tree, draws nothing
    EXPECT_EQ(primitives([&] { f.dancer->body_draw(&f.mesh, 1.0, 1.0, 1.0); }), 0u);
    EXPECT_EQ(f.dancer->matrixStack.size(), 1u);
}

TEST(FrameworkGl, BodyWithoutMotionFramesDrawsNothing) {
    const std::string folder = framework_scratch_folder();
    framework_write(folder + "/still.bvh",
                    "HIERARCHY\nROOT hip\n{\n OFFSET 0 0 0\n CHANNELS 0\n JOINT chest\n {\n  OFFSET 0 1 0\n"
                    "  CHANNELS 0\n  End Site\n  {\n   OFFSET 0 1 0\n  }\n }\n}\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body still(folder + "/still.bvh");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no motion frames"), std::string::npos);
    Figure f;
    figure_view();
    EXPECT_EQ(primitives([&] { still.body_draw(&f.mesh, 1.0, 1.0, 1.0); }), 0u);
    still.body_advance_frame();
    EXPECT_EQ(still.frame, 1.0f);
}
