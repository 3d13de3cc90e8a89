// The source pages' model: the lists of loaded source and tool modules, putting a module into
// the page's slot, emptying or restarting it, its speed, the queued slot operations and the
// page's title and selected-module lines. Also the one sender of MSG_GUI.
//
// Threads: the core thread (the GUI passes and start-up).
#pragma once
#include <cstdint>

struct GuiWindow;

constexpr int32_t SOURCE_LIST_MAX = 20;

// Registry rows of the list items, ended by -1 (built by source_lists_build).
extern int32_t source_list_modules[SOURCE_LIST_MAX + 1];
extern int32_t tool_list_modules[SOURCE_LIST_MAX + 1];
extern int32_t source_list_count, tool_list_count;

// Per page: the module whose page is shown (-1 none), its selected-module line, the window the
// page embeds (its NONE window once the windows are built; a module's page, or its EFFECT NO
// GUI window when it builds none) and the slot-operation choices.
extern int32_t source_page_cache[2];
extern char source_title_cache[2][32];
extern GuiWindow* source_subpage[2];
extern uint8_t slot_op_from[2], slot_op_to[2], slot_op_with_master[2], slot_op_with_pe[2];

// The lists from the loaded registry rows in table order, at most 20 of each kind.
void source_lists_build();
// Asks every loaded module for its two GUI pages; each gets its page's state callbacks.
void modules_build_gui_pages();

// For page source_page_panel:
int32_t source_list_get();   // the list item of the slot's module, -1 when none
void source_list_set(int32_t item);  // records "source", then the module goes into the slot fresh
int32_t tool_list_get();
void tool_list_set(int32_t item);
void source_none_init(int32_t button);  // 0 empties the slot, 1 restarts its module
void source_slot_ops(int32_t button);   // 0 copy, 1 swap, 2 roll: queued for the engine tick
const char* source_page_title();
const char* source_page_text();
int32_t source_speed_get();
void source_speed_set(int32_t percent);
// The slot's mark byte (the mixer shows a marked slot alone): 0 or 1.
int32_t source_mark_get();
void source_mark_set(int32_t mark);

// Lists, caches and choices back to their start (tests only).
void source_pages_reset_for_test();
