// The Flash host: four players (one per source slot), each drawn on request into a
// screen-size 32-bit picture whose rows run bottom-up, over the player interface of
// platform/flash_player.h. On this system no player exists, so flash_init logs that and
// fails; the movie source then skips itself.
//
// Threads: every operation on the one thread that ran flash_init (the host keeps no lock);
// each slot's pixels are read by the thread that renders that slot after flash_render.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash_player.h"

constexpr int FLASH_SLOT_COUNT = 4;
constexpr size_t FLASH_PATH_MAX = 256;  // characters of a movie path handed to a player

struct FlashSlot {
    FlashPlayer* control = nullptr;  // null: the slot was never set up
    std::vector<uint32_t> pixels;    // width x height, rows bottom-up
    int32_t width = 0, height = 0;
    int32_t draw_left = 0, draw_top = 0, draw_right = 0, draw_bottom = 0;
    int32_t current_frame = 0;      // frame number last read from the player
    int32_t last_drawn_frame = -1;  // -1 forces the next drawing
    int32_t dirty = 0;              // 1 forces the next drawing (mouse input)
};

extern FlashSlot flash_slots[FLASH_SLOT_COUNT];

// Sets up the four players at width x height when the installed player is at least
// `required_version` (major << 16 | minor); stores the installed version when asked. 1 when
// all four are ready, else 0. A missing player is logged by name and nothing is asked,
// downloaded or registered.
int flash_init(uint32_t required_version, int32_t width, int32_t height, uint32_t* installed_version);
// Loads a movie and starts it. "file://" addresses are opened as local paths; a path that
// begins with "." is made absolute on the current folder. Any other address scheme and paths
// over FLASH_PATH_MAX are refused with a log line. The player's result: 1 loaded, 0 not.
int flash_load_movie(int slot, const std::string& path);
// Draws the current frame into the slot's pixels when it changed or the slot is dirty.
void flash_render(int slot);
uint32_t* flash_frame_bits(int slot);  // null for a slot that was never set up
int flash_mouse_move(int slot, int32_t x, int32_t y, int32_t key_state);
void flash_zoom(int slot, int32_t factor);  // back to the whole movie, then by the factor
void flash_pan(int slot, int32_t x, int32_t y);
void flash_set_background(int slot, uint32_t colour);
int32_t flash_total_frames(int slot);
// 0 play, 1 stop, 2 previous frame, 3 next frame; others do nothing.
void flash_transport(int slot, int command);
void flash_unload(int slot);
void flash_pump_messages();  // the players here have no message queue of ours: nothing waits
void flash_shutdown();
// The path a player is given for `path`: "." paths on `folder`, "file://" stripped; empty
// when refused (the reason in `why`).
std::string flash_movie_path(const std::string& path, const std::string& folder, std::string& why);
