// The launch pad: an 8 x 8 grid of pads with a row of eight page buttons on top and a column
// of eight selector buttons at its right, played over MIDI and lit by MIDI messages back.
// Pages: 0 source states (two cell pages, by bit 0 of the selector), 1 posteffect combos,
// 3 samples, 4-6 records (state scripts, paired with launcher banks 0-2), 2 and 7 nothing.
//
// Threads: the core thread (the mapper's tick, records add and reload, the record pass),
// except launchpad_page_leds, which the UI thread runs while launchpad_leds_dirty is set.
// The UI thread only reads the tables, under launchpad_lock; the core thread changes them
// under it (launchpad_handle_message, the records operations, launchpad_init, launchpad_reset).
#pragma once
#include <atomic>
#include <mutex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture.h"

constexpr int LAUNCHPAD_PAGES = 8;
constexpr int LAUNCHPAD_SIZE = 8;
constexpr uint8_t LAUNCHPAD_NONE = 255;
constexpr uint8_t LAUNCHPAD_LED_FLAGS = 0x0C;

struct LaunchpadSample {
    uint8_t playing = 0;
    std::string name;
};

// One cell: a text (cell pages 0, 1 and 4-6) or a sample (cell page 3); empty when neither.
struct LaunchpadCell {
    std::optional<std::string> text;
    std::optional<LaunchpadSample> sample;
    bool filled() const { return text.has_value() || sample.has_value(); }
};

extern LaunchpadCell launchpad_cells[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE];
extern uint8_t launchpad_cell_enabled[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE];
extern std::string launchpad_cell_names[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE];
extern Picture launchpad_cell_thumbs[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE];
extern uint8_t launchpad_page;
extern uint8_t launchpad_selector[LAUNCHPAD_PAGES];
// The selected pad of each page and selection slot, LAUNCHPAD_NONE when none; rows of pages 0
// and 1 carry 8 more on the upper half.
extern uint8_t launchpad_sel_col[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE];
extern uint8_t launchpad_sel_row[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE];
extern std::atomic<uint8_t> launchpad_leds_dirty;
extern std::mutex launchpad_lock;
extern int32_t launchpad_sample_count;
extern int32_t launchpad_records_count;

// The colour tables, [page][selector] (red in bits 0-1, green in bits 4-5).
extern const uint8_t launchpad_colours_selected[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE];
extern const uint8_t launchpad_colours_idle[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE];
extern const uint8_t launchpad_page_colours[LAUNCHPAD_PAGES];

// What presses and the random pick ask for; the next record pass carries them out, every
// press of the frame in its order.
struct LaunchpadSourceRequest {
    std::optional<std::string> text;  // a copy: a reload cannot pull it away
    int32_t slot = 0;
};
struct LaunchpadComboRequest {
    int32_t channel = 0;
    int32_t slot = -1;  // -1 none
};
extern std::vector<LaunchpadSourceRequest> launchpad_source_requests;
extern std::vector<LaunchpadComboRequest> launchpad_combo_requests;
extern std::optional<std::string> launchpad_random_pick;

// ---- cells and input ----
void launcher_records_add(const char* path);     // first empty records cell, then relight
void launcher_records_reload(const char* path);  // the first records cell named `path`
void launcher_records_pick_random();             // an enabled filled cell into launchpad_random_pick
void launchpad_handle_message(int32_t status, int32_t data1, int32_t data2);
// Record pass: the requests above, carried out and cleared.
void launchpad_requests_run();
// Start-up with a launch-pad device: the lights reset, the cells filled from the launcher list
// file "velmora\launcher\list.txt" (and the state folder with "launchpad_load_states").
void launchpad_init();
// The list's text read line by line into the cells, from the sources section at row 1
// (launchpad_init's reading; the fuzzer's too).
void launcher_list_apply(std::string_view text);
// Everything empty, selections none, page and selectors 0 (start-up and tests);
// launchpad_reset_tables is the same for a caller that holds launchpad_lock.
void launchpad_reset();
void launchpad_reset_tables();

// ---- lights ----
void launchpad_select_pad(int32_t column, int32_t row);
void launchpad_leds_off();
void launchpad_page_buttons();
void launchpad_group_buttons();
void launchpad_leds_update();  // the 64 pads of the current page
void launchpad_page_leds();    // buttons and pads; clears launchpad_leds_dirty (caller holds the lock)
// UI thread, each pass: launchpad_page_leds under the lock when launchpad_leds_dirty is set.
void launchpad_page_leds_pass();
void launchpad_leds_clear();   // every light dark, when a launch-pad input is set
// `source` with every "%source%" replaced by the short row name of source slot `slot`.
void expand_source_name(std::string& destination, const char* source, int32_t slot);
