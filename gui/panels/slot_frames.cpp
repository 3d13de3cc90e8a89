/*
 * Wraps the slot state copies as window callbacks without arguments, a restore and a backup for
 * each page. Each wrapper first makes its page current in source_page_panel, which
 * panel_show_slot_frame reads to find the slot, its tint and the windows to switch.
 */
#include "gui/panels/slot_frames.h"

#include "control/commands.h"
#include "core/gui_shared.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"

GuiWindow* source_frame_windows[2][4] = {};
GuiWindow* tool_frame_windows[2] = {};

namespace {
// The page number stays set after the return, so the widget code that runs next works on the same
// page.
void restore_for(int32_t panel) {
    source_page_panel = panel;
    slot_state_restore(source_page_slot[panel]);
}

void backup_for(int32_t panel) {
    source_page_panel = panel;
    slot_state_backup(source_page_slot[panel]);
}

void show_or_hide(GuiWindow* window, bool show) {
    if (!window) return;
    if (show)
        gui_window_show(window);
    else
        gui_window_hide(window);
}
}  // namespace

void panel0_restore_slot() { restore_for(0); }
void panel1_restore_slot() { restore_for(1); }
void panel0_backup_slot() { backup_for(0); }
void panel1_backup_slot() { backup_for(1); }

int64_t panel_slot_tint(int32_t slot) {
    switch (slot) {
        case 0: return 0xc00000;
        case 1: return 0x008000;
        case 2: return 0x0000c0;
        case 3: return 0x808080;
        case 4:
        case 5: return 0xffa800;
        default: return -1;
    }
}

void panel_show_slot_frame() {
    // A page number other than 0 or 1 has no windows to switch.
    const int32_t panel = source_page_panel;
    if (panel < 0 || panel > 1) return;
    const int32_t slot = source_page_slot[panel];
    const int64_t tint = panel_slot_tint(slot);
    // A slot without a tint (-1) leaves colour 7 as it was.
    if (tint >= 0) gui_set_bg_colour(7, static_cast<uint32_t>(tint));
    for (int32_t i = 0; i < 4; ++i) show_or_hide(source_frame_windows[panel][i], i == slot);
    // On page 0 with slot 5 neither test matches, so all five windows are hidden.
    show_or_hide(tool_frame_windows[panel], slot == 4 + panel);
}

void slot_frames_reset_for_test() {
    for (auto& row : source_frame_windows)
        for (GuiWindow*& window : row) window = nullptr;
    for (GuiWindow*& window : tool_frame_windows) window = nullptr;
}
