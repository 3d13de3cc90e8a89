// The source pages' windows: per page four SOURCE windows (slots 0-3) and a TOOL window in
// one place, each listing the loaded modules, the page's slot lines, speed, mark and the slot
// operations, with the shown module's own page embedded below; and the two stand-in pages
// NONE (empty slot) and EFFECT NO GUI (a module that builds no page).
//
// Threads: the core thread (start-up and the GUI passes).
#pragma once
#include <cstdint>

struct GuiWindow;

extern GuiWindow source_windows[2][4];
extern GuiWindow tool_windows[2];
extern GuiWindow none_windows[2];
extern GuiWindow nogui_windows[2];

// Builds and registers page p's windows over the source lists (source_lists_build first), gives
// them the page's enter callback, makes them the page's slot frame windows and shows the one
// of the page's slot. Once per page; a second call does nothing.
void source_windows_build(int32_t page);
bool source_windows_built(int32_t page);

// The SOURCE or TOOL window that serves page p's slot; null for a slot it has none for.
GuiWindow* source_window_for(int32_t page);
// Puts `window` into page p's sub-window place (hidden and shown around the change).
void source_subpage_switch(int32_t page, GuiWindow* window);
// Shows or hides the none/init buttons in page p's window of its slot.
void source_buttons_show(int32_t page, bool show);

// The slot colour (0xRRGGBB) of a page slot's outline, or 0 for none.
uint32_t source_slot_colour(int32_t slot);

// Frees the windows so that they can be built again (tests only).
void source_windows_reset_for_test();
