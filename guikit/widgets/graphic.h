// The graphic value widgets: faders and knobs (fader_knob.cpp), the x/y pad, the scope and
// the colour picker (pad_scope_colour.cpp), their getter forms and the fader pair
// (graphic_value.cpp), and the tables they draw from.
//
// Every widget here keeps a small picture in its descriptor, allocated at GUI_MSG_PREPARE
// and freed at GUI_MSG_RELEASE, and draws it at its origin in the refreshes its countdown
// allows. Divisions by a range (max - min, width - 1, a scale) never divide by zero: an
// empty range puts bars, markers and knob levels at their start.
//
// Threads: the GUI thread only.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "guikit/widgets/widget_types.h"

// ---- fader and knob ----
constexpr int32_t GUI_KNOB_SIZE = 24;         // pixels, both ways
constexpr uint8_t GUI_KNOB_SWEEP_END = 223;   // last sweep position; above it lies the gap
// Sweep position (0..223) of every knob pixel, row by row; above 223 in the gap at the
// bottom. Built from the angle around (11, 11): the sweep runs clockwise from 45 degrees left
// of straight down to 45 degrees right of it.
extern const uint8_t (&gui_knob_positions)[GUI_KNOB_SIZE * GUI_KNOB_SIZE];

// One input event on a fader: pointing, wheel, end stops of a drag that left the bar. With
// label_test 1, returns 1 for a left click on the fader's label; else 0.
int32_t gui_fader_input(GuiFaderDesc* desc, int32_t label_test);
// Glide, change test and the countdown's drawing of the bar.
void gui_fader_refresh(GuiFaderDesc* desc);
// The fader's GUI_MSG_DRAW and GUI_MSG_PREPARE (the fader pair runs them on its members).
void gui_fader_draw(GuiFaderDesc* desc);
void gui_fader_prepare(GuiFaderDesc* desc);

// The getter fader's refresh and input: the fader's, with the value through its getter and
// setter (the setter called once an event; no glide, no label test).
void gui_get_fader_refresh(GuiGetFaderDesc* desc);
void gui_get_fader_input(GuiGetFaderDesc* desc);

// Fills an 8-bit bar picture (W x H) for a value: layout 0 from the bottom, layout 1 from the
// left, filled 255 and empty 64. A value outside min..max fills none or all of it.
void gui_fader_bar_render(Picture& picture, uint8_t layout, int32_t value, int32_t min, int32_t max);
// The knob's 24 x 24 grey picture for a value over min..max.
void gui_knob_render(Picture& picture, int32_t value, int32_t min, int32_t max);

// ---- x/y pad, scope, colour picker ----
// Marker column (or row) of a pad `size` pixels across for a value over min..max: the
// single-precision position rounded half up; 0 for an empty range.
int32_t gui_xy_pad_marker(int32_t value, int32_t min, int32_t max, int32_t size);
// Clears an 8-bit pad picture to 64 and sets the five-dot cross at (px, py), cut at the edges.
void gui_xy_pad_cross(Picture& picture, int32_t px, int32_t py);

// GUI-wide 40 x 40 32-bit picture: the hue strip in rows 32..39 and the shading weights of
// the square in the low byte of its top-left 32 x 32 pixels. Built at the first use.
const Picture& gui_colour_base();
// The first hue_ramp entry nearest to the colour (sum of channel distances).
int32_t gui_colour_nearest_hue(int32_t red, int32_t green, int32_t blue);
// The hue after n wheel notches (4 a notch, 16 with left Ctrl, 1 with left Alt), wrapped
// into 0..255 by steps of 255.
int32_t gui_colour_hue_step(int32_t hue, int32_t notches);
// Shades the square (0..31, 0..31) of a 40 x 40 picture for a hue.
void gui_colour_shade(Picture& picture, int32_t hue);
