// Measuring of widget labels and texts relative to the served widget.
#include "guikit/widgets/widget_text.h"

#include "guikit/core/frame.h"
#include "guikit/core/grid.h"

void gui_label_text(const char* label, char* out, int32_t size) {
    if (size <= 0) return;
    int32_t n = 0;
    for (const char* p = label; p && *p && n < size - 1; ++p) {
        out[n++] = *p;
        // Skips the second '%' of a pair, so "%%%" comes out as "%%".
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    out[n] = 0;
}

int32_t gui_label_length(const char* label) {
    char text[GUI_TEXT_MAX];
    gui_label_text(label, text, GUI_TEXT_MAX);
    return gui_text_length(text);
}

int32_t gui_mouse_in_text(int32_t x, int32_t y, int32_t cells) {
    // Cells are 8 pixels and both edges count: 3 cells at x 2 span 16..39, and 0 cells leave right
    // below left.
    return gui_mouse_in_rect(8 * x, 8 * y, 8 * x + 8 * cells - 1, 8 * y + 7);
}
