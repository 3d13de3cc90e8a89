// Measuring of widget labels and texts relative to the served widget.
//
// Labels and item texts are declared as printf formats without arguments and printed by
// gui_print_label (guikit/core/frame.h): "%%" prints one '%', any other '%' prints itself.
// Measures here take the label as it prints.
//
// Threads: the GUI thread only.
#pragma once
#include <cstdint>

// The label as it prints: "%%" collapsed to '%', cut to the grid's text limit.
// Writes at most `size` bytes, terminator included; a null label gives "".
void gui_label_text(const char* label, char* out, int32_t size);
// Cells the label takes as it prints (gui_text_length of gui_label_text).
int32_t gui_label_length(const char* label);
// 1 when the pointer lies on a text of `cells` cells printed at cell (x, y) of the widget.
int32_t gui_mouse_in_text(int32_t x, int32_t y, int32_t cells);
