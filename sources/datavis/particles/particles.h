// "particles": one timed scene of about twenty seconds, restarted by every MSG_DEFAULTS. A logo
// on white dissolves under growing white squares; 19800 particles from three emitters fall,
// flutter and come to rest on the parts of a target picture that are not opaque white, taking
// its colours; then the target picture is uncovered through a mask while the front particles
// fade out. Drawn on a canvas of twice the screen size and halved into the slot frame.
//
// Threads: MSG_LOAD, MSG_DEFAULTS, MSG_TICK, MSG_PARSE and MSG_GUI on the core thread;
// MSG_RENDER on the slot's render thread. The five pictures are written by MSG_LOAD only and
// read-only afterwards. Everything that moves or is drawn lives in `particles_sets`[slot]
// (particles, dissolve squares, canvas, the reveal picture's alpha copy), so two slots never
// tick one set twice nor draw into one canvas; the engine never ticks or resets a slot while
// that slot renders.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"

constexpr int PARTICLES_COUNT = 19800;
constexpr int PARTICLES_PER_EMITTER = 6600;
constexpr int PARTICLES_DISSOLVE = 10240;  // dissolve squares used of the second pool
constexpr int PARTICLES_SLOTS = 4;
constexpr uint32_t PARTICLES_SEED = 13623;

constexpr const char* PARTICLES_COLOURS_NAME = "ulmologo\\colors-pestre.tga";
constexpr const char* PARTICLES_TARGET_NAME = "ulmologo\\30years_2x.png";
constexpr const char* PARTICLES_MASK_NAME = "ulmologo\\30years_mask_2x.png";
constexpr const char* PARTICLES_LOGO_NAME = "ulmologo\\ulmologo_trans_2x.png";

struct ParticlesState {
    int32_t red;         // 0..255, panel fader only; nothing draws with it
    int32_t green;       // 0..255, the same
    int32_t blue;        // 0..255, the same
    int32_t start_time;  // ms, time_now at the last MSG_DEFAULTS
};
static_assert(sizeof(ParticlesState) == 16);

struct Particle {
    float x, y;             // canvas pixels, y down
    float z;                // depth: drawn size z + 10, held to 1..40
    float vx, vy, vz;       // velocity; a step moves by 0.05 of it
    float ix, iy, iz;       // impulse, added every step then decayed by 0.9
    float gravity_rate;     // 0.5..1
    float gravity_fade;     // grows by gravity_rate * 0.004 a step
    float angle_a;          // radians; also the shape's base angle
    float spin_a;           // amplitude of angle_a's change a step
    float push_a;           // push along angle_a
    float angle_b;          // radians
    float spin_b;
    float push_b;
    float flutter_freq;     // radians per second
    float spare_angle;      // radians, read by nothing
    int32_t birth_time;     // ms of scene time from which it moves
    int32_t rest_time;      // time_now when it came to rest; 0 while it flies
    uint8_t picked_colour[3];  // red, green, blue under its centre at the last landing
    uint8_t at_rest;        // nonzero: never moves again
    uint8_t landings_left;  // 1..7 after emission
};

// A 32-bit drawing target of its own size (rows `width` pixels apart).
struct ParticlesCanvas {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// One particle's polygon as a frame draws it, made before any of it is filled.
struct ParticleShape {
    float xy[8];           // the quad's corners (a streamer's 64 are in streamer_xy)
    uint8_t fill[2][3];    // red, green, blue in the first and the second layer
    uint8_t layers;        // bit 0: drawn in the first layer, bit 1: in the second; 0 off the canvas too
    int32_t first_row;     // canvas rows the filler may touch; first_row > last_row: none
    int32_t last_row;
};

// A shape that a frame fills, by its place in depth order: what the bands walk.
struct ParticleDrawn {
    int32_t place;         // index into the depth order
    int32_t first_row;     // canvas rows, as its ParticleShape's
    int32_t last_row;
    int32_t layers;        // as its ParticleShape's, never 0
};

// One slot's scene.
struct ParticlesSet {
    std::vector<Particle> particle_pool;  // PARTICLES_COUNT records
    std::vector<Particle> dissolve_pool;  // PARTICLES_COUNT records, the first PARTICLES_DISSOLVE used
    std::vector<uint32_t> canvas;         // (2W) x (2H)
    int32_t canvas_width = 0, canvas_height = 0;
    Picture reveal;                       // this slot's copy of the reveal picture
    std::vector<uint8_t> reveal_pixels;   // its pixels
    std::vector<int32_t> order;           // depth order scratch of the render
    std::vector<uint64_t> depth_keys;     // 2 * PARTICLES_COUNT, the depth sort's scratch
    std::vector<ParticleShape> shapes;    // PARTICLES_COUNT, by particle: the render's scratch
    std::vector<ParticleDrawn> drawn;     // PARTICLES_COUNT, the first drawn_count in depth order, the same
    int32_t drawn_count = 0;
    std::vector<float> streamer_xy;       // 128 floats for each 32nd particle, the same
    std::vector<float> dissolve_xy;       // 8 floats for each dissolve square, the same
};

// Load-time pictures, each of the canvas size after MSG_LOAD (scaled when stored otherwise),
// except the colour table (its first row is read).
extern Picture particles_colours;
extern Picture particles_hit_picture;
extern Picture particles_reveal_picture;
extern Picture particles_reveal_mask;
extern Picture particles_logo;
extern ParticlesState particles_state;
extern ParticlesSet particles_sets[PARTICLES_SLOTS];
// Set by the first render that finds a picture or the canvas missing (one log line after each
// load); render threads of several slots may find it at once.
extern std::atomic<bool> particles_missing_logged;

// ---- records, pools and emitters ----
// x, y, vx, vy in screen units; draws from the calling thread's crt_rand.
void particles_emit(ParticlesSet& set, int index, float x, float y, float vx, float vy, int32_t birth_time);
// Reseeds, emits the 19800 particles for a w x h screen, sets state.start_time to time_now and
// scatters the dissolve squares.
void particles_setup(ParticlesSet& set, ParticlesState& state, int32_t w, int32_t h);

// ---- motion ----
// The sine and cosine of each of n angles, each within PARTICLES_SINE_ERROR of std::sin's and
// std::cos's; false when an angle lies beyond +-PARTICLES_SINE_LIMIT or is not a number, where
// they are not.
constexpr double PARTICLES_SINE_ERROR = 0x1p-44;
constexpr double PARTICLES_SINE_LIMIT = 524288.0;
bool particles_sincos(const double* angles, int32_t n, double* sines, double* cosines);
// float(f + push * s) into *out as the step sums it with a sine s, when that is one float for
// every s within PARTICLES_SINE_ERROR of s_near; false when the sum needs the exact sine.
bool particles_settled_add(float f, double push, double s_near, float* out);
// One particle moved by `steps` 1 ms steps at the scene time of time_now; unborn and resting
// ones stay. Its plain twin takes each step's sines from the library within the step, the
// same records.
void particles_step_one(ParticlesSet& set, int index, int32_t steps, int32_t start_time);
void particles_step_one_plain(ParticlesSet& set, int index, int32_t steps, int32_t start_time);
// Every particle, cut into PARTICLES_STEP_PIECES pieces that the render threads share
// (mixer_slices); the same records as the plain twin, which steps them in order on the calling
// thread. Core thread, while no render thread draws this set.
constexpr int32_t PARTICLES_STEP_PIECES = 24;
// The flying ones of [first, end), a few side by side.
void particles_step_range(ParticlesSet& set, int first, int end, int32_t steps, int32_t start_time);
void particles_step_all(ParticlesSet& set, int32_t steps, int32_t start_time);
void particles_step_all_plain(ParticlesSet& set, int32_t steps, int32_t start_time);

// ---- shapes (onto a canvas; hit may be null for no landing) ----
struct ParticleCorner {
    float x, y;
};
// The quad's four corners as drawn (for tests).
void particle_quad_corners(int shape, float x, float y, float size, float angle1, float angle2, float angle3,
                           ParticleCorner out[4]);
bool particle_draw_quad(const ParticlesCanvas& canvas, const Picture* hit, int shape, float x, float y, float z,
                        float size, const uint8_t* colour, int32_t rest_time, uint8_t* picked_colour, float angle1,
                        float angle2, float angle3, int32_t level);
bool particle_draw_streamer(const ParticlesCanvas& canvas, int index, float x, float y, float z, float size,
                            const uint8_t* colour, float angle1, float angle2, float angle3, int32_t level);
// The even-odd polygon filler on a canvas, opaque at level 255, else blended.
void particles_polygon_fill(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy, int32_t count,
                            int32_t level);
// Its plain twin: every shape handed to the filler, also those wholly beside the canvas.
void particles_polygon_fill_plain(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy,
                                  int32_t count, int32_t level);
// The filler of the render's bands: only the canvas rows [row_first, row_end), each as the
// whole fill fills it. Its plain twin hands the shape to the engine's row filler.
void particles_polygon_rows(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy, int32_t count,
                            int32_t level, int32_t row_first, int32_t row_end);
void particles_polygon_rows_plain(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy,
                                  int32_t count, int32_t level, int32_t row_first, int32_t row_end);
// Whether the shape lies wholly left or right of the canvas, where the filler draws nothing.
bool particles_polygon_beside(const ParticlesCanvas& canvas, const float* xy, int32_t count);

// ---- scene ----
// The reveal ramp at scene time t (meaningful for t > 13000).
void particles_reveal_ramp(int32_t t, uint8_t table[256]);
int particle_depth_compare(const Particle& a, const Particle& b);
// The indices of pool[0..PARTICLES_COUNT) from the greatest depth to the least, equal depths in
// index order, into order[PARTICLES_COUNT]; keys is scratch of 2 * PARTICLES_COUNT words. A
// radix sort of the depths' bits.
void particles_depth_order(const Particle* pool, int32_t* order, uint64_t* keys);
// Its plain twin: a comparison sort by particle_depth_compare.
void particles_depth_order_plain(const Particle* pool, int32_t* order);
// The render shares its work with the idle render threads (mixer_slices): the shapes of the
// particles in PARTICLES_SHAPE_PIECES pieces (each particle's corners, colours and landings on
// its own; none for a shape wholly off the canvas), then the canvas in PARTICLES_ROW_BANDS
// bands of rows, each filled with every pass and every shape in depth order and halved into its
// rows of the frame.
constexpr int32_t PARTICLES_SHAPE_PIECES = 24;
// At 1280x720 a band's canvas rows stay in a core's own cache from their fill to their halving.
constexpr int32_t PARTICLES_ROW_BANDS = 48;
// Draws the scene at time_now into frame (w x h). A missing picture or canvas gives a black
// frame (logged once).
void particles_render(ParticlesSet& set, const ParticlesState& state, uint32_t* frame, int32_t w, int32_t h);
// Its plain twin: the same frame and the same landings, each particle drawn in turn on the
// calling thread over the whole canvas.
void particles_render_plain(ParticlesSet& set, const ParticlesState& state, uint32_t* frame, int32_t w, int32_t h);

// Loads the five pictures scaled to the canvas of a w x h screen (MSG_LOAD's work).
void particles_load(int32_t w, int32_t h);

int particles_source(int message, ModuleCall* call);
