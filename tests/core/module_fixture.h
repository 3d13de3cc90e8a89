// Mock modules for the registry and slot tests: handlers registered into chosen registry
// rows that keep their per-slot data in `state`, and a posteffects handler, both logging
// the messages they receive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/registry.h"

// A mock module's state block.
struct MockState {
    int32_t value;    // drawn into every pixel at MSG_RENDER; set by the "value,N" parameter line
    int32_t ticks;    // sum of tick_steps
    int32_t renders;  // MSG_RENDER calls on this state
    int32_t opened;   // MSG_OPEN calls on this state
};

struct MockConfig {
    int32_t block_size = sizeof(MockState);  // reported state_size (at least sizeof(MockState))
    bool fail_load = false;
    int64_t load_mem_bytes = 0;   // added to mem_counter during MSG_LOAD
    uint8_t tool_flag = 0;
    int close_on = -1;            // message at which the module asks to leave its slot
    int solo_on = -1;             // message at which it asks to be shown alone
    uint8_t fixed_tick = 0;       // fixed_tick_request at MSG_DEFAULTS
    int32_t default_value = 0;    // MockState::value of the defaults
};
// MSG_SAVE hands the save callback the line "value,N" of the state.

struct MockEvent {
    int row;          // registry row, or -1 for the posteffects mock
    int message;
    int slot;
    const void* state;
    std::string module_name;
    int32_t pointer_x;         // from the input copy, -1 without one
    bool input_is_shared;      // the handler got input_event itself instead of a copy
    uint8_t gui_view1, gui_view2;
    uint8_t swap_first, swap_second;
    uint8_t source_slot;
    uint8_t key, lctrl, ctrl;  // from the input copy (0 without one)
};

// Engine, registry, slots, hooks, configuration and log back to their start; a small
// screen; mock logging on.
void engine_test_reset(int width = 32, int height = 16);

// Registers the mock handler into `row` with `config`.
void mock_install(int row, const MockConfig& config = {});
MockConfig& mock_config(int row);
// The posteffects mock: every channel's set is a MockState; MSG_RENDER adds the set's value to
// every pixel and sets next_channel to `pe_next_channel[channel]`.
void mock_install_posteffects();
extern int32_t pe_next_channel[4];

// Messages received, in order; `row` -2 selects every row.
std::vector<MockEvent> mock_events(int row = -2);
std::vector<int> mock_messages(int row);
void mock_clear_events();
// Logging costs a lock; the thread test turns it off so that only real sharing is seen.
void mock_set_recording(bool on);

// Does the log's recent text contain `line`?
bool log_has(const std::string& line);

// The mock in `slot` takes the parameter line "value,N".
void mock_set_value(int slot, int value);
// Every pixel of a screen-size frame is `colour`.
bool frame_is(const uint32_t* frame, uint32_t colour);
