// The info view window.
#include "gui/panels/infoview.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control/midi/midi_input.h"
#include "control/records/records.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"
#include "gfx/histogram.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

// Shows one of five pages by drawing into an off-screen picture and copying it to the target. On a
// refresh message the watcher compares the page's newest item with the position last drawn, and if
// they differ it sets the content widget's redraw countdown. The content callback then draws the
// page, and the list pages note the position they have shown. Choosing a tab resets that position.
// The build function must run first, since it allocates the pictures and fills the lookup tables.
GuiWindow infoview_window;
int32_t infoview_page = 0;
int64_t infoview_seen = -1;
int32_t infoview_scroll = 0;
Picture infoview_text_picture, infoview_graph_picture, infoview_tab_picture;
std::array<uint8_t, 148> infoview_bin_columns{};
std::array<uint8_t, 34 * 34> infoview_level_ramp{};

namespace {
constexpr int32_t TEXT_W = 152, TEXT_H = 35, GRAPH_W = 152, GRAPH_H = 42;
constexpr int32_t BARS_W = 148, BARS_H = 34;
constexpr uint32_t INK = 200;
constexpr int32_t LINES = 5;

GuiMsgFnDesc watcher{};
GuiCanvasDesc background{}, content{};
GuiItems<GuiPicTabsDesc, GuiPicTabsItem, 5> tabs{};
std::array<int32_t, HISTOGRAM_BINS> histogram{};

const uint8_t PAGE_COLOURS[5][3] = {{226, 208, 8}, {101, 138, 0}, {8, 141, 226}, {216, 122, 0}, {182, 23, 105}};

int64_t record_tail() {
    // The newest event's identity: its node and time.
    const RecordEvent* last = record_events_end->prev;
    // The address fills the low half and the time is mixed into the high half, so an event that
    // reuses freed memory still differs if its time does. An empty list gives 0.
    return last ? int64_t(reinterpret_cast<uintptr_t>(last) & 0xFFFFFFFF) ^ (int64_t{last->time} << 32) : 0;
}
int64_t log_tail() { return int64_t(log_count()); }
int64_t midi_newest() {
    MidiMonitor m;
    midi_monitor_copy(&m);
    return m.time;
}

void print(int32_t x, int32_t y, uint8_t font, const char* text) {
    // Passed as an argument, so percent signs in log lines or commands are not read as formats.
    font_print_pic(infoview_text_picture, INK, x, y, font, "%s", text);
}

void records_page() {
    if (engine_options.norecord) {
        print(40, 20, 0, "RECORD DISABLED");
        return;
    }
    const int32_t now = time_now.load();
    // Starts at the newest event and steps back over those still ahead of the show time.
    const RecordEvent* e = record_events_end->prev;
    while (e && e->time > now) e = e->prev;
    // The latest due event goes at the bottom, y 28, and older ones move up by 7 to y 0, which
    // fills the 35-pixel picture.
    for (int32_t i = 0; e && i < LINES; ++i, e = e->prev) {
        char stamp[RECORD_TIMESTAMP_SIZE];
        records_format_timestamp(stamp, e->time);
        // A null command leaves its field empty; null arguments drop their comma too.
        const std::string line = std::string(stamp) + "," + (e->command ? e->command : "") +
                                 (e->args ? std::string(",") + e->args : std::string()) + "\r\n";
        print(0, 28 - 7 * i, 0, line.c_str());
    }
    infoview_seen = record_tail();
}

void log_page() {
    // A copy under the log lock: other threads append while the page draws.
    const std::vector<std::string> lines = log_recent_text(size_t(infoview_scroll) + LINES);
    const int32_t n = int32_t(lines.size()) - infoview_scroll;
    for (int32_t i = 0; i < LINES && n - 1 - i >= 0; ++i) print(0, 28 - 7 * i, 0, lines[n - 1 - i].c_str());
    infoview_seen = log_tail();
}

void midi_page() {
    if (!midi_in_open.load()) {
        print(40, 14, 0, "NO MIDI PRESENT");
        return;
    }
    MidiMonitor m;
    midi_monitor_copy(&m);
    for (int32_t i = 0; i < LINES; ++i) {
        const int32_t k = MIDI_MONITOR_LINES - 1 - i;  // newest at the end of the monitor
        // Covers a monitor with fewer entries than the page has lines, as well as unused entries.
        if (k < 0 || !m.names[k][0]) continue;
        const int32_t len = int32_t(strnlen(m.values[k], sizeof m.values[k]));
        // Right-aligns the value at x 18, at six pixels per character: "127" starts at 0 and "64"
        // at 6.
        print(18 - 6 * len, 28 - 7 * i, 1, m.values[k]);
        print(24, 28 - 7 * i, 0, m.names[k]);
    }
    // Taken from the copy that was drawn, so an event arriving meanwhile still counts as new at
    // the next refresh.
    infoview_seen = m.time;
}

void histogram_page() {
    gfx_frame_histogram(histogram.data(), frame_output);
    // The limit of 33 matches the ramp, which has heights 0 to 33.
    gfx_histogram_normalise(histogram.data(), 33);
    uint32_t* px = reinterpret_cast<uint32_t*>(infoview_graph_picture.pixels);
    for (int32_t r = 0; r < BARS_H; ++r)
        for (int32_t j = 0; j < BARS_W; ++j) {
            const int32_t b = infoview_bin_columns[j];
            auto level = [&](int32_t h) { return infoview_level_ramp[r * 34 + std::clamp(h, 0, 33)]; };
            // The three blocks of 256 bins feed the high, middle and low bytes of the pixel, so
            // overlapping bars mix their colours.
            px[r * GRAPH_W + j] = uint32_t(level(histogram[512 + b])) << 16 | uint32_t(level(histogram[256 + b])) << 8 |
                                  level(histogram[b]);
        }
}
}  // namespace

void infoview_select_page(int32_t index) {
    infoview_page = index;
    // The background needs a redraw as well, because its colour depends on the page.
    background.pixel_countdown = gui_redraw_count;
    content.pixel_countdown = gui_redraw_count;
    infoview_seen = -1;
}

void infoview_watch(int32_t bit) {
    if (bit == 1 << GUI_MSG_REFRESH) {
        int64_t now = infoview_seen;
        switch (infoview_page) {
            case 0: content.pixel_countdown = gui_redraw_count; return;
            case 2: now = engine_options.norecord ? -1 : record_tail(); break;
            case 3: now = log_tail(); break;
            case 4: now = midi_newest(); break;
            default: return;
        }
        // A position of -1 asks for a redraw at every refresh until a page has noted what it drew.
        if (now != infoview_seen || infoview_seen == -1) content.pixel_countdown = gui_redraw_count;
        return;
    }
    if (infoview_page == 3) {
        // Makes the next refresh see a difference and redraw with the new scroll offset. An empty
        // log also counts 0, so it is not redrawn.
        infoview_seen = 0;
        infoview_scroll += gui_mouse_wheel * (input_event.lctrl ? 5 : 1);
    }
    infoview_scroll = std::max(infoview_scroll, 0);
}

void infoview_background(int32_t x, int32_t y, GuiCanvasDesc*) {
    static const uint8_t WHITE[3] = {255, 255, 255};
    const uint8_t* colour = infoview_page >= 0 && infoview_page < 5 ? PAGE_COLOURS[infoview_page] : WHITE;
    tgt_rect(x, y + 4, 152, 44, colour);
    if (!infoview_tab_picture.pixels) return;
    // These are the three-pixel gaps between the five tabs. Each is filled from the picture's
    // first gap, at x 32.
    for (int32_t sx : {32, 76, 110, 129}) {
        if (infoview_tab_picture.kind == PICTURE_GREY)
            tgt_pic_grey(x + sx, y + 4, 3, 7, &infoview_tab_picture, 32, 0);
        else
            tgt_pic(x + sx, y + 4, 3, 7, &infoview_tab_picture, 32, 0);
    }
}

void infoview_content(int32_t x, int32_t y, GuiCanvasDesc*) {
    // Nothing can be drawn before infoview_build has allocated both pictures.
    if (!infoview_text_picture.pixels || !infoview_graph_picture.pixels) return;
    if (infoview_page == 0) {
        uint32_t* px = reinterpret_cast<uint32_t*>(infoview_graph_picture.pixels);
        // Clears exactly the 35 rows copied below; the bars fill 34 of them, so the last stays
        // black.
        std::fill(px, px + GRAPH_W * TEXT_H, 0u);
        histogram_page();
        tgt_pic(x + 2, y + 12, BARS_W, TEXT_H, &infoview_graph_picture, 0, 0);
        return;
    }
    // Removes the previous text; page 1 adds none and so appears empty.
    std::memset(infoview_text_picture.pixels, 0, size_t(TEXT_W) * TEXT_H);
    switch (infoview_page) {
        case 2: records_page(); break;
        case 3: log_page(); break;
        case 4: midi_page(); break;
        default: break;
    }
    tgt_pic_grey(x + 2, y + 12, BARS_W, TEXT_H, &infoview_text_picture, 0, 0);
}

int32_t infoview_content_countdown() { return content.pixel_countdown; }

void infoview_build() {
    pic_alloc8(infoview_text_picture, TEXT_W, TEXT_H);
    pic_alloc32(infoview_graph_picture, GRAPH_W, GRAPH_H);
    if (load_picture("velmora\\gui\\winfoview_sel.tga", infoview_tab_picture, -1, -1) != 0)
        infoview_tab_picture = Picture{};
    // Spreads bins 0 to 255 over 148 columns as column * 255 / 147, two columns per pass. Column 1
    // gets bin 1, and column 147 gets 37485 / 147 = 255.
    for (int32_t i = 0; i < 74; ++i) {
        infoview_bin_columns[2 * i] = uint8_t(510 * i / 147);
        infoview_bin_columns[2 * i + 1] = uint8_t((510 * i + 255) / 147);
    }
    // Brightness for row r of a bar of height h, where k counts rows from the bottom. Bars of 16
    // or more fade over their top 16 rows: for h = 33, k = 17 gives 255, k = 18 gives 254 and k =
    // 33 gives 14. Shorter bars fade over their whole length: h = 10 gives 231 at k = 0.
    for (int32_t r = 0; r < 34; ++r)
        for (int32_t h = 0; h < 34; ++h) {
            const int32_t k = 33 - r;
            int32_t v = 0;
            if (h < 16)
                v = k <= h ? 255 * (h - k) / (h + 1) : 0;
            else if (k > h)
                v = 0;
            else if (h - k >= 16)
                v = 255;
            else
                v = (255 * (h - k) + 239) / 16;
            infoview_level_ramp[r * 34 + h] = uint8_t(v);
        }
    // The mask 6 combines bits 2 and 4, the refresh and input messages.
    watcher = GuiMsgFnDesc{6, infoview_watch};
    background = GuiCanvasDesc{-1, infoview_background, nullptr, nullptr, 0};
    content = GuiCanvasDesc{-1, infoview_content, nullptr, nullptr, 0};
    tabs.head = GuiPicTabsDesc{5, 0, 4, &infoview_tab_picture, 7, 0, infoview_select_page, -1};
    const int32_t rects[5][4] = {{0, 0, 32, 6}, {35, 0, 75, 6}, {79, 0, 109, 6}, {113, 0, 128, 6}, {132, 0, 151, 6}};
    for (int32_t i = 0; i < 5; ++i)
        tabs.items[i] = GuiPicTabsItem{rects[i][0], rects[i][1], rects[i][2], rects[i][3], "^HELP^"};
    gui_window_init(&infoview_window, "INFOVIEW", 61 + (gui_preview_column != 0 ? 20 : 0), 89, 19, 6);
    gui_window_register(&infoview_window);
    // The background comes before the content because its rectangle covers the content's area.
    const GuiRow rows[] = {
        {0, 0, &watcher},
        {0, 0, &background},
        {0, 0, &content},
        {0, 0, &tabs.head},
    };
    gui_window_add_rows(&infoview_window, rows);
    gui_window_prepare(&infoview_window);
    gui_window_show(&infoview_window);
}

// Leaves the window and lookup tables alone; infoview_build must run again before the pages can
// draw.
void infoview_reset_for_test() {
    for (Picture* p : {&infoview_text_picture, &infoview_graph_picture, &infoview_tab_picture}) free_picture(*p);
    infoview_page = 0;
    infoview_seen = -1;
    infoview_scroll = 0;
}
