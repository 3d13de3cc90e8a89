// The particle draw split over shared GL contexts on threads of their own, each stepping its
// run of particles first (run under the thread sanitizer too): the pictures of one context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/gl.h"
#include "show_fixture.h"

// The points split over shared contexts against every point drawn on the scene's own, frame by
// frame from the window's start (the points grow from one pixel to two): runs that leave a
// context a short one or none, both draw forms, and the full grid. The contexts and the merged
// picture are made once and kept across frames.
TEST(ShowScene, ParticleSplitDrawGivesTheOneContextPixels) {
    Part_ParticleShadowForest& scene = show_test_scene();
    struct Case {
        int32_t grid, contexts, batch;
        ParticleDraw form;
    };
    const Case cases[] = {
        {16, 3, 1, ParticleDraw::multi},
        {16, 3, 256, ParticleDraw::multi},  // one run steps the whole grid, two none
        {16, 5, 100, ParticleDraw::multi},
        {48, 2, 64, ParticleDraw::calls},
        {256, 8, 64, ParticleDraw::multi},
        {256, 3, 1000, ParticleDraw::multi},
        {1024, PARTICLE_SHARE_CONTEXTS, PARTICLE_DRAW_BATCH, ParticleDraw::multi},
    };
    auto frames_of = [&](const Case& c, int32_t contexts) {
        scene.particle_system.width = scene.particle_system.height = c.grid;
        scene.particle_draw = c.form;
        scene.particle_batch = c.batch;
        scene.particle_contexts = contexts;
        std::vector<std::vector<uint8_t>> frames;
        const ParticleShare* share = nullptr;
        const uint32_t* merged = nullptr;
        for (const float t : {330.0f, 330.6f, 331.3f, 333.5f}) {
            show_render(scene, t, t);
            frames.push_back(scene.pixels);
            if (contexts == 0) continue;
            EXPECT_FALSE(scene.particle_share_refused);
            if (!share) {
                share = scene.particle_share.get();
                merged = share ? share->merged.data() : nullptr;
            }
            EXPECT_EQ(scene.particle_share.get(), share);
            if (share) {
                EXPECT_EQ(share->merged.data(), merged);
            }
        }
        return frames;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "grid " << c.grid << " contexts " << c.contexts << " batch " << c.batch);
        const auto one = frames_of(c, 0);
        const auto split = frames_of(c, c.contexts);
        for (size_t i = 0; i < one.size(); ++i) EXPECT_TRUE(one[i] == split[i]) << "frame " << i;
        EXPECT_FALSE(one[1] == one[3]);  // the particles moved
    }
    scene.particle_system.width = scene.particle_system.height = 1024;
    scene.particle_draw = ParticleDraw::multi;
    scene.particle_batch = PARTICLE_DRAW_BATCH;
    scene.particle_contexts = PARTICLE_SHARE_CONTEXTS;
}

// At shutdown the split draw's threads end while the window is still there; a scene drawn
// again afterwards starts them anew and draws the same picture.
TEST(ShowScene, EndedDrawingThreadsStartAgainWithTheSamePicture) {
    Part_ParticleShadowForest& scene = show_test_scene();
    show_render(scene, 331.3f, 331.3f);
    ASSERT_NE(scene.particle_share, nullptr);
    const std::vector<uint8_t> before = scene.pixels;
    scene.end_threads();
    EXPECT_EQ(scene.particle_share, nullptr);
    show_render(scene, 331.3f, 331.3f);
    EXPECT_NE(scene.particle_share, nullptr);
    EXPECT_FALSE(scene.particle_share_refused);
    EXPECT_TRUE(scene.pixels == before);
}

namespace {
GLuint compiled(GLenum kind, const std::string& text) {
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The draw's shaders compiled anew from these texts, after a link of the same texts in the
// scene's order (fragment first) marked them as seen.
void put_off_draw_shaders(ShaderProgram& draw, const std::string& vertex, const std::string& fragment) {
    const GLuint seen_vertex = compiled(GL_VERTEX_SHADER, vertex);
    const GLuint seen_fragment = compiled(GL_FRAGMENT_SHADER, fragment);
    const GLuint seen = glCreateProgram();
    glAttachShader(seen, seen_fragment);
    glAttachShader(seen, seen_vertex);
    glLinkProgram(seen);
    GLint linked = 0;
    glGetProgramiv(seen, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    glDeleteProgram(seen);
    glDeleteShader(seen_vertex);
    glDeleteShader(seen_fragment);
    draw.vertex_shader = compiled(GL_VERTEX_SHADER, vertex);
    draw.fragment_shader = compiled(GL_FRAGMENT_SHADER, fragment);
}
}  // namespace

// The driver puts off the compile of a text it has seen linked before, until a link that finds
// no program of those shaders in its cache compiles them, in place. The split contexts' first
// links are such links when the scene's own program came from the cache (they attach the
// shaders in another order): here the draw shaders are put off so, with texts of this run
// alone, which no cache holds a program of. The contexts must not compile them all at once (a
// driver without a shader cache compiles at once and never meets it). A few rounds, since a
// loaded machine may start the contexts one after another.
TEST(ShowScene, ParticleSplitDrawOfPutOffShadersGivesTheOneContextPixels) {
    Part_ParticleShadowForest& scene = show_test_scene();
    const std::optional<std::string> vertex = shader_source_read("shaders/v_particles.cpp");
    const std::optional<std::string> fragment = shader_source_read("shaders/f_particles.cpp");
    ASSERT_TRUE(vertex && fragment);
    ShaderProgram& draw = scene.prog_particles;
    const ShaderProgram kept = draw;
    // Runs of single points, no whole row groups: the scene's context steps them all, and no
    // context waits for another's step before its draw's link.
    scene.particle_system.width = scene.particle_system.height = 16;
    scene.particle_batch = 1;
    scene.particle_contexts = 0;
    show_render(scene, 331.3f, 331.3f);
    const std::vector<uint8_t> one = scene.pixels;
    scene.particle_contexts = PARTICLE_SHARE_CONTEXTS;
    const std::string run = std::to_string(getpid()) + " " +
                            std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::string tag = "\n// " + run + " " + std::to_string(round) + "\n";
        put_off_draw_shaders(draw, *vertex + tag, *fragment + tag);
        show_render(scene, 331.3f, 331.3f);
        EXPECT_FALSE(scene.particle_share_refused);
        EXPECT_TRUE(scene.pixels == one);
        glDeleteShader(draw.vertex_shader);
        glDeleteShader(draw.fragment_shader);
        draw = kept;
    }
    scene.particle_system.width = scene.particle_system.height = 1024;
    scene.particle_batch = PARTICLE_DRAW_BATCH;
}
