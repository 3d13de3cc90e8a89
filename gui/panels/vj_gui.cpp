// The VJ GUI's start and its frame pass.
#include "gui/panels/vj_gui.h"

#include <cstdio>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "guikit/core/gui_core.h"
#include "gui/panels/about.h"
#include "gui/panels/info_line.h"
#include "gui/panels/infoview.h"
#include "guikit/core/frame.h"
#include "gui/panels/layout.h"
#include "gui/panels/mixer_windows.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_windows.h"
#include "gui/panels/presets_window.h"
#include "gui/panels/preview_scalers.h"
#include "gui/panels/runtime_setup.h"
#include "gui/panels/source_pages.h"
#include "gui/panels/source_windows.h"
#include "gui/panels/structure.h"
#include "gui/panels/timeline_windows.h"
#include "gui/panels/upbar.h"
#include "gui/panels/viewbar.h"

namespace {
std::vector<uint32_t> picture;  // gui_width x gui_height

void gui_size_from_config() {
    int32_t w = GUI_VJ_DEFAULT_WIDTH, h = GUI_VJ_DEFAULT_HEIGHT;
    if (ini_has_value("gui_mode")) {
        int32_t cw = 0, ch = 0;
        const char* text = ini_get_str("gui_mode");
        if (std::sscanf(text, "%dx%d", &cw, &ch) == 2 && cw >= GUI_VJ_MIN_WIDTH && ch >= GUI_VJ_MIN_HEIGHT &&
            cw <= 8192 && ch <= 8192) {
            w = cw;
            h = ch;
        } else {
            log_printf("! gui_mode %s: the panels need at least %dx%d, using %dx%d", text, GUI_VJ_MIN_WIDTH,
                       GUI_VJ_MIN_HEIGHT, w, h);
        }
    }
    gui_width = w;
    gui_height = h;
}
// The preview of the picture screen_mode chooses, under the panels. It is redrawn every frame,
// so the pointer (drawn by the panel pass over it) needs no saved background there.
void preview_draw(uint32_t* target, int32_t pitch) {
    const int32_t x = 160 * gui_preview_column;
    const uint32_t* source = gui_preview_source(screen_mode);
    if (source && x >= 0 && x + GUI_PREVIEW_WIDTH <= gui_width && GUI_PREVIEW_HEIGHT <= gui_height)
        preview_640_for_screen(source, target + x, pitch);
}
}  // namespace

bool gui_vj_start() {
    // Only a configuration that names a GUI display gets the panels: runs that leave the roles
    // to their defaults keep showing the output on every display, as they always did.
    const bool named = ini_value_is("display_primary", "gui") || ini_value_is("display_secondary", "gui");
    if (!engine_options.gui_present || !named) return false;
    gui_size_from_config();
    picture.assign(size_t(gui_width) * gui_height, 0);
    // In a window the system's pointer shows over the picture: the GUI draws none of its own.
    gui_core_start(gui_width, gui_height, engine_options.gui_windowed_mode != 0);
    gui_shown = 1;
    // The modules are loaded by now: the source lists and the module pages are made once.
    source_lists_build();
    // The layout shows both source pages; the right one starts on slot 1, where its list starts.
    gui_two_panels = 1;
    source_page_slot[1] = 1;
    source_windows_build(0);
    source_windows_build(1);
    modules_build_gui_pages();
    focus_window_build();
    mixer_windows_build();
    pe_windows_build();
    // Built on the first start only: a later start keeps these windows and their pictures.
    if (!info_line_window.title) info_line_build();
    if (!gui_about_window.title) gui_about_build();
    if (!gui_runtime_setup_window.title) gui_runtime_setup_build();
    if (!gui_structure_window.title) gui_structure_build();
    if (!upbar_window.title) gui_upbar_build();
    if (!timeline_window.title) gui_timeline_build();
    if (!infoview_window.title) infoview_build();
    presets_window_build();
    viewbar_build();
    gui_panels_show_fn = gui_panels_show;
    gui_backdrop_fn = preview_draw;
    gui_rebuild = uint8_t(gui_redraw_count);
    return true;
}

void gui_vj_stop() {
    gui_shown = 0;
    picture.clear();
    picture.shrink_to_fit();
}

const uint32_t* gui_vj_picture() { return picture.empty() ? nullptr : picture.data(); }

const uint32_t* gui_preview_source(uint8_t mode) {
    if (mode >= 1 && mode <= 4 && channel_buffers[mode - 1]) return channel_buffers[mode - 1];
    // The tool view: the mixer renders the tool slot into buffer 8 only in this mode.
    if (mode == 8 && channel_buffers[8]) return channel_buffers[8];
    return frame_output;
}

void gui_vj_frame() {
    if (!gui_shown || picture.empty()) return;
    gui_frame_vj(picture.data(), 0, gui_width * 4);
}
