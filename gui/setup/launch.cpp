// The launch window "SETUP MAIN": the GUI start of the launch screen and the window's widgets.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "gui/setup/setup_local.h"
#include "guikit/core/gui_core.h"
#include "guikit/widgets/widget_types.h"

GuiWindow setup_main_window;
uint8_t setup_opt_fgpu = 1;
uint8_t setup_opt_fullscreen = 1;
uint8_t setup_opt_hdr = 1;
std::time_t (*setup_clock)() = nullptr;

namespace {
constexpr const char* RELEASE_TITLE = "QUIMBO presents - K77 HD - xmas 2015 release";
constexpr uint8_t title_colours[8] = {0x08, 0x0a, 0x0c, 0x0f, 0x01, 0x07, 0x04, 0x0f};
constexpr const char* HELP = "^HELP^";
constexpr const char* TOGGLE_OFF = "fullscreen~166~#05#~160~~161~";
constexpr const char* TOGGLE_ON = "fullscreen~166~#01#~162~~163~";
constexpr const char* WATCH_LABEL = "#0b#~133~WATCH~134~";
// Esc's question, worded and coloured as the VJ GUI's; shown between the toggle and "WATCH".
constexpr const char* QUIT_QUESTION = "#04#QUIT?#00# Y quits, N goes on";
constexpr const char* QUIT_QUESTION_CLEAR = "                        ";
constexpr int32_t QUIT_QUESTION_X = 26, QUIT_QUESTION_Y = 35;

Picture setup_picture;
char setup_title_buf[512];

// The window's widgets work on these records directly (the window is not bound).
GuiPictureDesc setup_picture_desc;
GuiInputFnDesc setup_input_desc;
// Text lines of the window, ended by the first empty one: none.
GuiTextDesc setup_text_lines[] = {{""}};
GuiTextFnDesc setup_title_desc;
GuiToggleDesc setup_toggle_desc;
GuiButtonDesc setup_watch_desc;
GuiTextFnDesc setup_quit_desc;

std::time_t system_clock_now() {
    return std::time(nullptr);
}

// The release title shows from 23 to 27 December, by the UTC date.
bool release_days() {
    const std::time_t now = (setup_clock ? setup_clock : system_clock_now)();
    std::tm date{};
    if (!gmtime_r(&now, &date)) return false;
    return date.tm_mon == 11 && date.tm_mday >= 23 && date.tm_mday <= 27;
}

void declare_widgets() {
    setup_picture_desc = GuiPictureDesc{&setup_picture, HELP, nullptr, nullptr, 0};
    setup_input_desc = GuiInputFnDesc{setup_main_frame, 0};
    setup_title_desc = GuiTextFnDesc{};
    setup_title_desc.text_fn = setup_title_text;
    setup_title_desc.help = "";
    setup_toggle_desc = GuiToggleDesc{&setup_opt_fullscreen, -1, TOGGLE_OFF, HELP, TOGGLE_ON, HELP};
    setup_watch_desc = GuiButtonDesc{WATCH_LABEL, setup_relaunch, HELP};
    setup_quit_desc = GuiTextFnDesc{};
    setup_quit_desc.text_fn = setup_quit_text;
    setup_quit_desc.help = "";
}
}  // namespace

void gui_setup_init() {
    log_line("> gui setup < init");
    // Pointer, serving context, capture, event fields and clip back to zero, then the GUI
    // start: grid and font sized to the GUI picture, clip rectangle, pointer at (512, 384),
    // serving context on the whole grid, redraw count 2, dirty reports on.
    gui_state_reset();
    gui_core_start(gui_width, gui_height, true);

    setup_midi_names_reset();
    declare_widgets();
    gui_window_init(&setup_main_window, "SETUP MAIN", 0, 0, 100, 100);
    gui_window_register(&setup_main_window);
    free_picture(setup_picture);
    // A missing picture is logged by the loader; the window works without it.
    load_picture("pellorind.tga", setup_picture, -1, -1);
    gui_window_add(&setup_main_window, 0, 0, &setup_picture_desc);
    gui_window_add(&setup_main_window, 0, 0, &setup_input_desc);
    for (int32_t i = 0; setup_text_lines[i].text[0] != '\0'; ++i)
        gui_window_add(&setup_main_window, 1, i + 1, &setup_text_lines[i]);
    if (release_days())
        gui_window_add(&setup_main_window, 16, 1, &setup_title_desc);
    gui_window_add(&setup_main_window, 1, 35, &setup_toggle_desc);
    gui_window_add(&setup_main_window, 57, 35, &setup_watch_desc);
    gui_window_add(&setup_main_window, QUIT_QUESTION_X, QUIT_QUESTION_Y, &setup_quit_desc);
    gui_window_show(&setup_main_window);
    setup_pages_build();
}

void setup_launch_widgets_enable(bool enable) {
    if (!setup_main_window.visible) return;
    // The pages' status line asks Esc's question while they cover the window.
    for (const void* desc : {static_cast<const void*>(&setup_picture_desc), static_cast<const void*>(&setup_toggle_desc),
                             static_cast<const void*>(&setup_watch_desc), static_cast<const void*>(&setup_quit_desc)}) {
        if (enable)
            gui_widget_enable(&setup_main_window, desc);
        else
            gui_widget_disable(&setup_main_window, desc);
    }
}

const char* setup_title_text(int32_t, uint8_t*) {
    const int64_t t = time_now.load();
    const int64_t s = (t < 0 ? -t : t) % 8;
    size_t used = 0;
    setup_title_buf[0] = '\0';
    for (int64_t i = 0; RELEASE_TITLE[i]; ++i) {
        const int n = std::snprintf(setup_title_buf + used, sizeof setup_title_buf - used, "#%02x#%c",
                                    title_colours[(s + i) % 8], RELEASE_TITLE[i]);
        if (n < 0 || static_cast<size_t>(n) >= sizeof setup_title_buf - used) break;
        used += static_cast<size_t>(n);
    }
    return setup_title_buf;
}

const char* setup_quit_text(int32_t, uint8_t*) { return app_state.load() == 1 ? QUIT_QUESTION : QUIT_QUESTION_CLEAR; }

void setup_reset_for_test() {
    setup_opt_fgpu = setup_opt_fullscreen = setup_opt_hdr = 1;
    setup_frame_reset();
    setup_pages_reset_for_test();
    setup_clock = nullptr;
    // The window is built once in a run; tests build it again, so its nodes are given back.
    for (GuiWidget* widget = setup_main_window.widgets; widget;) {
        GuiWidget* next = widget->next;
        free_mem(widget, sizeof(GuiWidget), true);
        widget = next;
    }
    if (setup_main_window.title)
        free_mem(setup_main_window.title, std::strlen(setup_main_window.title) + 1, true);
    setup_main_window = GuiWindow{};
    free_picture(setup_picture);
}
