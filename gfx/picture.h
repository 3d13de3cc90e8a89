// Picture records: fresh pixel blocks, grey to 32-bit, rescaling to the screen width and
// fitting into a screen-size block. Every block is counted in mem_counter and released
// through free_picture.
//
// Threads: a picture belongs to the thread of the module that holds it; screen_width and
// screen_height are read on every call.
#pragma once
#include <cstdint>

#include "core/picture.h"

// Releases the old block, then gives the record a zero-filled block of w x h 32-bit pixels
// (kind 2) or bytes (kind 1). Kind, width and height are set whether or not the block was
// obtained. 1 when it was, 0 when not (pixels null; negative sizes are refused so).
int pic_alloc32(Picture& pic, int32_t w, int32_t h);
int pic_alloc8(Picture& pic, int32_t w, int32_t h);

// An 8-bit picture becomes 32-bit in place, grey g as g * 65793. Other kinds, a record
// without pixels and a failed allocation leave it as it was.
void pic_grey_to_32(Picture& pic);

// Rescales to screen_width keeping the proportions; when the result is lower than the
// screen it is centred between black bands. A picture as wide as the screen is left alone.
// The old block is released even when the new one could not be made: test pixels after.
// A picture narrower or lower than 2 pixels becomes a black screen-wide picture.
void pic_scale_to_screen(Picture& pic);

// Crops or centres the picture into a black screen-size 32-bit block, without scaling.
void pic_fit_screen(Picture& pic);
