// "ulmologo": the firm's logo show. At load the logo mask is packed into coloured circles,
// each given a 3D point at a random depth that projects back onto its circle; every frame the
// cloud flies in from behind the viewer on a white ground and settles into the flat logo
// 5120 ms after the slot's start. Beside the show the source carries a drawing toolkit that
// its handler does not call: random walks over the logo model's mesh, strands and ribbons
// along such a walk, a tile mosaic of the logo picture and a nearest-point search.
//
// Threads: the load runs on the thread that sends MSG_LOAD and writes the module-wide tables;
// afterwards they are only read. A render writes only its slot's working storage
// (`ulmologo_slot_work`), so slots render in parallel.
#pragma once
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"
#include "gfx/model3d/matrix.h"
#include "gfx/model3d/model3d.h"
#include "guikit/core/window.h"

constexpr int32_t LOGO_MAX_CIRCLES = 131072;
constexpr uint32_t LOGO_PACK_SEED = 13623;
constexpr uint32_t LOGO_DEPTH_SEED = 201527;
constexpr uint32_t LOGO_TILE_SEED = 4919;
constexpr int32_t LOGO_WALK_LENGTH = 64;
constexpr int32_t LOGO_CURVE_ROOM = 1056;      // samples each curve table holds
constexpr int32_t LOGO_FLY_STEPS = 1024;       // fly-in samples; one every 5 ms
constexpr float LOGO_FOCAL = 4096.0f;
constexpr uint32_t LOGO_MASK_INSIDE = 0xFF000000u;  // opaque pure black
constexpr int32_t LOGO_PALETTE_PIXELS = 99;    // eleven colour pairs, 9 pixels apart
constexpr int32_t LOGO_SLOTS = 6;

struct UlmologoState {
    int32_t start_time;  // show time (ms) of the slot's last reset: the fly-in starts there
};

struct LogoCircle {
    int32_t x, y;             // centre, screen pixels
    int32_t size;             // 2..15
    uint8_t red, green, blue;  // the colour picture's pixel at the centre
};

struct LogoPoint {
    float x, y, z, size;                  // load fields: position and size in 3D
    float turned_x, turned_y, turned_z;   // render: after this frame's offset and turn
    float screen_x, screen_y;             // render: projected, pixels (kept while behind the viewer)
    int32_t mark;                         // cleared by MSG_DEFAULTS; read by nothing
    uint8_t red, green, blue;
};

// Working storage of one slot's render: its own copy of the points with their render fields,
// and the draw order. Written only by the render of that slot.
struct LogoSlotWork {
    std::vector<LogoPoint> points;
    std::vector<int32_t> order;
    uint32_t generation = 0;  // the load the copy was taken from
};

// ---- module-wide data, written by the load ----
extern UlmologoState ulmologo_state;
extern Picture logo_pic_main, logo_pic_colour, logo_pic_palette, logo_pic_android, logo_pic_mask;
extern Model3D logo_model_main, logo_model_neuron, logo_model_claim;
extern std::vector<LogoCircle> logo_circles;  // LOGO_MAX_CIRCLES entries
extern int32_t logo_circle_count;             // 0..LOGO_MAX_CIRCLES
extern LogoPoint* logo_points;                // logo_circle_count entries (alloc_mem), or null
extern int32_t* logo_walks;                   // logo_walk_entries entries (alloc_mem), or null
extern int32_t logo_walk_entries;
extern Matrix4 logo_matrix;
extern double logo_curves[4][LOGO_CURVE_ROOM * 2];  // (x, y) samples
extern uint32_t logo_generation;              // counts loads
// Per slot: milliseconds since that slot's start, stored by its render (the ribbon reads it).
extern float logo_elapsed_ms[LOGO_SLOTS];
extern LogoSlotWork ulmologo_slot_work[LOGO_SLOTS];
extern GuiWindow ulmologo_panel;

int ulmologo_source(int message, ModuleCall* call);

// The load step: pictures, models, packing, points, walks, matrix, curves. Frees the tables of
// an earlier load. A mask or colour picture that is missing, not 32-bit or smaller than the
// screen skips the packing with a log line; a main model without an object builds no walks.
void ulmologo_load();
// Releases everything the load built (tests, unload).
void ulmologo_release();
void ulmologo_reset();
void ulmologo_render(ModuleCall* call);

// The fly-in of step k (0..1024): depth offset, side offset and turn angle.
struct LogoFlyIn {
    float oz, ox, angle;
};
LogoFlyIn logo_fly_in(int32_t k);
// Step of an elapsed time: trunc(elapsed / 5) capped at 1024, 0 below 0.
int32_t logo_fly_step(float elapsed_ms);
// Level of a point of projected radius R: 255 below 128, 2 trunc(255 - R) below 256, -1
// (not drawn) from 256 on.
int32_t logo_point_level(float radius);

// ---- circle packing and points ----
// `mask` and `colours`: screen_width x screen_height 32-bit pixels.
void logo_pack_circles(const uint32_t* mask, const uint32_t* colours, LogoCircle* circles, int32_t* count,
                       int32_t capacity);
int logo_circle_fits(const uint32_t* mask, int32_t x, int32_t y, int32_t size, const LogoCircle* circles,
                     int32_t count);
int logo_circle_overlaps(int32_t x, int32_t y, int32_t size, const LogoCircle* circles, int32_t count);
// Visits the mask ring samples of a candidate in test order (for tests): (column, row).
void logo_ring_samples(int32_t x, int32_t y, int32_t size, void (*visit)(int32_t col, int32_t row, void* user),
                       void* user);
void logo_circles_to_points(LogoPoint* points, const LogoCircle* circles, int32_t count);

// qsort comparator of two indexes into logo_points: the greater load depth z first.
int logo_point_depth_compare(const void* a, const void* b);
// The point of `points` (count entries) whose screen position lies nearest to (x, y), strictly
// between min_distance and max_distance; `exclude` is skipped. -1 when none.
int32_t logo_nearest_point(const LogoPoint* points, int32_t count, int32_t exclude, float x, float y,
                           int32_t min_distance, int32_t max_distance);

// ---- mesh walks ----
// Entries mesh_random_walks writes for an object of `faces` faces.
int64_t mesh_walk_entries(int32_t faces, int32_t face_step, int32_t corner_step, int32_t length);
void mesh_random_walks(int32_t* out, const Object3D& object, int32_t face_step, int32_t corner_step, int32_t length);

// ---- strands, ribbons, tiles (no caller in the handler) ----
void logo_draw_strand(uint32_t* frame, int32_t strand, const Object3D& object, const int32_t* chain, int32_t count,
                      int32_t level);
void logo_draw_ribbon(uint32_t* frame, int32_t strand, int32_t context, const Object3D& object, const int32_t* chain,
                      int32_t count, float spread, float position, float length);
void logo_draw_tiles(uint32_t* frame, int32_t progress);
