// The "PRESETS" window: one bank of the launcher's presets as an 8 x 8 grid of 40 x 40
// thumbnails, the bank's page choice, the scene fade used at a launch, the automatic change,
// the last launched name and the buttons that bind or update the last launch, and the MIDI
// note that launches the preset the launcher adds next.
//
// Threads: the core thread (start-up, the GUI passes).
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "guikit/widgets/widget_types.h"

struct GuiWindow;

constexpr int32_t PRESETS_WINDOW_X = 129, PRESETS_WINDOW_Y = 5;  // cells; x moves 20 a preview column
constexpr int32_t PRESETS_WINDOW_W = 47, PRESETS_WINDOW_H = 54;
constexpr int32_t PRESETS_CELL = 40;  // thumbnail pixels
constexpr int32_t PRESETS_NOTE_NONE = 128;  // the note value list's "none"

extern GuiWindow presets_window;
extern Picture presets_pic_header, presets_pic_mark, presets_pic_noicon;
extern GuiThumbGridDesc presets_grid;

// Resets the panel's state, loads the pictures, makes the info line ("no preset"), builds,
// registers, prepares and shows the window. Once, after the data pack is open; later calls
// do nothing.
void presets_window_build();

int32_t presets_bank_get();
void presets_bank_set(int32_t bank);  // 0..7; the grid redraws whole
int32_t presets_autochange_get();
void presets_autochange_set(int32_t on);  // switching on restarts the cycle
int32_t presets_autochange_mode_get();
void presets_autochange_mode_set(int32_t mode);
int32_t presets_midi_note_get();        // 0..127, 128 none
void presets_midi_note_set(int32_t v);  // 128 stores none (255)
// "none" for 128, else the note's name and octave ("c  3" for 60, "c -2" for 0, "c##-2" for 1,
// "##" printing one '#'). The buffer is overwritten by the next call.
const char* presets_midi_note_text(int32_t v);

// The grid's callbacks: used flag of (presets_bank, index); the GUI mouse over the 40 x 40
// square at (x, y); the cell's picture at pixel (x, y); a click (button 0 left, 1 right).
int32_t presets_cell_used(int32_t index);
int32_t presets_cell_hit(int32_t index, int32_t x, int32_t y);
void presets_cell_draw(int32_t index, int32_t used, int32_t x, int32_t y, int32_t hovered);
// The window's backdrop at pixel (x, y): black box, patterned border, header, outline and the
// dotted line above the settings.
void presets_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* descriptor);
// Empties the 45 x 51 cells whose corner is at cell (cx + 1, cy + 2).
void gui_panel_clear_page(int32_t cx, int32_t cy, GuiCanvasDesc* descriptor);

// Window, pictures and descriptors back to the start (tests only).
void presets_window_reset_for_test();
