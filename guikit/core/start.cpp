// The GUI start shared by the launch screen and the panels.
#include <cstdint>

#include "core/gui_shared.h"
#include "core/log.h"
#include "data/picture.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"

namespace {
// Brings the state shared by the GUIs to its starting values and loads the picture of fill
// patterns. gui_state_reset clears what an earlier GUI left behind; gui_core_start then sizes the
// grid and sets the values derived from that size. Loaded patterns are kept across starts until
// the test reset frees them.
constexpr char PATTERNS_NAME[] = "velmora\\patterns.tga";
constexpr int32_t PATTERNS_W = TGT_PATTERN_COUNT * TGT_PATTERN_SIZE;
constexpr int32_t PATTERNS_H = TGT_PATTERN_SIZE;
bool patterns_refusal_logged = false;

// The fill patterns; a missing or wrong-size picture leaves fills empty, logged once.
void load_patterns() {
    // A later start keeps patterns already loaded. After a refusal the pixels are still null, so
    // the next start tries the file again, without a second log line.
    if (tgt_patterns.pixels) return;
    Picture pic;
    const bool loaded = load_picture(PATTERNS_NAME, pic, -1, -1) == 0 && pic.pixels;
    if (loaded && pic.kind == PICTURE_COLOR && pic.width == PATTERNS_W && pic.height == PATTERNS_H) {
        // The pixels now belong to tgt_patterns, so this path must not free pic.
        tgt_patterns = pic;
        return;
    }
    free_picture(pic);
    if (!patterns_refusal_logged)
        log_printf("GUI patterns unusable (%dx%d wanted): %s", PATTERNS_W, PATTERNS_H, PATTERNS_NAME);
    patterns_refusal_logged = true;
}
}  // namespace

void gui_core_start(int32_t width, int32_t height, bool windowed) {
    // Has to come first: gui_area_w and gui_area_h below read the grid size it sets.
    gui_font_init(width, height);
    gui_init_width = width;
    gui_init_height = height;
    gui_pointer_x = 512;
    gui_pointer_y = 384;
    tgt_clip_left = 0;
    tgt_clip_top = 0;
    // The clip edges are inclusive: a width of 1024 gives a right edge of 1023.
    tgt_clip_right = width - 1;
    tgt_clip_bottom = height - 1;
    gui_cell_x = gui_cell_y = 0;
    gui_area_w = gui_grid_cols;
    gui_area_h = gui_grid_rows;
    gui_capture = 0;
    gui_redraw_count = 2;
    tgt_dirty_on = windowed ? 1 : 0;
    load_patterns();
}

void gui_state_reset() {
    gui_frame_pointer_reset();
    gui_cell_x = gui_cell_y = 0;
    gui_area_w = gui_area_h = 0;
    gui_capture = gui_captured = 0;
    // Drops the recorded descriptor and window too, so a later capture flag cannot route input to
    // a widget of the previous GUI.
    gui_capture_widget = GuiWidget{};
    gui_capture_window = nullptr;
    gui_redraw_count = 0;
    gui_init_width = gui_init_height = 0;
    gui_event_kind = GUI_EVENT_POINTER;
    gui_mouse_x = gui_mouse_y = 0;
    gui_mouse_left = gui_mouse_right = gui_mouse_middle = 0;
    gui_mouse_click = gui_mouse_right_click = gui_mouse_wheel = 0;
    gui_key_code = gui_key_scan = gui_key_char = 0;
    gui_key_ctrl = gui_key_alt = gui_key_shift = 0;
    tgt_clip_left = tgt_clip_top = tgt_clip_right = tgt_clip_bottom = 0;
    tgt_dirty_on = 0;
}

void gui_core_reset_for_test() {
    gui_grid_reset_for_test();
    gui_windows_reset_for_test();
    gui_frame_reset_for_test();
    free_picture(tgt_patterns);
    // Leaves null pixels behind, which is what lets load_patterns load again.
    tgt_patterns = Picture{};
    patterns_refusal_logged = false;
}
