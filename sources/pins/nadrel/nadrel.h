// "nadrel": five precomputed pin-field scenes (2048 points linked to their neighbours, 400 pins
// on facets between three points, 256 targets) moved every tick and painted back to front
// through a moving camera.
//
// Threads: MSG_LOAD (the tables), MSG_DEFAULTS, MSG_PARSE and MSG_TICK on the core thread;
// MSG_RENDER on the slot's render thread. The load-time tables (`nadrel_points`, `nadrel_pins`,
// `nadrel_targets`) are written only by MSG_LOAD and read-only afterwards. Everything that moves
// or is projected every frame lives in `nadrel_views`[slot], so slots holding the source in
// different scenes tick and render without touching each other. `nadrel_wave_amplitude` is
// written by ticks only (core thread).
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"

constexpr int NADREL_POINTS = 2048;
constexpr int NADREL_PINS = 400;
constexpr int NADREL_TARGETS = 256;
constexpr int NADREL_PAIRS = 2112;
constexpr int NADREL_SCENES = 5;
constexpr int NADREL_NEAR = 6;
constexpr int NADREL_SLOTS = 4;
constexpr int NADREL_DEPTH_ENTRIES = NADREL_POINTS + NADREL_PINS + NADREL_TARGETS + 1;  // 2705
constexpr int32_t NADREL_FADE_DEFAULT = 7777777;  // ms; above any value a line can set
constexpr int32_t NADREL_FADE_MAX = 777777;       // ms
constexpr int32_t NADREL_MASK_W = 1920;
constexpr int32_t NADREL_MASK_H = 1080;
constexpr const char* NADREL_MASK_NAME = "demos\\nadrel\\test_2.tga";

struct DepthEntry {
    float key;      // camera-space depth
    int32_t index;  // record of the table of its kind
    int32_t kind;   // 0 point, 1 pin, 2 target, 3 layer (scene 4)
};

enum : int32_t { NADREL_KIND_POINT = 0, NADREL_KIND_PIN = 1, NADREL_KIND_TARGET = 2, NADREL_KIND_LAYER = 3 };

struct NadrelState {
    int32_t scene;        // 0..4 shown; other values: nothing moves
    int32_t start_time;   // ms, time_now at MSG_DEFAULTS
    int32_t pins_on;      // flag
    int32_t shard_mode;   // 0 none, 1 all, 2 every other
    int32_t shard_level;  // 0..255; 0: the crash flash level
    int32_t targets_on;   // flag
    float angle_x;        // radians
    float angle_y;
    float angle_z;
    float camera_x;
    float camera_y;
    float camera_z;       // subtracted from the depth
    float focal;          // projection factor
    float depth_far;      // largest visible point depth of the last frame
    float climb_speed;    // scene 1: camera_y units per ms, decaying
    int32_t crash_on;     // flag: a crash flash runs
    int32_t crash_time;   // ms
    int32_t type;         // 0..255
    int32_t underlay_on;  // flag
    DepthEntry depth_list[NADREL_DEPTH_ENTRIES];
    int32_t fade_time;    // ms, 0..777777 (7777777 until a line sets it)
    int32_t mix_count;    // scene 4: frames since the preset
};

// ---- load-time tables (written by MSG_LOAD only) ----
struct NadrelPoint {
    float model_x[NADREL_SCENES];
    float model_y[NADREL_SCENES];
    float model_z[NADREL_SCENES];
    int32_t phase_a[NADREL_SCENES];  // scenes 1 and 4
    int32_t phase_b[NADREL_SCENES];
    int32_t near_index[NADREL_NEAR][NADREL_SCENES];  // nearest first
};

struct NadrelPin {
    int32_t corner[NADREL_SCENES][3];
    float base_offset;  // 1000..1249.02, along the normal below the surface
    float length;       // 2500 - base_offset
};

struct NadrelTarget {
    float model_x[NADREL_SCENES];  // scenes 0, 1, 4
    float model_y[NADREL_SCENES];
    float model_z[NADREL_SCENES];
    float pivot_x[NADREL_SCENES];  // within -2560..2559 of the model position
    float pivot_y[NADREL_SCENES];
    float pivot_z[NADREL_SCENES];
};

struct NadrelPair {
    int32_t index;
    float distance;
};

extern NadrelPoint nadrel_points[NADREL_POINTS];
extern NadrelPin nadrel_pins[NADREL_PINS];
extern NadrelTarget nadrel_targets[NADREL_TARGETS];
extern NadrelPair nadrel_pairs[NADREL_PAIRS];  // scratch of the generators (load thread)
extern Picture nadrel_mask;
extern NadrelState nadrel_state;
extern float nadrel_wave_amplitude;  // scene 0, persists across scene changes

// ---- per-slot moving fields ----
struct NadrelPointView {
    float x, y, z;              // current position
    float cam_x, cam_y, cam_z;  // camera space
    float screen_x, screen_y;   // whole pixels
};

struct NadrelPinView {
    float centre_x, centre_y, centre_z;  // of the shown scene's facet
    float normal_x, normal_y, normal_z;  // unit normal (0 for a degenerate facet)
    float cam_x, cam_y, cam_z;
    float screen_x, screen_y;
    float head_radius;
    float cam_normal_x, cam_normal_y, cam_normal_z;
};

struct NadrelTargetView {
    int32_t hit_state;  // 0 idle, 1 hit, 2 gone
    int32_t hit_time;   // ms
    float x, y, z;
    float cam_x, cam_y, cam_z;
    float screen_x, screen_y;
};

struct NadrelView {
    NadrelPointView points[NADREL_POINTS];
    NadrelPinView pins[NADREL_PINS];
    NadrelTargetView targets[NADREL_TARGETS];
    int32_t shard_toggle;  // alternation of the shards in shard mode 2
};

extern NadrelView nadrel_views[NADREL_SLOTS];

// ---- table steps (column c 0..4) ----
int nadrel_distance_compare(const NadrelPair& a, const NadrelPair& b);
// The pair list of all points with their distances, its first `keep` entries nearest first
// (equal distances in index order); the rest in no fixed order.
void nadrel_pairs_from_point(int p, int c, int keep = NADREL_POINTS);
void nadrel_pairs_from_position(int c, float x, float y, float z, int keep = NADREL_POINTS);
void nadrel_find_neighbours(int c);
void nadrel_point_phases(int c);
struct NadrelVec {
    float x, y, z;
};
NadrelVec nadrel_polar_draw();
// probe(): the next probe position, drawing from crt_rand.
void nadrel_pick_facets(int c, NadrelVec (*probe)());
void nadrel_orient_pins(int c, bool outward);
// base_offset for a draw r of 0..255.
float nadrel_base_offset(int32_t r);
// Centres and unit normals of column c's facets from the view's current positions.
void nadrel_pin_centres(NadrelView& view, int c);
// Best-candidate placement of the 2048 points of column c; candidate() draws one position.
void nadrel_place_points(int c, NadrelVec (*candidate)());

void nadrel_build_polar_field(int c);
void nadrel_build_rect_field(int c);
void nadrel_build_masked_field(int c);
void nadrel_build_shell_field(int c);
// MSG_LOAD's work: the mask and the five columns in their fixed order.
void nadrel_build_tables();

// ---- float to int: truncation; NaN and values outside int32 give INT32_MIN ----
int32_t nadrel_to_int(float v);
int32_t nadrel_to_int(double v);

// ---- parameter lines, updates, render ----
void nadrel_defaults(NadrelState& state);
void nadrel_parse_line(NadrelState& state, int slot, const char* line);
void nadrel_scene_update(NadrelState& state, NadrelView& view, int32_t step);
// Scene 4 shares its painting with the idle render threads (mixer_slices): its pieces recorded in
// chunks of the painted order, then drawn by bands of rows; the other scenes paint as the plain
// twin. The same bytes, state and view as nadrel_render_frame_plain, which paints everything in
// order on the calling thread.
void nadrel_render_frame(NadrelState& state, NadrelView& view, uint32_t* frame, int slot);
void nadrel_render_frame_plain(NadrelState& state, NadrelView& view, uint32_t* frame, int slot);
// The crash flash level 0..255 at time now (clears crash_on after 300 ms).
int32_t nadrel_crash_level(NadrelState& state, int32_t now);
// First drawn entry of the sorted list: scene 4 builds up from the nearest, 3 entries a ms.
int32_t nadrel_first_entry(const NadrelState& state, int32_t count, int32_t now);
// Radius and level of scene 3's centre ring for spectrum value v.
struct NadrelRing {
    int32_t radius, level;
};
NadrelRing nadrel_centre_ring(float v);
// Number of depth-list entries built by the last render of the view's slot.
extern int32_t nadrel_depth_count[NADREL_SLOTS];

int nadrel_source(int message, ModuleCall* call);
