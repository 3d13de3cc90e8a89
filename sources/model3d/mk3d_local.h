// Parts of "mk-3d" shared between its files.
#pragma once
#include <cstdint>

#include "sources/model3d/mk3d.h"

// The dot lists: allocated once when the source loads.
void mk3d_dots_load();
// The slot's kept picture (the background that keep_bg restores); null before the engine
// made its frame buffers.
uint32_t* mk3d_kept_frame(int slot);
