// The show scene on llvmpipe: setup's output and resources, the window schedule, the
// uniforms the scenes set, the read-back's orientation, golden frames of every scene and of
// the particle pass, and a render after another context was made current.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/gl.h"
#include "show_fixture.h"

// Mean blue, green and red of the particle frames at show times 331 and 335. They hold for the 256
// x 256 grid and the half-second steps of ParticlesStepFromTheWindowsStart; another grid or step
// needs new numbers.
#define PARTICLES_331 {6.764, 6.431, 6.344}
#define PARTICLES_335 {8.538, 8.283, 9.226}

namespace fs = std::filesystem;

namespace {
struct Stats {
    double b, g, r;
};
// Averages the frame last read back, in levels from 0 to 255. Pixels are four bytes in the order
// blue, green, red and a fourth that is left out. To measure a saved frame, put it back into
// scene.pixels first.
Stats frame_stats(const Part_ParticleShadowForest& scene) {
    double sum[3] = {};
    const uint8_t* p = scene.pixels.data();
    const size_t n = scene.pixels.size() / 4;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += p[i * 4 + c];
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// Gives -12345 when the program has no active uniform of that name, so a misspelt or optimised-out
// uniform fails the comparison with a number that is easy to recognise.
float uniform_of(uint32_t program, const char* name) {
    float value = -12345.0f;
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0) glGetUniformfv(program, location, &value);
    return value;
}

// The particle pass on a 256 x 256 corner of the grid, so a test stays within seconds on a
// processor renderer (smoothed points cost it most of a second a frame at 1024 x 1024).
struct SmallGrid {
    // The scene is shared by the tests, so the destructor puts the full grid back even when a
    // failed ASSERT leaves the test early.
    explicit SmallGrid(Part_ParticleShadowForest& scene) : system(scene.particle_system) {
        system.width = system.height = 256;
    }
    ~SmallGrid() { system.width = system.height = 1024; }
    ParticleSystem& system;
};
}  // namespace

TEST(ShowScene, SetupPrintsTheComputeBlockThenSeventeenProgramsInOrderWithoutError) {
    const std::string& out = show_setup_output();
    EXPECT_EQ(out.find(SHADER_ERROR_BANNER), std::string::npos) << out;
    size_t at = out.find("Computer shader: shaders/ComputeShader1.cpp\n");
    ASSERT_EQ(at, 0u) << out.substr(0, 200);
    // Each search begins where the last one ended, so a program printed out of order is not found.
    for (int i = 1; i < SHOW_PROGRAM_ROWS; ++i) {
        const ShowProgramRow& row = show_program_rows[i];
        const std::string block = std::string("Vertex loading:") + row.vertex + "\n------------------------------------ \n";
        const size_t vertex = out.find(block, at);
        ASSERT_NE(vertex, std::string::npos) << row.source;
        const size_t fragment = out.find(std::string("Fragment loading") + row.source + "\n", vertex);
        ASSERT_NE(fragment, std::string::npos) << row.source;
        at = fragment;
    }
    // Twenty sources, twenty scrambled copies beside them.
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(show_test_folder()) / "shaders"))
        copies += entry.path().extension() == ".sbn";
    // The test folder is filled without any .sbn files, so these twenty were written while the
    // scene was set up.
    EXPECT_EQ(copies, 20);
}

TEST(ShowScene, ResourcesAfterSetup) {
    Part_ParticleShadowForest& scene = show_test_scene();
    const ParticleSystem& s = scene.particle_system;
    EXPECT_EQ(s.width, 1024);
    // The scenes draw into the back buffer and the read-back reads it, without a GL error
    // (the offscreen driver's surface reports no double buffering, but has a back buffer).
    while (glGetError() != GL_NO_ERROR) {
    }
    show_render(scene, 45.0f, 45.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint draw_buffer = 0, read_buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    EXPECT_EQ(draw_buffer, GL_BACK);
    EXPECT_EQ(read_buffer, GL_BACK);
    GLint linked = 0;
    glGetProgramiv(s.program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, 1);
    for (uint32_t buffer : s.particle_buffers) {
        GLint64 size = 0;
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        glGetBufferParameteri64v(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &size);
        // 1024 x 1024 particles at 16 bytes each, the size of four floats.
        EXPECT_EQ(size, 16777216);
    }
    for (int unit = 0; unit < 3; ++unit) {
        GLint name = 0, format = 0;
        glGetIntegeri_v(GL_IMAGE_BINDING_NAME, unit, &name);
        glGetIntegeri_v(GL_IMAGE_BINDING_FORMAT, unit, &format);
        // Shaders reach images by unit number, so the order matters as much as the names: position
        // on 0, state on 1, colour on 2.
        const uint32_t expected[3] = {s.position_image, s.state_image, s.colour_image};
        EXPECT_EQ(static_cast<uint32_t>(name), expected[unit]);
        EXPECT_EQ(format, GL_RGBA32F);
    }
    GLint wrap = 0, w = 0;
    glBindTexture(GL_TEXTURE_3D, s.curl_texture);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrap);
    EXPECT_EQ(wrap, GL_MIRRORED_REPEAT);
    glBindTexture(GL_TEXTURE_2D, s.voronoi_texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 1024);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &wrap);
    EXPECT_EQ(wrap, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, s.colour_image);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST(ShowScene, ScheduleByShowTime) {
    // Each window includes its start and excludes its end: 29.999 is still fractal1 and 30 is
    // effect1. Times before zero get the first scene, and from 500 on there is none.
    struct Case {
        double time;
        ShowRoutine routine;
    } table[] = {
        {-5, ShowRoutine::fractal1},        {29.999, ShowRoutine::fractal1},   {30, ShowRoutine::effect1},
        {119.5, ShowRoutine::normaltunnel}, {329.99, ShowRoutine::twirl2},     {330, ShowRoutine::particles},
        {360, ShowRoutine::closing0},       {390, ShowRoutine::closing1},      {420, ShowRoutine::closing3},
        {499.99, ShowRoutine::closing3},    {500, ShowRoutine::none},          {9000, ShowRoutine::none},
    };
    for (const Case& c : table) EXPECT_EQ(show_schedule(c.time), c.routine) << c.time;

    Part_ParticleShadowForest& scene = show_test_scene();
    // The scene adds 0.01 s before it chooses.
    show_render(scene, 29.99f, 1.0f);
    // 29.99 is moved to 30, where effect1 begins, while 29.98 only reaches 29.99 and stays with
    // fractal1.
    EXPECT_EQ(scene.last_routine, ShowRoutine::effect1);
    show_render(scene, 29.98f, 1.0f);
    EXPECT_EQ(scene.last_routine, ShowRoutine::fractal1);
    // Nothing scheduled: the frame is cleared with the read-back's clear colour.
    show_render(scene, 499.99f, 1.0f);
    EXPECT_EQ(scene.last_routine, ShowRoutine::none);
    // The low byte is blue: 0xe6, 0xb2 and 0x80 are 230, 178 and 128, or about 0.9, 0.7 and 0.5 of
    // full blue, green and red.
    EXPECT_EQ(scene.pixel_at(0, 0), 0x0080b2e6u);
    EXPECT_EQ(scene.pixel_at(1279, 719), 0x0080b2e6u);
}

TEST(ShowScene, UniformsOfTheScenes) {
    Part_ParticleShadowForest& scene = show_test_scene();
    show_render(scene, 300.0f, 2.0f, 0.3f);
    // This scene's clock counts from 280: 300 + 0.01 - 280 = 20.01.
    EXPECT_NEAR(uniform_of(scene.prog_twirl2.program, "time"), 20.01f, 1e-4);
    EXPECT_FLOAT_EQ(uniform_of(scene.prog_twirl2.program, "_Slider"), 0.3f);
    show_render(scene, 420.49f, 2.0f, 0.8f, 0.4f);
    // This clock counts from 450 although the scene starts at 420, so it is negative for the first
    // 30 seconds: 420.49 + 0.01 - 450 = -29.5.
    EXPECT_NEAR(uniform_of(scene.prog_new[3].program, "time"), -29.5f, 1e-3);
    EXPECT_FLOAT_EQ(uniform_of(scene.prog_new[3].program, "_Slider"), 0.8f);
    EXPECT_FLOAT_EQ(uniform_of(scene.prog_new[3].program, "_Slider2"), 0.4f);
    show_render(scene, 370.0f, 2.0f, 0.8f);
    // This program gets a tenth of the slider: 0.8 arrives as 0.08.
    EXPECT_FLOAT_EQ(uniform_of(scene.prog_new[0].program, "_Slider"), 0.08f);
    show_render(scene, 29.99f, 2.0f);
    EXPECT_NEAR(uniform_of(scene.prog_effect1.program, "time"), 0.0f, 1e-4);
    float resolution[3] = {};
    glGetUniformfv(scene.prog_effect1.program, glGetUniformLocation(scene.prog_effect1.program, "resolution"),
                   resolution);
    EXPECT_EQ(resolution[0], 1280.0f);
    EXPECT_EQ(resolution[1], 720.0f);
    // A held render runs at the same engine time: no time passes for it.
    show_render(scene, 10.0f, 3.0f);
    // The step comes from the engine time alone: 2 to 3 gives 1. The next render jumps from 10 to
    // 50 in show time but stays at engine time 3, so its step is 0.
    EXPECT_FLOAT_EQ(scene.delta_time, 1.0f);
    show_render(scene, 50.0f, 3.0f);
    EXPECT_EQ(scene.delta_time, 0.0f);
}

TEST(ShowScene, FreshShaderSetBindsNoProgram) {
    show_test_window();
    ShaderSet set;
    shader_set_init(set);
    // glGetError hands out one recorded error per call, so it is called until none is left;
    // otherwise an earlier test's error would be blamed on this one.
    while (glGetError() != GL_NO_ERROR) {
    }
    // A real program is bound first, so the first 0 read below must come from the bind and not
    // from what was current before.
    glUseProgram(show_test_scene().prog_effect1.program);
    for (int n : {0, 5, 127}) {
        show_shader_bind(set, n);
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0);
        // Setting a uniform in a slot without a program must do nothing; the error check after the
        // loop covers these calls.
        show_shader_set_float(set, n, "time", 3.0f);
    }
    show_shader_unbind(set);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // With use_arb set, bind and unbind switch the ARB fragment program state instead. Unbind has
    // to switch it off again, or it would stay enabled for whatever is drawn next.
    set.use_arb = 1;
    show_shader_bind(set, 1);
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    show_shader_unbind(set);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}

TEST(ShowScene, ReadBackStoresTheBottomRowFirst) {
    Part_ParticleShadowForest& scene = show_test_scene();
    // A program that marks GL's bottom-left quarter stands in for the first scene's.
    ShaderProgram marker;
    char folder[] = "/tmp/show_markerXXXXXX";
    const std::string dir = mkdtemp(folder);
    FILE* f = std::fopen((dir + "/m.cpp").c_str(), "wb");
    // gl_FragCoord starts at the bottom left, so red marks the left half and green the bottom
    // half. The two overlap only in the quarter being looked for.
    std::fputs("#version 120\nvoid main(){gl_FragColor=vec4(gl_FragCoord.x<640.0?1.0:0.0,"
               "gl_FragCoord.y<360.0?1.0:0.0,0.0,1.0);}\n", f);
    std::fclose(f);
    testing::internal::CaptureStdout();
    show_shader_load(marker, "shaders/v_postprocess.cpp", dir + "/m.cpp");
    testing::internal::GetCapturedStdout();
    fs::remove_all(dir);
    // The scene's program is put back straight after the render and before any check, so no
    // failure can leave the marker in the shared scene. It also has to be back before the marker
    // is deleted.
    const ShaderProgram kept = scene.prog_fractal1;
    scene.prog_fractal1 = marker;
    show_render(scene, 1.0f, 1.0f);
    scene.prog_fractal1 = kept;
    // Blue 0, green (bottom half) and red (left half) full.
    EXPECT_EQ(scene.pixels[0] | scene.pixels[1] << 8 | scene.pixels[2] << 16, 0xffff00) << "first pixel";
    // The last pixel is GL's top right, where neither half reaches. The mask drops the fourth
    // byte.
    EXPECT_EQ(scene.pixel_at(1279, 719) & 0xffffff, 0u);
    glDeleteProgram(marker.program);
}

TEST(ShowScene, BrokenAndMissingSourcesShowTheBanner) {
    show_test_window();
    char folder[] = "/tmp/show_brokenXXXXXX";
    const std::string dir = mkdtemp(folder);
    FILE* f = std::fopen((dir + "/b.cpp").c_str(), "wb");
    // The stray plus sign is a syntax error, so the fragment shader does not compile.
    std::fputs("#version 120\nvoid main(){gl_FragColor=vec4(1.0) +;}\n", f);
    std::fclose(f);
    for (const std::string& fragment : {dir + "/b.cpp", dir + "/missing.cpp"}) {
        ShaderProgram program;
        testing::internal::CaptureStdout();
        show_shader_load(program, "shaders/v_postprocess.cpp", fragment);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(SHADER_ERROR_BANNER), std::string::npos) << fragment << "\n" << out;
        // built is 1 even after a failed load, so it does not mean that the program can be used;
        // only the link status tells.
        EXPECT_EQ(program.built, 1);
        // Starts at 1, so a query that wrote nothing would fail the check too.
        GLint linked = 1;
        glGetProgramiv(program.program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, 0);
        glDeleteProgram(program.program);
    }
    fs::remove_all(dir);
}

TEST(ShowScene, GoldenFramesOfTheShaderScenes) {
    Part_ParticleShadowForest& scene = show_test_scene();
    struct Golden {
        float time;
        ShowRoutine routine;
        Stats stats;
    };
    // Mean blue, green and red of each scene's frame mid-window, as llvmpipe draws them.
    const Golden goldens[] = {
#include "scene_goldens.inc"
    };
    std::vector<std::vector<uint8_t>> frames;
    for (const Golden& g : goldens) {
        show_render(scene, g.time, g.time, 0.25f, 0.5f);
        EXPECT_EQ(scene.last_routine, g.routine) << g.time;
        const Stats s = frame_stats(scene);
        EXPECT_NEAR(s.b, g.stats.b, 1.0) << g.time;
        EXPECT_NEAR(s.g, g.stats.g, 1.0) << g.time;
        EXPECT_NEAR(s.r, g.stats.r, 1.0) << g.time;
        // A copy is needed because the next render overwrites scene.pixels.
        frames.push_back(scene.pixels);
        // The same moment again gives the same bytes.
        show_render(scene, g.time, g.time, 0.25f, 0.5f);
        EXPECT_TRUE(scene.pixels == frames.back()) << g.time;
    }
    // Every pair of scenes must differ, which catches two windows drawing the same picture or a
    // frame left over from the scene before.
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j) EXPECT_FALSE(frames[i] == frames[j]) << i << " " << j;
}

TEST(ShowScene, ParticlesStepFromTheWindowsStart) {
    Part_ParticleShadowForest& scene = show_test_scene();
    SmallGrid small(scene);
    // Plays the window from 330 to 335 in half-second steps and keeps the frames at i = 2 (331)
    // and i = 10 (335). Show time and engine time advance together, so the particles move 0.5 s a
    // frame.
    auto run = [&](std::vector<uint8_t>& at331, std::vector<uint8_t>& at335) {
        for (int i = 0; i <= 10; ++i) {
            const float t = 330.0f + 0.5f * i;
            show_render(scene, t, t);
            EXPECT_EQ(scene.last_routine, ShowRoutine::particles);
            if (i == 2) at331 = scene.pixels;
            if (i == 10) at335 = scene.pixels;
        }
    };
    std::vector<uint8_t> a331, a335, b331, b335;
    run(a331, a335);
    // The second run goes back from 335 to 330. It can only match the first if the particles start
    // afresh at the window's start and keep nothing from the earlier run.
    run(b331, b335);
    EXPECT_TRUE(a331 == b331);
    EXPECT_TRUE(a335 == b335);
    EXPECT_FALSE(a331 == a335);
    scene.pixels = a335;
    const Stats s335 = frame_stats(scene);
    scene.pixels = a331;
    const Stats s331 = frame_stats(scene);
    const Stats expected331 = PARTICLES_331, expected335 = PARTICLES_335;
    // The tolerance is tighter than for the shader scenes because these frames are dark, with
    // means between about 6 and 9.
    EXPECT_NEAR(s331.b, expected331.b, 0.2);
    EXPECT_NEAR(s331.g, expected331.g, 0.2);
    EXPECT_NEAR(s331.r, expected331.r, 0.2);
    EXPECT_NEAR(s335.b, expected335.b, 0.2);
    EXPECT_NEAR(s335.g, expected335.g, 0.2);
    EXPECT_NEAR(s335.r, expected335.r, 0.2);
}

// The multi-draw form of the particle draw against one call per batch, frame by frame from the
// window's start: grids down to one workgroup, batches that leave a short last one, a batch of
// the whole grid (one plain call) and of a single point.
TEST(ShowScene, ParticleMultiDrawGivesThePlainCallsPixels) {
    Part_ParticleShadowForest& scene = show_test_scene();
    struct Case {
        int32_t grid, batch;
    };
    // 16 x 16 is 256 points, so batches of 100 leave a last one of 56. 48 x 48 is 2304 points: 36
    // full batches of 64, or a single one. 256 x 256 in batches of 1000 gives 65 full ones and 536
    // points over.
    const Case cases[] = {{16, 1}, {16, 100}, {48, 64}, {48, 2304}, {256, 64}, {256, 1000}, {256, 65536}};
    // Sets the grid, draw form and batch on the shared scene, then renders from 330 on. Each call
    // begins at the window's start, so both forms draw the same particles, and the uneven times
    // vary the step.
    auto frames_of = [&](const Case& c, ParticleDraw form) {
        scene.particle_system.width = scene.particle_system.height = c.grid;
        scene.particle_draw = form;
        scene.particle_batch = c.batch;
        std::vector<std::vector<uint8_t>> frames;
        for (const float t : {330.0f, 330.6f, 331.3f, 333.5f}) {
            show_render(scene, t, t);
            frames.push_back(scene.pixels);
        }
        return frames;
    };
    for (const Case& c : cases) {
        const auto plain = frames_of(c, ParticleDraw::calls);
        const auto multi = frames_of(c, ParticleDraw::multi);
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_TRUE(plain[i] == multi[i]) << "grid " << c.grid << " batch " << c.batch << " frame " << i;
        EXPECT_FALSE(plain[1] == plain[3]) << "grid " << c.grid;  // the particles moved
    }
    // Nothing restores these on its own, so the full grid and the usual draw settings are put back
    // for the tests that follow.
    scene.particle_system.width = scene.particle_system.height = 1024;
    scene.particle_draw = ParticleDraw::multi;
    scene.particle_batch = PARTICLE_DRAW_BATCH;
}

// Every point drawn in the scene's own context, where the query counts them.
TEST(ShowScene, FullGridDrawsAMillionPoints) {
    Part_ParticleShadowForest& scene = show_test_scene();
    scene.particle_contexts = 0;
    // Sets the engine time just before the counted frame, so that frame steps 0.51 s and not the
    // gap left by whichever test ran earlier.
    show_render(scene, 329.99f, 329.99f);
    GLuint query = 0;
    glGenQueries(1, &query);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    show_render(scene, 330.5f, 330.5f);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLuint points = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &points);
    glDeleteQueries(1, &query);
    // 1024 x 1024 exactly, so a batch left out or drawn twice would change the count.
    EXPECT_EQ(points, 1048576u);
    const Stats s = frame_stats(scene);
    EXPECT_GT(s.r + s.g + s.b, 1.0);
    scene.particle_contexts = PARTICLE_SHARE_CONTEXTS;
}

TEST(ShowScene, SameFrameAfterAnotherContextWasMadeCurrent) {
    Part_ParticleShadowForest& scene = show_test_scene();
    show_scene_mouse_frame(0, 100.0f, 100.0f, 0, 0, 0, 0);
    // Copied because the second frame is read back into the same scene.pixels. Both frames use the
    // same times, so only the change of context could make them differ.
    const std::vector<uint8_t> before = scene.pixels;
    GlWindow other;
    ASSERT_EQ(gl_window_create(other, 64, 48), 1);  // its context is now current
    // Paints the other window green, so a frame drawn or read back in the wrong context would not
    // match.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    show_scene_mouse_frame(0, 100.0f, 100.0f, 0, 0, 0, 0);
    EXPECT_TRUE(scene.pixels == before);
    gl_window_destroy(other);
    // Makes the show's own context current again for the tests that follow, now that the other
    // window is gone.
    show_test_window();
}
