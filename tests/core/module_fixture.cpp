// Mock modules for the registry and slot tests.
#include "tests/core/module_fixture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "platform/clock.h"

// Supplies mock modules that react to engine messages and record them, so tests can check order,
// payload and effect. engine_test_reset brings the engine and the mock tables to a known state,
// then mock_install stores a row's config and registers its handler. The row handlers all lead to
// mock_handle, which picks config and block by row, while the post-effects mock records as row -1.
// Recorded events sit in one list under a mutex and are read back as copies.
int32_t pe_next_channel[4] = {-1, -1, -1, -1};

namespace {
std::mutex events_lock;
std::vector<MockEvent> events;
std::atomic<bool> recording{true};

MockConfig configs[MODULE_COUNT];
// Empty until MSG_LOAD sizes it, and emptied again by engine_test_reset.
std::vector<uint8_t> own_blocks[MODULE_COUNT];  // each mock's own block
MockState pe_edit_block;

void record(int row, int message, const ModuleCall* call) {
    if (!recording.load(std::memory_order_relaxed)) return;
    // Copies the values now, because the call and its input may change after the handler returns.
    // Without input, the pointer is recorded as -1 and the keys as 0. The comparison with
    // input_event shows whether the module got the global record itself or another one. The order
    // must match the fields of MockEvent.
    MockEvent e{row,
                message,
                call->slot,
                call->state,
                call->module_name ? call->module_name : "",
                call->input ? call->input->pointer_x : -1,
                call->input == &input_event,
                call->gui_view1,
                call->gui_view2,
                call->swap_first,
                call->swap_second,
                call->source_slot,
                call->input ? call->input->key : uint8_t{0},
                call->input ? call->input->lctrl : uint8_t{0},
                call->input ? call->input->ctrl : uint8_t{0}};
    std::lock_guard<std::mutex> hold(events_lock);
    events.push_back(std::move(e));
}

void fill_frame(uint32_t* frame, uint32_t colour) {
    std::fill(frame, frame + static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height), colour);
}

int mock_handle(int row, int message, ModuleCall* call) {
    MockConfig& config = configs[row];
    std::vector<uint8_t>& own = own_blocks[row];
    call->state_block = own.data();
    call->state_size = config.block_size;
    // Only the low byte selects the message, so 0x105 is handled and recorded as 5.
    message &= 0xff;
    record(row, message, call);
    auto* state = static_cast<MockState*>(call->state);
    switch (message) {
        case MSG_LOAD:
            // The block is never smaller than MockState, even if block_size is; state_size still
            // reports the configured number. Resizing may move the storage, so state_block is set
            // again below.
            own.assign(static_cast<size_t>(std::max<int32_t>(config.block_size, sizeof(MockState))), 0);
            call->state_block = own.data();
            mem_counter.fetch_add(config.load_mem_bytes);
            // A failing load has still sized its block and raised mem_counter by this point.
            call->load_failed = config.fail_load ? 1 : 0;
            call->tool_flag = config.tool_flag;
            break;
        case MSG_DEFAULTS: {
            // Defaults go into the module's own block, whereas ticks, renders and parsed values
            // change the state passed in call->state, which must not be null for those messages.
            MockState defaults{config.default_value, 0, 0, 0};
            std::memcpy(own.data(), &defaults, sizeof defaults);
            call->fixed_tick_request = config.fixed_tick;
            break;
        }
        case MSG_TICK: state->ticks += call->tick_steps; break;
        case MSG_RENDER:
            ++state->renders;
            // The value doubles as the fill colour, so frame_is can tell whose state was drawn.
            fill_frame(*call->frame, static_cast<uint32_t>(state->value));
            break;
        case MSG_PARSE:
            // "value,7" sets 7; a line with another first field is ignored.
            if (csv_first_field(call->param_line) == "value") state->value = csv_field_int(call->param_line, 1, ',');
            break;
        case MSG_OPEN: ++state->opened; break;
        case MSG_SAVE:
            // Writes the same "value,N" form that MSG_PARSE reads, so a saved state can be loaded
            // back.
            if (call->save_line) call->save_line(call->save_context, ("value," + std::to_string(state->value)).c_str());
            break;
        // Subtracts the amount configured now, so load_mem_bytes must stay unchanged between load
        // and unload for the counter to balance.
        case MSG_UNLOAD: mem_counter.fetch_sub(config.load_mem_bytes); break;
        default: break;
    }
    if (message == config.close_on) call->close_request = 1;
    if (message == config.solo_on) call->solo_request = 1;
    return row;
}

// A handler is not told its row, so each row gets its own instantiation with the number built in.
template <int Row>
int mock_proc(int message, ModuleCall* call) {
    return mock_handle(Row, message, call);
}

template <int... Rows>
constexpr std::array<ModuleProc, sizeof...(Rows)> make_procs(std::integer_sequence<int, Rows...>) {
    return {mock_proc<Rows>...};
}
constexpr auto mock_procs = make_procs(std::make_integer_sequence<int, MODULE_COUNT>{});

int mock_posteffects(int message, ModuleCall* call) {
    call->state_block = &pe_edit_block;
    call->state_size = sizeof(MockState);
    message &= 0xff;
    record(-1, message, call);
    auto* set = static_cast<MockState*>(call->state);
    switch (message) {
        case MSG_DEFAULTS: pe_edit_block = MockState{}; break;
        case MSG_RENDER:
            if (set) ++set->renders;
            // Slots from 4 upwards get -1 without reading the four-entry table.
            call->next_channel = call->slot < 4 ? pe_next_channel[call->slot] : -1;
            break;
        default: break;
    }
    // Gives each slot a distinct result: slot 0 returns 1, slot 2 returns 3.
    call->result = static_cast<uint8_t>(call->slot + 1);
    return 0;
}
}  // namespace

// Stands in for the mixer's start-up: the nine channel buffers that engine_init checks.
void fake_faders_init() {
    // A buffer that already exists is kept, so running init again does not allocate over it.
    for (uint32_t*& frame : channel_buffers)
        if (!frame) frame_buffer_alloc(&frame);
}

// Call it before mock_install, since it puts the configs back to their defaults.
void engine_test_reset(int width, int height) {
    core_reset_for_test();
    engine_hooks.mixer.faders_init = fake_faders_init;
    screen_width = width;
    screen_height = height;
    for (int row = 0; row < MODULE_COUNT; ++row) {
        configs[row] = MockConfig{};
        own_blocks[row].clear();
    }
    for (int32_t& next : pe_next_channel) next = -1;
    pe_edit_block = MockState{};
    mock_set_recording(true);
    mock_clear_events();
}

// The row indexes both tables unchecked, so it must lie in 0 to MODULE_COUNT - 1. The config is
// stored first, ready for the first message.
void mock_install(int row, const MockConfig& config) {
    configs[row] = config;
    module_registry_set_proc(row, mock_procs[static_cast<size_t>(row)]);
}

// Returns a reference, so a test can change an installed mock and the next message sees it.
MockConfig& mock_config(int row) { return configs[row]; }

void mock_install_posteffects() { engine_hooks.posteffects.posteffects_handler = mock_posteffects; }

std::vector<MockEvent> mock_events(int row) {
    std::lock_guard<std::mutex> hold(events_lock);
    // -2 selects the events of every row, including the -1 of post-effects.
    if (row == -2) return events;
    std::vector<MockEvent> out;
    for (const MockEvent& e : events)
        if (e.row == row) out.push_back(e);
    return out;
}

std::vector<int> mock_messages(int row) {
    std::vector<int> out;
    for (const MockEvent& e : mock_events(row)) out.push_back(e.message);
    return out;
}

void mock_clear_events() {
    std::lock_guard<std::mutex> hold(events_lock);
    events.clear();
}

void mock_set_recording(bool on) { recording.store(on); }

bool log_has(const std::string& line) {
    // Looks only at the newest 256 texts and needs the whole line to match.
    for (const std::string& text : log_recent_text(256))
        if (text == line) return true;
    return false;
}

void mock_set_value(int slot, int value) {
    // param_line points into this string, so it has to outlive slot_send.
    const std::string line = "value," + std::to_string(value);
    ModuleCall call;
    call.param_line = line.c_str();
    slot_send(slot, MSG_PARSE, &call);
}

bool frame_is(const uint32_t* frame, uint32_t colour) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    return std::all_of(frame, frame + n, [&](uint32_t p) { return p == colour; });
}
