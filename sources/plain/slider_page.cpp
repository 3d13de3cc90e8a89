// The slider's page: see slider_page.h.
#include "sources/plain/slider_page.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/widgets/widget_types.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"
#include "sources/plain/slider.h"

// Keeps two copies of one GUI page in step with slider_state and the banks. slider_page_build
// allocates the pictures, maps bank keys to grid cells and fills the widget descriptors; after
// that the GUI drives the code through callbacks. A refresh looks up the shown bank's cell, takes
// the slot's 80 x 60 preview, either from the slot's own render or by rendering once itself, and
// shrinks it into that cell. A click on a cell only changes slider_state; the next refresh moves
// the selection. Drawing asks position() which page it serves, so source_page_panel must be right
// before a callback runs.
int32_t slider_key_cells[SLIDER_KEY_CELLS];
SliderPanel slider_panels[2] = {{-1, 0, {}}, {-1, 0, {}}};
GuiWindow slider_pages[2];
Picture slider_previews[4];
std::atomic<uint8_t> slider_preview_fresh[4];

namespace {
// Pixels by which each key row is shifted right. Drawing and hit testing both add it, so a change
// here moves the picture and its click area together.
constexpr int32_t ROW_INDENT[4] = {0, 0, 7, 28};
// The widgets count in steps of 40 ms while the banks hold milliseconds: the widest setting, 500
// steps, is stored as 20000.
constexpr int32_t STEP_MS = 40;
// A key's cell is row * 10 + its place in the row, so these strings must keep the order of
// SLIDER_CELL_LABELS, which has '?' where a row has no key.
constexpr const char* KEY_ROWS[4] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr uint8_t SLOT_COLOURS[4][3] = {{255, 170, 128}, {190, 240, 128}, {128, 190, 255}, {255, 255, 255}};
constexpr uint8_t WHITE[3] = {255, 255, 255}, BLACK[3] = {0, 0, 0};
char bank_label[34];
std::vector<uint32_t> preview_frame;  // the frame the refresh renders a slot into

// The page position being served and the slot it serves.
int position() { return source_page_panel == 1 ? 1 : 0; }
int32_t served_slot(int p) { return source_page_slot[p]; }
bool source_slot(int32_t slot) { return slot >= 0 && slot < 4; }

// Null when the bank number is out of range. The getters, setters, label and refresh go through
// this test, so none of them indexes slider_banks with a bad number.
SliderBank* shown_bank() {
    const int32_t b = slider_state.bank;
    return b >= 0 && b < SLIDER_BANKS ? &slider_banks[b] : nullptr;
}

// One set per page, kept at file scope because the rows point at these descriptors and the refresh
// goes on changing them after the build.
struct PageWidgets {
    GuiCanvasDesc frame, selected, preview_frame;
    GuiPictureDesc preview;
    GuiMsgFnDesc refresh;
    GuiTextDesc bank_word;
    GuiTextFnDesc label;
    GuiGetFaderDesc fade_fader, still_fader;
    GuiGetIntDesc fade_wheel, still_wheel;
    GuiItems<GuiChoiceDesc, GuiTextItem, 2> random;
    GuiItems<GuiGetChoiceDesc, GuiTextItem, 3> transition;
    GuiToggleDesc scroll, pause;
    GuiThumbGridDesc grid;
};
PageWidgets widgets[2];

// Both pages register this same handler; position() tells at the time of the message which of them
// is refreshed.
void refresh(int32_t) { slider_page_refresh_position(position()); }

// With a bank the canvas extends its own countdown on each draw. Without one it draws the pattern
// and leaves the countdown alone, and slider_page_refresh_position starts it again from 0 once a
// bank is back.
void preview_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc) {
    if (!shown_bank()) {
        tgt_pattern_fill(x, y, 80, 60, 10);
        return;
    }
    desc->pixel_countdown += gui_redraw_count;
}

// Shared by the slot's render and the page's refresh. The flag is set only after the pixels are
// written, and stays as it was when the slot, the frame or the preview's size does not fit.
void store_preview(int32_t slot, const uint32_t* frame) {
    if (!source_slot(slot) || !frame) return;
    Picture& preview = slider_previews[slot];
    if (!preview.pixels || preview.width != 80 || preview.height != 60) return;
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(preview.pixels), frame);
    slider_preview_fresh[slot] = 1;
}

// The cell's key letter, the font's glyph value 255 in the served slot's colour.
void key_letter(int32_t cell, int32_t x, int32_t y) {
    // The served slot may lie outside 0 to 3; the clamp keeps the colour index inside
    // SLOT_COLOURS.
    const int32_t slot = std::clamp(served_slot(position()), 0, 3);
    const Picture& glyph = gui_glyph_pics[static_cast<uint8_t>(SLIDER_CELL_LABELS[cell])];
    tgt_pic_indexed(x + 13, y + 9, -1, -1, &glyph, 0, 0, 0, 255, SLOT_COLOURS[slot]);
}

// The far corner is 35 and 26 pixels on, the last pixel of a 36 x 27 cell. The same row shift as
// in cell_draw makes a click land on the cell that is seen.
int32_t cell_hit(int32_t cell, int32_t x, int32_t y) {
    const int32_t indent = ROW_INDENT[cell / 10];
    return gui_mouse_in_rect(x + indent, y, x + indent + 35, y + 26);
}

void cell_draw(int32_t cell, int32_t active, int32_t x, int32_t y, int32_t hover) {
    // selected_draw paints this cell with the live picture; drawing it here as well would cover
    // that.
    if (cell == slider_panels[position()].selected_cell) return;
    const int32_t xi = x + ROW_INDENT[cell / 10];
    if (!active) {
        // Cells without a bank get a black outline, the '?' places nothing at all, so the grid
        // keeps the outline of a keyboard.
        if (SLIDER_CELL_LABELS[cell] != '?') tgt_box(xi, y, 36, 27, BLACK);
        return;
    }
    const int32_t bank = slider_key_cells[cell];
    // After a click slider_state.bank is already new while selected_cell waits for the next
    // refresh. In that gap the new bank's cell gets its letter here but not its stored thumbnail.
    if (bank != slider_state.bank && slider_banks[bank].thumb.pixels)
        tgt_pic(xi, y, 36, 27, &slider_banks[bank].thumb, 0, 0);
    if (hover) {
        tgt_rect(xi, y, 36, 27, WHITE);
        tgt_rect(xi + 1, y + 1, 34, 25, BLACK);
    }
    key_letter(cell, xi, y);
}

void selected_draw(int32_t x, int32_t y, GuiCanvasDesc* desc) {
    const SliderPanel& panel = slider_panels[position()];
    const int32_t c = panel.selected_cell;
    if (c >= 0) {
        // Cell 25, the H, is column 5 of row 2: x + 5 * 36 + 7 = x + 187 and y + 2 * 27 = y + 54.
        const int32_t xs = x + (c % 10) * 36 + ROW_INDENT[c / 10], ys = y + (c / 10) * 27;
        tgt_pic(xs, ys, 36, 27, &panel.thumb, 0, 0);
        // The grid's hit test: the grid lies at this frame's cell.
        if (cell_hit(c, (c % 10) * 36, (c / 10) * 27)) {
            tgt_rect(xs, ys, 36, 27, WHITE);
            tgt_rect(xs + 1, ys + 1, 34, 25, BLACK);
        }
        // The letter shows for the first 500 of every 1000 counts since the selection changed, so
        // a newly selected cell starts with its letter visible.
        if ((time_now.load() - panel.blink_start) % 1000 < 500) key_letter(c, xs, ys);
    }
    desc->pixel_countdown += gui_redraw_count;
}

GuiGetFaderDesc get_fader(const char* label, int32_t min, GuiGetter get, GuiSetter set) {
    GuiGetFaderDesc d{};
    d.label = label;
    d.width = 2;
    // Three rows, rows 3 to 5: any taller and the bar covers its wheel on row 6 and the key
    // grid's first row from row 8, whose cells under it would never take a click.
    d.height = 3;
    d.min = min;
    d.max = 500;
    d.getter = get;
    d.setter = set;
    d.shown = -1;
    return d;
}
}  // namespace

// Rebuilds the whole map from the banks' keys. Key 'W' is place 1 of row 1 and gives cell 11. If
// two banks share a key, the later one takes the cell; a key found in no row, such as a lower-case
// letter, gets none.
void slider_key_cells_fill() {
    std::fill(std::begin(slider_key_cells), std::end(slider_key_cells), -1);
    for (int32_t bank = 0; bank < SLIDER_BANKS; ++bank) {
        const char key = static_cast<char>(slider_banks[bank].key);
        // strchr also finds a string's terminator, so key 0 would match in every row and claim
        // cells 10, 20, 29 and 37.
        if (!key) continue;
        for (int32_t row = 0; row < 4; ++row)
            if (const char* at = std::strchr(KEY_ROWS[row], key)) slider_key_cells[row * 10 + (at - KEY_ROWS[row])] = bank;
    }
}

// Whole steps only: a bank time of 100 ms reads as 2, and the remaining 20 ms do not show.
int32_t slider_get_still() { return shown_bank() ? shown_bank()->still / STEP_MS : 0; }
int32_t slider_get_fade() { return shown_bank() ? shown_bank()->fade / STEP_MS : 0; }

// The page never leaves both times at 0.
void slider_set_still(int32_t steps) {
    if (SliderBank* b = shown_bank()) b->still = b->fade == 0 ? STEP_MS : steps * STEP_MS;
}
void slider_set_fade(int32_t steps) {
    if (SliderBank* b = shown_bank()) b->fade = b->still == 0 ? STEP_MS : steps * STEP_MS;
}
int32_t slider_get_random() { return shown_bank() ? shown_bank()->random : 0; }
void slider_set_random(int32_t state) {
    if (SliderBank* b = shown_bank()) b->random = state ? 1 : 0;
}
int32_t slider_get_transition() { return shown_bank() ? shown_bank()->transition : 0; }
void slider_set_transition(int32_t kind) {
    // Clamped before the cast, since -1 would otherwise become 255 in a uint8_t.
    if (SliderBank* b = shown_bank()) b->transition = static_cast<uint8_t>(std::clamp(kind, 0, 2));
}

// Gives exactly 33 characters, cut or padded with spaces, plus the terminator that fills
// bank_label. Both pages share that buffer, so the returned text holds only until the next call.
const char* slider_bank_label_text(int32_t, uint8_t*) {
    std::string text;
    if (const SliderBank* b = shown_bank()) {
        text = b->folder;
        // toupper is undefined for negative values, which a plain char above 127 can have; hence
        // the cast to unsigned char.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (text.size() > 33) text.resize(33);
    } else {
        text = "~174~none~175~";
    }
    text.resize(std::max<size_t>(text.size(), 33), ' ');
    std::snprintf(bank_label, sizeof bank_label, "%s", text.c_str());
    return bank_label;
}

int32_t slider_cell_active(int32_t cell) {
    // The range is tested first so that a bad cell number never reaches the array. The grid uses
    // this as its test for existing cells, the click as its guard.
    return cell >= 0 && cell < SLIDER_KEY_CELLS && slider_key_cells[cell] != -1 ? 1 : 0;
}

void slider_cell_click(int32_t cell, int32_t, int32_t) {
    if (!slider_cell_active(cell)) return;
    // As a bank key, without its checks: the bank shown starts again from time 0.
    SliderState& s = slider_state;
    // An index other than -1 marks a picture that is loaded. Both pictures are freed before the
    // state is cleared, and the indexes go back to -1 so that nothing frees them a second time.
    // Clicking the cell of the bank already shown restarts it in the same way.
    if (s.current_index != -1) free_picture(s.current);
    if (s.next_index != -1) free_picture(s.next);
    s.current = s.next = Picture{};
    s.current_index = s.next_index = -1;
    s.bank = slider_key_cells[cell];
    s.time = 0;
    s.paused = 0;
}

void slider_page_refresh_position(int p) {
    SliderPanel& panel = slider_panels[p];
    PageWidgets& w = widgets[p];
    if (!shown_bank()) {
        w.preview.countdown = 0;
        panel.selected_cell = -1;
        return;
    }
    for (int32_t c = 0; c < SLIDER_KEY_CELLS; ++c)
        if (slider_key_cells[c] == slider_state.bank) {
            // On a change the blink restarts and the grid is made to redraw: cell_draw must paint
            // the cell just left, and leave the new one to selected_draw.
            if (c != panel.selected_cell) {
                panel.selected_cell = c;
                panel.blink_start = time_now.load();
                w.grid.hovered = w.grid.previous = -11;
                w.grid.countdown = gui_redraw_count;
            }
            break;
        }
    const int32_t s = served_slot(p);
    if (!source_slot(s)) return;
    w.preview.picture = &slider_previews[s];
    w.preview.countdown = gui_redraw_count;
    if (!slider_preview_fresh[s].load()) {
        // Into a frame of its own: the work frames belong to the renders of the frame pass.
        preview_frame.resize(static_cast<size_t>(screen_width) * screen_height);
        uint32_t* frame = preview_frame.data();
        // The frame pointer is passed by address, so the fallback below copies from wherever it
        // points after the call.
        slot_render_into(s, &frame);
        // A render that had no reason to make the preview still shows in it.
        if (!slider_preview_fresh[s].load()) store_preview(s, frame);
    }
    // Each refresh uses up the flag, so the next one needs a new preview or renders again. When
    // both positions serve one slot, the second to refresh finds the flag cleared by the first.
    slider_preview_fresh[s] = 0;
    if (panel.selected_cell != -1) pic_thumb36x27_from80x60(panel.thumb, slider_previews[s]);
    if (w.preview_frame.pixel_countdown == 0) w.preview_frame.pixel_countdown = gui_redraw_count;
}

void slider_preview_update(int slot, const uint32_t* frame, bool first_view, bool second_view) {
    if (!gui_shown.load(std::memory_order_relaxed)) return;
    if ((first_view && source_page_slot[0] == slot) || (second_view && source_page_slot[1] == slot))
        store_preview(slot, frame);
}

void slider_page_release_for_test() {
    for (Picture& preview : slider_previews) free_picture(preview);
    for (auto& fresh : slider_preview_fresh) fresh = 0;
    for (SliderPanel& panel : slider_panels) free_picture(panel.thumb);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint32_t>().swap(preview_frame);
}

// Thumbnails, previews and the key map are made once and shared; then each page gets its own
// descriptors, selection and cell picture. All of this is in place before the page is prepared and
// bound.
void slider_page_build(ModuleCall& call) {
    slider_bank_thumbs();  // the key grid's cells show them
    for (int32_t slot = 0; slot < 4; ++slot) {
        pic_alloc32(slider_previews[slot], 80, 60);
        slider_preview_fresh[slot] = 0;
    }
    slider_key_cells_fill();
    for (int p = 0; p < 2; ++p) {
        GuiWindow& page = slider_pages[p];
        PageWidgets& w = widgets[p];
        page_reset(page);
        gui_window_init(&page, "SLIDER", 0, 0, 0, 0);
        w.frame = panel_frame_descriptor();
        w.refresh = GuiMsgFnDesc{1u << GUI_MSG_REFRESH, refresh};
        w.preview_frame = GuiCanvasDesc{0, preview_frame_draw, nullptr, nullptr, 0};
        // The picture stays null until a refresh with a bank and a valid slot points it at that
        // slot's preview.
        w.preview = GuiPictureDesc{nullptr, "^HELP^", nullptr, nullptr, 0};
        w.bank_word = GuiTextDesc{"bank:"};
        w.label = GuiTextFnDesc{};
        w.label.text_fn = slider_bank_label_text;
        // Fader and wheel share one getter and setter, so they are two handles on the same value.
        // Fade may go down to 0, still only to 1 step, which is 40 ms.
        w.fade_fader = get_fader("", 0, slider_get_fade, slider_set_fade);
        w.fade_wheel = GuiGetIntDesc{"~169~~170~CROSS", 0, 500, slider_get_fade, slider_set_fade, -1, nullptr};
        w.still_fader = get_fader("", 1, slider_get_still, slider_set_still);
        w.still_wheel = GuiGetIntDesc{"~169~~170~STILL", 1, 500, slider_get_still, slider_set_still, -1, nullptr};
        w.random.head = GuiChoiceDesc{2, -1, slider_get_random, slider_set_random};
        w.random.items[0] = GuiTextItem{"rand~166~#05#~160~~161~", "^HELP^"};
        w.random.items[1] = GuiTextItem{"rand~166~#01#~162~~163~", "^HELP^"};
        w.transition.head = GuiGetChoiceDesc{3, slider_get_transition, slider_set_transition, -1};
        w.transition.items[0] = GuiTextItem{"crs", nullptr};
        w.transition.items[1] = GuiTextItem{"ads", nullptr};
        w.transition.items[2] = GuiTextItem{"lum", nullptr};
        // Scroll and pause point straight at bytes of slider_state, so unlike the bank settings
        // they also work when no bank is shown.
        w.scroll = GuiToggleDesc{&slider_state.scroll, -1, "scroll~166~#05#~160~~161~", nullptr,
                                 "scroll~166~#01#~162~~163~", nullptr};
        w.pause = GuiToggleDesc{&slider_state.paused, -1, "pause~166~#05#~160~~161~", nullptr,
                                "pause~166~#01#~162~~163~", nullptr};
        w.selected = GuiCanvasDesc{0, selected_draw, nullptr, nullptr, 0};
        w.grid = GuiThumbGridDesc{};
        w.grid.columns = 10, w.grid.rows = 4;
        w.grid.cell_width = 36, w.grid.cell_height = 27;
        w.grid.exists = slider_cell_active;
        w.grid.draw = cell_draw;
        w.grid.click = slider_cell_click;
        w.grid.hit = cell_hit;
        w.grid.help = "^HELP^";
        w.grid.hovered = w.grid.previous = -1;
        // The selected canvas and the grid must stay on the same row and column: selected_draw
        // works out its place from the grid's cell sizes and tests the mouse as if the two shared
        // an origin.
        const GuiRow rows[] = {
            {0, 0, &w.frame},
            {0, 0, &w.refresh},
            {1, 0, &w.preview_frame},
            {1, 0, &w.preview},
            {12, 0, &w.bank_word},
            {12, 1, &w.label},
            {23, 3, &w.fade_fader},
            {23, 6, &w.fade_wheel},
            {12, 3, &w.still_fader},
            {12, 6, &w.still_wheel},
            {39, 3, &w.random},
            {39, 4, &w.transition},
            {37, 5, &w.scroll},
            {38, 6, &w.pause},
            {1, 8, &w.selected},
            {1, 8, &w.grid},
        };
        gui_window_add_rows(&page, rows);
        // With -1 the first refresh that finds the bank's cell counts as a change and starts the
        // blink.
        slider_panels[p].selected_cell = -1;
        pic_alloc32(slider_panels[p].thumb, 36, 27);
        gui_window_prepare(&page);
        gui_window_bind(&page);
    }
    call.gui_page = &slider_pages[0];
    call.gui_page2 = &slider_pages[1];
}
