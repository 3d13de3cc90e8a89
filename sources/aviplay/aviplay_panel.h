// The clip player's panel state and the behaviour behind its widgets: markers on the position
// bar, transport buttons, time display, loop cycles, scratch pad, and the clip keyboard with
// its bank selector. Every function works on the shown slot's state as the source page moves
// it into `aviplay_defaults` (D) and on D's clip, on the GUI thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int AVIPLAY_PANEL_PAGES = 2;
constexpr int AVIPLAY_PANEL_CELLS = 30;
constexpr int32_t AVIPLAY_PANEL_TRACK = 160;  // pixels of the position bar

// One source page's share of the panel.
struct AviplayPanelPage {
    int32_t flash[4];        // refresh passes buttons 5, 6, 8 and 9 stay lit
    Picture buttons_pic, icons_pic, time_pic, banks_pic, info_icons_pic, corrupt_pic;
    int32_t shown_bank;      // bank whose clips fill the cells, -1 not built
    int32_t cells[AVIPLAY_PANEL_CELLS];  // clip per key cell, -1 empty
    int32_t live_cell;       // cell of the playing clip, -1 none
    Picture live_pic;        // 36 x 27
    int32_t blink_start;     // time_now when live_cell was found
};
extern AviplayPanelPage aviplay_panel_pages[AVIPLAY_PANEL_PAGES];
// The cells' key letters, row by row ('?': no key reaches the cell).
extern const char aviplay_keyboard_keys[];

// Empty pages (no pictures, no cells, no live cell).
void aviplay_panel_pages_reset();

// "~181~" and the clip's name in 20 characters, or "~181~no video".
std::string aviplay_panel_clip_text();

// Markers: pixel positions on the track, -1 without a clip; set moves by a drag to pixel x.
int32_t aviplay_panel_start_marker_get();
void aviplay_panel_start_marker_set(int32_t x);
int32_t aviplay_panel_end_marker_get();
void aviplay_panel_end_marker_set(int32_t x);
int32_t aviplay_panel_play_marker_get();
void aviplay_panel_play_marker_set(int32_t x);
// The bar's window in track pixels (first, last); the whole track for a one-frame range.
void aviplay_panel_bar_window(int32_t& first, int32_t& last);

// Transport buttons 0-9 of `page`, for the slot `slot` the page shows.
bool aviplay_panel_button_lit(int page, int i);
void aviplay_panel_button_click(int page, int slot, int i);

// The time display's text: the shown position as hours, minutes, seconds and milliseconds.
std::string aviplay_panel_time_text();

int32_t aviplay_panel_pingpong_get();
void aviplay_panel_pingpong_set(int32_t v);
int32_t aviplay_panel_loop_get();
void aviplay_panel_loop_set(int32_t v);

// Scratch pad, both axes 0..127.
void aviplay_panel_pad_read(int32_t& x, int32_t& y);
void aviplay_panel_pad_write(int32_t x, int32_t y);

// Clip keyboard: the cells follow D's bank and the live cell its clip; true when the whole
// grid must be drawn again.
bool aviplay_panel_keys_refresh(int page);
// The cell of key letter `key`, -1 for a letter not on the keyboard.
int32_t aviplay_panel_key_cell(char key);
void aviplay_panel_cell_click(int page, int slot, int32_t cell);

int32_t aviplay_panel_bank_tens_get();
void aviplay_panel_bank_tens_set(int32_t tens);
bool aviplay_panel_bank_digit_lit(int32_t digit);
void aviplay_panel_bank_digit_click(int32_t digit);
// The -/+ spinner: 0 steps down, anything else up, both round 0..99.
void aviplay_panel_bank_step(int32_t v);
// The tens spinner's item text, "#01#30+" for 3.
std::string aviplay_panel_bank_tens_text(int32_t tens);

// ---- the two "AVIPLAY" windows ----
// One 80 x 60 preview per slot, filled by the slot's render while the GUI shows its page; the
// fresh byte tells the panel's refresh that the render did it this frame.
extern Picture aviplay_previews[4];
extern std::atomic<uint8_t> aviplay_preview_fresh[4];
extern GuiWindow aviplay_panel_windows[AVIPLAY_PANEL_PAGES];

// MSG_GUI: both windows with their widgets into the call's two pages. Pictures a former
// build loaded are kept.
void aviplay_build_panel(ModuleCall* call);
// Points the transport and bank sprite rows and the time display at page 0's pictures.
void aviplay_panel_static_init();
// Whether a render of `slot` makes the panel's preview: the GUI is shown and a panel that
// shows this module (the render's view flags) shows that slot.
bool aviplay_panel_shows_slot(int32_t slot, bool first_panel, bool second_panel);
// True during the panel's own render of a slot for its preview: that render shows again a
// frame the frame pass has drawn, so it records no vector video and leaves the slot's work
// frames (frame_scratch, frame_scratch3) as the frame pass left them.
bool aviplay_panel_rendering();
// The panel's copy of a screen-size picture for that render's painter look to paint from, in
// place of the work frame the frame pass's render swaps in. Core thread, during the refresh.
const uint32_t* aviplay_panel_paint_source(const uint32_t* picture);
// The slot's preview from a screen-size frame; marks it fresh.
void aviplay_panel_preview_store(int32_t slot, const uint32_t* frame);
// Frees the windows and previews (tests).
void aviplay_panel_release_for_test();
