// "mk-3d": the model viewer source. Two software-3D models from the list "3dview\list.txt",
// each placed, turned, scaled, morphed and drawn by its own keys, with dots on their
// vertices and lines between them.
//
// Threads: MSG_LOAD, MSG_POSTLOAD, MSG_DEFAULTS, MSG_INPUT, MSG_PARSE, MSG_SAVE and MSG_CLOSE
// on the core thread; MSG_RENDER on the slot's render thread, up to four at once. The
// module-wide tables are written only while loading; afterwards each render touches only its
// own slot's model records and per-context tables. Sequence start times and the dot styles
// are shared between renders, so they are atomics.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/registry.h"
#include "gfx/model3d/model3d.h"

struct Picture;

struct Mk3dState {
    int32_t model, model_txt, model_line;
    uint8_t model_tmap, model_on, model_flat;
    int32_t model_flat_level;
    uint8_t model_dots;
    int32_t model_alfa, model_dots_alfa;
    int32_t scale, scale_time, scale_amp;
    int32_t hor_s, hor_e;
    int32_t pos_x, pos_xs, pos_xa, pos_y, pos_ys, pos_ya, pos_z, pos_zs, pos_za;
    int32_t rot_x, rot_xs, rot_xa, rot_xadd, rot_y, rot_ys, rot_ya, rot_yadd, rot_z, rot_zs, rot_za, rot_zadd;
    int32_t pos_x_add, pos_y_add, pos_z_add;
    int32_t pos_x_add_start, pos_y_add_start, pos_z_add_start;
    int32_t model2, model2_txt, model2_line;
    uint8_t model2_tmap, model2_on, model2_flat;
    int32_t model2_flat_level;
    uint8_t model2_dots;
    int32_t model2_alfa, model2_dots_alfa;
    int32_t scale2, scale_time2, scale_amp2;
    int32_t hor_s2, hor_e2;
    int32_t pos_x2, pos_xs2, pos_xa2, pos_y2, pos_ys2, pos_ya2, pos_z2, pos_zs2, pos_za2;
    int32_t rot_x2, rot_xs2, rot_xa2, rot_xadd2, rot_y2, rot_ys2, rot_ya2, rot_yadd2, rot_z2, rot_zs2, rot_za2,
        rot_zadd2;
    int32_t render_effect, render2_effect, render_effect_level, render2_effect_level;
    uint8_t merge_on, merge_dir;
    int32_t merge_line, merge_skip, merge_alfa;
    uint8_t merge_dots;
    int32_t merge_dots_alfa;
    uint8_t keep_bg, clear_bg;
    int32_t levels;
    uint8_t col1_r, col1_g, col1_b, col2_r, col2_g, col2_b, col3_r, col3_g, col3_b, col4_r, col4_g, col4_b, col5_r,
        col5_g, col5_b;
    uint8_t overlay;
    uint8_t fft_distort;
    int32_t distort_level, distort_type, distort_style;
    uint8_t distort_component, distort_dir;
    uint8_t obj_morph;
    int32_t obj_morph_type, obj_morph_level, obj_morph_speed, obj_morph_start;
    uint8_t fft2_distort;
    int32_t distort2_level, distort2_type, distort2_style;
    uint8_t distort2_component, distort2_dir;
    uint8_t obj2_morph;
    int32_t obj2_morph_type, obj2_morph_level, obj2_morph_speed, obj2_morph_start;
    int32_t master_rot_x, master_rot_y, master_rot_z, master_pos_x, master_pos_y, master_pos_z, master_scale,
        master_morph_time;
    int32_t master_morph_start;
    int32_t master_hor_s;
    uint8_t master_on, master_obj1_on, master_obj2_on;
    uint8_t show_effect_obj1, show_effect_obj2;
    int32_t show_effect_obj1_time, show_effect_obj2_time;
    int32_t show_effect_obj1_start, show_effect_obj2_start;
    int32_t fft_bins, fft_gain, fft_floor;
};

extern Mk3dState mk3d_state;

// ---- model list and sequences ----
constexpr int MK3D_MAX_MODELS = 100;
constexpr int MK3D_MAX_SEQUENCES = 20;
constexpr int MK3D_MAX_SEQUENCE_LINES = 20;
constexpr int MK3D_COPIES = 3;  // 0 model 1's, 1 model 2's, 2 the work copy
constexpr int MK3D_SLOTS = 4;

struct Mk3dSlotModels {
    Model3D slot[MK3D_SLOTS];
};
struct Mk3dSequence {
    std::atomic<int32_t> start{-1};  // ms; -1 not started
    int32_t line_count = 0;
    int32_t durations[MK3D_MAX_SEQUENCE_LINES] = {};
    int32_t lines[MK3D_MAX_SEQUENCE_LINES] = {};
    int32_t repeat = 0;
};
extern Mk3dSlotModels mk3d_models[MK3D_COPIES][MK3D_MAX_MODELS];
extern int32_t mk3d_model_count;
extern int32_t mk3d_line_sequence[MK3D_MAX_MODELS];
extern Mk3dSequence mk3d_sequences[MK3D_MAX_SEQUENCES];
extern int32_t mk3d_last_sequence;

// Reads "3dview\list.txt" and loads every model it names (twelve records per line).
void mk3d_load_models();
// Forgets every model line and sequence (tests reload another list).
void mk3d_unload_models();

// ---- textures ----
constexpr int MK3D_MAX_TEXTURES = 256;
extern Picture* mk3d_textures[MK3D_MAX_TEXTURES];
extern int32_t mk3d_texture_count;

// ---- parameter lines ----
struct DotStyle {
    std::atomic<int32_t> col{0}, size{8}, size_wrap{0}, sin{5000}, amp{0}, mul{0}, zsub{0}, size_sin{5000},
        size_amp{0}, size_mul{0};
};
extern DotStyle mk3d_dot_styles[3];
constexpr int MK3D_MORPH_VALUES = 26;
extern int32_t mk3d_morph_store[MK3D_SLOTS][2][MK3D_MORPH_VALUES];
constexpr int MK3D_KEY_COUNT = 174;
constexpr int MK3D_SAVED_KEYS = 152;

void mk3d_defaults(Mk3dState& state);
void mk3d_parse_line(ModuleCall* call);
void mk3d_save_params(ModuleCall* call);

// ---- drawing ----
constexpr int RENDER_EFFECT_WIRE_FOLD = 3;
constexpr int RENDER_EFFECT_FACE_SCATTER = 4;
constexpr int MORPH_TWIST = 0;
constexpr int MORPH_PULSE = 1;

struct Mk3dFillParams {
    int32_t opacity = 0;
    int32_t line_step = 0;
    const uint8_t* colour = nullptr;
    int32_t effect = 0;
    int32_t effect_level = 0;
    int32_t flat_level = 255;
};
extern Mk3dFillParams mk3d_fill_params[MK3D_SLOTS];

void mk3d_render(ModuleCall* call);
void mk3d_sequence_lerp(int32_t slot, int32_t out_line, int32_t from_line, int32_t to_line, int32_t t, int32_t d);
void mk3d_morph_twist(const Mk3dState& state, int source_copy, int32_t line, int32_t slot, bool in_place);
void mk3d_morph_pulse(const Mk3dState& state, int source_copy, int32_t line, int32_t slot, bool in_place);
// The spectrum distortion of a model's work copy (model 0 or 1).
void mk3d_spectrum_distort(const Mk3dState& state, int model, int32_t line, int32_t slot, bool in_place);
// Sequence entry and local time of sequence q at `now` (sets the start time on first use).
void mk3d_sequence_time(int32_t q, int32_t now, int32_t& entry, int32_t& local);
// The colour a flat or tint fill gives a face whose normal has camera-space x `normal_x`.
void mk3d_shade(const uint8_t* colour, float normal_x, int32_t flat_level, uint8_t out[3]);
// The wire fold of the three screen points of a face.
void mk3d_fold_points(int32_t* xs, int32_t* ys, int32_t level);

void mk3d_fill_textured(uint32_t* frame, int context, Face3D* face);
void mk3d_fill_flat(uint32_t* frame, int context, Face3D* face);
void mk3d_fill_tint(uint32_t* frame, int context, Face3D* face);
void mk3d_fill_wire(uint32_t* frame, int context, Face3D* face);

// ---- dots and merge ----
constexpr int MK3D_DOT_MAX = 16384;
struct Mk3dDot {
    int32_t x, y;
    uint8_t colour, alpha, size;
};
struct Mk3dDotList {
    Mk3dDot* entries = nullptr;  // MK3D_DOT_MAX; null when the allocation failed (no dots then)
    int32_t count = 0;
};
extern Mk3dDotList mk3d_dot_list[MK3D_SLOTS];
// Allocates the dot lists when they are missing (tests).
void mk3d_dots_reset_for_test();
// A plain copy of a dot style, what a pass reads.
struct DotValues {
    int32_t col, size, size_wrap, sin, amp, mul, zsub, size_sin, size_amp, size_mul;
};
DotValues mk3d_dot_values(const DotStyle& style);
int32_t mk3d_dot_colour_index(const DotValues& style, int32_t n, int32_t t);
int32_t mk3d_dot_size_index(const DotValues& style, int32_t n, float z, int32_t t);
void mk3d_dot_filler(uint32_t* frame, int context, Face3D* face);
void mk3d_dots_pass(uint32_t* frame, int context, Object3D& object, const DotValues& style, int32_t alpha);
void mk3d_merge_pass(uint32_t* frame, int context, const Object3D& object1, const Object3D& object2,
                     const Mk3dState& state);

int mk3d_source(int message, ModuleCall* call);
