// The presets window: its widgets, the grid's cells and backdrop, the page, automatic change
// and MIDI note accessors.
#include "gui/panels/presets_window.h"

#include <cstdio>

#include "control/launcher/launcher.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "data/picture.h"
#include "gfx/target.h"
#include "gui/panels/presets.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "mixer/mixer.h"

// Builds the presets window and supplies the callbacks through which its widgets read and change
// the panel. presets_window_build resets the panel state, loads the pictures, fills the
// descriptors and hands their addresses to the window as rows. From then on the grid asks the cell
// functions what to test and draw, always for the bank in presets_bank, and clicks go on to
// presets_cell_click. Requests raised outside the window arrive as redraw counts, which
// before_widgets moves into the descriptors ahead of each widget pass.
GuiWindow presets_window;
Picture presets_pic_header, presets_pic_mark, presets_pic_noicon;
GuiThumbGridDesc presets_grid;

namespace {
// The mixer state marks "no note" with 255 while the value list uses 128; presets_midi_note_get
// and presets_midi_note_set translate between the two.
constexpr uint8_t NOTE_NONE_STORED = 255;
constexpr int32_t GRID_FULL_DRAW = -11;  // the grid's "draw every cell" state
constexpr int32_t BANKS = 8;
constexpr uint8_t FRAME_RGB[3] = {192, 0, 255};
constexpr uint8_t WHITE[3] = {255, 255, 255}, BLACK[3] = {0, 0, 0};
constexpr uint32_t MARK_CLEAR = 0x808080;

// Adapts the grid's three-argument callback: the middle argument is ignored and the button
// narrowed to the byte presets_cell_click takes.
void cell_click(int32_t index, int32_t, int32_t button) { presets_cell_click(index, static_cast<uint8_t>(button)); }

// The window rows are given the addresses of these descriptors, and before_widgets still writes to
// info_desc after the build, so they need static lifetime and must not become locals of describe.
GuiCanvasDesc frame_desc;
GuiItems<GuiChoiceDesc, GuiTextItem, 2> autochange_desc;
GuiTimeEditDesc period_desc;
GuiItems<GuiGetChoiceDesc, GuiTextItem, 4> mode_desc;
GuiItems<GuiGetChoiceDesc, GuiTextItem, BANKS> bank_desc;
GuiToggleDesc timeline_desc;
GuiButtonDesc replace_desc, update_desc;
GuiTextDesc last_desc, midi_label_desc;
GuiPictureDesc info_desc;
GuiToggleDesc fade_on_desc;
GuiTimeEditDesc fade_time_desc;
GuiItems<GuiSpinnerDesc, GuiTextItem, 7> fade_type_desc;
GuiFnChoiceDesc midi_desc;

// Shared by the automatic change period and the fade time, so both get the limits 15 to 59999. The
// field edits the caller's variable through the pointer, which therefore has to outlive the
// window.
GuiTimeEditDesc time_field(int32_t* value) {
    GuiTimeEditDesc d{};
    d.value = value;
    d.suffix = "#02#~169~~170~time";
    d.min = 15;
    d.max = 59999;
    d.short_form = 1;
    d.help = "^desc^";
    d.shown = -1;
    return d;
}

// Launches and snapshots asked elsewhere reach the info line and the grid here, before the
// window's widgets refresh.
void before_widgets() {
    if (presets_info_redraw > 0) {
        info_desc.countdown = presets_info_redraw;
        // Zeroed so that a request is handed over once; left set, it would restart the widget's
        // countdown at every pass and the redraw would never end.
        presets_info_redraw = 0;
    }
    if (presets_grid_redraw > 0) {
        presets_grid.hovered = presets_grid.previous = GRID_FULL_DRAW;
        presets_grid.countdown = presets_grid_redraw;
        presets_grid_redraw = 0;
    }
}

// Fills the descriptors before their addresses go into the rows. Periods, fade settings and the
// timeline switch are bound by pointer and edited in place; the bank, the automatic change switch
// and mode, and the MIDI note go through accessor functions.
void describe() {
    frame_desc = GuiCanvasDesc{0, presets_frame_draw, gui_panel_clear_page, nullptr, 0};
    presets_grid = GuiThumbGridDesc{8, 8, 6, 0, presets_cell_used, 46, 46, presets_cell_draw, cell_click,
                                    presets_cell_hit, "^HELP^", 0, 0, 0};
    autochange_desc.head = GuiChoiceDesc{2, -1, presets_autochange_get, presets_autochange_set};
    autochange_desc.items[0] = {"#00#autochange~166~#05#~160~~161~", nullptr};
    autochange_desc.items[1] = {"#00#autochange~166~#01#~162~~163~", nullptr};
    period_desc = time_field(&preset_autochange.step_time);
    mode_desc.head = GuiGetChoiceDesc{4, presets_autochange_mode_get, presets_autochange_mode_set, -1};
    mode_desc.items[0] = {"#0a#~183~#00#~24~#0a#~182~", nullptr};
    mode_desc.items[1] = {"#0a#~183~#00#~25~#0a#~182~", nullptr};
    mode_desc.items[2] = {"~24~+~25~", nullptr};
    mode_desc.items[3] = {"rnd", nullptr};
    bank_desc.head = GuiGetChoiceDesc{BANKS, presets_bank_get, presets_bank_set, -1};
    static const char* const pages[BANKS] = {"PAGE ~1~", "PAGE ~2~", "PAGE ~3~", "PAGE ~4~",
                                             "PAGE ~5~", "PAGE ~6~", "PAGE ~7~", "PAGE ~8~"};
    for (int32_t i = 0; i < BANKS; ++i) bank_desc.items[i] = {pages[i], nullptr};
    timeline_desc = GuiToggleDesc{&presets_state.timeline_mode, -1, "#05#TIMELINE mode~166~#05#~160~~161~", nullptr,
                                  "#0a#TIMELINE mode~166~#01#~162~~163~", nullptr};
    replace_desc = GuiButtonDesc{"#09#~175~replace~134~", presets_replace_last, nullptr};
    update_desc = GuiButtonDesc{"#09#~175~update~134~", presets_update_last, nullptr};
    last_desc = GuiTextDesc{"#0b#last~181~"};
    info_desc = GuiPictureDesc{&presets_state.info_pic, "^DESC^", nullptr, nullptr, 0};
    fade_on_desc = GuiToggleDesc{&presets_state.fade_on, -1, "#02#xfade~166~#05#~160~~161~", "^desc^",
                                 "#02#xfade~166~#01#~162~~163~", "^desc^"};
    fade_time_desc = time_field(&presets_state.fade_time);
    // The banner (type 7) is launched by other means only.
    fade_type_desc.head = GuiSpinnerDesc{7, &presets_state.fade_type, -1};
    static const char* const types[7] = {"cross ", "addsat", " blow ", "shift ", "block ", "motion", "adsblr"};
    for (int32_t i = 0; i < 7; ++i) fade_type_desc.items[i] = {types[i], nullptr};
    midi_label_desc = GuiTextDesc{"#02#midi"};
    // 129 values: 0 to 127 are the notes and 128 is the "none" entry.
    midi_desc = GuiFnChoiceDesc{PRESETS_NOTE_NONE + 1, nullptr, -1, presets_midi_note_text, presets_midi_note_get,
                                presets_midi_note_set};
}
}  // namespace

void presets_window_build() {
    if (presets_window.title) return;  // built once; an engine restart keeps it
    // Runs before the rows exist, so the info picture is allocated and holds its first text when
    // the widgets are prepared. It assigns into the existing presets_state, so the addresses
    // describe takes stay valid.
    presets_state_defaults();
    load_picture("velmora\\gui\\pst.tga", presets_pic_header, -1, -1);
    load_picture("velmora\\gui\\pst_sel.tga", presets_pic_mark, -1, -1);
    load_picture("velmora\\gui\\pst_noicon.tga", presets_pic_noicon, -1, -1);
    describe();
    GuiWindow* w = &presets_window;
    // The x position shifts with the preview column: column 0 gives 129, column 1 gives 129 + 20 =
    // 149.
    gui_window_init(w, "PRESETS", PRESETS_WINDOW_X + 20 * gui_preview_column, PRESETS_WINDOW_Y, PRESETS_WINDOW_W,
                    PRESETS_WINDOW_H);
    const GuiRow rows[] = {
        {0, 0, &frame_desc},       {0, 2, &presets_grid},     {1, 49, &autochange_desc},
        {15, 49, &period_desc},    {28, 49, &mode_desc},      {36, 49, &bank_desc},
        {1, 52, &timeline_desc},   {18, 52, &replace_desc},   {28, 52, &update_desc},
        {1, 51, &last_desc},       {6, 51, &info_desc},       {1, 50, &fade_on_desc},
        {10, 50, &fade_time_desc}, {23, 50, &fade_type_desc}, {39, 51, &midi_label_desc},
        {37, 52, &midi_desc},
    };
    gui_window_add_rows(w, rows);
    gui_window_set_callbacks(w, before_widgets, nullptr);
    gui_window_register(w);
    gui_window_prepare(w);
    gui_window_show(w);
}

int32_t presets_bank_get() { return presets_bank; }

void presets_bank_set(int32_t bank) {
    // An out-of-range bank is ignored and the current one stays, so the cell callbacks keep
    // getting a bank from 0 to 7.
    if (bank < 0 || bank >= BANKS) return;
    presets_bank = bank;
    // Every cell's content depends on the bank, so the grid is put in its full-draw state instead
    // of refreshing only the hovered cells.
    presets_grid.hovered = presets_grid.previous = GRID_FULL_DRAW;
    presets_grid.countdown = gui_redraw_count;
}

int32_t presets_autochange_get() { return preset_autochange.on; }

void presets_autochange_set(int32_t on) {
    // Setting it on while it is already on restarts the cycle too; switching off leaves elapsed
    // and last_step as they are.
    if (on) {
        preset_autochange.elapsed = 0;
        preset_autochange.last_step = -1;
    }
    preset_autochange.on = on ? 1 : 0;
}

int32_t presets_autochange_mode_get() { return preset_autochange.mode; }
void presets_autochange_mode_set(int32_t mode) { preset_autochange.mode = mode; }

int32_t presets_midi_note_get() {
    const int32_t v = mixer_state.midi_note;
    return v == NOTE_NONE_STORED ? PRESETS_NOTE_NONE : v;
}

void presets_midi_note_set(int32_t v) {
    // 60 is stored as 60 and 128 as 255; a negative value or 129 leaves the stored note unchanged.
    if (v < 0 || v > PRESETS_NOTE_NONE) return;
    mixer_state.midi_note = v == PRESETS_NOTE_NONE ? NOTE_NONE_STORED : v;
}

const char* presets_midi_note_text(int32_t v) {
    static const char* const names[12] = {"c ", "c##", "d ", "d##", "e ", "f ",
                                          "f##", "g ", "g##", "a ", "a##", "b "};
    static char text[16];
    // Negative values have to stop here, since v % 12 would then be negative and index before the
    // table.
    if (v == PRESETS_NOTE_NONE || v < 0 || v > PRESETS_NOTE_NONE) return "none";
    // For 70, 70 % 12 = 10 picks "a##" and 70 / 12 - 2 = 3, giving "a## 3". Natural names carry a
    // trailing space, so they take the same two printed characters as the sharps and the octaves
    // line up.
    std::snprintf(text, sizeof text, "%s%2d", names[v % 12], v / 12 - 2);
    return text;
}

int32_t presets_cell_used(int32_t index) { return launcher_entry_used(presets_bank, index); }

// Both edges are inclusive: a cell at x = 100 is hit from 100 to 139. The index is not needed
// because the grid passes the cell's corner.
int32_t presets_cell_hit(int32_t, int32_t x, int32_t y) {
    return gui_mouse_x >= x && gui_mouse_x <= x + PRESETS_CELL - 1 && gui_mouse_y >= y &&
                   gui_mouse_y <= y + PRESETS_CELL - 1
               ? 1
               : 0;
}

namespace {
// Picks the drawing call by the picture's kind. A null picture, one without pixels, or one of
// another kind draws nothing, so a header or icon that has no pixels just stays absent.
void draw_picture(int32_t x, int32_t y, const Picture* pic) {
    if (!pic || !pic->pixels) return;
    if (pic->kind == PICTURE_COLOR)
        tgt_pic(x, y, -1, -1, pic, 0, 0);
    else if (pic->kind == PICTURE_GREY)
        tgt_pic_grey(x, y, -1, -1, pic, 0, 0);
}
}  // namespace

void presets_cell_draw(int32_t index, int32_t used, int32_t x, int32_t y, int32_t hovered) {
    if (!tgt_pixels) return;
    // Returns before the mark and the hover outline, so an unused cell shows the pattern alone.
    if (!used) {
        tgt_pattern_fill(x, y, PRESETS_CELL, PRESETS_CELL, 10);
        return;
    }
    const Picture* thumb = launcher_entry_thumb(presets_bank, index);
    // An entry without a thumbnail, or with one that has no pixels, falls back to the no-icon
    // picture.
    draw_picture(x, y, thumb && thumb->pixels ? thumb : &presets_pic_noicon);
    if (launcher_entry_marked(presets_bank, index) && presets_pic_mark.pixels && presets_pic_mark.kind == PICTURE_COLOR)
        tgt_pic_key(x, y, -1, -1, &presets_pic_mark, 0, 0, MARK_CLEAR);
    // Drawn last, over thumbnail and mark: a white 40 x 40 outline with a black 38 x 38 one just
    // inside, so one of the two contrasts with both light and dark pictures.
    if (hovered) {
        tgt_rect(x, y, PRESETS_CELL, PRESETS_CELL, WHITE);
        tgt_rect(x + 1, y + 1, PRESETS_CELL - 2, PRESETS_CELL - 2, BLACK);
    }
}

void presets_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    if (!tgt_pixels) return;
    // Cells are 8 pixels, so the window is 376 x 432.
    constexpr int32_t W = 8 * PRESETS_WINDOW_W, H = 8 * PRESETS_WINDOW_H;
    tgt_box(x, y, W, H, BLACK);
    tgt_pattern_border(x, y + 8, W, H - 8, 16);
    draw_picture(x, y, &presets_pic_header);
    tgt_rect(x, y + 8, W, H - 8, FRAME_RGB);
    // 384 is 48 rows of 8 pixels, just above the first row of settings at cell row 49.
    tgt_line_dotted(x, y + 384, x + W - 1, y + 384, 2, FRAME_RGB);
}

// Within the 47 x 54 window this empties columns 1 to 45 and rows 2 to 52, leaving the border
// cells and the header rows alone.
void gui_panel_clear_page(int32_t cx, int32_t cy, GuiCanvasDesc*) { gui_grid_clear_rect(cx + 1, cy + 2, 45, 51); }

void presets_window_reset_for_test() {
    // A set title is also the built flag of presets_window_build; the fresh GuiWindow below clears
    // it, so the next build runs in full.
    if (presets_window.title) gui_window_free_for_test(&presets_window);
    presets_window = GuiWindow{};
    free_picture(presets_pic_header);
    free_picture(presets_pic_mark);
    free_picture(presets_pic_noicon);
    presets_grid = GuiThumbGridDesc{};
}
