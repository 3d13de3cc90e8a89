// Timeline view (type 37): the visible time range, for the page's drag strip functions.
//
// Threads: the GUI thread only.
#pragma once
#include <cstdint>

#include "guikit/widgets/widget_types.h"

// Visible time in ms: width x 480000 / pixels per minute (at least 1 pixel per minute).
int32_t gui_timeline_span(const GuiTimelineDesc* desc);
// First visible time in ms: scroll (0..2048) over the length, truncated toward zero.
int32_t gui_timeline_start(const GuiTimelineDesc* desc);
