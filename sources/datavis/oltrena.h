// "oltrena": a night landscape of six painted layers (sky, stars, moon, mountains, village,
// rock) scrolled right to left as parallax layers, each repeating at its tile spacing.
//
// Threads: the pictures and the star table are written at MSG_LOAD (and the stars by an "fx"
// line, on the core thread) and only read by the renders; each slot's state copy is touched
// by the thread serving that slot.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int OLTRENA_LAYERS = 6;
constexpr int OLTRENA_STARS = 96;

struct OltrenaState {
    int32_t start_time;                  // time_now at MSG_DEFAULTS, ms
    float layer_x[OLTRENA_LAYERS];       // pixels, -spacing..0 after a tick
    float layer_y[OLTRENA_LAYERS];       // pixels, negative = up
    int32_t layer_base_y[OLTRENA_LAYERS];
    float countdown[3];                  // ms; kept, not drawn
    int32_t hold[3];                     // ms; kept, not drawn
    int32_t fx_mode;                     // 0..10; kept, not drawn
    float fx_level;                      // kept, not drawn
    int32_t view_offset_x;               // 0..640, the page's pad
    int32_t view_offset_y;               // 0..360
};

struct OltrenaStar {
    int32_t x, y, kind;
};

extern Picture oltrena_pictures[OLTRENA_LAYERS];
extern OltrenaStar oltrena_stars[OLTRENA_STARS];
extern OltrenaState oltrena_state;
extern GuiWindow oltrena_panel;

int oltrena_source(int message, ModuleCall* call);
void oltrena_defaults(OltrenaState& s);
void oltrena_advance(OltrenaState& s, int32_t steps);
void oltrena_draw(const OltrenaState& s, uint32_t* frame);
void oltrena_parse(OltrenaState& s, const char* line);
// The six pictures from the pack and a new star table; frees what an earlier load held.
void oltrena_load_pictures();
void oltrena_make_stars();
void oltrena_unload();
