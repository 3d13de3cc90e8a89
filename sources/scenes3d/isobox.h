// Boxes in the fixed isometric view of the izocube and vodrin sources: two ground axes rising
// at 30 degrees to the right and left of the anchor (the box's bottom front corner, y down)
// and a vertical axis. Each box shows its right, left and top faces, drawn in that order.
#pragma once
#include <cstdint>

struct IzocubeState;
struct VodrinState;

// The offsets of the two ground axes for extents a and b: both truncated to whole units
// before the products, the products truncated, so extent 100 gives 86 and 50.
struct IsoAxes {
    int32_t rx, ry, lx, ly;
};
IsoAxes iso_axes(float a, float b);

// Filled faces, each outlined in its own colour (right col1, left col2, top col3).
void izocube_draw_cube(const IzocubeState& s, uint32_t* frame, int32_t x, int32_t y, float a, float b, float h);
// izocube_draw_cube on frame rows [row_first, row_end) only: bands of rows drawn on several
// threads give izocube_draw_cube's bytes.
void izocube_draw_cube_rows(const IzocubeState& s, uint32_t* frame, int32_t x, int32_t y, float a, float b, float h,
                            int32_t row_first, int32_t row_end);
void izocube_draw_cube_outline(uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, const uint8_t* colour);
// Filled faces from palette entry n (clamped to the 33 entries): table 0 right, 1 left, 2 top.
void vodrin_draw_box(const VodrinState& s, uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, int32_t n);
void vodrin_draw_box_outline(uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, const uint8_t* colour);
// The state's face template scaled by size / 100 at (x, y), filled only: the right face in
// `colour`, then its red byte zeroed for the left face, then its blue byte for the top face
// (the caller's colour keeps both changes).
void vodrin_draw_box_template(const VodrinState& s, uint32_t* frame, float x, float y, float size, uint8_t* colour);
