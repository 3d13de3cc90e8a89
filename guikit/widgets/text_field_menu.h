// Text field (type 21) and menu bar (type 36): the operations beyond the handlers.
//
// Threads: the GUI thread only.
#pragma once
#include <cstdint>

#include "guikit/widgets/widget_types.h"

// Set when a text field's edit ends (Enter or Escape); the refresh of that field clears it,
// ends the keyboard capture and runs the field's `done`.
extern uint8_t gui_text_edit_done;

// Mode 0 draws with the open header as reference; 1 erases with the shown one; 2 erases and
// clears the bar.
void gui_menu_bar_draw(GuiMenuBarDesc* desc, int32_t mode);
// The header at `index` of the list as a box at cell (x, y) of the widget, with its sub-menus.
void gui_menu_submenu_draw(GuiMenuBarDesc* desc, int32_t x, int32_t y, int32_t index, int32_t mode);
// Hover and click handling while the left button is held.
void gui_menu_bar_input(GuiMenuBarDesc* desc);
void gui_menu_submenu_input(GuiMenuBarDesc* desc, int32_t x, int32_t y, int32_t index);
