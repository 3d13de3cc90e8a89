// The setup pages: four option pages (one per option table) and the configuration error
// report, their page switch, the option rows' widgets, the button row, MIDI learn, the MIDI
// monitor with its translation step, the device list texts, and the page frame with the
// report box that the pages draw in.
//
// Threads: the GUI thread (the main thread on the launch screen). The MIDI monitor records
// are read through the MIDI layer's copy, under its lock.
#pragma once
#include <cstdint>
#include <string>

#include "core/picture.h"

struct GuiWindow;
struct SetupOption;
#include "guikit/widgets/widget_types.h"

constexpr int SETUP_PAGES = 5;
// The page frame: 958 x 630 pixels at the GUI's top left; the GUI picture the pages need.
constexpr int32_t SETUP_FRAME_W = 958, SETUP_FRAME_H = 630;
constexpr int32_t SETUP_GUI_W = 960, SETUP_GUI_H = 640;

// What the page builder hands the option widget builder for the column being filled (cells).
struct SetupPageLayout {
    uint8_t column_width[3];
    uint8_t label_width[3];
    uint8_t column;
};

// ---- page state ----
extern uint8_t setup_page_redraw;      // set by a page switch: the frame clears its area once
extern uint8_t setup_learn_state;      // 0 none, 1 waiting for a controller, 2 learned
extern SetupOption* setup_learn_option;
extern int32_t setup_learn_start;      // time_now (ms) when the learn started
extern int32_t setup_midi_seen;        // the MIDI event total at the last translation step
extern uint8_t setup_midi_shown;       // MIDI availability at the monitor's last drawing
extern GuiWindow setup_page_windows[SETUP_PAGES];

// ---- report state ----
extern std::string setup_report_text;  // lines ended by "\n"
extern uint8_t setup_report_errors;    // error lines of the last report
extern uint8_t setup_report_rows;      // rows of the report box uncovered so far
extern int32_t setup_report_time;      // time_now (ms) when the report was built
extern uint8_t setup_report_shown;     // the report page's cells were cleared once

// ---- group frames the page frame draws (filled by the page builder) ----
constexpr int SETUP_GROUPS_MAX = 32;
struct SetupLayoutGroup {
    int32_t x, y, w, h;    // pixels from the frame origin
    const Picture* title;  // 8-bit, or none
    int32_t separators;    // 0..8
    int32_t separator_y[8];
};
extern SetupLayoutGroup setup_layout_groups[SETUP_PAGES][SETUP_GROUPS_MAX];
extern int32_t setup_layout_group_count[SETUP_PAGES];

// ---- the pages ----
// Loads the option rows from the configuration in force (each record on when its key is
// present, its value from the key's value, the hot-key lines), then builds the five page
// windows, registered and hidden. Called once by the setup's start, after the launch window.
void setup_pages_build();
// Releases the page windows and frees their pictures (the end of the launch screen).
void setup_pages_free();
// Option rows from the configuration getters (the first part of setup_pages_build).
void setup_options_load_config();
// The label, dot leader and value widgets of one record for the given column.
void setup_option_widgets(SetupOption& option, const SetupPageLayout& layout);
// The page switch: shows page 0-4 and hides the others; page 4 builds the report first.
void setup_show_page(int32_t page);
// The tab strip's selection and countdown follow `page` (the Alt+F keys and the switch).
void setup_tabs_select(int32_t page);
// The button row: 0 save and exit, 1 save and run, 2 forget changes and exit.
void setup_prompt_button(int32_t index);
// The learn button's click and text.
void setup_learn_click(SetupOption& option);
const char* setup_learn_label(SetupOption& option, uint8_t* redraw);
// The MIDI monitor canvas's drawing (GUI pixels) and its per-frame translation step.
void setup_midi_monitor(int32_t x, int32_t y);
void setup_midi_translate(int32_t message_bit);
// The translation the setup wrote for record i of the MIDI layer's event list ("" none).
std::string setup_midi_translation(int32_t i);
// Entry n of the MIDI input or output list as exactly 25 characters.
const char* setup_midi_in_item(int32_t n);
const char* setup_midi_out_item(int32_t n);
// 1 while MIDI input devices are open.
int32_t setup_midi_available();
// Closes the inputs the setup opened (the reconnect's step 5) and opens every listed input
// again (what the setup screen does on its start): the monitor and learn see every device.
void setup_midi_reopen();
void setup_midi_close();
// Closes the inputs the setup opened and stops the MIDI system (the setup screen's end).
void setup_midi_stop();

// ---- the error report ----
void setup_config_report();
void setup_report_print(int32_t x, int32_t r, int32_t n);

// ---- the page frame and the report box ----
void setup_page_frame_draw(int32_t x, int32_t y);
void setup_page_frame_refresh(int32_t cx, int32_t cy, GuiCanvasDesc* frame);
void setup_side_clear(int32_t cx, int32_t cy);
void setup_report_box_draw(int32_t n);
// The record of `table` whose key equals `key` exactly; null when none.
SetupOption* setup_option_find_in(SetupOption* table, const char* key);
// In the main table, then the sources table; only a record that is on.
SetupOption* setup_option_find(const char* key);

// The page frame canvas and the MIDI monitor canvas (their countdowns are raised to redraw).
extern GuiCanvasDesc setup_frame_desc;
extern GuiCanvasDesc setup_monitor_desc;

// Pages, report, learn and the group frames back to the start; the page windows released.
void setup_pages_reset_for_test();
