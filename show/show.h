// The show's GPU part: the show player that drives the show's scene each frame, the scene's
// public entry points for the show's visual source, and the show's hooks.
//
// Thread: everything here runs on the core thread, the one thread with the GL context,
// except show_scene_held_pixels' buffer, which the visual source guards with its own lock.
#pragma once
#include <cstdint>

class Prototype_Part;
struct GlWindow;

// What a scene receives of the player: its leading fields, in this order.
struct ShowInput {
    double mouse_x = 0;      // cursor_x * 7 / 400, formed in single precision
    double mouse_y = 0;      // 7 * (cursor_y - 300) / 300, formed in single precision
    float cursor_x = 0;      // cursor in the GL window's client coordinates
    float cursor_y = 0;
    int32_t width = 0;       // output size that scenes may read (1280 x 720 in the show)
    int32_t height = 0;
    int32_t keys[256] = {};  // key-down states by virtual-key code; nothing fills them in the show
    int32_t keys2[256] = {};
};

// The one driver between the engine and the show's scene.
struct ShowPlayer : ShowInput {
    float elapsed = 0;                       // seconds summed over the frame steps since the start
    Prototype_Part* scene = nullptr;         // rendered by the frame steps, initialised by the start
    const GlWindow* window = nullptr;        // the GL window taken at the first frame step
    int32_t frame_count = 0;                 // frame steps taken
    Prototype_Part* current_part = nullptr;  // the scene whose pictures the visual source copies
};
extern ShowPlayer show_player;

// Seconds on the high-resolution clock: the first reading gives the clock's own origin,
// later ones continue from there.
double show_timer_seconds();
// Keys and frame count to zero, the step clock to now (the player's constructor).
ShowPlayer& show_player_reset(ShowPlayer& player);
void show_player_set_size(ShowPlayer& player, int32_t width, int32_t height);
// Starts the scene (GL context made current, elapsed 0, the scene's init). Without a scene
// it prints "PROTOTYPE NOT SET!!" and returns false: a fatal start-up error of exit code
// SHOW_EXIT_NO_SCENE.
bool show_player_start(ShowPlayer& player);
// One frame step: cursor, clock, the scene's render_at with the seven values, buffer swap.
// A nonzero keys[27] asks the engine to shut down (app_state 2) and renders nothing.
void show_player_frame(ShowPlayer& player, int32_t part, float show_time, float engine_time, float value1,
                       float value2, float value3, float value4);

constexpr int SHOW_EXIT_NO_SCENE = 12;

// The show's output picture: the read-back is always this size.
constexpr int32_t SHOW_WIDTH = 1280;
constexpr int32_t SHOW_HEIGHT = 720;
constexpr size_t SHOW_FRAME_BYTES = size_t{SHOW_WIDTH} * SHOW_HEIGHT * 4;

// Creates the show's scene, hangs it on show_player, sets 1280 x 720 and starts it. Without
// a published GL window no scene is made (logged) and the show's source renders black.
// Returns 1, or 0 when the start failed fatally.
int create_show_scene();
// show_player_frame of show_player with these values.
void show_scene_mouse_frame(int32_t part, float show_time, float engine_time, float value1, float value2,
                            float value3, float value4);
// At shutdown, before the GL window goes: the current scene's drawing threads stop and give
// back the contexts they share with the window.
void show_scene_end_threads();
// The current scene's last read-back and its held picture (SHOW_WIDTH x SHOW_HEIGHT BGRA,
// first row = the GL picture's bottom row); null while no scene exists.
uint8_t* show_scene_frame_pixels();
uint8_t* show_scene_held_pixels();

// Fills engine_hooks.show.
void show_install_hooks();
