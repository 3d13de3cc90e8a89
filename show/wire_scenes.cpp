// The wire and line scenes and their driver.
#include "show/wire_scenes.h"

#include <cmath>
#include <cstdio>

#include "core/log.h"
#include "platform/crt_rand.h"
#include "platform/gl.h"
// GLU after the loader's GL header.
#include <GL/glu.h>
#include "show/camera.h"
#include "show/curve.h"

// Renders one numbered scene per call, with fixed-function GL matrices and colours feeding shader
// programs. The constructor loads the meshes and dancers, init sizes the output, and
// wire_scenes_render_at updates the shared beat and dancer selection before it dispatches to a
// scene and reads the frame back. A scene clears and resets the matrices in frame_begin, places
// its camera, then calls scene_begin, which records the program that set() writes to. That order
// matters: uniforms set before scene_begin would go to the previous scene's program. Much of the
// look comes from drawing a shape filled and then again as lines.
const char* const wire_mesh_files[WIRE_MESH_SLOTS] = {
    "meshes/figure.objt", "meshes/wire1.objt", "meshes/wire2.objt",  "meshes/wire3.objt",
    "meshes/wire4.objt",  "meshes/wire5.objt", "meshes/wire6.objt",  "meshes/wire7.objt",
    "meshes/wire8.objt",  "meshes/wire9.objt", "meshes/wire10.objt", "meshes/wire11.objt",
};

// Running sum that grows by up to 1 per rendered frame and is not reset here; scenes 1 and 4 pass
// it to their programs as beat2.
float wire_beat_pulse = 0.0f;
// Copy of the s3 argument of the current call. dancer() reads it, so it has to be written before a
// scene draws.
float wire_dancer_select = 0.0f;

namespace {
// Turns a missing file into a null pointer, so the show runs on without that dancer; draw_dancer
// and set_frames test for null. Exceptions of other types still reach the constructor's caller.
std::unique_ptr<body> load_dancer(const char* file) {
    try {
        return std::make_unique<body>(file);
    } catch (const fileNotFound&) {
        log_printf("wire scenes: dancer %s not loaded", file);
        return nullptr;
    }
}

constexpr float kWhite[3] = {1, 1, 1}, kBlack[3] = {0, 0, 0};
}  // namespace

// Fills the slots in the order of wire_mesh_files. The scenes address meshes by literal slot
// number, so reordering that table changes what they draw. mesh_load's result is not kept: a file
// that fails still occupies its slot, and the later numbers do not shift. Passing false asks for
// no rebuilt normals.
Part_WireScenes::Part_WireScenes() {
    for (int k = 0; k < WIRE_MESH_SLOTS; ++k) meshes[k].mesh_load(wire_mesh_files[k], false);
    dancerA = load_dancer(WIRE_DANCER_A_FILE);
    dancerB = load_dancer(WIRE_DANCER_B_FILE);
}

void Part_WireScenes::init(ShowPlayer& player) {
    // Zero or negative player sizes fall back to the show's default size.
    out_width = player.width > 0 ? player.width : SHOW_WIDTH;
    out_height = player.height > 0 ? player.height : SHOW_HEIGHT;
    // Four bytes per pixel, zeroed. The cast comes first so that the whole product is computed in
    // size_t: 1920 by 1080 gives 8294400 bytes.
    pixels.assign(static_cast<size_t>(out_width) * 4 * static_cast<size_t>(out_height), 0);
}

// Runs the steps shared by the scenes around one dispatch. s3 has two uses: it selects the dancer,
// and scenes 6, 7 and 9 also take it as a camera control.
void Part_WireScenes::wire_scenes_render_at(int32_t scene, float T, float E, float s1, float s2, float s3, float s4) {
    shadowforest_viewport();
    wire_dancer_select = s3;
    // The scenes read the mouse: the player's, where the show's cursor is.
    ShowInput input;
    input.mouse_x = show_player.mouse_x;
    input.mouse_y = show_player.mouse_y;
    double unread = 0.0;
    float x = static_cast<float>(std::sin(static_cast<double>(E) * 534.0703 / 60));
    // Clamping to 0..1 drops the negative half of the sine, so the sum below never falls.
    x = std::fmax(std::fmin(x, 1.0f), 0.0f);
    const float q = x * x;
    // Adds x to the fifth power, which favours the peak of the beat: x = 0.5 adds 0.03125, x = 1
    // adds 1. The sum advances once per call, so its speed follows the frame rate as well as E.
    wire_beat_pulse = x * q * q + wire_beat_pulse;
    switch (scene) {
    case 0: wire_scene_dancer_rows(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 1: wire_scene_sculpture(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 2: wire_scene_dancer_floor(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 3: wire_scene_stack(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 4: wire_scene_pair(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 5: wire_scene_row(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 6: wire_scene_small_grid(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 7: wire_scene_single(&unread, &input, s1, s2, s3, s4, T, E); break;
    case 9: wire_scene_large_grid(&unread, &input, s1, s2, s3, s4, T, E); break;
    // Numbers without a case, 8 among them, run no frame_begin and so clear nothing here, but
    // still pass through the unbind and the frame read below.
    default: break;
    }
    show_shader_unbind(shaders);
    shadowforest_read_frame();
}

// ---- shared steps ----

void Part_WireScenes::frame_begin(int scene, double fovy) {
    // Common start of a scene: clears, sets the projection and leaves MODELVIEW current at
    // identity, so that the scene's gluLookAt can multiply straight onto it. The scene number
    // affects the clear colour and the blending.
    glDisable(GL_CULL_FACE);
    show_shader_unbind(shaders);
    if (scene == 0)
        glClearColor(0.2f, 0.0f, 0.2f, 0.0f);
    else
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene == 6 || scene == 7 || scene == 9) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is fixed at 16:9 whatever out_width and out_height are. Geometry more than 150
    // units from the eye is clipped.
    gluPerspective(fovy, 1.7777777777777777, 0.1, 150.0);
    glMatrixMode(GL_TEXTURE);
    // glLoadIdentity on the texture matrix affects the active unit, so unit 0 is selected before
    // it.
    glActiveTexture(GL_TEXTURE0);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// After the camera: depth on, culling off, the scene's program bound.
void Part_WireScenes::scene_begin(int program) {
    glEnable(GL_DEPTH_TEST);
    // Several scenes mirror an axis with a negative scale, which reverses the winding; with
    // culling on, their front faces would vanish.
    glDisable(GL_CULL_FACE);
    program_ = program;
    show_shader_bind(shaders, program);
}

void Part_WireScenes::set(const char* uniform, float value) { show_shader_set_float(shaders, program_, uniform, value); }

// Below 0.5 picks dancerA; 0.5 and above picks dancerB. Null when that file did not load.
body* Part_WireScenes::dancer() const { return wire_dancer_select < 0.5f ? dancerA.get() : dancerB.get(); }

void Part_WireScenes::draw_dancer() {
    if (body* b = dancer()) b->body_draw(&meshes[0], 1.0, 1.0, 1.0);
}

// Writes to both dancers, so the frame is right whichever one dancer() returns. The value stays
// until the next call, hence it is set before draw_dancer.
void Part_WireScenes::set_frames(double frame) {
    if (dancerA) dancerA->frame = static_cast<float>(frame);
    if (dancerB) dancerB->frame = static_cast<float>(frame);
}

// Scenes 0 and 2 build this curve and drop it: nothing draws it.
void Part_WireScenes::build_unused_curve(double my) const {
    Curve curve;
    TaggedVec3 dir{1, 0.1f, 0.0f, 0.0f}, p{1, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 100; ++i) {
        tvec_rotate_euler(dir, 0.0, 0.0, 0.01 * my);
        tvec_add(p, dir, p);
        curve.points.push_back(p);
        curve.radii.push_back({1, 0.5f, 0.0f, 0.0f});
        ++curve.count;
    }
}

// Draws one dancer filled, optionally a flattened black copy, then the same pose as lines. The
// scale and rotation stay on the matrix stack's top, so callers wrap this in push and pop. Line
// width is the caller's. _dat_x is 0 for the filled passes and 1 for the lines.
void Part_WireScenes::figure_pass(double mx, double ttime, double frame, const float* bodyColour,
                                  const float* lineColour, bool shadow) {
    set("_dat_x", 0.0f);
    set("PosY", static_cast<float>(mx));
    set("ttime", static_cast<float>(ttime));
    set_frames(frame);
    glScalef(0.04f, -0.04f, 0.04f);
    glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
    glColor3fv(bodyColour);
    draw_dancer();
    if (shadow) {
        glPushMatrix();
        // The offset is in the dancer's scaled units with y mirrored: -5.5 times -0.04 is +0.22.
        // That is just short of the stripes at 0.25 in scene 2, so the two do not share a plane.
        glTranslatef(0.0f, -5.5f, 0.0f);
        // A y scale of 0 squashes the figure into a flat silhouette.
        glScalef(1.0f, 0.0f, 1.0f);
        glColor3f(0.0f, 0.0f, 0.0f);
        draw_dancer();
        glPopMatrix();
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    set("_dat_x", 1.0f);
    glColor3fv(lineColour);
    draw_dancer();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The white wireframe over a filled pass; the polygon mode is back to FILL afterwards.
static void white_wireframe(const TextMesh& mesh, int32_t object, float width) {
    glLineWidth(width);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1.0f, 1.0f, 1.0f);
    mesh.mesh_draw_range(object);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// ---- scenes 9 and 6: a lattice of one mesh ----

void Part_WireScenes::grid(int32_t n, int mesh, int program, float T, float E, float s1, float s2, float s3, double mx) {
    // s3 is subtracted twice, so it moves the eye by 2 per unit: at T = 50 and s3 = 1 the eye is
    // at about 16.83 - 2 = 14.83. The up vector of -1 turns the picture upside down, as in several
    // other scenes.
    gluLookAt(0.0, 0.0, 20.0f * std::sin(T / 50.0f) - s3 - s3, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0);
    glRotatef(10.0f * T, 1.23f, 2.0f, 1.77f);
    scene_begin(program);
    set("ttime", T);
    set("_dat_x", static_cast<float>(mx));
    show_shader_bind(shaders, program_);
    crt_rand();
    const float limit = static_cast<float>(n);
    // The steps are whole floats and therefore exact, so the end value is included. n = 1 gives 3
    // per axis and 27 draws; n = 10 gives 21 per axis and 9261 draws, which makes the loop body
    // costly to extend.
    for (float X = -limit; X <= limit; X += 1.0f)
        for (float Y = -limit; Y <= limit; Y += 1.0f)
            for (float Z = -limit; Z <= limit; Z += 1.0f) {
                glPushMatrix();
                float x = 4.0f * X, y = 4.0f * Y, z = 4.0f * Z;
                // Above zero, s3 makes the copies swing about their lattice points by up to 10 *
                // s3 on each axis. The phase depends on X, Y and Z, so neighbours move out of
                // step.
                if (s3 > 0.0f) {
                    const float A = 10.0f * s3;
                    x = A * std::sin(T + X + Y + Z) + 4.0f * X;
                    y = A * std::sin(T + X - Y + 2.0f * Z) + 4.0f * Y;
                    z = A * std::cos(T - X - Y - Z) + 4.0f * Z;
                }
                glTranslatef(x, y, z);
                glScalef(2.0f, 2.0f, 2.0f);
                set("ttimebeat", E);
                set("Slider0", s1);
                set("Slider1", s2);
                glColor3f(1.0f, 0.75f, 0.0f);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                set("fog", 0.0f);
                meshes[mesh].mesh_draw_range(-1);
                glPopMatrix();
            }
    show_shader_unbind(shaders);
}

void Part_WireScenes::wire_scene_large_grid(void*, const ShowInput* input, float s1, float s2, float s3, float,
                                            float T, float E) {
    frame_begin(9, 45.0);
    // 21 copies per axis of mesh slot 11, drawn with program 9.
    grid(10, 11, 9, T, E, s1, s2, s3, input->mouse_x);
}

void Part_WireScenes::wire_scene_small_grid(void*, const ShowInput* input, float s1, float s2, float s3, float,
                                            float T, float E) {
    frame_begin(6, 45.0);
    // Three copies per axis of mesh slot 9, drawn with program 7.
    grid(1, 9, 7, T, E, s1, s2, s3, input->mouse_x);
}

// ---- scene 7: one mesh turning ----

void Part_WireScenes::wire_scene_single(void*, const ShowInput* input, float s1, float s2, float s3, float, float T,
                                        float E) {
    frame_begin(7, 45.0);
    // s3 carries the eye along z through the origin to the far side: 0 gives z = 20, 1 gives z =
    // -20.
    gluLookAt(0.0, 0.0, 20.0f - 40.0f * s3, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0);
    // The axis depends on T too, so the mesh tumbles instead of spinning evenly: at T = 1 the axis
    // is (5.23, 2, 1.77), and later the fixed z part matters less and less.
    glRotatef(20.0f * T, 5.23f * T, 2.0f * T, 1.77f);
    scene_begin(8);
    set("ttime", T);
    set("_dat_x", static_cast<float>(input->mouse_x));
    show_shader_bind(shaders, program_);
    crt_rand();
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 0.0f);
    glScalef(2.0f, 2.0f, 2.0f);
    set("ttimebeat", E);
    set("Slider0", s1);
    set("Slider1", s2);
    glColor3f(1.0f, 0.75f, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    set("fog", 0.0f);
    meshes[10].mesh_draw_range(-1);
    glPopMatrix();
    show_shader_unbind(shaders);
}

// ---- scene 5: four copies in a row ----

void Part_WireScenes::wire_scene_row(void*, const ShowInput* input, float s1, float s2, float, float, float T,
                                     float E) {
    frame_begin(5, 45.0);
    if (T < 20.0f)
        gluLookAt(15.0, 0.0, 4.0, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0);
    else
        gluLookAt(1.25, 1.5, 44.0, 1.25, 1.5, 0.0, 0.0, -1.0, 0.0);
    scene_begin(6);
    set("ttime", T);
    set("_dat_x", static_cast<float>(input->mouse_x));
    // The row slides along z by one unit per unit of T. With copies at -28, -14, 0 and 14, the
    // foremost reaches the second camera's z of 44 at T = 40.
    glTranslatef(0.0f, -3.0f, T - 10.0f);
    for (int i = -2; i <= 1; ++i) {
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, 14.0f * i);
        show_shader_bind(shaders, 6);
        set("ttimebeat", E);
        set("Slider0", s1);
        set("Slider1", s2);
        // The black fill goes first to cover the lines of whatever lies behind it; the white lines
        // then follow. fog is 0 for the fill and carries the copy's index for the lines.
        glColor3f(0.0f, 0.0f, 0.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        set("fog", 0.0f);
        meshes[7].mesh_draw_range(-1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        set("fog", static_cast<float>(i));
        glLineWidth(3.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        meshes[7].mesh_draw_range(-1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glPopMatrix();
    }
    show_shader_unbind(shaders);
}

// ---- scene 4: a mesh, its copy above and a dancer ----

void Part_WireScenes::wire_scene_pair(void*, const ShowInput* input, float s1, float s2, float, float, float T,
                                      float E) {
    frame_begin(4, 65.0);
    const double t = T;
    if (T < 16.0f) {
        // Orbits at radius 10 until T = 16. After that the orbit is 15 wide, runs backwards at
        // half the rate, and the target climbs 1.2 per unit of T: y is -2 at 16 and 10 at 26.
        gluLookAt(10.0 * std::sin(0.1 * t), 2.0, 10.0 * std::cos(0.1 * t), 0.0, 0.0, 0.0, 0.0, -1.0, 0.0);
    } else if (T > 16.0f) {
        const double u = 0.1 - 0.05 * t;
        gluLookAt(15.0 * std::sin(u), 10.0, 15.0 * std::cos(u), 0.0, 1.2 * (t - 16.0) - 2.0, 0.0, 0.0, -1.0, 0.0);
    }
    scene_begin(5);
    glEnable(GL_DEPTH_TEST);
    const double mx = input->mouse_x;
    auto uniforms = [&](double ttime) {
        set("ttimebeat", E);
        set("Slider0", s1);
        set("Slider1", s2);
        set("ttime", static_cast<float>(ttime));
        set("_dat_x", 0.0f);
        set("PosY", static_cast<float>(mx));
        set("fog", 0.0f);
        set("beat2", wire_beat_pulse);
    };
    auto copy_pass = [&] {
        glColor3f(0.0f, 0.0f, 0.0f);
        meshes[6].mesh_draw_range(-1);
        white_wireframe(meshes[6], -1, 5.0f);
    };
    glPushMatrix();
    uniforms(T);
    copy_pass();
    glPopMatrix();
    if (T > 16.0f) {
        glPushMatrix();
        glTranslatef(0.0f, 19.5f, 0.0f);
        show_shader_bind(shaders, 5);
        // The upper copy gets a time 0.3 behind the lower one, so its time-driven motion trails.
        uniforms(t - 0.3);
        copy_pass();
        glPopMatrix();
    }
    set("_dat_x", 1.0f);
    glScalef(0.155f, 0.155f, 0.155f);
    // The translation comes after the scale, so the dancer rises 5 * 0.155 = 0.775 per unit of T,
    // passing y = 0 at T = 27.
    glTranslatef(0.0f, (T - 16.0f - 11.0f) * 5.0f, 0.0f);
    glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
    // Pose frame, about 9.92 per unit of T: T = 24 gives 168 * 85 / 60 = 238.
    set_frames(static_cast<double>(7.0f * T) * 85.0 / 60.0);
    if (T > 16.0f) {
        glColor3f(0.0f, 0.0f, 0.0f);
        draw_dancer();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // No width is set for these lines: the 5.0 left by white_wireframe in copy_pass still
        // applies.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor3f(1.0f, 1.0f, 1.0f);
        draw_dancer();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    show_shader_unbind(shaders);
}

// ---- scene 3: a stack of shrinking copies ----

void Part_WireScenes::wire_scene_stack(void*, const ShowInput* input, float s1, float s2, float, float, float T,
                                       float E) {
    frame_begin(3, 35.0);
    gluLookAt(0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    scene_begin(4);
    glEnable(GL_DEPTH_TEST);
    // From 1115 onwards the frame stays at the cleared background.
    if (T < 1115.0f) {
        glScalef(-2.0f, 2.0f, 2.0f);
        for (int i = 0; i < 8; ++i) {
            glPushMatrix();
            glTranslatef(0.0f, static_cast<float>(i), 0.0f);
            // Shrinks by 0.375 per step, from 4 at i = 0 to 1.375 at i = 7. Seen from above, the
            // higher and smaller copies leave the rims of the lower ones visible.
            const float s = static_cast<float>(4.0 - (3 * i) * 0.125);
            glScalef(s, s, s);
            glScalef(1.1f, 1.1f, 1.1f);
            show_shader_bind(shaders, 4);
            set("ttimebeat", E);
            set("Slider0", s1);
            set("Slider1", s2);
            set("ttime", T);
            set("_dat_x", 0.0f);
            set("PosY", static_cast<float>(input->mouse_x));
            set("fog", static_cast<float>(i));
            const double x = static_cast<double>(T) - 0.5 * i;
            // Each copy runs half a unit of T behind the one below, so a change of object climbs
            // the stack. At T = 5, copies 0 to 5 (x from 5 to 2.5) show object 1, while copies 6
            // and 7 (2 and 1.5) still show object 2.
            const int32_t object = x > 6.25 ? 0 : (x > 2.25 ? 1 : 2);
            glColor3f(0.0f, 0.0f, 0.0f);
            meshes[8].mesh_draw_range(object);
            glColor3f(1.0f, 1.0f, 1.0f);
            glLineWidth(1.0f);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            meshes[8].mesh_draw_range(object);
            if (i == 7) {
                glLineWidth(2.0f);
                set("fog", 8.0f);
                glScalef(1.0f, 1.0f, 1.0f);
                glColor3f(1.0f, 1.0f, 1.0f);
                // Redraws the top copy's lines over everything drawn so far. The depth test is
                // switched back on straight after, because the setting outlives the frame.
                glDisable(GL_DEPTH_TEST);
                meshes[8].mesh_draw_range(object);
                glEnable(GL_DEPTH_TEST);
            }
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glPopMatrix();
        }
    }
    // Leaves the generator at a fixed point, so numbers drawn after this scene do not depend on
    // what was drawn before it.
    crt_srand(622);
    show_shader_unbind(shaders);
}

// ---- scene 1: meshes in five time bands ----

void Part_WireScenes::wire_scene_sculpture(void*, const ShowInput* input, float s1, float s2, float, float, float T,
                                           float E) {
    frame_begin(1, 35.0);
    gluLookAt(0.0, 15.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    if (T < 15.0f) glRotatef(10.0f * T, 0.0f, 1.0f, 0.0f);
    scene_begin(2);
    set("beat2", wire_beat_pulse);
    const double t = T;
    auto band_uniforms = [&] {
        show_shader_bind(shaders, 2);
        set("ttimebeat", E);
        set("Slider0", s1);
        set("Slider1", s2);
        set("ttime", T);
        set("PosY", static_cast<float>(input->mouse_x));
    };
    // Black, then tinted, then a white wireframe of one object of mesh 8.
    auto three_passes = [&](int32_t object, float k) {
        set("_dat_x", k);
        set("fog", k);
        glColor3f(0.0f, 0.0f, 0.0f);
        meshes[8].mesh_draw_range(object);
        set("_dat_x", 1.0f);
        // fog keeps the copy's index through the tinted and white passes; _dat_x alone changes to
        // 1.
        glColor3f(1.0f, 0.1f, 0.3f);
        meshes[8].mesh_draw_range(object);
        white_wireframe(meshes[8], object, 4.0f);
    };
    if (T < 15.0f) {
        band_uniforms();
        glScalef(2.0f, 2.0f, 2.0f);
        glScalef(1.1f, 1.1f, 1.1f);
        glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
        set("_dat_x", 0.0f);
        set("fog", 0.0f);
        glColor3f(0.0f, 0.0f, 0.0f);
        meshes[1].mesh_draw_range(-1);
        set("_dat_x", 1.0f);
        glColor3f(1.0f, 0.1f, 0.3f);
        meshes[1].mesh_draw_range(-1);
        glColor3f(1.0f, 1.0f, 1.0f);
        // Enlarges just the lines, so they form a shell outside the solid: 2.2 overall for the
        // fills, 2.64 for the wireframe.
        glScalef(1.2f, 1.2f, 1.2f);
        glLineWidth(2.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        meshes[1].mesh_draw_range(-1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    } else if (T > 15.0f && T < 35.0f) {
        band_uniforms();
        glPushMatrix();
        glScalef(2.0f, 2.0f, 2.0f);
        // There is no push inside the loop, so scale, drift and turn build up from copy to copy:
        // the scale is 2.2 at i = 0 and about 3.22 at i = 4. The pair around the loop undoes it
        // all.
        for (int i = 0; i < 5; ++i) {
            glScalef(1.1f, 1.1f, 1.1f);
            glTranslatef(static_cast<float>(0.3 * std::sin(0.6 * t)), 0.0f, static_cast<float>(0.3 * std::cos(0.78 * t)));
            glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
            set("_dat_x", 0.0f);
            set("fog", static_cast<float>(i));
            glColor3f(0.0f, 0.0f, 0.0f);
            meshes[1].mesh_draw_range(-1);
            set("_dat_x", 1.0f);
            glColor3f(1.0f, 1.0f, 1.0f);
            if (i == 4) {
                // Applies to mesh 2 and also to the last wireframe of mesh 1 below, since nothing
                // restores the matrix between them.
                glScalef(2.0f, 2.0f, 2.0f);
                meshes[2].mesh_draw_range(-1);
            }
            white_wireframe(meshes[1], -1, 2.0f);
        }
        glPopMatrix();
    } else if (T > 35.0f && T < 53.0f && T != 44.0f) {
        band_uniforms();
        // Start time of the current half of the band. The climb of 1.3 per unit of T restarts at
        // 44: it nears 11.7 just before, then begins again from 0.
        const float S = T < 44.0f ? 35.0f : 44.0f;
        glTranslatef(0.0f, static_cast<float>(1.3 * static_cast<double>(T - S)), 0.0f);
        glScalef(2.0f, 2.0f, 2.0f);
        for (int k = 0; k < 22; ++k) {
            glPushMatrix();
            glTranslatef(0.0f, 0.5f, 0.0f);
            glRotatef(static_cast<float>(45.0 * k + 20.0 * t), 0.0f, 1.0f, 0.0f);
            // Copies grow around a common axis, from 1 at k = 0 to 5.2 at k = 21, each turned 45
            // degrees further than the last.
            const float s = 1.0f + 0.2f * k;
            glScalef(s, s, s);
            glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
            three_passes(2, static_cast<float>(k));
            glPopMatrix();
        }
    } else if (T > 53.0f && T < 82.0f) {
        band_uniforms();
        glTranslatef(0.0f, (T - 53.0f) + 5.0f, 0.0f);
        glScalef(1.0f, 1.0f, 1.0f);
        for (int k = 0; k < 22; ++k) {
            glPushMatrix();
            glRotatef(static_cast<float>(45.0 * k - 30.0 * t), 0.0f, 1.0f, 0.0f);
            // Being applied after the turn, the offset of 1 swings around the axis, so the copies
            // form a spiral staircase with 8 steps to a turn, each 2 units lower. The group rises
            // 1 per unit of T, so copy k comes level with the eye at T = 63 + 2k.
            glTranslatef(1.0f, -2.0f * k, 0.0f);
            glScalef(1.0f, 1.0f, 1.0f);
            glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
            three_passes(0, static_cast<float>(k));
            glPopMatrix();
        }
    }
    crt_srand(622);
    show_shader_unbind(shaders);
}

// ---- scene 2: one row of dancers over floor stripes ----

void Part_WireScenes::wire_scene_dancer_floor(void*, const ShowInput* input, float s1, float s2, float, float s4,
                                              float T, float E) {
    frame_begin(2, 15.0);
    const double t = T;
    if (T < 20.0f)
        gluLookAt(15.0 * std::cos(0.2 * t) - t, -1.0, 15.0 * std::sin(0.2 * t), -t, -1.0, 0.0, 0.0, 1.0, 0.0);
    else if (T > 20.0f && T < 35.0f)
        gluLookAt((-t - 12.0) - 0.4 * (t - 20.0), 0.0, 0.0, -t, -1.7, 0.0, 0.0, 1.0, 0.0);
    else if (T > 35.0f)
        gluLookAt(-t, 0.0, 19.8, -t, -1.7, 0.0, 0.0, 1.0, 0.0);
    scene_begin(3);
    const double mx = input->mouse_x;
    set("ttimebeat", E);
    set("ttime", T);
    set("_dat_x", static_cast<float>(mx));
    set("Slider0", s1);
    set("Slider1", s2);
    build_unused_curve(input->mouse_y);
    glLineWidth(2.0f);
    glEnable(GL_DEPTH_TEST);
    // The stripes appear below 0.15 alone, which is also within the range that gives five dancers.
    if (s4 < 0.15f) {
        set("Active", 0.0f);
        glDisable(GL_CULL_FACE);
        for (int i = 0; i < 5; ++i) {
            glPushMatrix();
            glTranslatef(0.0f, 0.25f, 0.0f);
            glBegin(GL_QUADS);
            // Fades with distance from the middle: g runs from 1.0 at i = 0 to 0.2 at i = 4. For i
            // = 2 it is 0.6, giving the colour (0.24, 0, 0.12) on the strips from 2 to 2.5 on both
            // sides of z = 0.
            const float g = static_cast<float>(1.0 - i / 5.0);
            glColor3f(0.4f * g, 0.0f, 0.2f * g);
            const float a = static_cast<float>(i), b = static_cast<float>(i + 0.5);
            glVertex3f(-1000.0f, 0.0f, -a), glVertex3f(1000.0f, 0.0f, -a);
            glVertex3f(1000.0f, 0.0f, -b), glVertex3f(-1000.0f, 0.0f, -b);
            glVertex3f(-1000.0f, 0.0f, a), glVertex3f(1000.0f, 0.0f, a);
            glVertex3f(1000.0f, 0.0f, b), glVertex3f(-1000.0f, 0.0f, b);
            glEnd();
            glPopMatrix();
        }
    }
    set("Active", 1.0f);
    show_shader_bind(shaders, 3);
    set("ttimebeat", E);
    set("Slider0", s1);
    set("Slider1", s2);
    // One dancer above 0.75, three above 0.5, otherwise five, since the loop runs from -n to n.
    const int n = s4 > 0.75f ? 0 : (s4 > 0.5f ? 1 : 2);
    static constexpr float kLine[3] = {0.5f, 1.0f, 1.0f};
    for (int j = -n; j <= n; ++j) {
        glPushMatrix();
        // Dancers stand in a V: those further from the middle sit 2 units further back per step
        // and 2 to the side.
        glTranslatef(2.0f * std::abs(j) - T, 0.0f, 2.0f * j);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Offsets keep the poses apart: at T = 10 the middle dancer is at frame 160, j = -2 at
        // 139.8 and j = 2 at 180.2.
        figure_pass(mx, t - 0.05 * std::abs(j), 10.1 * j + static_cast<double>(6.0f * T + 100.0f), kWhite, kLine, true);
        glPopMatrix();
    }
    glDisable(GL_BLEND);
    show_shader_unbind(shaders);
}

// ---- scene 0: two rows of dancers ----

void Part_WireScenes::wire_scene_dancer_rows(void*, const ShowInput* input, float s1, float s2, float, float,
                                             float T, float E) {
    frame_begin(0, 15.0);
    // The eye moves with the first row, which therefore stays put on screen, while the second row
    // has fixed positions and slides past. The view is level at y = -2, so the top edge of the
    // rectangle below falls at mid-height.
    gluLookAt(-T, -2.0, 36.0, -T, -2.0, 0.0, 0.0, 1.0, 0.0);
    scene_begin(1);
    const double mx = input->mouse_x, t = T;
    set("ttimebeat", E);
    set("Slider0", s1);
    set("Slider1", s2);
    set("ttime", T);
    set("_dat_x", static_cast<float>(mx));
    build_unused_curve(input->mouse_y);
    glLineWidth(2.0f);
    glEnable(GL_DEPTH_TEST);
    set("Active", 0.0f);
    glBegin(GL_QUADS);
    glColor3f(0.4f, 0.0f, 0.2f);
    glVertex3f(-100.0f, -2.0f, -1.0f), glVertex3f(100.0f, -2.0f, -1.0f);
    glVertex3f(100.0f, -20.0f, -1.0f), glVertex3f(-100.0f, -20.0f, -1.0f);
    glEnd();
    set("Active", 1.0f);
    show_shader_bind(shaders, 1);
    set("ttimebeat", E);
    set("Slider0", s1);
    set("Slider1", s2);
    static constexpr float kBlue[3] = {0, 0, 1}, kGreen[3] = {0, 1, 0};
    for (int j = -3; j <= 2; ++j) {
        glPushMatrix();
        // Six dancers, 2 units apart, moving with the camera.
        glTranslatef(2.0f * j - T, 0.0f, 0.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        set("_fft", 0.0f);
        figure_pass(mx, t + 0.4 * j, 10.1 * j + (static_cast<double>(7.0f * T) * 85.0 / 60.0 + 100.0), kBlue, kGreen,
                    false);
        glPopMatrix();
    }
    for (int j = -10; j <= 1; ++j) {
        glPushMatrix();
        // Twelve black figures at z = 20, nearer the eye at z = 36 and at twice the scale of the
        // first row.
        glTranslatef(2.0f * j, 3.0f, 20.0f);
        set("_fft", 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        set("_dat_x", 0.0f);
        set("PosY", static_cast<float>(mx));
        set("ttime", static_cast<float>(t + 0.4 * j));
        // One constant frame gives the whole row the same pose; what differs between the figures
        // is their place and the ttime set above.
        set_frames(6.4);
        glScalef(0.08f, -0.08f, 0.08f);
        glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
        glColor3fv(kBlack);
        draw_dancer();
        glPopMatrix();
    }
    glDisable(GL_BLEND);
    show_shader_unbind(shaders);
}
