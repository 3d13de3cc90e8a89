// The slider's page: the bank's name, still and fade times, random and transition settings,
// pause and scroll switches, and a 10 x 4 key grid of the banks' thumbnails laid out like a
// keyboard; a click on a cell chooses its bank. Two identical pages, one per page position.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int SLIDER_KEY_CELLS = 40;
constexpr const char* SLIDER_CELL_LABELS = "1234567890QWERTYUIOPASDFGHJKL?ZXCVBNM???";

struct SliderPanel {
    int32_t selected_cell;  // -1 none
    int32_t blink_start;    // time_now when selected_cell last changed
    Picture thumb;          // 36 x 27: the slot's live picture in the selected cell
};

extern int32_t slider_key_cells[SLIDER_KEY_CELLS];  // bank index per cell, -1 none
extern SliderPanel slider_panels[2];
extern GuiWindow slider_pages[2];
// One 80 x 60 preview per source slot, made by the slot's render while a shown page serves
// it; the fresh flag tells the page's refresh that the render did it this frame.
extern Picture slider_previews[4];
extern std::atomic<uint8_t> slider_preview_fresh[4];

// The cells from the banks' keys.
void slider_key_cells_fill();
// Callbacks over the bank of the state at the module's address; 0 / nothing without a bank.
int32_t slider_get_still();
void slider_set_still(int32_t steps);
int32_t slider_get_fade();
void slider_set_fade(int32_t steps);
int32_t slider_get_random();
void slider_set_random(int32_t state);
int32_t slider_get_transition();
void slider_set_transition(int32_t kind);
const char* slider_bank_label_text(int32_t user, uint8_t* force);
int32_t slider_cell_active(int32_t cell);
void slider_cell_click(int32_t cell, int32_t part, int32_t button);
// Follows the bank shown: the selected cell of page position `position`.
void slider_page_refresh_position(int position);
// The render's share: the preview of `slot` from its finished frame, when the GUI is shown and
// a page position that shows this module (the render's view flags) serves that slot.
void slider_preview_update(int slot, const uint32_t* frame, bool first_view, bool second_view);
// Frees the previews and the panels' thumbnails (tests).
void slider_page_release_for_test();
// MSG_GUI: both pages into the call.
void slider_page_build(ModuleCall& call);
