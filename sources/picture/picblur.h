// "picblur": one picture at a time from a table of banks, moved by the slot's mouse view,
// jittered and orbited, smeared upwards, blurred into a trail that lasts from frame to frame,
// flashed and colour-cut. Pictures come from bank list files ("pictures\list.txt" and the
// folders its "bank" lines name), "load" parameter lines and the image cache; "noload" banks
// and browsed folders are loaded while shown and freed when no slot shows them.
//
// Threads: the table is appended to, and browse entries are re-pointed, on the core thread;
// renders of slots 0-3 read it at the same time. An entry's lock guards its pixels and its
// hold count; the count of entries is published after the entry.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

struct InputEvent;
struct GifRecord;  // the GIF codec's record (data/gif.h)

constexpr int PICBLUR_ENTRY_MAX = 1024;
constexpr int PICBLUR_LINE_MAX = 254;   // characters of a bank list line
constexpr int PICBLUR_NAME_MAX = 127;   // characters of a name, path or folder
constexpr int PICBLUR_TITLE_MAX = 31;
constexpr int PICBLUR_SLOTS = 4;        // source slots with a work picture

struct PicblurEntry {
    uint8_t is_browse;   // made by a "<browse>" line
    uint8_t is_gif;      // an animated GIF (frames while held)
    uint8_t bank;        // 0 for the top list, "load" lines and cache pictures
    uint8_t on_demand;   // pixels loaded while held, freed when the last holder leaves
    Picture picture;     // the still picture (a GIF: kind 2 and its screen size only)
    GifRecord* gif;      // a GIF entry's record, kept for the run (re-pointed by a browse step)
    Picture** frames;    // the GIF's frames while held
    int32_t frame_count;
    char hotkey;
    char name[PICBLUR_NAME_MAX + 1];    // as written in its line; empty for browse and cache entries
    char path[PICBLUR_NAME_MAX + 1];    // where an on-demand picture is loaded from
    char title[PICBLUR_TITLE_MAX + 1];  // "name=" of a "load" line
    char folder[PICBLUR_NAME_MAX + 1];  // browse entries: the folder below "dat\"
    int32_t browse_index;               // browse entries: the file shown, in name order
    uint8_t acquired;    // the on-demand pixels are loaded
    uint8_t on_disk;     // `path` is a disk file that a folder listing found (no pack lookup)
    uint8_t shared;      // the pixels belong to the image cache's record: never freed here
    std::atomic<int32_t> users;      // holders of the on-demand pixels, never below 0
    std::atomic<int32_t> generation; // + 1 when a browse step re-points the entry: older holds lapse
};

struct PicblurState {
    int32_t pic;              // selected entry
    uint8_t is_gif;
    uint8_t bank;             // current bank 0..39
    uint8_t refresh;          // rebuild the slot's scaled picture at the next render
    uint8_t picture_failed;   // the on-demand load of `pic` failed
    float pos_x, pos_y;       // 0..1 window position
    int32_t shift_size;       // pixels off both window coordinates
    int32_t rand_size;        // jitter width, pixels; 0 none
    int32_t rot_size;         // orbit radius, pixels
    float rot_pos;            // orbit angle, radians
    int32_t rot_speed;        // 0..999
    int32_t blur;             // trail weight 0 (none) .. 127 (frozen); held there at use
    uint8_t blur_flash;
    uint8_t fire;
    uint8_t flash;
    int32_t color_cut;        // cut level 0..7; held there at use
    int32_t color_cut_type;   // 0 set low bits, 1 clear low bits, 2 threshold; others write nothing
    uint8_t color_cut_rand;
    uint8_t red_on, green_on, blue_on;
    int32_t scale;            // 0 fit the screen height .. 255 full size
    int32_t cached_scale;     // key of the slot's cover-scaled picture
    int32_t cached_pic;       // -1 none
    uint8_t cached_channel;
    uint8_t scale_anim, scale_zoom;
    int32_t zoom_phase;       // 0..255
    int32_t scale_anim_min;   // 0..255
    int32_t anim_scale;
    uint8_t anim_running;
    int32_t scale_anim_time;  // ms, 2..99999
    int32_t anim_start;       // time_now when the triangle started
    float gif_pos;
    int32_t gif_frame;
    int32_t gif_speed;        // 0..255
    uint8_t held;             // this state holds a user of entry `pic`
    int32_t held_generation;  // the entry's generation when the hold was taken
};

extern PicblurState picblur_block;
extern Picture picblur_thumbs[4];  // 80 x 60 previews of slots 0-3, made by MSG_GUI
extern GuiWindow picblur_pages[2];  // built by MSG_GUI, bound to picblur_block
extern PicblurEntry picblur_entries[PICBLUR_ENTRY_MAX];
extern std::atomic<int32_t> picblur_entry_count;
// Work pictures of slots 0-3: each re-allocated only by its own slot's render, to the size
// the table asks for (picblur_work_width x picblur_work_height).
extern Picture picblur_work[PICBLUR_SLOTS];
extern std::atomic<int32_t> picblur_work_width, picblur_work_height;
// Source size of each slot's last render (saved as "scale_wid", "scale_hei").
extern std::atomic<int32_t> picblur_scale_wid[PICBLUR_SLOTS], picblur_scale_hei[PICBLUR_SLOTS];
extern const uint8_t picblur_cut_masks[8];

// Reads one bank list ("pictures\<prefix>list.txt") and appends its pictures; "bank" lines
// read their folder's list at once, except one already open above it or already read with the
// same bank and noload (each such refusal logged once). Core thread.
void picblur_load_list(const char* prefix, int32_t bank, bool noload);
// Appends the picture of a "load" value ("<hotkey> <file> [name=<title>]"). Core thread.
void picblur_load_line(const char* value);
// The size every still picture of the table fits, published for the renders. Core thread.
void picblur_size_work();
// Drops the state's hold on its picture, then selects entry `index`.
void picblur_select(PicblurState& state, int32_t index);
// Takes the state's hold on its (on-demand) picture, loading it for the first holder; false
// when the load failed (picture_failed set).
bool picblur_acquire(PicblurState& state);
void picblur_release(PicblurState& state);
// One browse step of the selected browse entry: forward or back through its folder's ".jpg" files.
void picblur_browse_step(PicblurState& state, bool forward);

// MSG_TICK and MSG_RENDER of one slot (picblur_render.cpp). `pointer_x`, `pointer_y` are the
// slot's mouse view; null input keeps the position.
void picblur_tick(PicblurState& state, int32_t steps, const InputEvent* input);
void picblur_render(PicblurState& state, int slot, uint32_t* frame);
// The entry's lock (guards its pixels, path and hold count against the renders).
std::mutex& picblur_entry_lock(int32_t index);

// Empties the table, frees its pixels and the work pictures (tests only).
void picblur_reset_for_test();

int picblur_source(int message, ModuleCall* call);
