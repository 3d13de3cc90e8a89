// The clip player's two "AVIPLAY" windows: the widget table and the callbacks that draw the
// panel's pictures and hand the widgets' input to the panel behaviour (aviplay_panel.cpp).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/aviplay/aviplay.h"
#include "sources/aviplay/aviplay_panel.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"

// Wires one shared set of widget descriptors into two windows and feeds them, on refresh, from
// whichever page source_page_panel selects. aviplay_build_panel releases both windows, loads
// pictures, fills the descriptors, then adds, prepares and binds them per window. On a refresh,
// view_refresh gets the slot's 80 x 60 preview, either from the slot's own render or by rendering
// it itself, and shrinks it into the live cell's picture. The fresh bytes carry the word between
// the two. Drawing callbacks read aviplay_defaults and the current page, while input goes through
// thin wrappers to the aviplay_panel_ functions.
Picture aviplay_previews[AVIPLAY_SLOTS];
std::atomic<uint8_t> aviplay_preview_fresh[AVIPLAY_SLOTS];
GuiWindow aviplay_panel_windows[AVIPLAY_PANEL_PAGES];

namespace {
constexpr int32_t TRACK = AVIPLAY_PANEL_TRACK;
constexpr int32_t BUTTON_X[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
// Pixels each row of ten keys is moved right. Hit test, cell drawing and live cell drawing all add
// the same shift, so a change here moves the picture and its click area together.
constexpr int32_t ROW_SHIFT[3] = {0, 7, 28};
constexpr uint8_t BLACK[3] = {0, 0, 0}, WHITE[3] = {255, 255, 255}, GREY[3] = {128, 128, 128};
// Both colour tables are indexed by slot, so callers clamp shown_slot() to 0..AVIPLAY_SLOTS - 1
// before they look a colour up.
constexpr uint8_t WINDOW_COLOUR[AVIPLAY_SLOTS][3] = {{155, 25, 25}, {25, 120, 25}, {25, 25, 170}, {170, 170, 170}};
constexpr uint8_t KEY_COLOUR[AVIPLAY_SLOTS][3] = {{255, 170, 128}, {190, 240, 128}, {128, 190, 255}, {255, 255, 255}};
constexpr const char* PICTURE_NAMES[5] = {"velmora\\gui\\aviplay\\buttons.tga", "velmora\\gui\\aviplay\\icons.tga",
                                          "velmora\\gui\\aviplay\\banks.tga", "velmora\\gui\\aviplay\\info.tga",
                                          "velmora\\gui\\aviplay\\corrupt.tga"};

// The widgets' descriptors, shared by both windows (each window binds its own copies).
struct PanelWidgets {
    GuiMsgFnDesc view_refresh;
    GuiCanvasDesc frame;
    GuiPictureDesc preview;
    GuiTextFnDesc clip_text;
    GuiTextDesc fps_label;
    GuiFaderDesc fps;
    GuiItems<GuiPicButtonsDesc, GuiPicButton, 10> transport;
    GuiCanvasDesc bar;
    GuiDragStripDesc start_marker, end_marker, play_marker;
    GuiToggleDesc rand_frame;
    GuiTextDesc xfade_label;
    GuiFaderDesc xfade_time;
    GuiToggleDesc xfade, mouse_pos;
    GuiTextDesc scratch_label;
    GuiGetXyPadDesc pad;
    GuiPictureDesc time;
    GuiItems<GuiChoiceDesc, GuiTextItem, 2> pingpong, loop;
    GuiMsgFnDesc keys_refresh;
    GuiCanvasDesc live_cell;
    GuiThumbGridDesc grid;
    GuiItems<GuiPicButtonsDesc, GuiPicButton, 10> bank_digits;
    GuiItems<GuiGetChoiceDesc, GuiTextItem, 10> bank_tens;
    GuiItems<GuiGetChoiceDesc, GuiTextItem, 3> bank_step;
};
PanelWidgets widgets;
char clip_text_buffer[32];
std::vector<uint32_t> preview_frame;  // the frame the refresh renders a slot into
std::vector<uint32_t> paint_source;   // the clip's picture that render's painter look paints from
// Being thread_local, the flag is true only on the thread inside view_refresh's render. Renders
// that run on other threads at the same moment read false and keep their normal behaviour.
thread_local bool panel_render = false;  // the refresh's own render runs on this thread

// Every value of source_page_panel other than 1 selects page 0, so the result can index the
// two-page arrays without a further check.
int page() { return source_page_panel == 1 ? 1 : 0; }
AviplayPanelPage& P() { return aviplay_panel_pages[page()]; }
int32_t shown_slot() { return source_page_slot[page()]; }
bool slot_renders(int32_t slot) { return slot >= 0 && slot < AVIPLAY_SLOTS; }
AviplayState& D() { return aviplay_defaults; }
bool has_clip() { return D().clip >= 0 && D().clip < aviplay_clip_count; }

// ---- upper half ----

void view_refresh(int32_t) {
    const int32_t slot = shown_slot();
    if (!has_clip() || !slot_renders(slot)) {
        // Without a clip bar_draw fills the preview's area with a pattern, so no preview redraws
        // are left pending.
        widgets.preview.countdown = 0;
        return;
    }
    widgets.preview.picture = &aviplay_previews[slot];
    widgets.preview.countdown = gui_redraw_count;
    if (!aviplay_preview_fresh[slot].load()) {
        // Into a frame of our own: the work frames belong to the renders of the frame pass.
        preview_frame.resize(static_cast<size_t>(screen_width) * screen_height);
        uint32_t* frame = preview_frame.data();
        // slot_render_into may reach code that asks aviplay_panel_rendering(), so the flag has to
        // span exactly this call. Left set, it would make later renders on this thread pass for
        // preview renders.
        panel_render = true;
        // The frame pointer goes in by address and is read again below, so the preview is stored
        // from whatever buffer the pointer names after the render.
        slot_render_into(slot, &frame);
        panel_render = false;
        // A render that had no reason to make the preview (the GUI not shown) still shows it.
        if (!aviplay_preview_fresh[slot].load()) aviplay_panel_preview_store(slot, frame);
    }
    aviplay_preview_fresh[slot] = 0;
    AviplayPanelPage& p = P();
    // The live cell has no render of its own: its 36 x 27 picture is shrunk from the 80 x 60
    // preview. This must therefore come after the preview is up to date.
    if (p.live_cell != -1) pic_thumb36x27_from80x60(p.live_pic, aviplay_previews[slot]);
    // bar_draw renews its own countdown only while there is a clip. Once the count has run out,
    // this line starts the bar drawing again when a clip is back.
    if (widgets.bar.pixel_countdown == 0) widgets.bar.pixel_countdown = gui_redraw_count;
}

void preview_input(GuiPictureDesc*) {
    if (gui_mouse_wheel == 0 || !D().scratch) return;
    // Coordinates are relative to the preview. The first rectangle is the 80 x 60 preview; the
    // second is the position bar, which starts 88 pixels to the right and is 160 wide, so it ends
    // at 88 + 160 - 1 = 247.
    if (gui_mouse_in_rect(0, 0, 79, 59) || gui_mouse_in_rect(88, 0, 247, 22)) D().scratch_step = gui_mouse_wheel;
}

// The returned pointer must outlive the local string, hence the buffer at file level; its text is
// valid until the next call. Normal text is 5 characters for "~181~" plus up to 20 of the name,
// which fits in 32; anything longer is cut at 31.
const char* clip_text(int32_t, uint8_t*) {
    const std::string text = aviplay_panel_clip_text();
    std::snprintf(clip_text_buffer, sizeof clip_text_buffer, "%s", text.c_str());
    return clip_text_buffer;
}

// Paints a bar 24 pixels high in three strips of 8. The black strips above and below reach 5
// pixels past each end of the track (160 + 10 = 170), because the start and end marker sprites
// stick out that far.
void bar_draw(int32_t x, int32_t y, GuiCanvasDesc* desc) {
    tgt_box(x - 5, y, 170, 8, BLACK);
    tgt_box(x - 5, y + 16, 170, 8, BLACK);
    if (!has_clip()) {
        tgt_pattern_fill(x, y + 8, TRACK, 8, 10);
        // The preview lies 88 pixels left of the bar, so this covers its 80 x 60 area with the
        // same pattern.
        tgt_pattern_fill(x - 88, y, 80, 60, 10);
        return;
    }
    int32_t f, e;
    aviplay_panel_bar_window(f, e);
    const int32_t slot = std::clamp(shown_slot(), 0, AVIPLAY_SLOTS - 1);
    if (f > 1) tgt_box(x, y + 8, f, 8, GREY);
    // Both f and e belong to the coloured window, hence the + 1. With f = 40 and e = 119, grey
    // covers 0..39, the slot's colour 80 pixels from 40 to 119, and grey the last 160 - 1 - 119 =
    // 40 pixels.
    if (e > f) tgt_box(x + f, y + 8, e - f + 1, 8, WINDOW_COLOUR[slot]);
    if (e < TRACK - 1) tgt_box(x + e + 1, y + 8, TRACK - 1 - e, 8, GREY);
    // Adding to the countdown in the draw itself keeps the bar repainting while a clip is there,
    // so moving markers do not leave trails on it.
    desc->pixel_countdown += gui_redraw_count;
}

// Marker sprites: pure black is transparent.
void sprite(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx) {
    tgt_pic_key(x, y, w, h, &P().icons_pic, sx, 0, 0);
}
// The start marker lies to the left of its position and the end marker to the right, so they stay
// apart even when both stand on neighbouring pixels.
void start_marker_draw(int32_t x, int32_t y) { sprite(x - 5, y + 5, 6, 19, 10); }
void end_marker_draw(int32_t x, int32_t y) { sprite(x, y + 5, 6, 19, 0); }
void play_marker_draw(int32_t x, int32_t y) { sprite(x - 4, y + 3, 9, 16, 20); }
// The start and end markers are grabbed in rows 19 to 23 and the play marker in rows 3 to 15. As
// these rows do not overlap, the play marker can still be picked up when it stands right over
// another marker.
int32_t start_marker_hit(int32_t x, int32_t) { return gui_mouse_in_rect(x - 5, 19, x, 23); }
int32_t end_marker_hit(int32_t x, int32_t) { return gui_mouse_in_rect(x, 19, x + 5, 23); }
int32_t play_marker_hit(int32_t x, int32_t) { return gui_mouse_in_rect(x - 4, 3, x + 4, 15); }
int32_t start_marker_get(int32_t) { return aviplay_panel_start_marker_get(); }
int32_t end_marker_get(int32_t) { return aviplay_panel_end_marker_get(); }
int32_t play_marker_get(int32_t) { return aviplay_panel_play_marker_get(); }
void start_marker_set(int32_t x, int32_t) { aviplay_panel_start_marker_set(x); }
void end_marker_set(int32_t x, int32_t) { aviplay_panel_end_marker_set(x); }
void play_marker_set(int32_t x, int32_t) { aviplay_panel_play_marker_set(x); }

int32_t button_lit(int32_t i) { return aviplay_panel_button_lit(page(), i) ? 1 : 0; }
void button_click(int32_t i) { aviplay_panel_button_click(page(), shown_slot(), i); }

// Writes the time into the picture's own pixels. The picture must be cleared first, or the new
// digits would be printed over the old ones.
void time_refresh(GuiPictureDesc* desc) {
    if (!desc->picture || !desc->picture->pixels) return;
    Picture& pic = *desc->picture;
    std::memset(pic.pixels, 0, static_cast<size_t>(picture_bytes(pic)));
    desc->countdown = gui_redraw_count;
    font_print_pic(pic, 255, 3, has_clip() ? 1 : 2, 0, "%s", aviplay_panel_time_text().c_str());
}

void pad_read(GuiGetXyPadDesc* d) { aviplay_panel_pad_read(d->x, d->y); }
void pad_write(GuiGetXyPadDesc* d) { aviplay_panel_pad_write(d->x, d->y); }
// Draws one vertical line in the middle (column 26 of 53, with 26 on either side) and two
// horizontal ones. Rows 18 and 34 leave bands of 18, 15 and 18 rows. A picture smaller than 53 x
// 53 is left alone, since the writes would run past its rows.
void pad_backdrop(GuiGetXyPadDesc* d) {
    Picture& pic = d->picture;
    if (!pic.pixels || pic.width < 53 || pic.height < 53) return;
    for (int32_t row = 0; row < 53; ++row) pic.pixels[row * pic.width + 26] = 128;
    for (int32_t row : {18, 34}) std::memset(pic.pixels + row * pic.width, 128, 53);
}

// ---- clip keyboard ----

void redraw_grid() {
    // Cells are numbered 0 to 29, so -11 matches none of them and the grid forgets which cell was
    // under the mouse.
    widgets.grid.hovered = widgets.grid.previous = -11;
    widgets.grid.countdown = gui_redraw_count;
}

void keys_refresh(int32_t) {
    if (aviplay_panel_keys_refresh(page())) redraw_grid();
}

int32_t cell_used(int32_t i) { return i >= 0 && i < AVIPLAY_PANEL_CELLS && P().cells[i] != -1 ? 1 : 0; }

// Takes the cell's place in the unshifted grid and adds the row's shift. For cell 12 at x = 72, y
// = 27 the shift is 7, so it is hit from 79 to 114 across and 27 to 53 down. The bounds are
// inclusive, so 35 and 26 keep 36 x 27 neighbours from overlapping.
int32_t cell_hit(int32_t i, int32_t x, int32_t y) {
    const int32_t o = ROW_SHIFT[i / 10];
    return gui_mouse_in_rect(x + o, y, x + o + 35, y + 26);
}

void cell_click(int32_t i, int32_t, int32_t) { aviplay_panel_cell_click(page(), shown_slot(), i); }

void key_letter(int32_t i, int32_t x, int32_t y) {
    const int32_t slot = std::clamp(shown_slot(), 0, AVIPLAY_SLOTS - 1);
    // The cast matters where char is signed: a key code above 127 would otherwise give a negative
    // index.
    const Picture& glyph = gui_glyph_pics[static_cast<uint8_t>(aviplay_keyboard_keys[i])];
    tgt_pic_indexed(x + 13, y + 9, -1, -1, &glyph, 0, 0, 0, 255, KEY_COLOUR[slot]);
}

// Puts up to four marks into the cell's corners: sound top right, group top left, prev bottom
// left, next bottom right. White is the transparent colour in this sheet, unlike the marker
// sprites, where it is black.
void option_icons(const AviplayClip& k, int32_t x, int32_t y) {
    const Picture* icons = &P().info_icons_pic;
    const uint32_t white = 0xFFFFFF;
    if (k.has_sound) tgt_pic_key(x + 25, y + 2, 9, 9, icons, 0, 0, white);
    if (!k.prev.empty()) tgt_pic_key(x + 2, y + 17, 5, 9, icons, 9, 0, white);
    if (!k.next.empty()) tgt_pic_key(x + 29, y + 17, 5, 9, icons, 13, 0, white);
    if (!k.group.empty()) tgt_pic_key(x + 2, y + 2, 6, 7, icons, 18, 1, white);
}

void outlines(int32_t x, int32_t y) {
    tgt_rect(x, y, 36, 27, WHITE);
    tgt_rect(x + 1, y + 1, 34, 25, BLACK);
}

void cell_draw(int32_t i, int32_t used, int32_t x, int32_t y, int32_t hovered) {
    AviplayPanelPage& p = P();
    // live_cell_draw paints this cell itself, with the moving picture and blinking letter; drawing
    // the still thumb here would cover it.
    if (i == p.live_cell) return;
    const int32_t xo = x + ROW_SHIFT[i / 10];
    if (!used) {
        // An empty cell that has a key is blacked out to remove the former bank's thumb. Cells
        // marked '?' are left untouched.
        if (aviplay_keyboard_keys[i] != '?') tgt_box(xo, y, 36, 27, BLACK);
        return;
    }
    const int32_t k = p.cells[i];
    const AviplayClip& c = aviplay_clips[k];
    if (k != D().clip) {
        // A bad clip that still has a thumb shows it; the corrupt picture stands in only when
        // there is none. In both cases the key letter is left out below.
        if (c.bad && !c.thumb.pixels)
            tgt_pic(xo, y, 36, 27, &p.corrupt_pic, 0, 0);
        else
            tgt_pic(xo, y, 36, 27, &c.thumb, 0, 0);
    }
    if (hovered) outlines(xo, y);
    if (!c.bad) key_letter(i, xo, y);
    option_icons(c, xo, y);
}

// Works out the cell's place by hand, since it is not drawn through the grid. For cell 23 (row 2,
// column 3) that is x + 28 + 3 * 36 = x + 136 and y + 2 * 27 = y + 54. The canvas must share the
// grid's origin for this to match.
void live_cell_draw(int32_t x, int32_t y, GuiCanvasDesc* desc) {
    AviplayPanelPage& p = P();
    const int32_t c = p.live_cell;
    if (c != -1) {
        const int32_t cx = x + ROW_SHIFT[c / 10] + (c % 10) * 36, cy = y + (c / 10) * 27;
        tgt_pic(cx, cy, 36, 27, &p.live_pic, 0, 0);
        // The grid's hit test, relative to the grid at the same origin as this frame.
        if (cell_hit(c, (c % 10) * 36, (c / 10) * 27)) outlines(cx, cy);
        const AviplayClip& k = aviplay_clips[p.cells[c]];
        // The letter shows for the first 500 of every 1000 units of time_now, counted from
        // blink_start, so a newly found live cell begins with its letter visible.
        if ((time_now.load() - p.blink_start) % 1000 < 500 && !k.bad) key_letter(c, cx, cy);
        option_icons(k, cx, cy);
    }
    // Renewed even when there is no live cell, so the canvas is still being drawn when one
    // appears.
    desc->pixel_countdown += gui_redraw_count;
}

int32_t bank_digit_lit(int32_t i) { return aviplay_panel_bank_digit_lit(i) ? 1 : 0; }
void bank_digit_click(int32_t i) { aviplay_panel_bank_digit_click(i); }
int32_t bank_tens_get() { return aviplay_panel_bank_tens_get(); }
void bank_tens_set(int32_t v) { aviplay_panel_bank_tens_set(v); }
// Always reports the middle of the spinner's three items, whatever the bank is. That leaves item 0
// on one side for a step down and item 2 on the other for a step up, which is how
// aviplay_panel_bank_step reads the value.
int32_t bank_step_get() { return 1; }
void bank_step_set(int32_t v) { aviplay_panel_bank_step(v); }

// ---- the table ----

GuiPicButtonsDesc sprite_row(int32_t y_offset, GuiIndexCallback click, int32_t (*lit)(int32_t)) {
    GuiPicButtonsDesc d{};
    d.count = 10;
    d.y_offset = y_offset;
    d.state_stride = 11;
    d.hovered = -1;
    d.is_selected = lit;
    d.select = click;
    return d;
}

GuiPicButton sprite_button(int32_t x) { return GuiPicButton{x, 0, 11, 11, -1, 0, "^HELP^", -1, 0}; }

GuiDragStripDesc marker(int32_t (*get)(int32_t), void (*set)(int32_t, int32_t), void (*draw)(int32_t, int32_t),
                        int32_t (*hit)(int32_t, int32_t)) {
    GuiDragStripDesc d{};
    d.width = TRACK;
    d.position = get;
    d.move = set;
    d.draw = draw;
    d.grab = hit;
    d.help = "^HELP^";
    d.held_x = -1;
    return d;
}

// The widget gets a pointer straight to the flag, so it needs no get or set callback, unlike the
// markers and choices.
GuiToggleDesc toggle(uint8_t* flag, const char* off, const char* on) {
    return GuiToggleDesc{flag, -1, off, "^HELP^", on, "^HELP^"};
}

// Overwrites every shared descriptor, including countdowns and hover state. Faders and toggles
// point into aviplay_defaults, so they always act on the slot state that has been moved there, not
// on a fixed slot.
void fill_descriptors() {
    PanelWidgets& w = widgets;
    AviplayState& d = aviplay_defaults;
    w.view_refresh = GuiMsgFnDesc{1u << GUI_MSG_REFRESH, view_refresh};
    w.frame = panel_frame_descriptor();
    w.preview = GuiPictureDesc{nullptr, "^HELP^", preview_input, nullptr, 0};
    w.clip_text = GuiTextFnDesc{};
    w.clip_text.text_fn = clip_text;
    w.clip_text.help = "^HELP^";
    w.fps_label = GuiTextDesc{"FPS"};
    w.fps = page_fader("", 3, -128, 128, &d.fps_scale, "^HELP^");
    w.fps.height = 6;
    w.transport.head = sprite_row(6, button_click, button_lit);
    for (int i = 0; i < 10; ++i) w.transport.items[i] = sprite_button(BUTTON_X[i]);
    w.bar = GuiCanvasDesc{0, bar_draw, nullptr, nullptr, 0};
    w.start_marker = marker(start_marker_get, start_marker_set, start_marker_draw, start_marker_hit);
    w.end_marker = marker(end_marker_get, end_marker_set, end_marker_draw, end_marker_hit);
    w.play_marker = marker(play_marker_get, play_marker_set, play_marker_draw, play_marker_hit);
    w.rand_frame = toggle(&d.rand_frame, "#03#rnd~166~#05#~160~~161~", "#03#rnd~166~#01#~162~~163~");
    w.xfade_label = GuiTextDesc{"X"};
    w.xfade_time = page_fader("", 1, 0, 5000, &d.xfade_time, "^HELP^");
    w.xfade_time.height = 6;
    w.xfade = toggle(&d.xfade, "#03#xfd~166~#05#~160~~161~", "#03#xfd~166~#01#~162~~163~");
    w.mouse_pos = toggle(&d.mouse_pos, "#03#mpos~166~#05#~160~~161~", "#03#mpos~166~#01#~162~~163~");
    w.scratch_label = GuiTextDesc{"scratch"};
    w.pad = GuiGetXyPadDesc{};
    // The pad is 53 pixels a side, the size pad_backdrop draws for, while its values run 0..127
    // and reset to 64.
    w.pad.width = w.pad.height = 53;
    w.pad.x_max = w.pad.y_max = 127;
    w.pad.x_reset = w.pad.y_reset = 64;
    w.pad.read = pad_read;
    w.pad.write = pad_write;
    w.pad.background = pad_backdrop;
    w.pad.help = "^HELP^";
    w.pad.shown_x = w.pad.shown_y = -1;
    w.time = GuiPictureDesc{nullptr, "^HELP^", nullptr, time_refresh, 0};
    w.pingpong.head = GuiChoiceDesc{2, -1, aviplay_panel_pingpong_get, aviplay_panel_pingpong_set};
    w.pingpong.items[0] = GuiTextItem{"#00#NORM#03#~166~loop", "^HELP^"};
    w.pingpong.items[1] = GuiTextItem{"#00#PONG#03#~166~loop", "^HELP^"};
    w.loop.head = GuiChoiceDesc{2, -1, aviplay_panel_loop_get, aviplay_panel_loop_set};
    w.loop.items[0] = GuiTextItem{"#03#~166~#05#~160~~161~", "^HELP^"};
    w.loop.items[1] = GuiTextItem{"#03#~166~#01#~162~~163~", "^HELP^"};
    w.keys_refresh = GuiMsgFnDesc{1u << GUI_MSG_REFRESH, keys_refresh};
    w.live_cell = GuiCanvasDesc{0, live_cell_draw, nullptr, nullptr, 0};
    w.grid = GuiThumbGridDesc{};
    w.grid.columns = 10, w.grid.rows = 3;
    w.grid.cell_width = 36, w.grid.cell_height = 27;
    w.grid.exists = cell_used;
    w.grid.draw = cell_draw;
    w.grid.click = cell_click;
    w.grid.hit = cell_hit;
    w.grid.help = "^HELP^";
    w.grid.hovered = w.grid.previous = -1;
    w.bank_digits.head = sprite_row(-2, bank_digit_click, bank_digit_lit);
    for (int i = 0; i < 10; ++i) w.bank_digits.items[i] = sprite_button(11 * i);
    w.bank_tens.head = GuiGetChoiceDesc{10, bank_tens_get, bank_tens_set, -1};
    static const char* const tens[10] = {"#01#00+", "#01#10+", "#01#20+", "#01#30+", "#01#40+",
                                         "#01#50+", "#01#60+", "#01#70+", "#01#80+", "#01#90+"};
    for (int i = 0; i < 10; ++i) w.bank_tens.items[i] = GuiTextItem{tens[i], "^HELP^"};
    w.bank_step.head = GuiGetChoiceDesc{3, bank_step_get, bank_step_set, -1};
    for (auto& item : w.bank_step.items) item = GuiTextItem{"#01#-#00#/#01#+", "^HELP^"};
    // Must come last: the assignments above have just cleared the sheet and time picture pointers
    // this call sets.
    aviplay_panel_static_init();
}


void add_widgets(GuiWindow& window) {
    PanelWidgets& w = widgets;
    // The first two numbers are column and row in steps of 8 pixels: the bar at column 12 is 11
    // steps, or 88 pixels, right of the preview at column 1. Order counts too. Refresh entries
    // stand before the widgets they prepare, the bar before the markers that lie on it, and the
    // live cell and grid share one origin. The empty row ends the table.
    const GuiRow rows[] = {
        {0, 0, &w.view_refresh},
        {0, 0, &w.frame},
        {1, 0, &w.preview},
        {11, 6, &w.clip_text},
        {33, 0, &w.fps_label},
        {33, 1, &w.fps},
        {14, 3, &w.transport},
        {12, 0, &w.bar},
        {12, 0, &w.start_marker},
        {12, 0, &w.end_marker},
        {12, 0, &w.play_marker},
        {25, 8, &w.rand_frame},
        {37, 0, &w.xfade_label},
        {37, 1, &w.xfade_time},
        {32, 8, &w.xfade},
        {39, 8, &w.mouse_pos},
        {39, 0, &w.scratch_label},
        {39, 1, &w.pad},
        {1, 8, &w.time},
        {12, 8, &w.pingpong},
        {21, 8, &w.loop},
        {0, 0, &w.keys_refresh},
        {1, 12, &w.live_cell},
        {1, 12, &w.grid},
        {9, 10, &w.bank_digits},
        {1, 10, &w.bank_tens},
        {24, 10, &w.bank_step},
        GuiRow{},
    };
    gui_window_add_table(&window, rows);
}

// The page's pictures, loaded on the first build only: a later build keeps them.
void load_pictures(AviplayPanelPage& p) {
    // Must stay in the same order as PICTURE_NAMES, since one index serves both. A picture whose
    // pixels are still null is tried again on the next build.
    Picture* pics[5] = {&p.buttons_pic, &p.icons_pic, &p.banks_pic, &p.info_icons_pic, &p.corrupt_pic};
    for (int i = 0; i < 5; ++i)
        if (!pics[i]->pixels) load_picture(PICTURE_NAMES[i], *pics[i], -1, -1);
    // The two pictures the panel draws itself differ in depth: 8 bits for the printed time, 32
    // bits for the live cell's copy of the preview.
    if (!p.time_pic.pixels) pic_alloc8(p.time_pic, 80, 8);
    if (!p.live_pic.pixels) pic_alloc32(p.live_pic, 36, 27);
}
}  // namespace

// The descriptors are shared, so both windows use page 0's button, bank and time pictures. The
// time picture needs the const_cast because time_refresh writes into it.
void aviplay_panel_static_init() {
    const AviplayPanelPage& first = aviplay_panel_pages[0];
    widgets.transport.head.sheet = &first.buttons_pic;
    widgets.bank_digits.head.sheet = &first.banks_pic;
    widgets.time.picture = const_cast<Picture*>(&first.time_pic);
}

bool aviplay_panel_rendering() { return panel_render; }

// Copies screen_width * screen_height pixels, so the picture must hold a full frame. The returned
// pointer is valid until the next call, which may move the buffer, or until the release.
const uint32_t* aviplay_panel_paint_source(const uint32_t* picture) {
    paint_source.assign(picture, picture + static_cast<size_t>(screen_width) * screen_height);
    return paint_source.data();
}

// Does nothing for a slot out of range, a null frame or a preview that is not an allocated 80 x 60
// picture, and the fresh byte then stays as it was.
void aviplay_panel_preview_store(int32_t slot, const uint32_t* frame) {
    if (!slot_renders(slot) || !frame) return;
    Picture& preview = aviplay_previews[slot];
    if (!preview.pixels || preview.width != 80 || preview.height != 60) return;
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(preview.pixels), frame);
    // Set only after the pixels are written, so a reader that sees 1 finds the finished preview.
    aviplay_preview_fresh[slot] = 1;
}

// Each flag counts only together with its own page's slot. With slots 2 and 0 on the two pages and
// only first_panel set, slot 2 gives true and slot 0 false.
bool aviplay_panel_shows_slot(int32_t slot, bool first_panel, bool second_panel) {
    if (!gui_shown.load(std::memory_order_relaxed)) return false;
    return (first_panel && source_page_slot[0] == slot) || (second_panel && source_page_slot[1] == slot);
}

void aviplay_build_panel(ModuleCall* call) {
    // Both windows are built from nothing; the pictures already loaded stay.
    for (AviplayPanelPage& p : aviplay_panel_pages) {
        std::memset(p.flash, 0, sizeof p.flash);
        p.blink_start = 0;
    }
    for (int32_t slot = 0; slot < AVIPLAY_SLOTS; ++slot) {
        if (!aviplay_previews[slot].pixels) pic_alloc32(aviplay_previews[slot], 80, 60);
        aviplay_preview_fresh[slot] = 0;
    }
    // Both windows let go of their widgets before the shared descriptors are filled again.
    for (GuiWindow& window : aviplay_panel_windows) page_reset(window);
    for (AviplayPanelPage& p : aviplay_panel_pages) load_pictures(p);
    fill_descriptors();
    for (int n = 0; n < AVIPLAY_PANEL_PAGES; ++n) {
        AviplayPanelPage& p = aviplay_panel_pages[n];
        GuiWindow& window = aviplay_panel_windows[n];
        gui_window_init(&window, "AVIPLAY", 0, 0, 0, 0);
        add_widgets(window);
        // A bank of -1 matches no real bank, which marks the cells as not built, so the keyboard
        // is filled anew after every build.
        p.shown_bank = -1;
        std::fill(std::begin(p.cells), std::end(p.cells), -1);
        p.live_cell = -1;
        gui_window_prepare(&window);
        gui_window_bind(&window);
    }
    // The call receives pointers to the global windows, not copies, so a later build changes the
    // same two pages in place.
    call->gui_page = &aviplay_panel_windows[0];
    call->gui_page2 = &aviplay_panel_windows[1];
}

void aviplay_panel_release_for_test() {
    // The windows go first because their preview widget may still point at a picture freed on the
    // next line.
    for (GuiWindow& window : aviplay_panel_windows) page_reset(window);
    for (Picture& preview : aviplay_previews) free_picture(preview);
    for (auto& fresh : aviplay_preview_fresh) fresh = 0;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint32_t>().swap(preview_frame);
    std::vector<uint32_t>().swap(paint_source);
}
