// The screen view bar: tab and key selection of the preview's picture, its frame and strip,
// the views' mouse marks and the preview's hold on the pointer.
#include "gui/panels/viewbar.h"

#include <algorithm>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"

const uint8_t viewbar_tab_modes[VIEWBAR_TABS] = {0, 7, 5, 6, 1, 2, 3, 4, 8};
const GuiPicTabsItem viewbar_tab_items[VIEWBAR_TABS] = {
    {0, 0, 51, 8, "^HELP^"},    {56, 0, 108, 8, "^HELP^"},  {113, 0, 159, 8, "^HELP^"},
    {164, 0, 210, 8, "^HELP^"}, {215, 0, 279, 8, "^HELP^"}, {284, 0, 348, 8, "^HELP^"},
    {353, 0, 417, 8, "^HELP^"}, {422, 0, 475, 8, "^HELP^"}, {480, 0, 518, 8, "^HELP^"},
};

uint8_t view_mode_changed = 0;
uint8_t gui_spare_toggle = 0;
uint8_t source_previews_on = 0;
Picture viewbar_tab_picture, viewbar_picture, preview_marks_picture;
GuiWindow viewbar_window;
GuiItems<GuiPicTabsDesc, GuiPicTabsItem, VIEWBAR_TABS> viewbar_tabs;
GuiCanvasDesc viewbar_frame;
GuiCanvasDesc viewbar_preview;

namespace {
constexpr uint32_t WHITE = 0xFFFFFF, RED = 0xC00000, GREEN = 0x008000, BLUE = 0x0000C0;
constexpr uint8_t SCAN_F1 = 59, SCAN_F8 = 66, SCAN_F12 = 88;
constexpr int32_t PREVIEW_W = 640, PREVIEW_H = 480;
constexpr int32_t STRIP_Y = 488;  // the strip's row below the preview's top
constexpr int32_t STRIP_W = 643, STRIP_H = 8;
constexpr int32_t TAB_SHEET_W = 519, TAB_SHEET_H = 18;
constexpr int32_t MARK_W = 11, MARK_VIEWS = 8;
// The tabs lie on the strip, whose clear (black) part leaves them showing; the panels below
// the bar start at row 496.
constexpr int32_t TABS_CELL_Y = 60;
constexpr int32_t TABS_RIGHT = 3 + 518 + 3;  // the strip's clear part ends right of the tabs
// Tab labels in tab order (the modes of viewbar_tab_modes).
const char* const TAB_NAMES[VIEWBAR_TABS] = {"OUTPUT", "QUAD", "MIX A", "MIX B", "SOURCE 1",
                                             "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL"};
GuiInputFnDesc keys_desc{viewbar_keys, 0};
GuiMsgFnDesc watch_desc{2, preview_marks_watch};

// The marks' picture proportions, taken on the first drawing from the screen's shape.
struct MarkShape {
    bool taken = false;
    int32_t k = PREVIEW_H, m = 0;
};
MarkShape shape;

// A line of pixels from (x0, y0) for n pixels along (dx, dy) in the render target; every
// second pixel from the first in colour a, the others in b (a solid line has a == b).
// Pixels outside the GUI picture are left out.
void line(int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t n, uint32_t a, uint32_t b) {
    if (!tgt_pixels) return;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i * dx, y = y0 + i * dy;
        if (x < 0 || y < 0 || x >= gui_width || y >= gui_height) continue;
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(tgt_pixels) + int64_t{tgt_pitch} * y);
        row[x] = (i & 1) ? b : a;
    }
}

void fill(Picture& pic, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    uint32_t* p = reinterpret_cast<uint32_t*>(pic.pixels);
    for (int32_t r = y; r < y + h; ++r)
        for (int32_t c = x; c < x + w; ++c) p[int64_t{r} * pic.width + c] = 0xFF000000u | colour;
}

// Each tab: a lit face with dark text when selected (rows 0..8), a dark face with grey
// text below it (rows 9..17).
void make_tab_picture() {
    if (!pic_alloc32(viewbar_tab_picture, TAB_SHEET_W, TAB_SHEET_H)) return;
    fill(viewbar_tab_picture, 0, 0, TAB_SHEET_W, TAB_SHEET_H, 0x101018);
    for (int32_t i = 0; i < VIEWBAR_TABS; ++i) {
        const GuiPicTabsItem& t = viewbar_tab_items[i];
        const int32_t w = t.x2 - t.x1 + 1, h = t.y2 - t.y1 + 1;
        const uint8_t mode = viewbar_tab_modes[i];
        const uint32_t lit = mode == 7 ? 0xC0C0C0 : (viewbar_mode_colour(mode) | 0x404040);
        fill(viewbar_tab_picture, t.x1, 0, w, h, lit);
        fill(viewbar_tab_picture, t.x1, 9, w, h, 0x303040);
        int32_t tw = 0, th = 0;
        font_measure(&tw, &th, 0, "%s", TAB_NAMES[i]);
        const int32_t tx = t.x1 + std::max((w - tw) / 2, 0);
        font_print_pic(viewbar_tab_picture, 0xFF000000u, tx, 1, 0, "%s", TAB_NAMES[i]);
        font_print_pic(viewbar_tab_picture, 0xFFA0A0A0u, tx, 10, 0, "%s", TAB_NAMES[i]);
    }
}

// A dark band under the tabs with a lighter line along its top, full height right of them;
// black is clear.
void make_strip() {
    if (!pic_alloc32(viewbar_picture, STRIP_W, STRIP_H)) return;
    fill(viewbar_picture, 0, 0, STRIP_W, STRIP_H, 0);
    fill(viewbar_picture, 0, 4, STRIP_W, STRIP_H - 4, 0x181820);
    fill(viewbar_picture, TABS_RIGHT, 0, STRIP_W - TABS_RIGHT, STRIP_H, 0x181820);
    fill(viewbar_picture, 0, 4, TABS_RIGHT, 1, 0x505068);
    fill(viewbar_picture, TABS_RIGHT, 0, STRIP_W - TABS_RIGHT, 1, 0x505068);
}

// Per view a small cross with a dark outline in the view's colour; black stays clear.
void make_marks() {
    if (!pic_alloc32(preview_marks_picture, MARK_W * MARK_VIEWS, MARK_W)) return;
    static const uint32_t colours[MARK_VIEWS] = {0xFFFFFF, 0xFF4040, 0x40FF40, 0xFFFF00,
                                                 0x00FFFF, 0xFF00FF, 0xFF8000, 0x8080FF};
    fill(preview_marks_picture, 0, 0, MARK_W * MARK_VIEWS, MARK_W, 0);
    for (int32_t v = 0; v < MARK_VIEWS; ++v) {
        const int32_t x = v * MARK_W;
        fill(preview_marks_picture, x + 4, 0, 3, MARK_W, 0x202020);
        fill(preview_marks_picture, x, 4, MARK_W, 3, 0x202020);
        fill(preview_marks_picture, x + 5, 0, 1, MARK_W, colours[v]);
        fill(preview_marks_picture, x, 5, MARK_W, 1, colours[v]);
    }
}

void mark_at(int32_t view, int32_t x, int32_t y) {
    if (!preview_marks_picture.pixels) return;
    tgt_pic_key(x, y, MARK_W, preview_marks_picture.height, &preview_marks_picture, MARK_W * view, 0, 0);
}

// The thumbnail under the mouse as 10 + its view, -1 when none.
int32_t marks_target() {
    return mouse_area == 2 && mouse_capture_view >= 3 && mouse_capture_view <= 6 ? 10 + mouse_capture_view : -1;
}

// The bar stays at the preview when its column moves.
void follow_preview() { viewbar_window.x = 20 * gui_preview_column; }

void clip_to_gui() {
    tgt_clip_left = tgt_clip_top = 0;
    tgt_clip_right = gui_width - 1;
    tgt_clip_bottom = gui_height - 1;
}
}  // namespace

void viewbar_build() {
    if (viewbar_window.title) return;  // built once; an engine restart keeps it
    make_tab_picture();
    make_strip();
    make_marks();
    viewbar_tabs.head = GuiPicTabsDesc{VIEWBAR_TABS, 3, 3, &viewbar_tab_picture, 9, 0, viewbar_select, 0};
    std::copy(std::begin(viewbar_tab_items), std::end(viewbar_tab_items), viewbar_tabs.items);
    viewbar_frame = GuiCanvasDesc{0, viewbar_frame_draw, nullptr, nullptr, 0};
    viewbar_preview = GuiCanvasDesc{0, preview_marks_draw, nullptr, preview_mouse, 0};
    GuiWindow* w = &viewbar_window;
    gui_window_init(w, "VIEWBAR", 20 * gui_preview_column, 0, PREVIEW_W / 8 + 1, (STRIP_Y + STRIP_H) / 8);
    const GuiRow rows[] = {
        {0, TABS_CELL_Y, &viewbar_tabs}, {0, 0, &viewbar_frame}, {0, 0, &keys_desc},
        {0, 0, &viewbar_preview},        {0, 0, &watch_desc},
    };
    gui_window_add_rows(w, rows);
    gui_window_set_callbacks(w, follow_preview, nullptr);
    gui_window_register(w);
    gui_window_prepare(w);
    gui_window_show(w);
}

void viewbar_select(int32_t tab) {
    if (tab < 0 || tab >= VIEWBAR_TABS) return;
    screen_mode = viewbar_tab_modes[tab];
    view_mode_changed = 1;
    viewbar_frame.pixel_countdown = gui_redraw_count;
}

void viewbar_keys() {
    // Alt+F5..F8 choose the posteffects layer and Alt+F9..F12 its page, not the view.
    if (gui_event_kind != GUI_EVENT_KEY || gui_key_alt) return;
    const uint8_t scan = gui_key_scan;
    if (scan >= SCAN_F1 && scan <= SCAN_F8) {
        const int32_t tab = scan - SCAN_F1;
        if (tab == viewbar_tabs.head.selected) return;
        viewbar_tabs.head.selected = tab;
        screen_mode = viewbar_tab_modes[tab];
        view_mode_changed = 1;
        viewbar_frame.pixel_countdown = gui_redraw_count;
        viewbar_tabs.head.countdown = gui_redraw_count;
    } else if (scan == SCAN_F12) {
        gui_spare_toggle ^= 1;
        if (!gui_spare_toggle) gui_rebuild = uint8_t(gui_redraw_count);
    }
}

uint32_t viewbar_mode_colour(uint8_t mode) {
    static const uint32_t colours[9] = {WHITE, RED, GREEN, BLUE, WHITE, 0xC08000, 0x808080, 0, 0xFFA800};
    return mode < 9 ? colours[mode] : 0;
}

void viewbar_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    if (!view_mode_changed && viewbar_picture.pixels) tgt_pic_key(0, y + STRIP_Y, -1, -1, &viewbar_picture, 0, 0, 0);
    if (screen_mode == 7) {
        line(x + 641, y, 0, 1, 482, GREEN, RED);
        line(x + 642, y, 0, 1, 482, BLUE, WHITE);
        line(x, y + 481, 1, 0, 641, GREEN, BLUE);
        line(x, y + 482, 1, 0, 643, RED, WHITE);
    } else {
        const uint32_t c = viewbar_mode_colour(screen_mode);
        line(x + 641, y, 0, 1, 482, c, c);
        line(x + 642, y, 0, 1, 482, c, c);
        line(x, y + 481, 1, 0, 641, c, c);
        line(x, y + 482, 1, 0, 643, c, c);
    }
    view_mode_changed = 0;
}

void preview_marks_draw(int32_t, int32_t, GuiCanvasDesc* d) {
    const int32_t W = screen_width, H = screen_height;
    if (W <= 0 || H <= 0) return;
    if (!shape.taken) {
        shape.taken = true;
        shape.k = static_cast<int32_t>(640.0f / (static_cast<float>(W) / static_cast<float>(H)));
        shape.m = (PREVIEW_H - shape.k) >> 1;
    }
    const int32_t k = shape.k, m = shape.m;
    const int32_t* vx = input_event.view_x;
    const int32_t* vy = input_event.view_y;
    const int32_t target = marks_target();
    if ((mouse_area == 2 || target >= 10) && source_previews_on)
        for (int32_t v = 3; v <= 6; ++v)
            mark_at(v, vx[v] * 160 / W - 5, (k >> 2) * vy[v] / H + (m >> 2) + 355 - 120 * (v - 3));
    const int32_t view = input_mode_view();
    if (mouse_area == 1 || (mouse_area == 2 && target == view + 10)) {
        const int32_t p = 160 * gui_preview_column;
        tgt_clip_left = p;
        tgt_clip_top = 0;
        tgt_clip_right = p + PREVIEW_W - 1;
        tgt_clip_bottom = PREVIEW_H - 1;
        if (view < 0) {
            static const int32_t qx[6] = {320, 320, 320, 0, 0, 320}, qy[6] = {240, 240, 240, 240, 0, 0};
            for (int32_t v = 0; v <= 5; ++v)
                mark_at(v, p + qx[v] + ((vx[v] * 640 / W) >> 1) - 5, (m >> 1) + qy[v] + ((k * vy[v] / H) >> 1) - 5);
        } else {
            mark_at(view, p + vx[view] * 640 / W - 5, m + k * vy[view] / H - 5);
        }
        clip_to_gui();
    }
    if (d) d->pixel_countdown = gui_redraw_count;
}

void preview_mouse(int32_t, int32_t, GuiCanvasDesc* d) {
    // gui_mouse_x, gui_mouse_y are relative to the widget, whose corner is the preview's.
    const bool over = gui_mouse_x >= 0 && gui_mouse_x < PREVIEW_W && gui_mouse_y >= 0 && gui_mouse_y < PREVIEW_H;
    const bool popup = gui_popup_open[0] || gui_popup_open[1] || gui_popup_open[2];
    if (over && !popup) {
        if (d) d->pixel_countdown = gui_redraw_count;
        gui_capture = (gui_mouse_click || gui_mouse_right_click) ? 1 : 0;
    } else if (gui_capture && !gui_mouse_left && !gui_mouse_right) {
        gui_capture = 0;
    }
}

void preview_marks_watch(int32_t) {
    if (mouse_area != 0) viewbar_preview.pixel_countdown = gui_redraw_count;
}

void viewbar_reset_for_test() {
    free_picture(viewbar_tab_picture);
    free_picture(viewbar_picture);
    free_picture(preview_marks_picture);
    if (viewbar_window.title) gui_window_free_for_test(&viewbar_window);
    viewbar_window = GuiWindow{};
    viewbar_tabs = {};
    viewbar_frame = viewbar_preview = GuiCanvasDesc{};
    view_mode_changed = gui_spare_toggle = source_previews_on = 0;
    shape = MarkShape{};
}
