// Source pages act on one slot's state: one module page serves every slot running that module,
// so its window callbacks swap the shown slot's saved state into the module's block around each
// message, and the slot frame switch shows the frame window of the slot a page has chosen.
//
// Threads: the core thread, inside the GUI pass (no worker renders a slot then).
#pragma once
#include <cstdint>

struct GuiWindow;

// Per source page: one frame window for each source slot 0-3 and one for that page's tool slot
// (slot 4 on the left page, 5 on the right). Set by the panel constructors; null when absent.
extern GuiWindow* source_frame_windows[2][4];
extern GuiWindow* tool_frame_windows[2];

// Pre-callbacks of a page's module windows: that page becomes source_page_panel and its slot's
// saved state is copied into the module's block. Post-callbacks copy the block back.
void panel0_restore_slot();
void panel1_restore_slot();
void panel0_backup_slot();
void panel1_backup_slot();

// For page source_page_panel: tints background colour 7 by its slot and shows only that slot's
// frame window (the tool frame answers to slot 4 on page 0 and slot 5 on page 1).
void panel_show_slot_frame();

// The RGB tint of a slot's frame, or -1 for a slot that has none.
int64_t panel_slot_tint(int32_t slot);

// Back to no frame windows (tests only).
void slot_frames_reset_for_test();
