// Printing and measuring of widget labels relative to the served widget.
//
// Labels and item texts are declared as printf formats without arguments: they are never
// handed to printf (a stray conversion would read arguments that are not there). "%%" prints
// one '%', any other '%' prints itself; the inline codes of the text grid are then read.
//
// Threads: the GUI thread only.
#pragma once
#include <cstdint>

// The label as it prints: "%%" collapsed to '%', cut to the grid's text limit.
// Writes at most `size` bytes, terminator included; a null label gives "".
void gui_label_text(const char* label, char* out, int32_t size);
// Prints a label at cells (x, y) from the served widget's cell origin; a null label prints
// nothing.
void gui_print_label(int32_t x, int32_t y, const char* label);
// Cells the label takes as it prints (gui_text_length of gui_label_text).
int32_t gui_label_length(const char* label);
// 1 when the pointer lies on a text of `cells` cells printed at cell (x, y) of the widget.
int32_t gui_mouse_in_text(int32_t x, int32_t y, int32_t cells);
