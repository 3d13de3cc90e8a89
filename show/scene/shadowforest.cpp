// The show's scene: its creation and start, the window schedule, the per-render set-up and
// read-back, and the full-screen shader scenes.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <new>
#include <vector>

#include "core/log.h"
#include "platform/gl.h"  // before GLU: GLEW must come first

#include <GL/glu.h>

#include "platform/gl_context.h"
#include "show/scene/scene.h"

// Picks a drawing routine from the show time, draws it into the window's back buffer and copies
// the result into pixels. render_at takes its time from the caller, while render_step advances the
// stored time itself; both then run viewport set-up, schedule, draw and read-back in that order.
// The full-screen scenes share one path: clear, select a program, set its uniforms, draw one quad.
// The particle scene draws points, split over several GL contexts when those can be started and on
// this one otherwise. prev_engine_time carries the engine clock from one render_at to the next.
float prev_engine_time = 0;

namespace {
// A row holds just its upper bound; its lower bound is the row before it.
struct Window {
    double below;  // seconds
    ShowRoutine routine;
};
// Rows must stay in ascending order of time, because show_schedule takes the first one that fits.
// The full-screen scenes below subtract their window's start as a literal, so moving a bound here
// means changing the matching number there too.
constexpr Window show_windows[] = {
    {30, ShowRoutine::fractal1},      {60, ShowRoutine::effect1},       {90, ShowRoutine::effect2},
    {120, ShowRoutine::normaltunnel}, {150, ShowRoutine::holetunnel},   {180, ShowRoutine::squaretunnel},
    {210, ShowRoutine::effect3},      {240, ShowRoutine::plasma},       {270, ShowRoutine::plasma2},
    {300, ShowRoutine::twirl},        {330, ShowRoutine::twirl2},       {360, ShowRoutine::particles},
    {390, ShowRoutine::closing0},     {420, ShowRoutine::closing1},     {500, ShowRoutine::closing3},
};
static_assert(std::size(show_windows) == static_cast<size_t>(ShowRoutine::none));

// Indexed by the enumerator's value, so the order must follow ShowRoutine. The assertion below
// checks the count, not the order.
constexpr const char* routine_names[] = {
    "fractal1", "effect1", "effect2", "normaltunnel", "holetunnel", "squaretunnel", "effect3", "plasma",
    "plasma2",  "twirl",   "twirl2",  "particles",    "closing0",   "closing1",     "closing3", "none",
};
static_assert(std::size(routine_names) == static_cast<size_t>(ShowRoutine::none) + 1);

// Projection, the active unit's texture matrix and modelview to identity.
void identity_matrices() {
    // The texture matrix reset here belongs to whichever unit is active. Modelview comes last, so
    // it is the matrix mode the caller is left with.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
}  // namespace

// The bound itself belongs to the next window: 29.9 gives fractal1 and 30.0 gives effect1. A
// negative time falls into the first window, and 500 or later gives none.
ShowRoutine show_schedule(double time) {
    for (const Window& window : show_windows)
        if (time < window.below) return window.routine;
    return ShowRoutine::none;
}

// The value is not range-checked; none is valid and has the last name in the table.
const char* show_routine_name(ShowRoutine routine) {
    return routine_names[static_cast<size_t>(routine)];
}

Prototype_Part::Prototype_Part() {
    shader_set_init(shaders);
}

Prototype_Part::~Prototype_Part() = default;

Part_ParticleShadowForest::Part_ParticleShadowForest() {
    for (ShaderProgram* program : {&unused_programs[0], &unused_programs[1], &prog_ssao, &prog_particles, &prog_twirl,
                                   &prog_twirl2, &prog_effect1, &prog_effect2, &prog_effect3, &prog_plasma,
                                   &prog_plasma2, &prog_normaltunnel, &prog_holetunnel, &prog_squaretunnel,
                                   &prog_fractal1, &unused_program_last})
        shader_program_init(*program);
    for (ShaderProgram& program : prog_new) shader_program_init(program);
}

// Needs the GL context current if GL objects were created, since release_gl deletes them through
// it.
Part_ParticleShadowForest::~Part_ParticleShadowForest() {
    release_gl();
}

// The show never destroys its scene; tests do, and give the GL objects back while their
// context is still current.
void Part_ParticleShadowForest::release_gl() {
    // The shared contexts draw with the programs and buffers deleted below, so they go first.
    particle_share.reset();
    // GLEW makes this name a function pointer that is null until the GL entry points are loaded.
    // Without them there is nothing that could be deleted.
    if (!glDeleteProgram) return;
    // Clearing the struct after deletion sets its names back to their defaults, so that a second
    // release does not delete the same names again.
    auto drop = [](ShaderProgram& p) {
        if (p.program) glDeleteProgram(p.program);
        if (p.vertex_shader) glDeleteShader(p.vertex_shader);
        if (p.fragment_shader) glDeleteShader(p.fragment_shader);
        p = ShaderProgram{};
    };
    for (ShaderProgram* program : {&prog_ssao, &prog_particles, &prog_twirl, &prog_twirl2, &prog_effect1,
                                   &prog_effect2, &prog_effect3, &prog_plasma, &prog_plasma2, &prog_normaltunnel,
                                   &prog_holetunnel, &prog_squaretunnel, &prog_fractal1})
        drop(*program);
    for (ShaderProgram& program : prog_new) drop(program);
    ParticleSystem& s = particle_system;
    if (s.program) glDeleteProgram(s.program);
    const GLuint textures[] = {s.curl_texture, s.voronoi_texture, s.position_image, s.state_image, s.colour_image};
    for (GLuint texture : textures)
        if (texture) glDeleteTextures(1, &texture);
    for (GLuint buffer : s.particle_buffers)
        if (buffer) glDeleteBuffers(1, &buffer);
    // The grid size is a setting and not a GL object, so it is carried across the reset of the
    // struct.
    const int32_t w = s.width, h = s.height;
    s = ParticleSystem{};
    s.width = w;
    s.height = h;
}

// The output size has to be set before shadowforest_alloc_pixels, which computes the buffer sizes
// from it. The two wrap settings apply to the texture that is bound to the active unit when they
// run, so they depend on what the set-up left bound.
void Part_ParticleShadowForest::init(ShowPlayer&) {
    particle_system.width = particle_system.height = 1024;
    shadowforest_setup();
    out_width = SHOW_WIDTH;
    out_height = SHOW_HEIGHT;
    shadowforest_alloc_pixels();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void Part_ParticleShadowForest::shadowforest_alloc_pixels() {
    // Black until the first read-back and the first held render.
    const size_t bytes = static_cast<size_t>(out_width) * 4 * static_cast<size_t>(out_height);
    // At 1280 x 720 each buffer takes 1280 * 4 * 720 = 3686400 bytes, four to a pixel.
    pixels.assign(bytes, 0);
    held_pixels.assign(bytes, 0);
}

void Part_ParticleShadowForest::render_at(int32_t, float show_time, float engine_time, float value1, float value2,
                                          float, float) {
    // The step is the engine time since the previous render_at. On the first call the previous
    // time is still 0, so the step equals engine_time itself. The stored time moves on after the
    // draw, below.
    delta_time = engine_time - prev_engine_time;
    shadowforest_viewport();
    slider1 = value1;
    slider2 = value2;
    mouse[0] = mouse[1] = 0;
    // Framebuffer 0 is the window's own, the one whose back buffer shadowforest_read_frame reads.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The scene runs a hundredth of a second ahead of the show time, so a window opens that much
    // early: a show time of 29.995 becomes 30.005 and already selects effect1.
    time = static_cast<float>(static_cast<double>(show_time) + 0.01);
    // Set on each render because the full-screen scenes switch the depth test off and leave it
    // off.
    glEnable(GL_DEPTH_TEST);
    shadowforest_draw(show_schedule(time));
    prev_engine_time = engine_time;
    shadowforest_read_frame();
}

// Time advances by a fixed 0.01 a call, whatever dt says; dt reaches the scenes through delta_time
// alone and must not be null. The sliders keep the values of the last render_at, and
// prev_engine_time is not touched.
void Part_ParticleShadowForest::render_step(const double* dt, void*) {
    delta_time = static_cast<float>(*dt);
    shadowforest_viewport();
    mouse[0] = mouse[1] = 0;
    time = static_cast<float>(static_cast<double>(time) + 0.01);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_DEPTH_TEST);
    shadowforest_draw(show_schedule(time));
    shadowforest_read_frame();
}

void Part_ParticleShadowForest::shadowforest_draw(ShowRoutine routine) {
    last_routine = routine;
    switch (routine) {
        case ShowRoutine::fractal1: shadowforest_fractal1(); break;
        case ShowRoutine::effect1: shadowforest_effect1(); break;
        case ShowRoutine::effect2: shadowforest_effect2(); break;
        case ShowRoutine::normaltunnel: shadowforest_normaltunnel(); break;
        case ShowRoutine::holetunnel: shadowforest_holetunnel(); break;
        case ShowRoutine::squaretunnel: shadowforest_squaretunnel(); break;
        case ShowRoutine::effect3: shadowforest_effect3(); break;
        case ShowRoutine::plasma: shadowforest_plasma(); break;
        case ShowRoutine::plasma2: shadowforest_plasma2(); break;
        case ShowRoutine::twirl: shadowforest_twirl(); break;
        case ShowRoutine::twirl2: shadowforest_twirl2(); break;
        case ShowRoutine::particles: shadowforest_particles(); break;
        case ShowRoutine::closing0: shadowforest_closing(0); break;
        case ShowRoutine::closing1: shadowforest_closing(1); break;
        case ShowRoutine::closing3: shadowforest_closing(3); break;
        case ShowRoutine::none:
            // Nothing scheduled: a cleared frame, so the read-back never shows a stale buffer.
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
    }
}

void Prototype_Part::shadowforest_viewport() {
    glViewport(0, 0, out_width, out_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    // The texture matrix belongs to the active unit, so unit 0 must be selected before the
    // identity is loaded. The particle scene leaves its camera matrix there, and this clears it
    // for the next render.
    glActiveTexture(GL_TEXTURE0);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
}

void Prototype_Part::shadowforest_read_frame() {
    // Sets the colour for later clears and does not change the picture being read.
    // ShowRoutine::none clears without choosing a colour of its own, so it uses what was set last.
    glClearColor(0.5f, 0.7f, 0.9f, 0.0f);
    // Only what the window holds is read: a smaller window leaves the rest of the picture black.
    const GlWindow* window = gl_published_window();
    // Without a published window the full output size is read. With one of 1024 x 600, the read
    // covers 1024 x 600 of the 1280 x 720 picture.
    const int32_t w = window ? std::min(out_width, window->width) : out_width;
    const int32_t h = window ? std::min(out_height, window->height) : out_height;
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Rows are spaced by the picture's width even when fewer pixels are read. With a 1024 wide
    // window, row 1 still starts at pixel 1280, where pixel_at looks for it.
    glPixelStorei(GL_PACK_ROW_LENGTH, out_width);
    // With a pack buffer bound, GL would take the pointer in glReadPixels as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (w > 0 && h > 0) glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    show_shader_unbind(shaders);
}

// Row 0 is the bottom of the GL picture. At a width of 1280, pixel (3, 2) is word 2 * 1280 + 3 =
// 2563. Outside the picture the result is 0, which a stored pixel can also hold.
uint32_t Part_ParticleShadowForest::pixel_at(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= out_width || y >= out_height) return 0;
    return frame_words()[static_cast<size_t>(y) * out_width + x];
}

// ---- full-screen scenes ----

void Part_ParticleShadowForest::fullscreen_begin(const ShaderProgram& program) {
    // The quad covers the whole viewport, so this colour stays visible only where the draw writes
    // no pixel.
    glClearColor(1.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    identity_matrices();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // The program must be current before the uniforms are set, because glUniform calls write to
    // the program in use.
    glUseProgram(program.program);
}

// GL reports location -1 for a name the linked program does not use and ignores a value sent
// there. Scenes can therefore share uniform names that some of their shaders lack.
void Part_ParticleShadowForest::set_uniform(const ShaderProgram& program, const char* name, float value) {
    glUniform1f(glGetUniformLocation(program.program, name), value);
}

void Part_ParticleShadowForest::set_common_uniforms(const ShaderProgram& program) {
    glUniform3f(glGetUniformLocation(program.program, "resolution"), SHOW_RESOLUTION[0], SHOW_RESOLUTION[1],
                SHOW_RESOLUTION[2]);
    glUniform3f(glGetUniformLocation(program.program, "mouse"), mouse[0], mouse[1], 0.0f);
    set_uniform(program, "_Bounce", 0.0f);
}

void Part_ParticleShadowForest::fullscreen_quad() {
    // The corners lie at -1 and 1, the edges of clip space, so with identity matrices the quad
    // fills the viewport. Texture coordinates run from (0, 0) at the bottom left to (1, 1) at the
    // top right.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, 0);
    glEnd();
}

// scene_time is in seconds on the scene's own clock, with the window's start already subtracted by
// the caller.
void Part_ParticleShadowForest::single_window_scene(const ShaderProgram& program, float scene_time,
                                                    bool with_slider) {
    fullscreen_begin(program);
    set_uniform(program, "time", scene_time);
    set_common_uniforms(program);
    if (with_slider) set_uniform(program, "_Slider", slider1);
    fullscreen_quad();
}

void Part_ParticleShadowForest::shadowforest_fractal1() { single_window_scene(prog_fractal1, time, true); }
// At time 45 the shader receives 15: the 30 is the start of effect1's window in show_windows. The
// scenes below do the same with their own starts.
void Part_ParticleShadowForest::shadowforest_effect1() { single_window_scene(prog_effect1, time - 30.0f, false); }
void Part_ParticleShadowForest::shadowforest_effect2() { single_window_scene(prog_effect2, time - 60.0f, false); }
void Part_ParticleShadowForest::shadowforest_normaltunnel() {
    single_window_scene(prog_normaltunnel, time - 90.0f, true);
}
void Part_ParticleShadowForest::shadowforest_holetunnel() {
    single_window_scene(prog_holetunnel, time - 120.0f, false);
}
void Part_ParticleShadowForest::shadowforest_squaretunnel() {
    single_window_scene(prog_squaretunnel, time - 150.0f, true);
}
void Part_ParticleShadowForest::shadowforest_effect3() { single_window_scene(prog_effect3, time - 180.0f, false); }
void Part_ParticleShadowForest::shadowforest_plasma() { single_window_scene(prog_plasma, time - 210.0f, true); }
void Part_ParticleShadowForest::shadowforest_plasma2() { single_window_scene(prog_plasma2, time - 240.0f, true); }
void Part_ParticleShadowForest::shadowforest_twirl() { single_window_scene(prog_twirl, time - 270.0f, true); }
void Part_ParticleShadowForest::shadowforest_twirl2() {
    // This scene's clock begins at 20 and not at 0: at time 310 the shader receives 30.
    single_window_scene(prog_twirl2, time - 300.0f + 20.0f, true);
}

void Part_ParticleShadowForest::shadowforest_closing(int32_t mode) {
    // Clamping keeps the index inside the four programs. A mode outside 0 to 3 draws with the
    // nearest one and leaves its time uniform at the last value set.
    const ShaderProgram& program = prog_new[std::clamp(mode, 0, 3)];
    fullscreen_begin(program);
    constexpr float starts[4] = {360.0f, 390.0f, 420.0f, 450.0f};
    if (mode >= 0 && mode <= 3) set_uniform(program, "time", time - starts[mode]);
    // Mode 0 receives a tenth of the slider: 5 arrives as 0.5. The other modes take it as it is.
    set_uniform(program, "_Slider", mode == 0 ? slider1 / 10.0f : slider1);
    set_uniform(program, "_Slider2", slider2);
    set_common_uniforms(program);
    fullscreen_quad();
}

// ---- particles ----

void Part_ParticleShadowForest::shadowforest_particles() {
    ParticleSystem& s = particle_system;
    const float ttime = time - 330.0f;
    const float invocation = static_cast<float>(s.width);
    // Each split context steps its own run's particles when the runs are whole groups of rows
    // and the step program takes its first row: the steps then run beside the others' drawing.
    ParticleShare* share = particle_share_ready();
    // Zero means the particles are stepped on this context. A nonzero name hands the step to the
    // shared contexts, and particle_points_shared then has to account for each run.
    GLuint step_shader = 0;
    if (share && s.program && s.width == s.height && glGetUniformLocation(s.program, "FirstRow") >= 0 &&
        share->steps_split(s.width * s.height, particle_batch, s.width)) {
        // There is room for one name, so attached ends as 1 or 0. With no shader attached there is
        // nothing to hand over, and the step stays here.
        GLsizei attached = 0;
        glGetAttachedShaders(s.program, 1, &attached, &step_shader);
        if (attached != 1) step_shader = 0;
    }
    // Gathers the GL names and timing of this step, so that the same values serve the bind here
    // and the job given to the shared contexts.
    ParticleFrame frame;
    frame.ttime = ttime;
    frame.delta_time = delta_time;
    frame.invocation = invocation;
    std::copy(std::begin(s.particle_buffers), std::end(s.particle_buffers), frame.buffers);
    frame.curl_texture = s.curl_texture;
    frame.voronoi_texture = s.voronoi_texture;
    frame.position_image = s.position_image;
    frame.state_image = s.state_image;
    frame.colour_image = s.colour_image;
    particle_step_bind(s.program, frame);
    glActiveTexture(GL_TEXTURE8);
    glBindTexture(GL_TEXTURE_2D, s.position_image);
    glActiveTexture(GL_TEXTURE9);
    glBindTexture(GL_TEXTURE_2D, s.colour_image);
    // Steps the whole grid before it is drawn. The row count is the width because init makes the
    // grid square, 1024 by 1024.
    if (!step_shader) particle_step_rows(s.program, s.width, 0, s.width);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    identity_matrices();

    const float a = static_cast<float>(static_cast<double>(time) * 0.35);
    // The eye circles the origin at a radius of 1.9 * 3 = 5.7 and a height of 1.9. At 0.35 radians
    // a second, one turn takes about 18 seconds.
    const float sa = 3.0f * std::sin(a), ca = 3.0f * std::cos(a);
    // Unit 0's texture matrix stack serves as a calculator: GLU multiplies projection and view
    // there, and the product is read back for the shader's MVP uniform. GL returns it in column
    // order, so it is uploaded untransposed.
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE0);
    glLoadIdentity();
    gluPerspective(45.0, 1.7777777910232544, 0.01, 250.0);
    gluLookAt(1.9 * sa, 1.9, 1.9 * ca, 0, 0, 0, 0, 1, 0);
    float mvp[16];
    glGetFloatv(GL_TEXTURE_MATRIX, mvp);

    const GLuint draw = prog_particles.program;
    glUseProgram(draw);
    glUniformMatrix4fv(glGetUniformLocation(draw, "MVP"), 1, GL_FALSE, mvp);
    glBindBuffer(GL_ARRAY_BUFFER, s.particle_buffers[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.position_image);
    glUniform1i(glGetUniformLocation(draw, "PositionTexture"), 0);
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.colour_image);
    glUniform1i(glGetUniformLocation(draw, "ColorTexture"), 1);
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE0);
    glUniform1f(glGetUniformLocation(draw, "ttime"), ttime);
    glUniform1f(glGetUniformLocation(draw, "Invocation"), invocation);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound, the null pointer means offset 0 in it, so the glBindBuffer above must
    // come before this call.
    glVertexPointer(4, GL_FLOAT, 0, nullptr);
    if (!particle_points_shared(mvp, frame, step_shader))
        particle_points_draw(particle_draw, s.width * s.height, particle_batch);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Returns null when sharing is off, was refused, or there is no draw program yet. A changed
// context count replaces the running share. A failed start sets particle_share_refused, so the
// attempt is not repeated on each frame.
ParticleShare* Part_ParticleShadowForest::particle_share_ready() {
    if (particle_contexts <= 0 || particle_share_refused || !prog_particles.program) return nullptr;
    if (particle_share && particle_share->contexts() != particle_contexts) particle_share.reset();
    if (!particle_share) {
        particle_share = std::make_unique<ParticleShare>();
        if (!particle_share->start(particle_contexts)) {
            particle_share.reset();
            particle_share_refused = true;
        }
    }
    return particle_share.get();
}

bool Part_ParticleShadowForest::particle_points_shared(const float (&mvp)[16], const ParticleFrame& frame,
                                                       uint32_t step_shader) {
    // False tells the caller to draw the points itself; true means the finished picture is already
    // in the back buffer.
    if (!particle_share_ready()) return false;
    const ParticleSystem& s = particle_system;
    ParticleShareJob job;
    job.vertex_shader = prog_particles.vertex_shader;
    job.fragment_shader = prog_particles.fragment_shader;
    std::copy(std::begin(mvp), std::end(mvp), job.mvp);
    job.frame = frame;
    job.count = s.width * s.height;
    job.batch = particle_batch;
    job.form = particle_draw;
    job.step_shader = step_shader;
    if (step_shader) job.grid_width = s.width;
    // The other contexts see the dispatch's results and the uniforms once this one is done.
    glFinish();
    if (!particle_share->draw(job)) {
        log_line("> show < a shared GL context failed to draw: the particles draw on one");
        // The runs a context did not step are stepped here, each particle once as ever.
        if (step_shader) {
            glUseProgram(s.program);
            for (int32_t i = 0; i < particle_share->contexts(); ++i) {
                int32_t first = 0, end = 0;
                // The run's points become rows by dividing by the width: with a width of 1024,
                // first 262144 is row 256. This is exact because steps were split on the condition
                // that runs are whole groups of rows.
                particle_share->run_points(i, job.count, job.batch, &first, &end);
                if (end > first && !particle_share->run_stepped(i))
                    particle_step_rows(s.program, s.width, first / s.width, (end - first) / s.width);
            }
            // The caller goes on to draw the points on this context and expects the draw program
            // to be current.
            glUseProgram(prog_particles.program);
        }
        // Dropped after the loop above, which still asks the share which runs were stepped.
        particle_share.reset();
        particle_share_refused = true;
        return false;
    }
    // The merged picture into the back buffer, where the read-back finds it.
    const int32_t w = std::min(out_width, particle_share->width()),
                  h = std::min(out_height, particle_share->height());
    // glDrawPixels sends its pixels through the fragment stage, so a bound program, enabled
    // texturing or the depth test could change or reject them. All three are switched off for the
    // copy.
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, particle_share->width());
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Places the image at the window's bottom left directly, without passing through the current
    // matrices.
    glWindowPos2i(0, 0);
    if (w > 0 && h > 0) glDrawPixels(w, h, GL_BGRA, GL_UNSIGNED_BYTE, particle_share->merged.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(prog_particles.program);
    return true;
}

// Smoothed points go through the processor renderer's primitive pipeline, which touches every
// vertex of the current draw each time its small output buffer fills: short draws keep that
// cost linear. Each draw call of its own also pays the state checks and a flush of that
// pipeline; one multi-draw call of the same ranges pays them once. Same points, same order,
// same vertex ids: the same pixels.
void particle_points_draw(ParticleDraw form, int32_t count, int32_t batch) {
    particle_points_range(form, 0, count, batch);
}

void particle_points_range(ParticleDraw form, int32_t begin, int32_t end, int32_t batch) {
    // A batch of 0 or less would keep the loops below from moving forward.
    if (end <= begin || batch <= 0) return;
    if (form == ParticleDraw::calls || !glMultiDrawArrays) {
        // The last batch is cut to what is left: 0 to 10 in batches of 4 draws 4, 4 and 2 points,
        // from 0, 4 and 8.
        for (GLint first = begin; first < end; first += batch)
            glDrawArrays(GL_POINTS, first, std::min(batch, end - first));
        return;
    }
    // One list a thread: the split draw fills them on several at once.
    thread_local std::vector<GLint> firsts, counts;
    // Clearing keeps the capacity, so later draws of the same size on this thread need no new
    // allocation.
    firsts.clear();
    counts.clear();
    for (GLint first = begin; first < end; first += batch) {
        firsts.push_back(first);
        counts.push_back(std::min(batch, end - first));
    }
    glMultiDrawArrays(GL_POINTS, firsts.data(), counts.data(), static_cast<GLsizei>(firsts.size()));
}

// ---- creation and the source's entry points ----

int create_show_scene() {
    // A missing window is not fatal: the result is 1 although no scene exists, and show_player
    // keeps its null scene pointers.
    if (!gl_published_window()) {
        log_line("> show < no GL window: no show scene, orvek renders black");
        return 1;
    }
    auto* scene = new (std::nothrow) Part_ParticleShadowForest();
    if (!scene) {
        log_line("> show < no memory for the show scene");
        return 0;
    }
    // The scene and the size go in before the start, which runs the scene's init.
    show_player.current_part = scene;
    show_player.scene = scene;
    show_player_set_size(show_player, SHOW_WIDTH, SHOW_HEIGHT);
    return show_player_start(show_player) ? 1 : 0;
}

void show_scene_mouse_frame(int32_t part, float show_time, float engine_time, float value1, float value2,
                            float value3, float value4) {
    show_player_frame(show_player, part, show_time, engine_time, value1, value2, value3, value4);
}

void show_scene_end_threads() {
    if (Prototype_Part* part = show_player.current_part) part->end_threads();
}

uint8_t* show_scene_frame_pixels() {
    Prototype_Part* part = show_player.current_part;
    // The pointer leads into the vector's storage, so it holds until pixels is reallocated.
    return part && !part->pixels.empty() ? part->pixels.data() : nullptr;
}

uint8_t* show_scene_held_pixels() {
    Prototype_Part* part = show_player.current_part;
    return part && !part->held_pixels.empty() ? part->held_pixels.data() : nullptr;
}
