// "quimbo": the about screen. A spinning 3D logo with a scrolling texture and a pulsing red
// outline, a trail of randomly coloured dotted wireframes that rises like smoke, a light
// streak through the logo's middle row, the credits text and the small engine logo. The
// mixer shows it instead of the whole composition while the "quimbo" command has set
// `credits_shown` (MSG_TICK, then MSG_RENDER into frame_output, render context 0).
//
// Threads: core thread only; its state and resources are single and module-wide. Its
// whole-frame passes run in bands of rows that the idle render workers share (mixer_slices),
// each band writing only its own rows.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"
#include "gfx/model3d/matrix.h"
#include "gfx/model3d/model3d.h"

struct QuimboState {
    float spin_z;          // radians, + 0.005 a millisecond
    float spin_x;          // radians, + 0.0115 a millisecond
    float light_phase;     // - 0.0075 a millisecond: luma blur level and row wobble
    float wire_phase;      // + 0.0245436926015625 a millisecond: outline shrink, dotted scale
    uint8_t dot_step;      // 0..31, + 1 a tick: dot spacing 2..17..2
    int32_t scroll_row;    // 0..127: first row of the texture window
    Matrix4 view_matrix;   // the viewer: 200 units back
};

constexpr int QUIMBO_CREDITS_LINES = 36;
constexpr int QUIMBO_CANVAS_W = 640, QUIMBO_CANVAS_H = 360;  // the text layer's canvas

extern QuimboState quimbo_block;
extern Picture quimbo_texture;          // 32-bit, 256 wide; its height set to the 128-row window
extern uint8_t* quimbo_texture_pixels;  // the texture's pixels as loaded
extern Model3D quimbo_model;            // only the first object is drawn
extern uint32_t* quimbo_trail;          // screen-size trail, screen_width x screen_height
extern Picture quimbo_font;             // 8-bit picture font
extern Picture quimbo_logo;             // 32-bit small engine logo
// Colour code, then text; ends with a null entry.
extern const char* const quimbo_credits[QUIMBO_CREDITS_LINES + 1];

// Face fillers of the three 3D passes (render context `n`).
void quimbo_face_textured(uint32_t* destination, int n, Face3D* face);
void quimbo_face_shrunk_wire(uint32_t* destination, int n, Face3D* face);
void quimbo_face_dotted_wire(uint32_t* destination, int n, Face3D* face);
// The trail moved up one row and spread sideways, in place; its border rows and columns zero.
void quimbo_trail_blur();
// dst = base as it took a, then b, each by gfx_frame_xfade_add2 at level 128 over the whole
// frame; dst may be base.
void quimbo_add2_twice(uint32_t* dst, const uint32_t* base, const uint32_t* a, const uint32_t* b);
// The credits lines (null-ended; line i at row 10 + 15 i, a line of an unknown code left
// empty) in the picture font, then the engine logo added at (58, 7).
void quimbo_text_layer(uint32_t* frame, const char* const* lines);
// Dot spacing of the dotted pass for a dot_step: 2 .. 17 .. 2 over 32 ticks.
int32_t quimbo_dot_spacing(uint8_t dot_step);
// The credits' colour code as red, green, blue; false for a line that is not drawn.
bool quimbo_code_colour(char code, uint8_t rgb[3]);

// Frees what MSG_LOAD made (tests only).
void quimbo_reset_for_test();

int quimbo_source(int message, ModuleCall* call);
