// Fuzzes GUI text printing: arbitrary texts printed at cells the input picks (in and around
// the grid), then counted. The grid lies in planes of their exact size, so a write outside
// the grid is caught by the address sanitizer; a print may never write a cell outside the
// row and columns it was asked for, nor more cells than the text has bytes. (The count may
// differ from the cells printed: it does not know the caret codes.)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "guikit/core/grid.h"

namespace {
constexpr int32_t COLS = 20, ROWS = 6;
uint8_t font[2048];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        gui_font_use(font);
        gui_font_init(COLS * 8, ROWS * 8);
        return true;
    }();
    (void)started;
    if (size < 2) return 0;
    const int32_t x = int32_t(data[0] % 48) - 24;   // -24..23: left of, on and right of the grid
    const int32_t y = int32_t(data[1] % 10) - 2;    // -2..7
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const char* c_text = text.c_str();  // up to the first zero byte, as a GUI text is read
    gui_grid_clear_rect(0, 0, COLS, ROWS);
    gui_print_text(x, y, c_text);
    int32_t written = 0;
    for (int32_t r = 0; r < ROWS; ++r)
        for (int32_t c = 0; c < COLS; ++c) {
            const int32_t i = r * COLS + c;
            // A cell counts as written when anything of it changed (a '~-1~' writes 0xFF).
            const bool touched = gui_grid_chars[i] != GUI_CELL_EMPTY || gui_grid_colours[i] != 0;
            if (!touched) continue;
            if (r != y || c < x) __builtin_trap();
            ++written;
        }
    const int32_t counted = gui_text_length(c_text);
    if (written > int32_t(std::strlen(c_text)) || counted < 0 || counted > int32_t(std::strlen(c_text))) __builtin_trap();
    std::string upper = text.substr(0, std::strlen(c_text));
    gui_text_upper_digits(upper.data());
    if (upper.size() != std::strlen(c_text)) __builtin_trap();
    static uint32_t picture[COLS * 8 * ROWS * 8];
    gui_grid_render(picture, COLS * 8 * 4);
    return 0;
}
