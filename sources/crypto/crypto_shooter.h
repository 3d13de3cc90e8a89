// The crypto source's shooter stage and its Morse route layout: the stage setup (pictures,
// enemies, the ship's route), the scripted per-frame update and the scene drawing; the route
// layout that scrambles the message's groups, renders the route labels and places the groups.
// No message of the source calls them; they are routines the puzzles are made with.
//
// Threads: the stage pictures, the route's label pictures, `morse_message` and the settings
// are module-wide and written only by the setup, the layout and the settings load, which no
// render may overlap; the step and the drawing work on the state they are given and the
// calling thread's generator.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/picture.h"

constexpr int32_t STAGE_ENEMIES = 7;
constexpr int32_t STAGE_STEPS = 10;      // directions per enemy, steps 0..9
constexpr int32_t STAGE_DEBRIS = 16;     // explosion frames of a hit enemy
constexpr int32_t STAGE_SHOTS = 8;       // one enemy shot per step 0..7
constexpr int32_t STAGE_ROUTE_MAX = 32;  // route rows the state has room for
constexpr int32_t STAGE_ROUTE_ROWS = 12;
constexpr int32_t STAGE_PICTURES = 33;

struct StageDebris {
    int32_t dx, dy;  // offset from the enemy, pixels
    int32_t start;   // time_now at which it shows, ms
};

struct StageShot {
    int32_t active;  // nonzero while it falls
    float x, y;      // pixels
    int32_t start;   // time_now when fired, ms
};

struct StageEnemy {
    int32_t appeared;          // nonzero once it has entered
    int32_t gone;              // nonzero once below the frame: no longer moved, hit or drawn
    float x, y;                // pixels, y down
    int32_t start_delay;       // stage time at which it enters, ms
    int32_t dir[STAGE_STEPS];  // -1 left, 1 right, anything else straight down
    int32_t step;              // 0..9
    int32_t step_start;        // stage time at which the step began, ms
    uint8_t fire_pattern;      // bit k: fire shot k when leaving step k (0..7)
    int32_t hit;               // nonzero once hit
    StageDebris debris[STAGE_DEBRIS];
    int32_t hit_time;  // time_now of the last hit, ms
    StageShot shots[STAGE_SHOTS];
};

struct StageRouteRow {
    int32_t dir;       // -1 left, 1 right, other values hold; -2 ends the built-in table
    int32_t duration;  // ms left, counted down in place by the update
    int32_t fire;      // nonzero: the ship fires when the route enters this row
};

// The scene's object and script records under their stage names.
using ShooterObject = StageEnemy;
using ShooterScriptEntry = StageRouteRow;

struct StageState {
    int32_t scene_start;  // time_now at which the stage began, ms
    StageEnemy stage_enemies[STAGE_ENEMIES];
    float stage_ship_x;        // pixels
    float stage_ship_lift;     // pixels risen after the seventh kill
    int32_t stage_route_pos;   // current route row
    int32_t stage_route_count; // 0..STAGE_ROUTE_MAX
    int32_t stage_shot_active; // nonzero while the ship's one shot flies
    int32_t stage_shot_x, stage_shot_y;  // pixels
    int32_t stage_kills;       // hits so far; 7 ends the stage
    int32_t stage_kill_time;   // time_now of the last hit, ms
    int32_t stage_shot_time;   // time_now when the ship last fired, ms
    StageRouteRow stage_route[STAGE_ROUTE_MAX];
};

// The source's one stage; zero until a setup.
extern StageState crypto_stage;

extern Picture stage_ship_frames[3], stage_shot_picture, stage_enemy_frames[2], stage_enemy_shot_frames[2],
    stage_terrain, stage_explosion_frames[16], stage_blast_frames[7], stage_end_picture;
extern const StageRouteRow stage_route_table[STAGE_ROUTE_ROWS + 1];  // closed by dir -2

// Settings of the stage and the route layout, from "crypto\stage.txt". Zero everywhere is a
// valid set (every enemy without shots, the stage starting at time 0, seed 0).
struct StageSettings {
    uint8_t stage_fire_patterns[STAGE_ENEMIES];
    int32_t scene_start;  // time_now at which a set-up stage begins, ms
    uint32_t morse_seed;
};
extern StageSettings stage_settings;
// One "key,values" line each ('#' and blank lines skipped); a line that does not read is
// logged with its number and leaves its setting zero.
void stage_settings_parse(std::string_view text, StageSettings& out);
// Reads "crypto\stage.txt" from the pack into stage_settings (all zero without it).
void stage_settings_load();

// Loads the 33 stage pictures and puts enemies, ship and route into their starting state,
// from the thread's generator seeded with 61811. Reads the stage settings first.
void crypto_stage_setup(StageState& s = crypto_stage);
// One frame of dt ms at time_now: shot, route, enemies.
void shooter_scene_step(StageState& s, int32_t dt);
// The whole scene over what the screen-size frame holds; changes nothing but the frame and
// the thread's generator.
void shooter_scene_draw(uint32_t* frame, const StageState& s);
// The phase of the glow lines at time t: 0.2 down towards 0 once a second.
float shooter_phase(int32_t t);

// The Morse route.
constexpr int32_t GRID_ROUTE_STEPS = 30;
constexpr int32_t MORSE_GROUPS_MAX = 32;                        // room of the layout tables
constexpr int32_t MORSE_MESSAGE_SIZE = 4 * MORSE_GROUPS_MAX;    // bytes, terminator included
constexpr const char* MORSE_LABEL_FONT = "fonts\\arial.ttf";

struct GridRouteStep {
    int32_t col, row;       // cell 0..4 of the signs picture
    const char* label;      // compass direction to the next step's cell
    Picture label_picture;  // the label rendered by the layout
};
extern GridRouteStep grid_route[GRID_ROUTE_STEPS];
extern const char* const morse_message_builtin;
extern char morse_message[MORSE_MESSAGE_SIZE];  // the built-in message until changed
extern Picture morse_star_picture;

struct MorseLayout {
    int32_t morse_group_count;  // 0..GRID_ROUTE_STEPS
    int32_t morse_group_order[MORSE_GROUPS_MAX];  // a permutation of 0..count - 1
    int32_t morse_group_width[MORSE_GROUPS_MAX];  // pixels
    int32_t morse_group_x[MORSE_GROUPS_MAX], morse_group_y[MORSE_GROUPS_MAX];  // pixels
};
extern MorseLayout morse_layout;

// Swaps each group's first and last character, renders the labels and the star, shuffles
// the order from stage_settings.morse_seed and measures and places the groups. A message of
// more than GRID_ROUTE_STEPS groups is refused with a log line and leaves no groups.
void morse_layout_build(MorseLayout& layout = morse_layout);
// Releases the label and star pictures.
void morse_layout_free();
// Frees the 33 stage pictures.
void crypto_stage_free();
