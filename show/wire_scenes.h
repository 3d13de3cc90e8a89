// The wire and line scenes: nine small 3D scenes of meshes drawn solid and as wireframes and of
// motion-capture dancers, chosen by scene number, and their driver with the shared beat pulse.
// Thread: the GL context's thread (the core thread).
#pragma once
#include <cstdint>
#include <memory>

#include "show/body.h"
#include "show/scene/scene.h"
#include "show/text_mesh.h"

constexpr int WIRE_MESH_SLOTS = 12;
// The files the constructor loads, relative to the working directory (the run folder).
extern const char* const wire_mesh_files[WIRE_MESH_SLOTS];
constexpr const char* WIRE_DANCER_A_FILE = "dancers/dancer_a.bvh";
constexpr const char* WIRE_DANCER_B_FILE = "dancers/dancer_b.bvh";

// Running sum of beat pulses (sent as "beat2") and the third slider of the latest driver call,
// which picks the dancer (below 0.5 dancerA). Written only by wire_scenes_render_at.
extern float wire_beat_pulse;
extern float wire_dancer_select;

class Part_WireScenes : public Prototype_Part {
public:
    // Loads the twelve mesh slots and the two dancers from the run folder's files; a dancer
    // that cannot be loaded stays absent (logged) and the scenes skip it.
    Part_WireScenes();
    void render_at(int32_t part, float show_time, float engine_time, float value1, float value2, float value3,
                   float value4) override {
        wire_scenes_render_at(part, show_time, engine_time, value1, value2, value3, value4);
    }
    void render_step(const double*, void*) override {}
    // The output size of the player (1280 x 720 when it has none) and the pixel buffer.
    void init(ShowPlayer& player) override;

    void wire_scenes_render_at(int32_t scene, float T, float E, float s1, float s2, float s3, float s4);

    // The scene routines: an unread pointer, the input, the sliders, show and engine time.
    void wire_scene_dancer_rows(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_sculpture(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_dancer_floor(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_stack(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_pair(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_row(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_small_grid(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_single(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);
    void wire_scene_large_grid(void*, const ShowInput* input, float s1, float s2, float s3, float s4, float T, float E);

    std::unique_ptr<body> dancerA;
    std::unique_ptr<body> dancerB;
    TextMesh meshes[WIRE_MESH_SLOTS];

private:
    void frame_begin(int scene, double fovy);
    void scene_begin(int program);
    void set(const char* uniform, float value);
    body* dancer() const;
    void draw_dancer();
    void set_frames(double frame);
    void build_unused_curve(double my) const;
    void figure_pass(double mx, double ttime, double frame, const float* bodyColour, const float* lineColour,
                     bool shadow);
    void grid(int32_t n, int mesh, int program, float T, float E, float s1, float s2, float s3, double mx);

    int program_ = 0;  // the program number the current scene bound
};
