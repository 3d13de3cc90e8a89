// "geoplay": line videos from a playlist, shown as their colour grid (30 x 17 boxes) or as
// anti-aliased polylines, every fill_freq-th one also filled as a triangle strip; frames play
// forward and back, and each slot resumes a video where it left it.
//
// A line video (".vcv") is headerless: items and frame ends follow each other. A frame end
// is seven 0xFF, bytes n and m, then n * m cells (blue, green, red); a start item is 0xFF
// 0xFF x1 y1 x2 y2 red green blue line (10 bytes); anything else is a continuation {x, y}.
// This is what the clip player's line recording writes.
//
// Threads: MSG_LOAD, MSG_DEFAULTS, MSG_TICK, MSG_INPUT, MSG_PARSE and MSG_SAVE on the core
// thread; MSG_RENDER on the slot's render thread. The playlist and videos are read-only after
// MSG_LOAD; geoplay_resume[v][slot] is written only by that slot's tick and read by the same
// slot's selections.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry.h"

constexpr int32_t GEOPLAY_MAX_VIDEOS = 48;
constexpr int32_t GEOPLAY_MAX_FRAMES = 512;
constexpr int32_t GEOPLAY_SLOTS = 4;
constexpr int32_t GEOPLAY_GRID_W = 30, GEOPLAY_GRID_H = 17;
constexpr int32_t GEOPLAY_GRID_CELLS = GEOPLAY_GRID_W * GEOPLAY_GRID_H;

struct VcvFrameEntry {
    int32_t items;       // byte offset of the frame's first item
    int32_t cells;       // byte offset of the frame's first colour cell
    int32_t item_bytes;  // length of the items, frame end excluded
    int32_t cell_count;  // cells the file holds for the frame: n * m, cut at the file's end
    uint8_t carry_rgb[3];  // colour of the last start item before the frame (white before any)
    uint8_t carry_line;    // its line byte (255 before any)
};

struct GeoplayVideo {
    std::string name;            // the playlist line
    std::vector<uint8_t> bytes;  // the whole file
    int32_t size = -1;           // bytes; -1 when the file failed to load
    int32_t frame_count = 0;     // 0..GEOPLAY_MAX_FRAMES
    std::vector<VcvFrameEntry> index;  // frame_count entries
};

struct GeoplayState {
    uint8_t disp_type;   // 0 colour grid, else polylines
    int32_t frame;       // frame shown
    int32_t video;       // playlist index
    float position;      // 0 <= position < 2 * frame count - 1
    uint8_t fill;        // fill every fill_freq-th polyline
    uint8_t restart;     // a selected video starts from its beginning
    int32_t fill_freq;   // fill period in polylines; below 1 acts as 1
    int32_t fill_alfa;   // 255 solid, less blended
};

extern GeoplayState geoplay_block;
extern std::vector<GeoplayVideo> geoplay_videos;
extern int32_t geoplay_resume[GEOPLAY_MAX_VIDEOS][GEOPLAY_SLOTS];

// Indexes the frames of a line video into `video.index` and sets its frame count (at most
// GEOPLAY_MAX_FRAMES, the rest logged and left out); none is logged as a zero-frame video.
void geoplay_index_frames(GeoplayVideo& video);
// MSG_LOAD: the playlist and its videos. Returns false when it lists no video.
bool geoplay_load_list();
// The playlist's lines: each listed video loaded from "geoplay\\<line>" and indexed, at most
// GEOPLAY_MAX_VIDEOS. Returns false (logged) when no video is listed.
bool geoplay_read_playlist(std::string_view text);
void geoplay_unload();

void geoplay_tick(GeoplayState& state, int slot, int32_t steps);
void geoplay_parse(GeoplayState& state, int slot, const char* line);
void geoplay_render(const GeoplayState& state, int context, uint32_t* frame);
// The template state's video name, cut to 32 characters.
const char* geoplay_video_name();

int geoplay_source(int message, ModuleCall* call);
