// "btcriver": the handler, the parameter lines, the panel and the data file. See btcriver.h.
#include "sources/datavis/btcriver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/textreader.h"
#include "core/timing.h"
#include "data/files.h"
#include "data/picture.h"
#include "sources/plain/black.h"
#include "sources/page_builder.h"

// Loads a CSV file into a table of rows and routes the source's messages. btcriver_load() reads
// the file, replaces the old table, parses a row per line and then spreads rows of equal time over
// the gap to the next time. The table, its count and the logo are globals. btcriver_state is the
// template that defaults, keys, controllers and the panel change, while rendering requires the
// call's own state. Load comes before defaults, which take the pass's base time from the first
// row.
BtcriverState btcriver_state;
RiverRow* btcriver_rows = nullptr;
int32_t btcriver_row_count = 0;
int32_t btcriver_spread_done = 0;
Picture btcriver_logo;
GuiWindow btcriver_panel;

namespace {
constexpr const char* DATA_FILE = "btcriver\\data.csv";
constexpr const char* LOGO_FILE = "btcriver\\logo.tga";
constexpr size_t TABLE_BYTES = sizeof(RiverRow) * BTCRIVER_ROWS_MAX;
constexpr int32_t POSITION_CHARS = 32;  // characters of column 1 per coordinate

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// 1 + sum of (c - 48) * (k + 1) over 32 characters from `from`; characters past the end of
// the field count as '0'.
int32_t position_sum(const std::string& field, size_t from) {
    // The field "12" gives 1 + 1 * 1 + 2 * 2 = 6. Characters are read as signed, so bytes above
    // 127 lower the sum.
    int32_t sum = 1;
    for (int32_t k = 0; k < POSITION_CHARS; ++k) {
        const size_t at = from + static_cast<size_t>(k);
        if (at >= field.size()) break;
        sum += (static_cast<int8_t>(field[at]) - 48) * (k + 1);
    }
    return sum;
}

// A screen size of 0 yields 0 instead of a division by zero; a negative v keeps its sign.
int32_t rem_or_zero(int32_t v, int32_t n) { return n > 0 ? v % n : 0; }
}  // namespace

void btcriver_parse_row(std::string_view line) {
    // Lines beyond a full table are dropped without a log line.
    if (!btcriver_rows || btcriver_row_count >= BTCRIVER_ROWS_MAX) return;
    // Whole fields, whatever their length: only the characters used are read.
    const std::string f0 = csv_field(line, 0, ',', false), f1 = csv_field(line, 1, ',', false);
    const std::string f7 = csv_field(line, 7, ',', false), f8 = csv_field(line, 8, ',', false);
    const std::string f9 = csv_field(line, 9, ',', false);
    RiverRow& r = btcriver_rows[btcriver_row_count];
    r.time = decimal_value(f0);
    r.offset_ms = 0;
    r.value_a = decimal_value(f7);
    r.value_b = decimal_value(f9);
    r.x = rem_or_zero(position_sum(f1, 0), screen_width);
    r.y = rem_or_zero(position_sum(f1, POSITION_CHARS), screen_height);
    // The first two characters of field 8 turn the first point into the second: x = 100 with 'A'
    // (65) at width 1920 gives 6500 % 1920 = 740. A missing character counts as 0 and puts that
    // coordinate at 0.
    const int32_t e0 = f8.size() > 0 ? static_cast<int8_t>(f8[0]) : 0;
    const int32_t e1 = f8.size() > 1 ? static_cast<int8_t>(f8[1]) : 0;
    r.x2 = rem_or_zero(r.x * e0, screen_width);
    r.y2 = rem_or_zero(r.y * e1, screen_height);
    ++btcriver_row_count;
}

void btcriver_spread_rows() {
    const int32_t n = btcriver_row_count;
    // Rows spread by an earlier call are not visited again; a call handles those appended since.
    int32_t i = std::max(btcriver_spread_done, 0);
    while (btcriver_rows && i < n) {
        if (i + 1 < n && btcriver_rows[i + 1].time == btcriver_rows[i].time) {
            int32_t j = i + 2;
            while (j < n && btcriver_rows[j].time == btcriver_rows[i].time) ++j;
            const int64_t m = j - i;
            // The last group has no next time to reach: it spreads over one second.
            const int64_t step = j < n ? (int64_t{btcriver_rows[j].time} - btcriver_rows[i].time) * 1000 : 1000;
            // The first row of a group keeps offset 0. Three rows at time 10 followed by one at 12
            // have a step of 2000, so the other two get 666 - 7 = 659 and 1333 - 7 = 1326. In a
            // crowded group the 7 can take an offset slightly below 0.
            for (int64_t k = 1; k < m; ++k) btcriver_rows[i + k].offset_ms = clamp32(k * step / m - 7);
            i = j;
        } else {
            ++i;
        }
    }
    btcriver_spread_done = n;
}

void btcriver_parse_rows(std::string_view text) {
    int32_t position = 0;
    std::string line;
    while (read_text_line(text, position, line, BTCRIVER_LINE_CHARS + 1, false)) btcriver_parse_row(line);
    // Waits for the last row, because a group needs its full length and the time that follows it.
    btcriver_spread_rows();
}

// Resets the pointer, the counts and the logo, so a repeated call does not free the table twice
// and the next load spreads from row 0 again.
void btcriver_release() {
    if (btcriver_rows) free_mem(btcriver_rows, TABLE_BYTES, true);
    btcriver_rows = nullptr;
    btcriver_row_count = 0;
    btcriver_spread_done = 0;
    free_picture(btcriver_logo);
    btcriver_logo = Picture{};
}

void btcriver_load(ModuleCall& call) {
    char* text = nullptr;
    // Read before the old data is released, so a file that cannot be read leaves the previous
    // table and logo in place.
    const int32_t size = load_file(DATA_FILE, &text, false);
    if (size < 0) {
        call.load_failed = 1;
        return;
    }
    btcriver_release();
    if (!alloc_mem(&btcriver_rows, TABLE_BYTES, true)) {
        // alloc_mem has logged the size; without a table the source cannot play.
        log_printf("btcriver: no memory for the rows of %s", DATA_FILE);
        free_file(text, size);
        call.load_failed = 1;
        return;
    }
    btcriver_parse_rows(std::string_view(text, static_cast<size_t>(size)));
    free_file(text, size);
    // The result is not checked, so a logo that does not load leaves load_failed untouched here.
    load_picture(LOGO_FILE, btcriver_logo, -1, -1);
}

void btcriver_defaults() {
    BtcriverState& s = btcriver_state;
    // Read once, so that pass_start and next_logo_at count from the same moment.
    const int32_t now = time_now.load();
    s.cursor = 0;
    s.pass_start = now;
    s.pass_base_time = btcriver_rows ? btcriver_rows[0].time : 0;
    std::fill(std::begin(s.fade_slots), std::end(s.fade_slots), -1);
    std::fill(std::begin(s.fade_shown_at), std::end(s.fade_shown_at), 0);
    // The addition is unsigned because a signed one would overflow near INT32_MAX.
    s.next_logo_at = static_cast<int32_t>(static_cast<uint32_t>(now) + 1000u);
    std::fill(std::begin(s.drum_started), std::end(s.drum_started), -1);
    s.melody_started = -1;
}

namespace {
// Letter keys and relative controllers set the template's levels, never the slot's copy.
void input(const InputEvent& e, int channel) {
    BtcriverState& s = btcriver_state;
    int32_t* const levels[3] = {&s.red_level, &s.green_level, &s.blue_level};
    if (e.event_type == INPUT_KEY_DOWN) {
        if (!e.ctrl) black_levels_key(levels, e.key);
        return;
    }
    if (e.event_type == INPUT_MIDI_CC) black_levels_turn(levels, e, channel);
}

PageBuilder btcriver_builder;

// One page over the template's levels; no private copies, so the faders edit the template.
void build_panel(ModuleCall& call) {
    int32_t* const levels[3] = {&btcriver_state.red_level, &btcriver_state.green_level, &btcriver_state.blue_level};
    black_page_build(btcriver_builder, btcriver_panel, levels, 5, false);
    call.gui_page = &btcriver_panel;
}

const SourceStateTail<BtcriverState> tail{&btcriver_state, black_levels_save<BtcriverState>,
                                          black_levels_parse<BtcriverState>, build_panel};
}  // namespace

int btcriver_source(int message, ModuleCall* call) {
    if (!call) return 0;
    auto* state = static_cast<BtcriverState*>(call->state);
    // Only the low byte picks the case, so 0x0105 is handled like 5; the tail below receives the
    // whole message.
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: btcriver_load(*call); break;
        case MSG_DEFAULTS: btcriver_defaults(); break;
        case MSG_INPUT:
            if (call->input) input(*call->input, call->slot);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) btcriver_render(*call);
            break;
        default: break;
    }
    // Handled messages reach the tail as well, since each case breaks out of the switch instead of
    // returning.
    return source_state_tail(message, *call, tail);
}
