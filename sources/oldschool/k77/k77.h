// "k77": an older release of ours replayed as a source. Eleven line-drawn layers over black,
// switched and triggered by a fixed event file of timed records and by letter keys.
//
// Threads: the event table, cursor, channels, point table and the layers' globals are one set
// per program, shared by every slot that shows the source; the handler takes k77_lock around
// every call that reads or writes them, so renders of two slots never run at once.
#pragma once
#include <cstdint>
#include <mutex>

#include "core/registry.h"
#include "platform/audio.h"

constexpr int32_t K77_EVENT_COUNT = 11677;
constexpr int32_t K77_EVENT_BYTES = 24;
constexpr int32_t K77_CHANNELS = 64;
constexpr int32_t K77_POINT_COUNT = 5461;
constexpr int32_t K77_LAYERS = 11;
constexpr int32_t K77_BRANCH_CAPACITY = 65536;
constexpr const char* K77_EVENT_FILE = "demos\\k77\\inst.dat";

struct K77Event {
    int32_t time, channel, hit, on, param, size;
};
struct K77Channel {
    int32_t hit, on, param, size;
};
struct K77Point {
    int32_t x, y;
};
struct K77Link {
    int32_t x, y, speed;  // x < 0: empty
};
struct K77WebPoint {
    double base_x, base_y, base_z, screen_x, screen_y, angle;
};
struct K77Star {
    int32_t alive;
    float point_x[16], point_y[16];
    float scale, speed;
};
struct K77Ray {
    float angle, spin, phase, phase_speed, length;
};
struct K77Target {
    int32_t x, y, age;
};
struct K77Branch {
    int32_t x0, y0, x1, y1, tip_x, tip_y, generation;
};

struct K77State {
    int32_t steps;
    uint8_t music_on;
    AudioHandle music;  // nothing loads the music: stays 0
    K77Link links[240];
    K77WebPoint web[16];
    int32_t point_count, point_cycle;
    int32_t head_x, head_y;
    K77Star stars[16];
    int32_t spark_x[64], spark_y[64], spark_age[64];
    K77Ray rays[32];
    int32_t bubble_x[64], bubble_y[64];
    int32_t bubble_next;
    int32_t pen_prev_x, pen_prev_y, pen_x, pen_y;
    int32_t branch_count, branch_shown;
    K77Target targets[16];
    int32_t centre_x, centre_y;
    int32_t start_time;
};

extern K77State k77_state;  // the module's block
extern K77Event k77_events[K77_EVENT_COUNT];
extern int32_t k77_event_cursor;
extern K77Channel k77_channels[K77_CHANNELS];
extern const int32_t k77_layer_order[K77_LAYERS];
extern K77Point k77_points[K77_POINT_COUNT];
extern std::mutex k77_lock;

// Layer globals.
extern int32_t k77_trail_pos, k77_trail_fade;
extern int32_t k77_chain_next;
extern int32_t k77_target_next, k77_target_corner;
extern int32_t k77_spiral_level;
extern float k77_spiral_angle;
extern int32_t k77_burst_fade, k77_burst_count;
extern float k77_burst_radius;
extern float k77_rings_size, k77_rings_growth, k77_rings_divisor, k77_rings_angle;
extern int32_t k77_rings_reverse;
// What the last drawing of the ring fractal drew: rings and pen lines.
extern int32_t k77_rings_drawn, k77_rings_lines;
extern K77Branch k77_branches[K77_BRANCH_CAPACITY];
extern int32_t k77_branch_clock;
extern int32_t k77_star_next, k77_star_wait;
extern float k77_star_phase;
extern int32_t k77_web_life;

// Toward zero; NaN gives 0 and values beyond the 32-bit range are held at its ends.
int32_t k77_to_int(double v);

// Reads the event file into k77_events (zeros past a short file's end); bytes read.
int32_t k77_load_events();
void k77_defaults(K77State& s, ModuleCall* call);
void k77_subdivide(K77State& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth);
void k77_input(K77State& s, const InputEvent& e);
// Plays the due records into the channels.
void k77_play_events(const K77State& s);
void k77_render(ModuleCall* call);
// The layer walk of one frame (after the clear and the player).
void k77_walk_layers(K77State& s, uint32_t* frame);

int32_t k77_layer1_trail(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
int32_t k77_layer2_stars(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
int32_t k77_layer3_sparks(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
int32_t k77_layer5_spiral(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
int32_t k77_layer6_bubbles(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
int32_t k77_layer7_burst(K77State& s, uint32_t* frame, int32_t hit, int32_t steps, int32_t size);
void k77_burst_ray(const K77State& s, uint32_t* frame, float angle, float curl, float length, float inner,
                   const uint8_t* colour);
int32_t k77_layer8_rings(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
void k77_ring_fractal(K77State& s, uint32_t* frame, int32_t x, int32_t y, int32_t radius, const uint8_t* colour,
                      float angle, float divisor, int32_t branches, int32_t depth);
int32_t k77_layer9_chains(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
int32_t k77_layer10_branches(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);
void k77_branch_grow(K77State& s, int32_t x, int32_t y, float angle, float length, int32_t generation);
int32_t k77_layer12_web(K77State& s, uint32_t* frame, int32_t hit, int32_t steps, int32_t size);
int32_t k77_layer13_targets(K77State& s, uint32_t* frame, int32_t hit, int32_t steps);

int k77_source(int message, ModuleCall* call);
