// Output frame callbacks, the present step and the recreation of output and GUI displays.
#include "app/output.h"

#include <algorithm>
#include <cstring>

#include "app/display.h"
#include "app/frame_sink.h"
#include "app/gui_window.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "gui/panels/vj_gui.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/gui_dirty.h"
#include "gfx/scale.h"

OutputScaler output_scaler = gfx_scale_bilinear;
Picture output_logo_a, output_logo_b, output_logo_c;
int32_t output_recreate_time = -1;

namespace {
constexpr int32_t RECREATE_QUIET_MS = 250;

uint32_t* row_at(uint32_t* pixels, int32_t pitch, int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + int64_t{y} * pitch);
}

// Signed 32-bit difference a - b with the wrap of the engine's clocks, never undefined.
int32_t time_diff(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

bool picture_empty(const Picture& p) {
    return p.width <= 0 || p.height <= 0 || !p.pixels;
}

// The logo goes into the output picture itself: drawing targets frame_current, so the two
// pointers change places around the blits.
void compose_shutdown_logo() {
    const int32_t w = screen_width, h = screen_height;
    swap_frame_buffers(&frame_current, &frame_output);
    if (!picture_empty(output_logo_a))
        gfx_blit_alpha(frame_current, (w - output_logo_a.width) >> 1, (h - output_logo_a.height) >> 1, -1, -1,
                       output_logo_a, 0, 0, 1, 0, 255);
    if (!picture_empty(output_logo_b))
        gfx_blit_alpha(frame_current, (w - output_logo_b.width) >> 1, (h - output_logo_b.height + 300) >> 1, -1, -1,
                       output_logo_b, 0, 0, 1, 0, 255);
    if (!picture_empty(output_logo_c))
        gfx_blit_add_level(frame_current, (w - output_logo_c.width) >> 1, (h - output_logo_c.height) >> 1, -1, -1,
                           output_logo_c, 0, 0, 255);
    swap_frame_buffers(&frame_current, &frame_output);
}

void copy_rows(uint32_t* dst, int32_t pitch, const uint32_t* src, int32_t src_width, int32_t width,
               int32_t rows) {
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(row_at(dst, pitch, y), src + int64_t{y} * src_width, size_t(width) * 4);
}

void recreate_outputs() {
    log_line("recreate output");
    if (engine_options.display_role_primary == DISPLAY_OUTPUT) display_recreate(0, 1);
    if (engine_options.display_role_secondary == DISPLAY_OUTPUT) display_recreate(1, 0);
}

// Presents display n by its role. Returns whether an output present failed, and sets
// `shown` when a picture reached the screen.
bool present_role(int32_t n, bool& shown) {
    const int8_t role = n == 0 ? engine_options.display_role_primary : engine_options.display_role_secondary;
    if (role == DISPLAY_OUTPUT) {
        if (display_present(display_find(display_list, n)) != 0) return true;
        shown = true;
    } else if (role == DISPLAY_GUI) {
        if (gui_surface.ready) {
            gui_window_present_full();
            shown = true;
        } else if (!displays_released) {
            if (display_present(display_find(display_list, n)) == 0) shown = true;  // failures not counted
        }
    }
    return false;
}
}  // namespace

void output_frame_callback(uint32_t* pixels, int32_t pitch) {
    const int32_t w = screen_width, h = screen_height;
    const int32_t W = engine_options.output_width, H = engine_options.output_height;
    if (app_state == 2 && !ini_has("no_shutdown_logo")) compose_shutdown_logo();
    // The logo above went into frame_output, which the frame sink takes; a back buffer that
    // no screen shows gets no copy.
    if (!display_backend()->devices_shown()) return;
    const uint32_t* frame = frame_output;
    if (!frame || w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
    // Start-up keeps the band inside the frame; hold to that here too, so a band can never
    // make the scaler read outside the frame.
    const int32_t first = std::clamp(engine_options.output_scanline_first, 0, h - 1);
    const int32_t last = std::clamp(engine_options.output_scanline_last, first, h - 1);
    const int32_t dst_pitch = pitch / 4;

    if (W == w && H == h && first == 0 && last == h - 1) {
        copy_rows(pixels, pitch, frame, w, w, h);
    } else if (engine_options.output_nostretch) {
        const int64_t picture_height = int64_t{W} * h / w;
        const int32_t margin = picture_height < H ? static_cast<int32_t>((H - picture_height) >> 1) : 0;
        output_scaler(row_at(pixels, pitch, margin), W, H - 2 * margin, frame + int64_t{first} * w, w,
                      last - first + 1, w, dst_pitch);
    } else if (first != 0 || last != h - 1) {
        output_scaler(pixels, W, H, frame + int64_t{first} * w, w, last - first + 1, w, dst_pitch);
    } else {
        int32_t margin = 0;
        if (engine_options.output_keep_aspect) {
            // A display wider than the frame's aspect gives a negative margin: nothing to crop.
            margin = std::clamp(engine_options.output_aspect_margin, 0, (w - 1) / 2);
        }
        output_scaler(pixels, W, H, frame + margin, w - 2 * margin, h, w, dst_pitch);
    }
}

void copy_gui_frame(uint32_t* dst, const uint32_t* src, int32_t pitch) {
    if (!dst || !src) return;
    copy_rows(dst, pitch, src, screen_width, screen_width, screen_height);
}

void gui_frame_callback(uint32_t* pixels, int32_t pitch) {
    if (const uint32_t* gui = gui_vj_picture()) {
        copy_rows(pixels, pitch, gui, gui_width, std::min(gui_width, pitch / 4), gui_height);
        return;
    }
    // The display's mode is the GUI size; the frame may be larger.
    if (!frame_output) return;
    const int32_t w = std::min(screen_width, gui_width), h = std::min(screen_height, gui_height);
    if (w <= 0 || h <= 0) return;
    copy_rows(pixels, pitch, frame_output, screen_width, std::min(w, pitch / 4), h);
}

void displays_present() {
    bool shown = false;
    bool output_failed = present_role(1, shown);
    output_failed |= present_role(0, shown);
    // Every display shows the same frame_output: the sink takes it once a frame when any
    // display showed it.
    // With the VJ GUI on the primary display the sink takes the GUI picture instead.
    const uint32_t* gui = gui_vj_picture();
    if (shown && gui && engine_options.display_role_primary == DISPLAY_GUI)
        frame_sink_present(gui, gui_width, gui_height);
    else if (shown && frame_output)
        frame_sink_present(frame_output, screen_width, screen_height);

    const int32_t now = time_now;
    if (output_failed && time_diff(now, output_recreate_time) > RECREATE_QUIET_MS) {
        if (!tgt_dirty_on) recreate_outputs();
        output_recreate_time = now;
    }
}

void output_recreate() {
    recreate_outputs();
}

void gui_take_back() {
    input_event.modifiers = 0;
    input_event.ctrl = input_event.lctrl = input_event.rctrl = 0;
    input_event.alt = input_event.lalt = input_event.ralt = 0;
    input_event.shift = 0;
    if (!displays_released) return;
    DisplayBackend* backend = display_backend();
    gui_rebuild = static_cast<uint8_t>(gui_redraw_count);
    displays_released = 0;
    backend->mouse_capture(main_window, true);
    if (engine_options.gui_windowed_mode) {
        backend->cursor_show(true);
        if (display_window) backend->window_focus(display_window);
        backend->window_raise(main_window);
    }
}

void gui_displays_recreate() {
    log_line("d recreate");
    // In a window there is no GUI display to reopen. The GUI as the only display stays open
    // through a focus loss and is left so; after the reset command released it, it is reopened
    // like any other, or the program would have no window left to take keys.
    if (!engine_options.gui_windowed_mode) {
        const bool single = engine_options.gui_single_display;
        if (engine_options.display_role_primary == DISPLAY_GUI && (!single || !display_is_open(0)))
            display_recreate(0, 1);
        if (engine_options.display_role_secondary == DISPLAY_GUI && (!single || !display_is_open(1)))
            display_recreate(1, 0);
        display_backend()->cursor_show(false);
    }
    gui_take_back();
}

void output_reset_for_test() {
    output_scaler = gfx_scale_bilinear;
    output_logo_a = output_logo_b = output_logo_c = Picture{};
    output_recreate_time = -1;
}
