// The colors tool: a page over the five shared colours that the model viewer (and the other
// sources with a "col" button) copy, and over the model viewer's three dot layers.
//
// Threads: the page runs on the GUI thread; the sources read the values where they render.
#pragma once
#include <cstdint>

#include "core/registry.h"

struct GuiWindow;

struct SharedColour {
    int32_t blue, green, red;  // 0..255
};
constexpr int SHARED_COLOURS = 5;
// The shared colours, white at the start; nothing resets them.
extern SharedColour colors_pickers[SHARED_COLOURS];
extern GuiWindow colors_pages[2];

int colors_tool(int message, ModuleCall* call);
// Builds page n (0 or 1) over the shared values.
void colors_page_build(int n);
// Shared colour k (1..5) as {red, green, blue}; any other k is white.
void colors_shared_colour(int k, uint8_t rgb[3]);
