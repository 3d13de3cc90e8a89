// Launch pad cells, pad input and lights. One short MIDI message per light.
#include "control/launcher/launchpad.h"

#include <cstring>
#include <string_view>

#include "control/commands.h"
#include "control/launcher/launcher.h"
#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/files.h"
#include "data/picture.h"
#include "data/sample_player.h"
#include "platform/crt_rand.h"
#include "posteffects/combos.h"

// Holds the pad tables, turns incoming MIDI messages into actions and sends the lights back.
// launchpad_handle_message works under launchpad_lock: page and selector buttons change state and
// mark the lights dirty, while a pad press moves the selection light and then acts. Samples and
// records act at once, but source states and combos are queued for launchpad_requests_run, which
// carries them out later. Dirty lights are redrawn by launchpad_page_leds_pass under the same
// lock. The selection tables are shared by launchpad_select_pad, which relights two pads at most,
// and launchpad_leds_update, which redraws the grid.
LaunchpadCell launchpad_cells[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE];
uint8_t launchpad_cell_enabled[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE] = {};
std::string launchpad_cell_names[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE];
Picture launchpad_cell_thumbs[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE][LAUNCHPAD_SIZE];
uint8_t launchpad_page = 0;
uint8_t launchpad_selector[LAUNCHPAD_PAGES] = {};
// Zero until launchpad_reset_tables writes LAUNCHPAD_NONE, so before the first reset the tables
// name pad 0, 0 as selected.
uint8_t launchpad_sel_col[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE];
uint8_t launchpad_sel_row[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE];
std::atomic<uint8_t> launchpad_leds_dirty{0};
std::mutex launchpad_lock;
int32_t launchpad_sample_count = 0;
int32_t launchpad_records_count = 0;
std::vector<LaunchpadSourceRequest> launchpad_source_requests;
std::vector<LaunchpadComboRequest> launchpad_combo_requests;
std::optional<std::string> launchpad_random_pick;

// The selector buttons read this table by selector on every page. The records pads use just
// columns 0 and 1, for selector zero and non-zero.
const uint8_t launchpad_colours_selected[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE] = {
    {0x03, 0x03, 0x30, 0x30, 0x33, 0x33, 0x13, 0x13}, {0x03, 0x03, 0x30, 0x30, 0x33, 0x33, 0x13, 0x13},
    {0x02, 0x02, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33}, {0x02, 0x02, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33},
    {0x13, 0x31, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33}, {0x13, 0x31, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32},
    {0x13, 0x31, 0x22, 0x22, 0x11, 0x11, 0x00, 0x00}, {0x02, 0x02, 0x20, 0x20, 0x13, 0x13, 0x33, 0x33},
};
const uint8_t launchpad_colours_idle[LAUNCHPAD_PAGES][LAUNCHPAD_SIZE] = {
    {0x01, 0x01, 0x10, 0x10, 0x11, 0x11, 0x22, 0x22}, {0x01, 0x01, 0x10, 0x10, 0x11, 0x11, 0x22, 0x22},
    {0x01, 0x01, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11}, {0x01, 0x01, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11},
    {0x11, 0x11, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11}, {0x11, 0x11, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}, {0x01, 0x01, 0x10, 0x10, 0x12, 0x12, 0x11, 0x11},
};
const uint8_t launchpad_page_colours[LAUNCHPAD_PAGES] = {0x13, 0x31, 0x33, 0x30, 0x03, 0x13, 0x23, 0x30};

namespace {
constexpr int FIRST_RECORDS_PAGE = 4;
constexpr int LAST_RECORDS_PAGE = 6;

// Packs the message with the status in the low byte: 0x90, 0x25, 0x0C becomes 0x0C2590.
void send(int32_t status, int32_t data1, int32_t data2) {
    midi_out_short(midi_out_handle, static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 |
                                        static_cast<uint32_t>(data2) << 16);
}
// A negative row addresses the top buttons, controllers 104 to 111. Otherwise the note is row * 16
// + column, so row 2, column 5 is note 37.
void light_pad(int32_t column, int32_t row, uint8_t colour) {
    if (row < 0) {
        send(0xB0, 104 + column, colour | LAUNCHPAD_LED_FLAGS);
    } else {
        send(0x90, row * 16 + column, colour | LAUNCHPAD_LED_FLAGS);
    }
}

// Selectors work in pairs: 2 and 3 share slot 1, so on pages 0 and 1 both halves of one channel
// share one selection. Page 4 has a single selection for all its selectors.
int selection_slot(int page, int selector) { return page == 4 ? 0 : selector >> 1; }

// Whether a combo number (0 the reset pad) has a pad lit on page 1.
bool combo_lit(int number) { return number <= combo_count; }

// The text of a state script on disk, or none (logged by the reader and here).
std::optional<std::string> read_records_file(const char* path) {
    char* buffer = nullptr;
    const int32_t size = load_file(path, &buffer, true);
    if (size < 0 || buffer == nullptr) {
        log_printf("launcher records: error loading target %s", path);
        return std::nullopt;
    }
    std::string text(buffer, static_cast<size_t>(size));
    free_file(buffer, size);
    return text;
}

// Walks pages 4 to 6 row by row. The callback returns true to go on and false to stop, so "first
// cell" in the functions below means first in this order.
template <typename Fn>
void for_records_cells(Fn fn) {
    for (int p = FIRST_RECORDS_PAGE; p <= LAST_RECORDS_PAGE; ++p)
        for (int r = 0; r < LAUNCHPAD_SIZE; ++r)
            for (int c = 0; c < LAUNCHPAD_SIZE; ++c)
                if (!fn(p, r, c)) return;
}

// Callback for records_schedule_text. user must point to an int32_t slot number, and the line is
// copied because expand_source_name needs a terminated string.
void slot_transform(std::string_view line, std::string& out, void* user) {
    const std::string text(line);
    expand_source_name(out, text.c_str(), *static_cast<int32_t*>(user));
}
}  // namespace

void launchpad_reset() {
    std::lock_guard lock(launchpad_lock);
    launchpad_reset_tables();
}

// The caller must hold launchpad_lock, as launchpad_reset and launchpad_init do; the UI thread
// reads these tables under it.
void launchpad_reset_tables() {
    for (auto& page : launchpad_cells)
        for (auto& row : page)
            for (LaunchpadCell& cell : row) cell = LaunchpadCell{};
    std::memset(launchpad_cell_enabled, 0, sizeof launchpad_cell_enabled);
    for (auto& page : launchpad_cell_names)
        for (auto& row : page)
            for (std::string& name : row) name.clear();
    for (auto& page : launchpad_cell_thumbs)
        for (auto& row : page)
            for (Picture& thumb : row) {
                // A second start (or a test) reads the state folder again: free the old pixels.
                free_picture(thumb);
                thumb = Picture{};
            }
    launchpad_page = 0;
    std::memset(launchpad_selector, 0, sizeof launchpad_selector);
    // memset can write LAUNCHPAD_NONE because the elements are single bytes.
    std::memset(launchpad_sel_col, LAUNCHPAD_NONE, sizeof launchpad_sel_col);
    std::memset(launchpad_sel_row, LAUNCHPAD_NONE, sizeof launchpad_sel_row);
    launchpad_leds_dirty = 0;
    launchpad_sample_count = 0;
    launchpad_records_count = 0;
    launchpad_source_requests.clear();
    launchpad_combo_requests.clear();
    launchpad_random_pick.reset();
}

// ---- cells ----

void launcher_records_add(const char* path) {
    std::lock_guard lock(launchpad_lock);
    bool relight = true;  // a failed read relights nothing
    for_records_cells([&](int p, int r, int c) {
        LaunchpadCell& cell = launchpad_cells[p][r][c];
        if (cell.filled()) return true;
        std::optional<std::string> text = read_records_file(path);
        if (!text) {
            relight = false;
            return false;
        }
        cell.text = std::move(text);
        launchpad_cell_names[p][r][c] = path;
        ++launchpad_records_count;
        return false;
    });
    if (relight) launchpad_leds_update();
}

void launcher_records_reload(const char* path) {
    std::lock_guard lock(launchpad_lock);
    bool relight = true;
    for_records_cells([&](int p, int r, int c) {
        LaunchpadCell& cell = launchpad_cells[p][r][c];
        // Cells without text are skipped before the names are compared, and the search ends at the
        // first match, so a second cell with the same name keeps its old text.
        if (!cell.text || launchpad_cell_names[p][r][c] != path) return true;
        cell.text.reset();
        cell.text = read_records_file(path);
        relight = cell.text.has_value();
        return false;
    });
    if (relight) launchpad_leds_update();
}

// Picks in two walks: the first counts the enabled cells, the second passes over k of them and
// copies the next. With n = 3 and k = 2 it takes the third. The text waits in
// launchpad_random_pick for launchpad_requests_run.
void launcher_records_pick_random() {
    if (launchpad_records_count == 0) return;
    int n = 0;
    for_records_cells([&](int p, int r, int c) {
        n += launchpad_cell_enabled[p][r][c] != 0 ? 1 : 0;
        return true;
    });
    // Also keeps the modulo below from dividing by zero.
    if (n == 0) return;
    int k = crt_rand() % n;
    for_records_cells([&](int p, int r, int c) {
        const LaunchpadCell& cell = launchpad_cells[p][r][c];
        if (!cell.text || launchpad_cell_enabled[p][r][c] == 0) return true;
        if (k-- > 0) return true;
        launchpad_random_pick = cell.text;
        return false;
    });
}

// ---- input ----

void launchpad_handle_message(int32_t status, int32_t data1, int32_t data2) {
    std::lock_guard lock(launchpad_lock);
    // Page and selector are read once, before any change, so the whole message is handled against
    // the state it arrived in.
    const int p = launchpad_page;
    const int s = launchpad_selector[p];
    if (status == 0xB0) {
        // Controller 106 selects page 2. The value is not tested, so a release sets the same page
        // again.
        if (data1 >= 104 && data1 <= 111) {
            launchpad_page = static_cast<uint8_t>(data1 - 104);
            launchpad_leds_dirty = 1;
        }
        return;
    }
    // A pad or selector counts as pressed at value 127; its release falls out here.
    if (status != 0x90 || data2 != 127) return;
    // Column 8 is the selector column: note 24 is 1 * 16 + 8, so it chooses selector 1.
    if ((data1 & 15) == 8 && data1 >> 4 < 8) {
        launchpad_selector[p] = static_cast<uint8_t>(data1 >> 4);
        launchpad_leds_dirty = 1;
        return;
    }
    const int column = data1 & 15;
    const int row = data1 >> 4;
    // The low four bits can give columns up to 15, so both indexes are checked before they reach
    // the tables.
    if (column > 7 || row > 7) return;
    switch (p) {
        case 0: {
            // Bit 0 of the selector picks the cell page and the remaining bits the source slot:
            // selector 5 reads cell page 1 for slot 2.
            const LaunchpadCell& cell = launchpad_cells[s & 1][row][column];
            if (!cell.text) return;
            launchpad_select_pad(column, row);
            launchpad_source_requests.push_back({cell.text, s >> 1});
            return;
        }
        case 1: {
            // Selector 3, row 1, column 2 gives 64 + 8 + 2 = 74, sent to channel 1.
            const int i = (s & 1) * 64 + row * 8 + column;
            if (i > combo_count) return;
            launchpad_select_pad(column, row);
            // Number 0 belongs to no combo slot. It is sent at once and does not go through the
            // request queue.
            if (i == 0) {
                ModuleCall call{};
                pe_send(s >> 1, 1, &call);
                return;
            }
            int used = 0;
            for (int slot = 0; slot < COMBO_SLOTS; ++slot) {
                // Combos are numbered over the used slots, starting at 1. With slots 0 and 3 used,
                // i = 2 finds slot 3. The counter must not move for an unused slot, which the
                // short-circuit || ensures.
                if (!combo_slots[slot].used || ++used < i) continue;
                launchpad_combo_requests.push_back({s >> 1, slot});
                return;
            }
            return;
        }
        case 3: {
            const int i = row * 8 + column;
            // The count limits which pads respond, matching the pads launchpad_leds_update lights
            // on this page.
            if (i >= launchpad_sample_count) return;
            launchpad_select_pad(column, row);
            std::optional<LaunchpadSample>& sample = launchpad_cells[3][row][column].sample;
            if (!sample) return;
            if (sample->playing == 0) {
                sample_play(i + 4, 0);
                sample->playing = 1;
            } else {
                sample_stop(i + 4);
                sample->playing = 0;
            }
            return;
        }
        case 4:
        case 5:
        case 6: {
            if (!launchpad_cells[p][row][column].text) return;
            // Under a non-zero selector a press flips the pad's mark as well as launching it. The
            // flip comes before launchpad_select_pad, which picks the colour from the new value.
            if (s != 0) launchpad_cell_enabled[p][row][column] ^= 1;
            launchpad_select_pad(column, row);
            if (frame_current != nullptr)
                std::memset(frame_current, 0, static_cast<size_t>(screen_width) * screen_height * 4);
            // Page 5, row 1, column 2 launches bank 1, entry 10. launchpad_lock is still held
            // here, so the hook must not call anything that takes it, such as
            // launcher_records_add.
            engine_hooks.gui.presets_launch(p - 4, row * 8 + column);
            return;
        }
        default:
            return;
    }
}

void launchpad_requests_run() {
    // Every press of the frame, in its order (a chord's pads all launch).
    std::vector<LaunchpadSourceRequest> sources;
    // Swapping the queue out first lets a request made while these run go into the emptied vector,
    // where it waits for the next pass and cannot disturb the loop.
    sources.swap(launchpad_source_requests);
    for (LaunchpadSourceRequest& request : sources) {
        if (!request.text) continue;
        // A local copy, because slot_transform receives its address through the user pointer.
        int32_t slot = request.slot;
        records_schedule_text(*request.text, &slot, slot_transform);
    }
    std::vector<LaunchpadComboRequest> combos;
    combos.swap(launchpad_combo_requests);
    for (const LaunchpadComboRequest& request : combos)
        if (request.slot >= 0) combo_apply(request.channel, request.slot);
    if (launchpad_random_pick) {
        launcher_pending.text = std::move(launchpad_random_pick);
        launcher_pending.due = time_now;
        // Moving from an optional leaves it engaged, so without this reset the next pass would
        // launch again with a moved-from text.
        launchpad_random_pick.reset();
    }
}

// ---- lights ----

void launchpad_select_pad(int32_t c, int32_t r) {
    const int p = launchpad_page;
    const int g = launchpad_selector[p];
    const int s = selection_slot(p, g);
    const int oc = launchpad_sel_col[p][s];
    const int orow = launchpad_sel_row[p][s];
    if (p == 0 || p == 1) {
        const int h = g & 1;
        // The old pad is relit just when it lies in the half now shown. LAUNCHPAD_NONE, 255, fails
        // the range test, so no selection means no relight.
        if (orow >= 8 * h && orow < 8 * h + 8 && oc < LAUNCHPAD_SIZE) {
            const int row = orow - 8 * h;
            const bool lit = p == 0 ? launchpad_cells[h][row][oc].filled() : combo_lit(64 * h + 8 * row + oc);
            light_pad(oc, row, lit ? launchpad_colours_idle[p][g] : 0);
        }
        launchpad_sel_col[p][s] = static_cast<uint8_t>(c);
        // Row 2 under an odd selector is stored as 10, which tells the two halves apart within one
        // shared slot.
        launchpad_sel_row[p][s] = static_cast<uint8_t>(r + 8 * h);
        light_pad(c, r, launchpad_colours_selected[p][g]);
        return;
    }
    if (p >= 3 && p <= 6) {
        const int m = g != 0 ? 1 : 0;
        if (oc != LAUNCHPAD_NONE && oc < LAUNCHPAD_SIZE && orow < LAUNCHPAD_SIZE) {
            const int k = (launchpad_cells[p][orow][oc].filled() && m == 1 && launchpad_cell_enabled[p][orow][oc]) ? 1 : 0;
            light_pad(oc, orow, launchpad_colours_idle[p][k]);
        }
        // Selector 0 moves the selection. Other selectors leave the stored position alone and
        // colour the pressed pad.
        if (m == 0) {
            launchpad_sel_col[p][s] = static_cast<uint8_t>(c);
            launchpad_sel_row[p][s] = static_cast<uint8_t>(r);
            light_pad(c, r, launchpad_colours_selected[p][0]);
        } else if (p == 3) {
            light_pad(c, r, launchpad_colours_selected[p][1]);
        } else {
            // light_pad accepts a negative row for the top buttons, but the table does not, so r
            // is tested before it is used as an index.
            const bool mark = r >= 0 && launchpad_cell_enabled[p][r][c] != 0;
            light_pad(c, r, mark ? launchpad_colours_selected[p][1] : launchpad_colours_idle[p][1]);
        }
        return;
    }
    light_pad(c, r, launchpad_colours_selected[p][g]);
}

void launchpad_leds_off() {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c <= 8; ++c) send(0x90, r * 16 + c, 0);
    for (int k = 0; k < 8; ++k) send(0xB0, 104 + k, 0);
}

void launchpad_page_buttons() {
    const int p = launchpad_page;
    // The flags are sent for the seven other buttons too, with colour 0, so the previous page's
    // button goes dark.
    for (int i = 0; i < 8; ++i) send(0xB0, 104 + i, (i == p ? launchpad_page_colours[p] : 0) | LAUNCHPAD_LED_FLAGS);
}

void launchpad_group_buttons() {
    const int p = launchpad_page;
    const int g = launchpad_selector[p];
    for (int i = 0; i < 8; ++i)
        send(0x90, i * 16 + 8, (i == g ? launchpad_colours_selected[p][g] : 0) | LAUNCHPAD_LED_FLAGS);
}

void launchpad_leds_update() {
    const int p = launchpad_page;
    const int s = launchpad_selector[p];
    const int q = selection_slot(p, s);
    const int sc = launchpad_sel_col[p][q];
    const int sr = launchpad_sel_row[p][q];
    bool shown = false;
    int shown_row = -1;
    if (p == 0 || p == 1) {
        // Turns the stored row back into a pad row, provided its half is the one on show: 10
        // appears as row 2 under an odd selector and nowhere under an even one.
        if ((s & 1) != 0 && sr >= 8 && sr <= 15) shown = true, shown_row = sr - 8;
        if ((s & 1) == 0 && sr <= 7) shown = true, shown_row = sr;
    } else if (p == 3 || p == 4) {
        shown = true;
        // LAUNCHPAD_NONE needs no test here, since 255 matches no row or column in the loops
        // below.
        shown_row = sr;
    }
    if (p == 2 || p == 7) return;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const bool selected = shown && c == sc && r == shown_row;
            uint8_t colour = 0;
            switch (p) {
                case 0:
                    if (launchpad_cells[s & 1][r][c].filled())
                        colour = selected ? launchpad_colours_selected[0][s] : launchpad_colours_idle[0][s];
                    break;
                case 1:
                    if (combo_lit((s & 1) * 64 + r * 8 + c) || ((s & 1) == 0 && r == 0 && c == 0))
                        colour = selected ? launchpad_colours_selected[1][s] : launchpad_colours_idle[1][s];
                    break;
                case 3:
                    if (r * 8 + c < launchpad_sample_count)
                        colour = selected ? launchpad_colours_selected[3][s] : launchpad_colours_idle[3][s];
                    break;
                default:
                    if (!launchpad_cells[p][r][c].filled()) break;
                    // Under a non-zero selector the colour shows which pads are enabled; under
                    // selector 0 it shows which one is selected.
                    if (s != 0) {
                        colour = launchpad_cell_enabled[p][r][c] ? launchpad_colours_selected[p][1]
                                                                 : launchpad_colours_idle[p][0];
                    } else {
                        colour = selected ? launchpad_colours_selected[p][0] : launchpad_colours_idle[p][0];
                    }
                    break;
            }
            // Empty pads are sent too, with colour 0, to clear what an earlier page or selector
            // left lit.
            light_pad(c, r, colour);
        }
    }
}

void launchpad_page_leds() {
    launchpad_page_buttons();
    launchpad_group_buttons();
    launchpad_leds_update();
    // launchpad_handle_message sets the flag under the same lock, so a change cannot slip in
    // between the drawing and this clear and be lost.
    launchpad_leds_dirty = 0;
}

void launchpad_page_leds_pass() {
    // The flag is atomic so it can be tested before locking; a pass with nothing to draw does not
    // wait for the core thread.
    if (launchpad_leds_dirty.load() == 0) return;
    std::lock_guard lock(launchpad_lock);
    launchpad_page_leds();
}

void launchpad_leds_clear() {
    // With the device number at -1 no messages are sent.
    if (launchpad_device.load() == -1) return;
    launchpad_leds_off();
}

// With the name "cam", "a %source% b" becomes "a cam b". A slot out of range puts in nothing.
// Inserted names are not searched again, so a name containing the mark cannot loop.
void expand_source_name(std::string& destination, const char* source, int32_t slot) {
    static constexpr std::string_view MARK = "%source%";
    const char* name = (slot >= 0 && slot < SLOT_COUNT) ? source_slots[slot].short_row_name : "";
    // Cleared before source is read, so source must not point into destination.
    destination.clear();
    std::string_view rest(source);
    for (size_t at; (at = rest.find(MARK)) != std::string_view::npos; rest.remove_prefix(at + MARK.size())) {
        destination.append(rest.substr(0, at));
        destination.append(name);
    }
    destination.append(rest);
}
