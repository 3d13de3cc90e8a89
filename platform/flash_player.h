// The Flash player behind the Flash host (data/flash_host.h): a table of functions over one
// player instance, in the terms of the host's operations. No Flash player exists for Linux,
// so the only backend built here is "none", which reports no installed player and makes no
// instance; tests install a fake player of their own. Nothing is downloaded, registered or
// loaded from outside the program.
//
// Threads: the thread that runs the host (one thread for all its operations).
#pragma once
#include <cstdint>

struct FlashPlayer;  // one player instance, the backend's own

struct FlashPlayerBackend {
    const char* name;  // for log lines: the player this backend stands for
    // The installed player's version (major in the upper 16 bits, minor in the lower), 0 none.
    uint32_t (*version)();
    // A player that draws into width x height pixels; null when none can be made.
    FlashPlayer* (*create)(int32_t width, int32_t height);
    void (*destroy)(FlashPlayer* player);
    int32_t (*ready_state)(FlashPlayer* player);  // 0 when ready for a movie
    // The movie at a local path (no address scheme): shown whole, zoom 100, playing. 1 loaded.
    int (*load_movie)(FlashPlayer* player, const char* path);
    void (*unload)(FlashPlayer* player);  // an empty movie
    int32_t (*current_frame)(FlashPlayer* player);
    int32_t (*total_frames)(FlashPlayer* player);
    void (*play)(FlashPlayer* player);
    void (*stop)(FlashPlayer* player);
    void (*goto_frame)(FlashPlayer* player, int32_t frame);  // not bounded: the player's business
    void (*zoom)(FlashPlayer* player, int32_t factor);       // 0: the whole movie again
    void (*pan)(FlashPlayer* player, int32_t x, int32_t y);  // pixels
    void (*set_background)(FlashPlayer* player, uint32_t colour);  // 0x00RRGGBB
    // A mouse move in the player's view; the result is the player's answer.
    int (*mouse_move)(FlashPlayer* player, int32_t x, int32_t y, int32_t key_state);
    // Draws the current frame into pixels (width x height, 32-bit, rows bottom-up).
    void (*draw)(FlashPlayer* player, uint32_t* pixels, int32_t width, int32_t height);
};

// The backend in use: "none" unless a test installed another.
const FlashPlayerBackend& flash_player_backend();
// Installs `backend` (null: back to "none"). Only while the host is shut down.
void flash_player_install(const FlashPlayerBackend* backend);
// The backend of this system: no player.
const FlashPlayerBackend& flash_player_none();
