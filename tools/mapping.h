// The mapping tool: up to 32 textured triangles cut from cache pictures, placed with three
// corners in a simple perspective over a black frame. A complete module without a registry
// row: nothing loads it; it is reached through its handler.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"
#include "gfx/model3d/mesh3d.h"

struct GuiWindow;

constexpr int MAPPING_TRIANGLES = 32;
constexpr int MAPPING_PICTURES_MAX = 256;

struct MapTriangle {
    Vertex3D v[3];  // the page edits x, y, z, u, v; the render writes the screen fields
    int32_t picture;  // index into mapping_pictures
};

struct MappingState {
    int32_t current;  // the triangle being edited, from 1
    int32_t count;    // triangles in use
    MapTriangle edit;
    MapTriangle triangles[MAPPING_TRIANGLES];
};

extern MappingState mapping_state;
extern Picture* mapping_pictures[MAPPING_PICTURES_MAX];
extern int32_t mapping_picture_count;
extern GuiWindow mapping_page;

int mapping_tool(int message, ModuleCall* call);
// Page callbacks.
int32_t mapping_current();
void mapping_select(int32_t n);
const char* mapping_count_text(int32_t user, uint8_t* changed);
void mapping_buttons(int32_t item);
// The picture list emptied (tests only).
void mapping_reset_for_test();
