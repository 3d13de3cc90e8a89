// The GUI shrink transition: 64 steps in which the GUI picture collapses into its centre on
// a black surround, each step's result fed back into the picture it shrinks (so it fades
// and trails). One call a frame, steps 0 to 63 in order; step 0 takes the picture as it is
// and step 63 frees the buffers. Nothing in the program runs it yet.
//
// Threads: the thread that draws the GUI; one transition at a time.
#pragma once
#include <cstdint>

// Transition state, gui_width x gui_height pixels each, rows without gaps; null outside a
// transition (or after a failed step 0).
extern uint32_t* gui_shrink_source;  // the picture being shrunk
extern uint32_t* gui_shrink_frame;   // the step's composed frame
extern uint32_t* gui_shrink_scaled;  // the source resampled to the step's size
extern int32_t gui_shrink_width;     // the shrunk picture's size at the current step
extern int32_t gui_shrink_height;

// One step on the gui_width x gui_height picture at `pixels` (rows `pitch` bytes apart).
// Steps above 63 do nothing.
void gui_shrink_step(uint32_t* pixels, int32_t pitch, uint8_t step);
// The same on a picture of pitch 4 x gui_width, or, with null, on the render target from
// its column tgt_offset_x.
void gui_shrink_step_target(uint8_t step, uint32_t* pixels);
