// The about box.
#include "gui/panels/about.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/memory.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

// Builds a window from one canvas callback, which paints the fixed page, and two text callbacks,
// which format memory use and average frame rate. The build function ties the callbacks to
// file-level descriptors and registers the window. The callbacks read engine state whenever they
// are called, so the build stores no values.
GuiWindow gui_about_window;

namespace {
constexpr int32_t ABOUT_W = 80, ABOUT_H = 60;

// Entry i prints at row 19 + i up to the null end mark. The seven blanks after the ENGINE INFO
// entry cover rows 27 to 33, which the frame callback and the two text widgets fill at rows 28, 30
// and 32.
const char* const about_text_rows[] = {
    "#20#  QUIMBO VELMORA #22#2026",
    "",
    "#22#  real-time show engine",
    "#22#  sources, mixer, posteffects, show",
    "",
    "#20#~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~"
    "~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~",
    "",
    "#23#            ENGINE INFO",
    "", "", "", "", "", "", "",
    "#20#~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~"
    "~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~",
    "", "", "", "", "", "", "",
    nullptr};

// The text callbacks return pointers to these buffers, so they must outlive the call; the next
// call overwrites them.
char mem_text[96], fps_text[96];

GuiCanvasDesc frame_desc{};
GuiTextFnDesc mem_desc{}, fps_desc{};
}  // namespace

// The cap keeps the number within five characters. "%.1f" yields at least three, so at most two
// zeros are added: 7.5 gives "00" and "7.5", while 120.0 gives no zeros.
void gui_fps_text(char* out, size_t size, const char* format, float rate) {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", std::min(double(rate), 999.0));
    const size_t n = std::strlen(number);
    char zeros[5] = "";
    if (n < 5) {
        std::memcpy(zeros, "0000", 5 - n);
        zeros[5 - n] = '\0';
    }
    std::snprintf(out, size, format, zeros, number);
}

void gui_about_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    // Clearing comes first, then the box, then the text, since each step paints over the one
    // before.
    gui_grid_clear_rect(x, y, ABOUT_W, ABOUT_H);
    gui_grid_fill_rect(x + 20, y + 14, 40, 32, ' ', 0x20);
    gui_print_label(20, 17,
                    "#20#~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~ #21#ABOUT VELMORA "
                    "#20#~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~");
    for (int32_t i = 0; about_text_rows[i]; ++i) gui_print_label(22, 19 + i, about_text_rows[i]);
    gui_print_at(23, 28, "#20#%dx%d~169~~170~#22#RESOLUTION", screen_width, screen_height);
    const int32_t cores = engine_options.render_thread_count;
    gui_print_at(49, 28, "#20#%d~169~~170~#22#CORES", cores == 0 ? 1 : cores);
    gui_print_at(23, 32, "#22#CONFIG: #20#%s", ini_get_str("%config"));
}

const char* gui_about_mem_text(int32_t, uint8_t*) {
    // Converts bytes to units of 1048576, so 52428800 shows as 50.0.
    const float mb = float(mem_counter.load()) * (1.0f / 1048576.0f);
    std::snprintf(mem_text, sizeof mem_text, "#20#%.1f mb~169~~170~#22#MEM", double(mb));
    return mem_text;
}

const char* gui_about_fps_text(int32_t, uint8_t*) {
    // No frame run yet is an average of 0, not a division by zero.
    const float average = fps_frames > 0 ? fps_sum / float(fps_frames) : 0.0f;
    gui_fps_text(fps_text, sizeof fps_text, "#20#%s#2d#%s#20#~169~~170~#22#AVERAGE FPS", average);
    return fps_text;
}

void gui_about_build() {
    frame_desc = GuiCanvasDesc{};
    frame_desc.cell_draw = gui_about_frame_draw;
    mem_desc = GuiTextFnDesc{};
    mem_desc.text_fn = gui_about_mem_text;
    fps_desc = GuiTextFnDesc{};
    fps_desc.text_fn = gui_about_fps_text;
    gui_window_init(&gui_about_window, "ABOUT", gui_preview_column != 0 ? 20 : 0, 0, ABOUT_W, ABOUT_H);
    gui_window_register(&gui_about_window);
    const GuiRow rows[] = {
        {0, 0, &frame_desc},
        {23, 30, &mem_desc},
        {39, 30, &fps_desc},
    };
    gui_window_add_rows(&gui_about_window, rows);
}
