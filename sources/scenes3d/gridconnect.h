// "gridconnect": one grid model placed as the six faces of a slowly turning box; the matching
// points of the faces are joined by thin lines (type 0: opposite faces, with swinging ends;
// type 1: a ring over all six faces).
//
// Threads: MSG_LOAD, MSG_DEFAULTS, MSG_SAVE and MSG_PARSE on the core thread; MSG_RENDER on the
// slot's render thread. Every render context has its own copy of the grid and its own points.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "gfx/model3d/model3d.h"

struct GridconnectState {
    int32_t type;
    int32_t bg_colour[4];   // blue, green, red, unused
    int32_t pen_colour[4];  // blue, green, red, unused
    int32_t distance;
};
static_assert(sizeof(GridconnectState) == 40);

constexpr int GRID_PLACEMENTS = 6;
constexpr int GRID_MAX_POINTS = 1024;
constexpr int GRID_CONTEXTS = 4;

struct GridPoint {
    float x, y;
};

extern GridconnectState gridconnect_state;
extern Model3D grid_model[GRID_CONTEXTS];
extern GridPoint grid_points[GRID_CONTEXTS][GRID_PLACEMENTS][GRID_MAX_POINTS];
extern int32_t grid_point_count[GRID_CONTEXTS][GRID_PLACEMENTS];
// Lines the context's last render drew (written by that slot's render thread; tests read it).
extern int32_t grid_lines_drawn[GRID_CONTEXTS];

void gridconnect_load();
void gridconnect_unload();  // tests
void gridconnect_render(ModuleCall* call);
void gridconnect_wire_face(uint32_t* frame, int context, Face3D* face);
int gridconnect_source(int message, ModuleCall* call);
