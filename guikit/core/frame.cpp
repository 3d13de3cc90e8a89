// The GUI frame passes, the pointer, the hit test, relative printing and the timed overlays.
#include "guikit/core/frame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/gui_shared.h"
#include "core/input.h"
#include "core/slots.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"

// Both stay 0 until a GUI start records a size. Until then gui_mouse_set_pos can only give (0, 0).
int32_t gui_init_width = 0, gui_init_height = 0;
int32_t gui_pointer_x = 512, gui_pointer_y = 384;
int32_t tgt_offset_x = 0;
// A panel frame that finds this above zero clears the picture and counts down by one. Unless dirty
// rectangles are on, the frame then ends, so the first two frames show no panels.
int32_t gui_clear_frames = 2;
uint8_t gui_wallpaper_on = 0;
Picture gui_wallpaper;
Picture gui_pointer_sprite;
int32_t gui_layout = 0;
uint8_t gui_popup_open[3] = {};
int32_t gui_popup_rect[4] = {};
void (*gui_panels_show_fn)() = nullptr;
void (*gui_backdrop_fn)(uint32_t*, int32_t) = nullptr;
void (*gui_structure_update_fn)() = nullptr;
GuiOverlay* gui_overlays = nullptr;

namespace {

constexpr int32_t BUFFERS = 4;
constexpr int32_t LIVE_HEIGHT = 480;  // rows of the panels' live area
constexpr uint32_t SPRITE_CLEAR = 0xFF000000u;

// One entry per target buffer, because pixels saved from under the pointer are only right for the
// buffer they were read from. A saved_x of -1 means that nothing is saved for that entry.
struct FrameState {
    const void* known[BUFFERS] = {};  // target addresses met so far; null is a free entry
    int32_t index = 0;
    const void* last_picture = nullptr;
    int32_t saved_x[BUFFERS] = {-1, -1, -1, -1};
    int32_t saved_y[BUFFERS] = {-1, -1, -1, -1};
    std::vector<uint32_t> saved[BUFFERS];  // pw x ph pixels under the pointer
};
FrameState frame;

uint32_t* row_at(uint32_t* target, int32_t pitch, int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) + int64_t{y} * pitch);
}

// The whole picture to the wallpaper or to black, from its first pixel.
void clear_picture(uint32_t* pixels, int32_t pitch) {
    // The size test keeps the row copies inside the wallpaper, since they read gui_init_width
    // pixels from each of gui_init_height rows.
    const bool wallpaper = gui_wallpaper_on && gui_wallpaper.pixels && gui_wallpaper.kind == PICTURE_COLOR &&
                           gui_wallpaper.width >= gui_init_width && gui_wallpaper.height >= gui_init_height;
    if (wallpaper) {
        const int32_t stride = pitch & ~3;
        const uint32_t* src = reinterpret_cast<const uint32_t*>(gui_wallpaper.pixels);
        for (int32_t y = 0; y < gui_init_height; ++y)
            std::memcpy(row_at(pixels, stride, y), src + int64_t{y} * gui_wallpaper.width, size_t(gui_init_width) * 4);
    } else {
        // Clears pitch bytes a row, so the part of a wider target beside the GUI goes black too. A
        // negative pitch clears nothing.
        std::memset(pixels, 0, size_t(gui_init_height) * size_t(std::max(pitch, 0)));
    }
}

// The same picture address twice running is taken as a flip between two buffers, so the index
// swaps within its pair (0 and 1, or 2 and 3). Otherwise the target address decides: a known one
// gives its entry, and a new one takes the first free entry of 0 to 2. Entry 3 takes whatever
// comes after that, so a fifth address replaces the fourth.
void pick_buffer(const void* pixels, const void* target) {
    if (pixels == frame.last_picture) {
        frame.index ^= 1;
        return;
    }
    for (int32_t k = 0; k < BUFFERS; ++k)
        if (frame.known[k] == target) {
            frame.index = k;
            return;
        }
    for (int32_t k = 0; k < BUFFERS - 1; ++k)
        if (!frame.known[k]) {
            frame.known[k] = target;
            frame.index = k;
            return;
        }
    frame.known[BUFFERS - 1] = target;
    frame.index = BUFFERS - 1;
}

// Without sprite pixels the size is 0, which turns off both the saving and the drawing of the
// pointer.
int32_t sprite_w() { return gui_pointer_sprite.pixels ? gui_pointer_sprite.width : 0; }
int32_t sprite_h() { return gui_pointer_sprite.pixels ? gui_pointer_sprite.height : 0; }

// Puts back what the pointer covered in buffer k, except what lies inside the live area
// (the panels redraw that themselves).
void restore_pointer(uint32_t* target, int32_t pitch, int32_t k) {
    const int32_t sx = frame.saved_x[k], sy = frame.saved_y[k];
    const int32_t pw = sprite_w(), ph = sprite_h();
    // The size test also covers a sprite that has grown since the save: the old buffer would be
    // too short to read.
    if (sx == -1 || pw <= 0 || ph <= 0 || frame.saved[k].size() < size_t(pw) * ph) return;
    const int32_t live = 640 + 160 * gui_layout;
    if (sx < live - pw && sy < LIVE_HEIGHT - ph) return;
    const int32_t rows = sy + ph > gui_init_height ? gui_init_height - sy : ph;
    const int32_t cols = sx + pw > gui_init_width ? gui_init_width - sx : pw;
    // A sprite within the live columns that hangs over the lower edge needs only its rows from 480
    // down: with sy 470 the copy starts at row 10.
    const int32_t r0 = (sx >= live - pw || sy >= LIVE_HEIGHT) ? 0 : LIVE_HEIGHT - sy;
    for (int32_t r = std::max(r0, 0); r < rows; ++r) {
        const int32_t y = sy + r;
        if (y < 0) continue;
        int32_t c0 = 0;
        // Beside the live rows only the columns right of the live area are put back: with live 640
        // and sx 630 the copy starts at column 10.
        if (y < LIVE_HEIGHT && sx < live) c0 = live - sx;
        const uint32_t* src = frame.saved[k].data() + int64_t{r} * pw;
        uint32_t* dst = row_at(target, pitch, y);
        for (int32_t c = std::max(c0, 0); c < cols; ++c)
            if (sx + c >= 0) dst[sx + c] = src[c];
    }
}

// Clips at the right and bottom edges only, so the pointer must not be negative; gui_mouse_set_pos
// keeps it so.
void draw_pointer(uint32_t* target, int32_t pitch, int32_t k) {
    const int32_t x = gui_pointer_x, y = gui_pointer_y;
    const int32_t pw = sprite_w(), ph = sprite_h();
    if (pw > 0 && ph > 0) {
        const int32_t rows = y + ph > gui_init_height ? gui_init_height - y : ph;
        const int32_t cols = x + pw > gui_init_width ? gui_init_width - x : pw;
        frame.saved[k].resize(size_t(pw) * ph);
        const uint32_t* sprite = reinterpret_cast<const uint32_t*>(gui_pointer_sprite.pixels);
        for (int32_t r = 0; r < rows; ++r) {
            uint32_t* dst = row_at(target, pitch, y + r) + x;
            // The background is copied before the sprite goes over the row, otherwise the next
            // restore would put back pointer pixels.
            std::copy_n(dst, std::max(cols, 0), frame.saved[k].data() + int64_t{r} * pw);
            for (int32_t c = 0; c < cols; ++c)
                if (sprite[int64_t{r} * pw + c] != SPRITE_CLEAR) dst[c] = sprite[int64_t{r} * pw + c];
        }
    }
    frame.saved_x[k] = x;
    frame.saved_y[k] = y;
}

}  // namespace

// The grid is drawn before the windows refresh, so text printed into the grid by that refresh
// appears with the next call.
void gui_render(uint32_t* pixels, int32_t, int32_t pitch) {
    tgt_pixels = pixels;
    tgt_pitch = pitch;
    gui_grid_render(pixels, pitch);
    gui_refresh_windows();
}

void gui_frame_vj(uint32_t* pixels, int32_t x_offset, int32_t pitch) {
    if (app_state == 2 || !pixels) return;
    const bool windowed = tgt_dirty_on != 0;
    if (gui_clear_frames != 0) {
        clear_picture(pixels, pitch);
        --gui_clear_frames;
        if (!windowed) return;
        // With dirty rectangles on, a clearing frame goes on to draw, and the whole GUI counts as
        // changed.
        gui_dirty_add(0, 0, gui_width, gui_height);
    }
    tgt_pitch = pitch;
    tgt_offset_x = x_offset;
    // From here on coordinates are relative to the GUI's own column, while the clears take
    // `pixels` and so start at column 0.
    uint32_t* target = pixels + x_offset;
    tgt_pixels = target;
    pick_buffer(pixels, target);
    const int32_t k = frame.index;
    // The old pointer must go before anything is drawn; later it would overwrite new content with
    // stale pixels.
    if (!windowed) restore_pointer(target, pitch, k);
    gui_edit_block_load();
    if (gui_rebuild != 0) {
        clear_picture(pixels, pitch);
        gui_grid_clear_rect(0, 0, gui_width / GUI_CELL, gui_height / GUI_CELL);
        if (gui_panels_show_fn) gui_panels_show_fn();
        --gui_rebuild;
    }
    if (gui_backdrop_fn) gui_backdrop_fn(target, pitch);
    gui_refresh_windows();
    gui_edit_block_store();
    // Shading comes after the refresh and before the grid render that draws it. It restarts the
    // redraw counts, so text cells under an open popup are drawn again in every such frame.
    if (gui_popup_open[0] || gui_popup_open[1] || gui_popup_open[2])
        gui_grid_shade_rect(gui_popup_rect[0], gui_popup_rect[1], gui_popup_rect[2], gui_popup_rect[3]);
    gui_grid_render(target, pitch);
    if (gui_popup_open[1] && gui_structure_update_fn) gui_structure_update_fn();
    frame.last_picture = pixels;
    // The pointer comes last, so that it lies on top and saves the finished pixels beneath it.
    if (!windowed) draw_pointer(target, pitch, k);
}

int32_t gui_frame_buffer_index() { return frame.index; }

void gui_mouse_set_pos(int32_t x, int32_t y) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow,
    // while the GUI size is still 0.
    gui_pointer_x = std::clamp(x, 0, std::max(gui_init_width - 1, 0));
    gui_pointer_y = std::clamp(y, 0, std::max(gui_init_height - 1, 0));
}

int32_t gui_mouse_in_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return x1 <= gui_mouse_x && gui_mouse_x <= x2 && y1 <= gui_mouse_y && gui_mouse_y <= y2 ? 1 : 0;
}

// Text beyond GUI_TEXT_MAX - 1 characters is cut. Inline grid codes inside the arguments still
// take effect.
void gui_print_at(int32_t x, int32_t y, const char* format, ...) {
    char text[GUI_TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gui_print_text(gui_cell_x + x, gui_cell_y + y, text);
}

void gui_print_label(int32_t x, int32_t y, const char* label) {
    if (!label) return;
    char text[GUI_TEXT_MAX];
    size_t n = 0;
    for (const char* p = label; *p && n + 1 < sizeof text; ++p) {
        text[n++] = *p;
        // Skips the second sign of a pair: "50%%" prints as "50%", while "%d" stays as it is.
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    text[n] = 0;
    gui_print_text(gui_cell_x + x, gui_cell_y + y, text);
}

// The picture then shows in the next two gui_overlays_draw calls, and touching it again restarts
// the count.
void gui_overlay_touch(const GuiOverlayPicture* picture) {
    for (GuiOverlay* o = gui_overlays; o; o = o->next)
        if (o->picture == picture) o->countdown = 2;
}

void gui_overlays_draw() {
    if (!tgt_pixels) return;
    for (GuiOverlay* o = gui_overlays; o; o = o->next) {
        if (o->countdown <= 0 || !o->picture || !o->picture->pixels) continue;
        --o->countdown;
        const int32_t w = GUI_CELL * o->picture->width, h = GUI_CELL * o->picture->height;
        // Rows are copied without clipping, so an overlay has to lie wholly inside the target.
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(row_at(tgt_pixels, tgt_pitch, GUI_CELL * o->y + r) + GUI_CELL * o->x,
                        o->picture->pixels + int64_t{r} * w, size_t(w) * 4);
    }
}

void gui_frame_pointer_reset() {
    gui_pointer_x = gui_pointer_y = 0;
    for (int32_t k = 0; k < BUFFERS; ++k) {
        // Backgrounds saved before a new GUI start must not be put back into the new picture. The
        // known target addresses stay.
        frame.saved_x[k] = frame.saved_y[k] = -1;
        frame.saved[k].clear();
    }
}

void gui_frame_reset_for_test() {
    frame = FrameState{};
    gui_init_width = gui_init_height = 0;
    gui_pointer_x = 512, gui_pointer_y = 384;
    tgt_offset_x = 0;
    gui_clear_frames = 2;
    gui_wallpaper_on = 0;
    gui_layout = 0;
    std::fill(std::begin(gui_popup_open), std::end(gui_popup_open), 0);
    std::fill(std::begin(gui_popup_rect), std::end(gui_popup_rect), 0);
    gui_panels_show_fn = nullptr;
    gui_backdrop_fn = nullptr;
    gui_structure_update_fn = nullptr;
    gui_overlays = nullptr;
}
