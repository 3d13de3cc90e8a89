// The posteffects combo page: grid, marks, deletion and the auto-change switches.
#include "gui/panels/pe_combo_page.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/gui_shared.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/slots.h"
#include "data/picture.h"
#include "gfx/target.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_combo_save.h"
#include "gui/panels/pe_page_common.h"
#include "gui/panels/pe_pipeline.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"

// Shows the stored combos of the edited layer's current page as a grid and binds the name,
// auto-change, crossfade and deletion widgets around it. The handlers reach their data through
// edited(), which follows pe_gui_channel, so one set of widgets serves four layers and needs no
// rebinding except for the level fader, which combo_fade_watch points at the right value.
// combo_page_table must run first: it fills the descriptors and installs the two redraw hooks.
// Marks are kept per layer but the slots are shared, so deleting a combo has to clean up after
// every layer.
GuiThumbGridDesc combo_grid{};
GuiCanvasDesc combo_grid_clear_frame{};
GuiFaderDesc combo_fade_fader{};
uint8_t combo_grid_clear = 0;
Picture combo_seln_picture, combo_sel_picture;

namespace {

constexpr int32_t GRID_FULL_DRAW = COMBO_GRID_FULL;
constexpr uint8_t FADER_HORIZONTAL = 1;
constexpr uint8_t FADER_INACTIVE = 0x80;
constexpr uint32_t SELECTION_KEY = 0x808080;
constexpr int32_t ICON_W = 64, ICON_H = 24;

const uint8_t BLACK[3] = {0, 0, 0};
const uint8_t WHITE[3] = {255, 255, 255};

// The fader's value while no layer is edited: the widget always points at something.
int32_t no_level = 0;
// The zone the last hit test found per cell: the outline marks a pointer on the icon only.
int32_t hover_zone[COMBO_PAGE];

GuiMsgFnDesc watch_desc{};
GuiCanvasDesc frame_desc{};
GuiTextFieldDesc name_field{};
GuiButtonDesc save_button{};
GuiItems<GuiChoiceDesc, GuiTextItem, 2> autochange_switch{}, fade_switch{}, manual_switch{}, delux_switch{};
GuiGetIntDesc autochange_time{}, fade_time{};
GuiItems<GuiGetChoiceDesc, GuiTextItem, 4> mode_choice{};
GuiItems<GuiButtonRowDesc, GuiPlacedItem, 1> delete_row{};
GuiItems<GuiGetChoiceDesc, GuiTextItem, COMBO_PAGES> page_choice{};
GuiButtonDesc reset_button{};
GuiRow rows[COMBO_PAGE_ROWS + 1];
bool tables_ready = false;
bool pictures_tried = false;

// The record of the layer being edited, or null when the index is outside 0-3. The getters below
// then return 0 and the setters do nothing.
ComboAutochange* edited() {
    return pe_gui_channel >= 0 && pe_gui_channel < 4 ? &combo_autochange[pe_gui_channel] : nullptr;
}

void load_named(const char* name, Picture& picture) {
    if (load_picture(name, picture, -1, -1) != 0) log_printf("! combo page: %s not loaded", name);
}

void pictures_load() {
    // Set before loading, so a missing file is tried and logged once and not on every draw of a
    // cell. blit skips a picture without pixels, and the cells then appear without those marks.
    if (pictures_tried) return;
    pictures_tried = true;
    load_named("velmora\\gui\\wpe_combo_seln.tga", combo_seln_picture);
    load_named("velmora\\gui\\wpe_combo_sel.tga", combo_sel_picture);
}

void blit(int32_t x, int32_t y, int32_t w, int32_t h, const Picture& p, int32_t sx) {
    if (!p.pixels) return;
    // 8-bit grey pictures and the other kinds need different draw calls; sx is the first source
    // column, which lets one strip hold several marks.
    if (p.kind == PICTURE_GREY)
        tgt_pic_grey(x, y, w, h, &p, sx, 0);
    else
        tgt_pic(x, y, w, h, &p, sx, 0);
}

// A crossfade stopped where it stands: no level, and the set shows no fade position.
void stop_fade(int32_t channel) {
    ComboAutochange& a = combo_autochange[channel];
    a.fading = 0;
    a.level = 0;
    a.fade_count = 0;
    if (!posteffect_sets_ready()) return;
    {
        const std::lock_guard hold(pe_set_locks[channel]);
        posteffect_set(channel).combo_fade_pos = 0;
    }
    // The edit block has its own copy of the position. Left as it was, it would bring the old fade
    // position back the next time the edited layer is stored.
    if (channel == pe_gui_channel) pe_edit_block.combo_fade_pos = 0;
}

// Nothing may still reach the slot when its memory goes: fades toward it stop and every
// layer's marks of it clear (a combo saved there later starts unmarked).
void release_slot(int32_t s) {
    // Clears the slot for all four layers, not just the edited one, since another layer may be
    // fading toward the same combo. This comes before the memory is freed, and the slot is marked
    // unused after it.
    for (int32_t c = 0; c < 4; ++c) {
        ComboAutochange& a = combo_autochange[c];
        if (a.fading && a.target == s) stop_fade(c);
        a.selected[s] = 0;
        a.delete_mark[s] = 0;
    }
    ComboSlot& slot = combo_slots[s];
    free_picture(slot.icon);
    free_picture(slot.label);
    if (slot.params) free_mem(slot.params, sizeof(PosteffectParams), true);
    slot.params = nullptr;
    std::memset(slot.name, 0, sizeof slot.name);
    std::memset(slot.description, 0, sizeof slot.description);
    slot.used = 0;
    // The test keeps the count from going below zero.
    if (combo_count > 0) --combo_count;
}

// Putting the full-draw value in both cell fields makes the grid draw every cell, not only the
// hovered and the previous one. The background is not wiped; combo_grid_redraw adds that.
void grid_redraw_all() {
    combo_grid.hovered = combo_grid.previous = GRID_FULL_DRAW;
    combo_grid.countdown = gui_redraw_count;
}

void delete_pressed(int32_t) { combo_delete_marked(); }

void set_switch(GuiItems<GuiChoiceDesc, GuiTextItem, 2>& d, const char* off, const char* on, GuiGetter get,
                GuiSetter set) {
    // The off text is item 0 and the on text item 1, so the 0 or 1 of the getter directly picks
    // the text to show.
    d.head = {2, -1, get, set};
    d.items[0] = {off, PE_HELP};
    d.items[1] = {on, PE_HELP};
}

void tables_init() {
    // The table is filled once; later calls leave descriptors alone that may hold live state, such
    // as pending redraws.
    if (tables_ready) return;
    tables_ready = true;
    // Other code asks for redraws of this page through these two pointers, which are set only from
    // here on.
    combo_grid_redraw_fn = combo_grid_redraw;
    combo_fields_redraw_fn = combo_fields_redraw;
    // A bit mask of message kinds: the watch runs on draw and on refresh messages, which keeps the
    // fader bound to the edited layer.
    watch_desc = {1 << GUI_MSG_DRAW | 1 << GUI_MSG_REFRESH, combo_fade_watch};
    frame_desc = {0, combo_frame_draw, gui_panel_clear_cells, nullptr, 0};
    combo_grid_clear_frame = {0, combo_grid_clear_draw, combo_grid_clear_cells, nullptr, 0};
    // The two -1 values mean that no cell is hovered or pending; combo_grid_redraw reads a
    // previous cell of -1 as a free place.
    combo_grid = {5, 10, 0, 0, combo_cell_used, 72, 36, combo_cell_draw, combo_cell_click, combo_cell_hit,
                  PE_HELP, -1, -1, 0};
    name_field = {};
    name_field.label = "#0b#name";
    name_field.text = combo_name_text;
    name_field.width = COMBO_NAME_TEXT - 1;
    name_field.max_length = COMBO_NAME_TEXT - 1;
    name_field.help = PE_HELP;
    save_button = {"#09#~175~SAVE~134~", combo_save, PE_HELP};
    set_switch(autochange_switch, "#0e#autochange~166~#05#~160~~161~", "#0e#autochange~166~#01#~162~~163~",
               combo_autochange_get, combo_autochange_set);
    autochange_time = {"#02#~169~time", 1, 255, combo_autochange_time_get, combo_autochange_time_set, -1, PE_HELP};
    mode_choice.head = {4, combo_autochange_mode_get, combo_autochange_mode_set, -1};
    static const char* const modes[4] = {"#0a#~183~#00#~24~#0a#~182~", "#0a#~183~#00#~25~#0a#~182~", "~24~+~25~",
                                         "rnd"};
    for (int32_t m = 0; m < 4; ++m) mode_choice.items[m] = {modes[m], PE_HELP};
    set_switch(fade_switch, "#0e#xfade~166~#05#~160~~161~", "#0e#xfade~166~#01#~162~~163~", combo_fade_get,
               combo_fade_set);
    fade_time = {"#02#~169~time", 1, 255, combo_fade_time_get, combo_fade_time_set, -1, PE_HELP};
    combo_fade_fader = {};
    combo_fade_fader.layout = FADER_HORIZONTAL | FADER_INACTIVE;
    combo_fade_fader.label = "";
    combo_fade_fader.width = 8;
    combo_fade_fader.height = 1;
    combo_fade_fader.min = 0;
    combo_fade_fader.max = 255;
    // Starts on the stand-by value and in the inactive layout, until combo_fade_watch finds a
    // layer to bind.
    combo_fade_fader.value = &no_level;
    combo_fade_fader.shown = -1;
    combo_fade_fader.help = PE_HELP;
    set_switch(manual_switch, "#03#man~166~#05#~160~~161~", "#03#man~166~#01#~162~~163~", combo_manual_get,
               combo_manual_set);
    set_switch(delux_switch, "#03#delux~166~#05#~160~~161~", "#03#delux~166~#01#~162~~163~", combo_delux_get,
               combo_delux_set);
    delete_row.head = {1, delete_pressed};
    delete_row.items[0] = {0, 0, "#09#~175~delete~134~", PE_HELP};
    page_choice.head = {COMBO_PAGES, combo_page_get, combo_page_set, -1};
    static const char* const pages[COMBO_PAGES] = {"PAGE ~1~", "PAGE ~2~", "PAGE ~3~", "PAGE ~4~", "PAGE ~5~",
                                                   "PAGE ~6~", "PAGE ~7~", "PAGE ~8~", "PAGE ~9~"};
    for (int32_t p = 0; p < COMBO_PAGES; ++p) page_choice.items[p] = {pages[p], PE_HELP};
    reset_button = {"#09#~175~RST~134~", pe_gui_reset, PE_HELP};

    // The clear frame stands before the grid at the same cell (1, 1), so the background is wiped
    // first and the cells are drawn on top. The empty row at the end closes the table. The rows
    // hold addresses, which is why the descriptors live at namespace scope.
    const GuiRow table[COMBO_PAGE_ROWS + 1] = {
        {0, 0, &watch_desc},
        {0, 0, &frame_desc},
        {1, 1, &combo_grid_clear_frame},
        {1, 1, &combo_grid},
        {1, 47, &name_field},
        {21, 47, &save_button},
        {1, 51, &autochange_switch},
        {15, 51, &autochange_time},
        {24, 51, &mode_choice},
        {1, 50, &fade_switch},
        {10, 50, &fade_time},
        {19, 50, &combo_fade_fader},
        {28, 50, &manual_switch},
        {35, 50, &delux_switch},
        {38, 48, &delete_row},
        {36, 47, &page_choice},
        {41, 52, &reset_button},
        GuiRow{},
    };
    std::copy(std::begin(table), std::end(table), rows);
}

}  // namespace

const GuiRow* combo_page_table() {
    tables_init();
    return rows;
}

void combo_fields_redraw() { name_field.changed = 1; }

// Asks for one cell, or for the whole grid with COMBO_GRID_FULL, which also wipes the background
// behind it. Other values outside the page are ignored.
void combo_grid_redraw(int32_t cell) {
    if (cell == GRID_FULL_DRAW) {
        grid_redraw_all();
        combo_grid_clear = 1;
        combo_grid_clear_frame.pixel_countdown = gui_redraw_count;
        return;
    }
    if (cell < 0 || cell >= COMBO_PAGE) return;
    // The grid redraws its hovered and its previous cell; a second pending cell needs them all.
    if (cell != combo_grid.hovered) {
        // With cell 4 hovered and no previous cell, a request for 7 goes into previous. A further
        // request for 9 finds that place taken, so the whole grid is drawn instead of losing one
        // of them.
        if (combo_grid.previous == -1 || combo_grid.previous == cell)
            combo_grid.previous = cell;
        else
            combo_grid.previous = combo_grid.hovered = GRID_FULL_DRAW;
    }
    combo_grid.countdown = gui_redraw_count;
}

int32_t combo_cell_slot(int32_t i) {
    const ComboAutochange* a = edited();
    if (!a || i < 0 || i >= COMBO_PAGE) return -1;
    // Cells count from the start of the layer's page: page 2, cell 3 is slot 2 * COMBO_PAGE + 3. A
    // page number above the last is read as the last, so the slot stays inside the table.
    return COMBO_PAGE * std::min<int32_t>(a->page, COMBO_PAGES - 1) + i;
}

int32_t combo_cell_used(int32_t i) {
    const int32_t s = combo_cell_slot(i);
    return s >= 0 && combo_slots[s].used ? 1 : 0;
}

void combo_cell_draw(int32_t i, int32_t used, int32_t x, int32_t y, int32_t hover) {
    const int32_t s = combo_cell_slot(i);
    if (s < 0) return;
    // An empty cell is painted black over its full 64 x 32, icon and label rows together, which
    // removes what a deleted combo or another page left there.
    if (!used || !combo_slots[s].used) {
        tgt_box(x, y, ICON_W, 32, BLACK);
        return;
    }
    pictures_load();
    const ComboSlot& c = combo_slots[s];
    const ComboAutochange& a = *edited();
    const int32_t w = c.label.pixels ? c.label.width : 0;
    // The label is centred on the 64-pixel cell: a width of 40 starts at x + 12, with the marks at
    // x + 8 and x + 52. Without a label the marks close up around the middle.
    const int32_t lx = x + 32 - w / 2;
    if (w > 0) tgt_pic_grey(lx, y + 25, -1, -1, &c.label, 0, 0);
    const bool marked = a.delete_mark[s] != 0;
    // An unmarked combo draws the piece at column 6 on both sides instead of nothing, so a delete
    // mark from an earlier draw is painted over.
    blit(lx - 4, y + 25, 3, -1, combo_seln_picture, marked ? 0 : 6);
    blit(lx + w, y + 25, 3, -1, combo_seln_picture, marked ? 3 : 6);
    if (c.icon.pixels) blit(x, y, -1, std::min(ICON_H, c.icon.height), c.icon, 0);
    if (a.selected[s] && combo_sel_picture.pixels)
        tgt_pic_key(x, y, -1, -1, &combo_sel_picture, 0, 0, SELECTION_KEY);
    // Drawn last so that the icon and the selection picture cannot cover it. The zone comes from
    // the latest combo_cell_hit, so a pointer on the label gives no outline.
    if (hover != 0 && hover_zone[i] == 1) {
        tgt_rect(x, y, ICON_W, ICON_H, WHITE);
        tgt_rect(x + 1, y + 1, ICON_W - 2, ICON_H - 2, BLACK);
    }
}

// Returns 1 on the icon, 2 on the label and 0 elsewhere, and keeps the result for combo_cell_draw.
// The label zone follows the text width: 40 pixels give x + 12 to x + 52, rows y + 24 to y + 31.
int32_t combo_cell_hit(int32_t i, int32_t x, int32_t y) {
    const int32_t s = combo_cell_slot(i);
    if (s < 0) return 0;
    int32_t zone = 0;
    const int32_t w = combo_slots[s].label.pixels ? combo_slots[s].label.width : 0;
    if (gui_mouse_in_rect(x, y, x + ICON_W - 1, y + ICON_H - 1))
        zone = 1;
    else if (gui_mouse_in_rect(x + 32 - w / 2, y + 24, x + 32 + w / 2, y + 31))
        zone = 2;
    hover_zone[i] = zone;
    return zone;
}

// Button 0 on the icon applies the combo to the edited layer, button 1 there toggles its
// selection, and button 1 on the label toggles the delete mark. Other pairs leave without a
// redraw.
void combo_cell_click(int32_t i, int32_t zone, int32_t button) {
    const int32_t s = combo_cell_slot(i);
    if (s < 0 || !combo_slots[s].used) return;
    ComboAutochange& a = *edited();
    if (zone == 1 && button == 0) {
        const int32_t channel = pe_gui_channel;
        // Held across combo_apply, because workers use the same set; combo_apply must therefore
        // not take this layer's lock itself.
        const std::lock_guard hold(pe_set_locks[channel]);
        combo_apply(channel, s);
    } else if (zone == 1 && button == 1) {
        a.selected[s] ^= 1;
    } else if (zone == 2 && button == 1) {
        a.delete_mark[s] ^= 1;
    } else {
        return;
    }
    combo_grid.countdown = gui_redraw_count;  // the marks show at once
}

// Deletes only what the edited layer has marked on its current page; marks on its other pages wait
// until that page is shown. The redraw is asked for once, after the loop, and not at all if
// nothing was deleted.
void combo_delete_marked() {
    ComboAutochange* a = edited();
    if (!a) return;
    bool any = false;
    for (int32_t i = 0; i < COMBO_PAGE; ++i) {
        const int32_t s = combo_cell_slot(i);
        if (!combo_slots[s].used || !a->delete_mark[s]) continue;
        release_slot(s);
        any = true;
    }
    if (any) grid_redraw_all();
}

void combo_fade_watch(int32_t) {
    ComboAutochange* a = edited();
    // The fader is live only while a manual crossfade runs; otherwise it still shows the level,
    // but in the inactive layout.
    const bool live = a && a->manual && a->fading;
    const uint8_t layout = live ? FADER_HORIZONTAL : FADER_HORIZONTAL | FADER_INACTIVE;
    int32_t* value = a ? &a->level : &no_level;
    // Rebinds only on a change, so the fader is not redrawn on every message. Switching layers
    // counts as one, since the level's address differs; the shown value of -1 lies outside 0-255
    // and so matches no level.
    if (combo_fade_fader.layout != layout || combo_fade_fader.value != value) {
        combo_fade_fader.layout = layout;
        combo_fade_fader.value = value;
        combo_fade_fader.shown = -1;
        combo_fade_fader.countdown = gui_redraw_count;
    }
}

void combo_frame_draw(int32_t ox, int32_t oy, GuiCanvasDesc*) {
    // With no layer edited the frame takes the master's colour, index 3, which keeps the colour
    // lookup in range.
    const int32_t layer = pe_gui_channel >= 0 && pe_gui_channel < 4 ? pe_gui_channel : 3;
    const uint8_t* colour = PE_LAYER_LINE_COLOURS[layer];
    pe_page_edges_draw(ox, oy, layer);
    tgt_line_dotted(ox + 1, oy + 371, ox + 374, oy + 371, 2, colour);
    // The box covered the grid: every cell draws again.
    grid_redraw_all();
}

void combo_grid_clear_draw(int32_t x, int32_t y, GuiCanvasDesc* desc) {
    // Ordinary draws pass through here without effect. After a full request the box is drawn on
    // each pass, and the flag drops on the last one, when the countdown reads 1.
    if (!combo_grid_clear) return;
    tgt_box(x, y, 360, 320, BLACK);
    if (desc && desc->pixel_countdown == 1) combo_grid_clear = 0;
}

// The cell counterpart of the pixel box: 45 x 40 cells of 8 pixels are the same 360 x 320.
void combo_grid_clear_cells(int32_t cx, int32_t cy, GuiCanvasDesc*) { gui_grid_clear_rect(cx, cy, 45, 40); }

int32_t combo_autochange_get() {
    const ComboAutochange* a = edited();
    return a ? a->enabled : 0;
}
void combo_autochange_set(int32_t on) {
    ComboAutochange* a = edited();
    if (!a) return;
    a->enabled = on ? 1 : 0;
    // Switching on restarts the wait and forgets the last combo, even if it was already on;
    // switching off leaves both as they are.
    if (on) {
        a->time_count = 0;
        a->last_index = -1;
    }
}
int32_t combo_autochange_time_get() {
    const ComboAutochange* a = edited();
    return a ? a->time : 0;
}
void combo_autochange_time_set(int32_t time) {
    // Kept to 1-255, the limits of the entry field, so a 0 from any caller becomes 1.
    if (ComboAutochange* a = edited()) a->time = std::clamp(time, 1, 255);
}
int32_t combo_autochange_mode_get() {
    const ComboAutochange* a = edited();
    // Clamped on reading too, so a stored 7 shows as mode 3 and the choice list never gets an
    // index without an item.
    return a ? std::clamp(a->mode, 0, 3) : 0;
}
void combo_autochange_mode_set(int32_t mode) {
    if (ComboAutochange* a = edited()) a->mode = std::clamp(mode, 0, 3);
}
int32_t combo_fade_get() {
    const ComboAutochange* a = edited();
    return a ? a->fade : 0;
}
void combo_fade_set(int32_t on) {
    if (ComboAutochange* a = edited()) a->fade = on ? 1 : 0;
}
int32_t combo_fade_time_get() {
    const ComboAutochange* a = edited();
    return a ? a->fade_time : 0;
}
void combo_fade_time_set(int32_t time) {
    if (ComboAutochange* a = edited()) a->fade_time = std::clamp(time, 1, 255);
}
int32_t combo_manual_get() {
    const ComboAutochange* a = edited();
    return a ? a->manual : 0;
}
void combo_manual_set(int32_t on) {
    ComboAutochange* a = edited();
    if (!a) return;
    // Read before the new value overwrites it, because the test below has to know which kind of
    // crossfade is running.
    const bool was_manual = a->manual != 0;
    a->manual = on ? 1 : 0;
    // Only a manual crossfade stops here; a timed one runs on to its end.
    if (!on && was_manual && a->fading) stop_fade(pe_gui_channel);
}
int32_t combo_delux_get() {
    const ComboAutochange* a = edited();
    return a ? a->delux : 0;
}
void combo_delux_set(int32_t on) {
    if (ComboAutochange* a = edited()) a->delux = on ? 1 : 0;
}

// Clearing tables_ready makes the next combo_page_table call fill the descriptors and install the
// hooks again. Until then both hooks are null.
void combo_page_reset_for_test() {
    tables_ready = false;
    pictures_tried = false;
    free_picture(combo_seln_picture);
    free_picture(combo_sel_picture);
    combo_grid = {};
    combo_grid_clear_frame = {};
    combo_fade_fader = {};
    combo_grid_clear = 0;
    name_field = {};
    combo_grid_redraw_fn = nullptr;
    combo_fields_redraw_fn = nullptr;
    std::fill(std::begin(hover_zone), std::end(hover_zone), 0);
}
