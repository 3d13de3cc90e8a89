// The top bar window.
#include "gui/panels/upbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "guikit/core/frame.h"
#include "gui/panels/about.h"
#include "gui/panels/runtime_setup.h"
#include "gui/panels/structure.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "mixer/mixer.h"

// Runs the top bar: clock, frame-rate graph, beat controls and a row of icons. Clicks change
// shared state such as app_state or the page flags, while separate refresh callbacks compare that
// state with what was last shown and repaint the icon pictures, so changes made elsewhere show as
// well. The setup, structure and about icons keep at most one of their pages open between them.
// The quit icon starts a prompt whose pulse, text and fade are worked out from the clock in
// upbar_quit_refresh. Text callbacks share one buffer, so a returned text lasts only until the
// next such callback writes it.
GuiWindow upbar_window;
Picture upbar_graph_picture;
Picture upbar_record_icon, upbar_snap_icon, upbar_preset_icon, upbar_quit_icon, upbar_fps25_icon;
// Step of the icon drop: 0 is at rest, a click sets 1, drop_step counts to 14, then goes to -1 and
// back to 0.
int32_t upbar_snap_anim = 0, upbar_preset_anim = 0;
// The time_now value at which the quit prompt appeared, or -1 while there is no prompt.
int32_t quit_prompt_start = -1;
// 0 when idle, otherwise the step from 1 to PROMPT_FADE_STEPS with which the quit icon returns to
// full green after the prompt.
int32_t upbar_fade_step = 0;
// Null until gui_upbar_build finds the page built; with null an icon still flips its flag but
// shows nothing.
GuiWindow *runtime_setup_window = nullptr, *structure_window = nullptr, *about_window = nullptr;

namespace {
constexpr int32_t GRAPH_W = 80, GRAPH_H = 31;
constexpr uint32_t GRAPH_GREY = 0x404040;
constexpr int32_t FG_RATE_COLOUR = 13;
constexpr int32_t PROMPT_FADE_STEPS = 7;
// The animated "Y/N" alone does not say what it asks: while it shows, this line under the bar's
// icons does, from the clock's right to the Y/N's last cell. Both texts are 24 cells wide.
constexpr const char* QUIT_QUESTION = "#04#QUIT?#00# Y quits, N goes on";
constexpr const char* QUIT_QUESTION_CLEAR = "                        ";
constexpr int32_t QUIT_QUESTION_LEFT = 22;  // cells left of the prompt

// Indexed by whole frames per second: red at 0, yellow at 15, green at 26, white at 32. The graph
// blends entry n with entry n + 1 for n up to 31, which is why there are 33 entries.
const uint8_t graph_colours[33][3] = {
    {255, 0, 0},     {255, 0, 0},     {255, 18, 0},    {255, 37, 0},    {255, 55, 0},    {255, 73, 0},
    {255, 91, 0},    {255, 110, 0},   {255, 127, 0},   {255, 146, 0},   {255, 164, 0},   {255, 182, 0},
    {255, 200, 0},   {255, 219, 0},   {255, 236, 0},   {255, 255, 0},   {232, 255, 0},   {209, 255, 0},
    {186, 255, 0},   {162, 255, 0},   {139, 255, 0},   {116, 255, 0},   {93, 255, 0},    {70, 255, 0},
    {47, 255, 0},    {23, 255, 0},    {0, 255, 0},     {43, 255, 42},   {85, 255, 85},   {128, 255, 128},
    {170, 255, 170}, {212, 255, 213}, {255, 255, 255}};

// Pictures from the data pack, drawn as they are or copied into the icons above.
Picture ico_monoscope, ico_rec_on, ico_rec_off, ico_snap, ico_off, ico_maker, ico_preset, ico_setup, ico_structure,
    ico_fps25_off, ico_fps25_on;

// The states the two icons were last painted for; their refresh callbacks repaint only on a
// difference.
int32_t cached_fps25 = 0, cached_record = 0;
// The green level the quit icon last pulsed to, kept as the starting point of the fade. 160 is
// full strength.
int32_t last_pulse = 160;
char text_buffer[96];

// Widgets.
GuiCanvasDesc fps_cells{};
GuiTextFnDesc fps_line{}, clock_line{}, record_frames_line{}, tap_dot{}, beat_dot{};
GuiPictureDesc graph{}, fps25{}, monoscope_icon{}, record{}, snap{}, preset{}, setup{}, structure{}, about{}, quit{};
GuiIntDesc bpm_value{};
GuiToggleDesc sync_toggle{};
// The widgets edit plain copies of the beat clock's atomics; the window's callbacks carry
// them over around each pass.
int32_t bpm_copy = 90;
uint8_t sync_copy = 0;

void copies_load() {
    bpm_copy = bpm.load();
    sync_copy = bpm_sync_external.load();
}
void copies_store() {
    if (bpm_copy != bpm.load()) bpm.store(bpm_copy);
    if (sync_copy != bpm_sync_external.load()) bpm_sync_external.store(sync_copy);
}

// Turns the byte pointer into one 32-bit value per pixel, so indexes count pixels and must not be
// multiplied by 4.
uint32_t* pixels32(Picture& p) { return reinterpret_cast<uint32_t*>(p.pixels); }

// Copies the overlapping top-left part of a loaded 32-bit picture into an icon.
void copy_into(Picture& dst, const Picture& src) {
    if (!dst.pixels || !src.pixels || src.kind != PICTURE_COLOR) return;
    // The smaller size of the two bounds the copy, and both pictures are stepped by their own
    // width. A 32 x 32 source gives a 16 x 16 icon its top-left quarter; a smaller source leaves
    // the rest of the icon as it was.
    const int32_t w = std::min(dst.width, src.width), h = std::min(dst.height, src.height);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(dst.pixels + size_t(y) * dst.width * 4, src.pixels + size_t(y) * src.width * 4, size_t(w) * 4);
}

bool clicked(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return gui_mouse_click && gui_mouse_in_rect(x1, y1, x2, y2);
}
void redraw(GuiPictureDesc* d) { d->countdown = gui_redraw_count; }

// The quit icon from ico_off with its green channel scaled by level / 160.
void quit_icon_green(int32_t level) {
    // Starts again from the loaded picture, because scaling the already scaled icon would darken
    // it further at each call.
    copy_into(upbar_quit_icon, ico_off);
    if (!upbar_quit_icon.pixels) return;
    uint32_t* p = pixels32(upbar_quit_icon);
    for (int32_t i = 0; i < upbar_quit_icon.width * upbar_quit_icon.height; ++i) {
        const uint32_t green = (p[i] >> 8) & 0xFF;
        // Only the green byte is replaced. At level 80 a green of 200 becomes 200 * 80 / 160 =
        // 100. The level has to stay within 0 to 160, or the result would spill into the
        // neighbouring byte.
        p[i] = (p[i] & ~0x0000FF00u) | ((green * uint32_t(level) / 160) << 8);
    }
}

// The icon drop: the upper part slides down, vanishes for one refresh and comes back.
void drop_step(int32_t& s, Picture& icon, const Picture& source, GuiPictureDesc* d) {
    // Also leaves at once when the icon is at rest, so an idle icon causes no redraw.
    if (s == 0 || !icon.pixels) return;
    std::memset(icon.pixels, 0, size_t(icon.width) * icon.height * 4);
    const bool source_ok = source.pixels && source.kind == PICTURE_COLOR;
    auto row_of = [&](int32_t r) { return source.pixels + size_t(r) * source.width * 4; };
    // Rows 13 to 15 are the part that stays in place; they are put back after the wipe and before
    // the moving part is laid over them.
    if (source_ok)
        for (int32_t r = 13; r < 16 && r < source.height && r < icon.height; ++r)
            std::memcpy(icon.pixels + size_t(r) * icon.width * 4, row_of(r), size_t(std::min(icon.width, source.width)) * 4);
    // Steps 1 to 3 move 11 rows down one row at a time. From step 4 on a row is lost at the bottom
    // per step, so the last one drawn stays on row 14: step 4 draws 10 rows from row 5 to 14. Step
    // 14 draws none, and step -1 draws the 11 rows from row 0 again, their place of rest.
    int32_t next = s + 1, rows = 0;
    if (next < 4) rows = 11;
    else if (next < 15) rows = 15 - next;
    else next = -1;
    if (source_ok)
        for (int32_t r = 0; r < rows && r < source.height; ++r) {
            // For step -1 this is simply r, which is why -1 and not another number stands for the
            // return.
            const int32_t to = r + s + 1;
            if (to < 0 || to >= icon.height) continue;
            for (int32_t x = 1; x < 16 && x < source.width && x < icon.width; ++x)
                pixels32(icon)[size_t(to) * icon.width + x] = reinterpret_cast<const uint32_t*>(row_of(r))[x];
        }
    s = next;
    redraw(d);
}

void page_hide(GuiWindow* window) {
    if (window) gui_window_hide(window);
}
// Does nothing for a page that is not open, so callers need not test the flag. The flag is cleared
// even when there is no window.
void page_close(uint8_t& flag, GuiWindow* window) {
    if (!flag) return;
    flag = 0;
    page_hide(window);
}
void page_open(GuiWindow* window) {
    if (window) gui_window_show(window);
}

// A failed load leaves an empty picture, which copy_into and drop_step recognise by its missing
// pixels.
void load(const char* name, Picture& p) {
    if (load_picture(name, p, -1, -1) != 0) p = Picture{};
}


GuiTextFnDesc text_fn(const char* (*fn)(int32_t, uint8_t*), void (*click)(int32_t) = nullptr) {
    GuiTextFnDesc d{};
    d.text_fn = fn;
    d.click = click;
    d.help = "^HELP^";
    return d;
}
GuiPictureDesc picture(Picture* p, void (*input)(GuiPictureDesc*), void (*refresh)(GuiPictureDesc*)) {
    return GuiPictureDesc{p, "^HELP^", input, refresh, 0};
}
}  // namespace

void upbar_fps_cells_refresh(int32_t x, int32_t y, GuiCanvasDesc* desc) {
    // x and y come in pixels and the grid counts cells of 8, so the five cells under the frame
    // rate are marked for drawing.
    gui_grid_invalidate(x / 8, y / 8, 5, 1);
    // Kept above the one refresh that counts it down, so it runs on every refresh (a counter
    // that only grew would overflow in a long run).
    desc->pixel_countdown = gui_redraw_count + 1;
}

const char* upbar_fps_text(int32_t, uint8_t*) {
    gui_fps_text(text_buffer, sizeof text_buffer, "#05#%s#0d#%s#00#~169~~170~#02#FPS", engine_options.fps_current);
    return text_buffer;
}

namespace {
int32_t local_time_of_day() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}
}  // namespace

// A pointer, so that the clock can take its seconds of the day from another function, such as
// upbar_show_time_of_day below.
int32_t (*upbar_time_of_day)() = local_time_of_day;

// Milliseconds to seconds, wrapped at a day: 90061000 gives 90061, then 3661, which the clock
// shows as 01:01:01. A negative time counts as 0.
int32_t upbar_show_time_of_day() { return std::max(0, time_real.load()) / 1000 % 86400; }

const char* upbar_clock_text(int32_t, uint8_t*) {
    const int32_t t = upbar_time_of_day();
    std::snprintf(text_buffer, sizeof text_buffer, "%02d:%02d:%02d", t / 3600 % 24, t / 60 % 60, t % 60);
    return text_buffer;
}

const char* upbar_record_frames_text(int32_t, uint8_t*) {
    // Nothing records AVI frames, so no frame count ever shows.
    if (!saveavi_on.load()) return "    ";
    std::snprintf(text_buffer, sizeof text_buffer, "%04d", 0);
    return text_buffer;
}

const char* upbar_tap_text(int32_t, uint8_t*) {
    // The first text shows for 80 ms after a tap. The sum is made in 64 bits because tap_last + 80
    // could overflow 32 bits near the top of the range.
    return int64_t{tap_last} + 80 >= time_real.load() ? "#01#~250~" : "#0C#~250~";
}

const char* upbar_beat_text(int32_t, uint8_t*) {
    const int32_t tick = beat_tick.load();
    return tick <= 2 ? "#01#~144~" : tick == 3 ? "#04#~144~" : "#0C#~144~";
}

void upbar_graph_refresh(GuiPictureDesc* desc) {
    Picture& p = upbar_graph_picture;
    if (!p.pixels) return;
    const float r = engine_options.fps_current;
    int32_t n = int32_t(r);
    // Keeps the index into graph_colours from going negative.
    if (n < 0) n = 1;
    uint8_t colour[3] = {255, 255, 255}, fraction[3] = {64, 64, 64};
    if (n <= 31) {
        // The fraction of the rate as 0 to 127: 25.5 gives n = 25 and t = 64. The mask holds t in
        // that range even when n was replaced above.
        const int32_t t = int32_t((r - float(n)) * 128.0f) & 0x7F;
        for (int c = 0; c < 3; ++c)
            colour[c] = uint8_t(graph_colours[n][c] + (graph_colours[n + 1][c] - graph_colours[n][c]) * t / 127);
        // The colour of the pixel on top of the bar, which goes from dark grey towards the bar's
        // colour as the fraction grows. It makes changes smaller than one frame per second
        // visible.
        fraction[0] = uint8_t(64 + (colour[0] - 64) * t / 127);
        fraction[1] = uint8_t(64 + (colour[1] & 0xBF) * t / 127);
        fraction[2] = uint8_t(64 + (colour[2] & 0xBF) * t / 127);
    }
    const uint32_t rgb = uint32_t(colour[0]) << 16 | uint32_t(colour[1]) << 8 | colour[2];
    const uint32_t frac = uint32_t(fraction[0]) << 16 | uint32_t(fraction[1]) << 8 | fraction[2];
    gui_set_fg_colour(FG_RATE_COLOUR, rgb);
    uint32_t* px = pixels32(p);
    for (int32_t y = 0; y < GRAPH_H; ++y) {
        uint32_t* row = px + size_t(y) * GRAPH_W;
        // Moves the history one column to the left and so frees the last column for the new value.
        // The ranges overlap, which memmove allows and memcpy does not.
        std::memmove(row, row + 1, size_t(GRAPH_W - 1) * 4);
    }
    // A rate of n fills n + 1 rows from the bottom, at most all 31. At n = 25 these are rows 5 to
    // 30, and the fraction pixel goes on row 29 - 25 = 4, directly above. From n = 30 the bar is
    // full and has no room for it.
    const int32_t bar = std::min(n + 1, GRAPH_H);
    for (int32_t y = 0; y < GRAPH_H; ++y) {
        uint32_t v = GRAPH_GREY;
        if (y >= GRAPH_H - bar) v = rgb;
        else if (n <= 29 && y == 29 - n) v = frac;
        px[size_t(y) * GRAPH_W + GRAPH_W - 1] = v;
    }
    redraw(desc);
}

void upbar_fps25_click(GuiPictureDesc*) {
    if (!clicked(0, 0, 15, 15)) return;
    // Only the mode changes here; upbar_fps25_refresh notices the difference and swaps the icon.
    engine_options.fixed_step_mode ^= 1;
    time_resync();
}

void upbar_fps25_refresh(GuiPictureDesc* desc) {
    if (engine_options.fixed_step_mode == cached_fps25) return;
    redraw(desc);
    copy_into(upbar_fps25_icon, engine_options.fixed_step_mode ? ico_fps25_on : ico_fps25_off);
    cached_fps25 = engine_options.fixed_step_mode;
}

void upbar_monoscope_click(GuiPictureDesc*) {
    if (clicked(0, 0, 31, 23)) monoscope ^= 1;
}

void upbar_record_click(GuiPictureDesc*) {
    // Nothing writes AVI frames: the icon refuses as the "record" command does.
    if (clicked(0, 0, 15, 15)) log_line("AVI recording is not available");
}

void upbar_record_refresh(GuiPictureDesc* desc) {
    const int32_t state = saveavi_on.load();
    if (state == cached_record) return;
    redraw(desc);
    copy_into(upbar_record_icon, state ? ico_rec_off : ico_rec_on);
    cached_record = state;
}

void upbar_snap_click(GuiPictureDesc*) {
    if (!clicked(0, 0, 16, 15)) return;
    snap_ask(snap_screen_request);
    // The drop is started only while the GUI is shown, whereas the request is made either way.
    if (gui_shown.load()) upbar_snap_anim = 1;
}

void upbar_preset_click(GuiPictureDesc*) {
    if (!clicked(0, 0, 16, 15)) return;
    upbar_preset_anim = 1;
    snap_ask(snap_state_request);
}

void upbar_snap_refresh(GuiPictureDesc* desc) { drop_step(upbar_snap_anim, upbar_snap_icon, ico_snap, desc); }
void upbar_preset_refresh(GuiPictureDesc* desc) { drop_step(upbar_preset_anim, upbar_preset_icon, ico_preset, desc); }

void upbar_setup_click(GuiPictureDesc*) {
    if (!clicked(0, 0, 16, 15)) return;
    // A click on the icon of the open page just closes it and must return before the code that
    // opens it.
    if (runtime_setup_shown) {
        runtime_setup_shown = 0;
        page_hide(runtime_setup_window);
        return;
    }
    // The other two pages are closed before this one is opened, so that two full pages do not lie
    // over each other. The structure and about handlers do the same for their own partners.
    page_close(structure_shown, structure_window);
    page_close(about_shown, about_window);
    runtime_setup_shown = 1;
    page_open(runtime_setup_window);
}

void upbar_structure_click(GuiPictureDesc*) {
    if (!clicked(0, 0, 20, 15)) return;
    if (structure_shown) {
        structure_shown = 0;
        page_hide(structure_window);
        return;
    }
    page_close(runtime_setup_shown, runtime_setup_window);
    page_close(about_shown, about_window);
    structure_shown = 1;
    page_open(structure_window);
}

void upbar_about_click(GuiPictureDesc*) {
    if (!clicked(0, 0, 16, 16)) return;
    if (about_shown) {
        about_shown = 0;
        page_hide(about_window);
        return;
    }
    page_close(structure_shown, structure_window);
    page_close(runtime_setup_shown, runtime_setup_window);
    about_shown = 1;
    page_open(about_window);
}

void upbar_quit_click(GuiPictureDesc*) {
    // With "fastquit" in the ini the click goes straight to state 2 and the prompt is skipped.
    if (app_state.load() == 0 && clicked(0, 0, 23, 16)) app_state = ini_has("fastquit") ? 2 : 1;
    // The Y and N areas are the first and third cell of the prompt, 24 pixels below the icon's
    // top. Being outside the icon's own area, they cannot be hit by the same click that opened the
    // prompt. They stay in place while the animated text changes.
    if (app_state.load() == 1 && clicked(0, 24, 7, 31)) app_state = 2;
    if (app_state.load() == 1 && clicked(16, 24, 23, 31)) app_state = 0;
}

void upbar_quit_refresh(GuiPictureDesc* desc) {
    // The bar's left cell, 101 or 81, plus the 44 of the quit icon's row in gui_upbar_build.
    // Moving the bar or the icon means changing these numbers too.
    const int32_t prompt_x = gui_preview_column != 0 ? 145 : 125, prompt_y = 3;
    const int32_t now = time_now.load();
    int32_t pulse = last_pulse;
    // The start time is taken once, on the first refresh that sees state 1. Any fade still running
    // from an earlier prompt is dropped, so it cannot paint over the pulse.
    if (app_state.load() == 1 && quit_prompt_start == -1) {
        quit_prompt_start = now;
        upbar_fade_step = 0;
    }
    if (quit_prompt_start != -1) {
        const int32_t d = std::max(0, now - quit_prompt_start);
        // One cycle lasts 2800 ms, halved to e = 0 to 1399.
        const int32_t e = (d % 2800) / 2;
        // Falls from 160 at e = 0 to 0 at e = 699, then rises from 0 at e = 700 to 160 again at e
        // = 1399, so cycles join without a jump.
        pulse = e < 700 ? (111840 - 160 * e) / 699 : (160 * e - 112000) / 699;
        static const char* const first[14] = {"  Y", " Y/", "Y/N", "/N ", "N  ", "   ", "Y  ",
                                              " / ", "  N", "   ", "Y/N", "   ", "Y/N", "   "};
        const char* text;
        // The first two cycles run through the 14 texts at 200 ms each; d = 2000 gives e = 1000
        // and so entry 10, "Y/N". Later cycles spell out "Y/N" at the start, hold it, and blank it
        // for the last 200 ms.
        if (d < 5600)
            text = first[std::min(e / 100, 13)];
        else if (e >= 1300 && e < 1400)
            text = "   ";
        else
            text = e < 100 ? "Y  " : e < 200 ? "Y/ " : "Y/N";
        gui_printf(prompt_x, prompt_y, "%s", text);
        gui_printf(prompt_x - QUIT_QUESTION_LEFT, prompt_y + 1, "%s", QUIT_QUESTION);
        quit_icon_green(pulse);
        redraw(desc);
    }
    if (upbar_fade_step > 0) {
        // Goes from the last pulse to 160 in seven steps: from 20 the first step gives 20 + 140 /
        // 7 = 40 and the seventh 160. last_pulse keeps its value during the fade, because `pulse`
        // is set from it above while no prompt runs.
        quit_icon_green(last_pulse + (160 - last_pulse) * upbar_fade_step / PROMPT_FADE_STEPS);
        redraw(desc);
        upbar_fade_step = upbar_fade_step >= PROMPT_FADE_STEPS ? 0 : upbar_fade_step + 1;
    }
    // Has to come after the prompt was printed, because the block above still runs once in the
    // refresh where N was chosen and the blanks must be written last. Only state 0 ends the
    // prompt; in state 2 it goes on.
    if (app_state.load() == 0 && quit_prompt_start != -1) {
        gui_printf(prompt_x, prompt_y, "%s", "   ");
        gui_printf(prompt_x - QUIT_QUESTION_LEFT, prompt_y + 1, "%s", QUIT_QUESTION_CLEAR);
        quit_prompt_start = -1;
        upbar_fade_step = 1;
    }
    last_pulse = pulse;
}

void upbar_tap_click(int32_t) {
    // Tapping is ignored while the tempo follows the external sync.
    if (gui_mouse_click && !bpm_sync_external.load()) bpm_tap();
}

void upbar_beat_click(int32_t) {
    if (gui_mouse_click) bpm_reset_phase();
}

void gui_upbar_build() {
    // The icons must be allocated before copy_into fills them, since it silently skips a picture
    // without pixels.
    pic_alloc32(upbar_graph_picture, GRAPH_W, GRAPH_H);
    // Filling with the byte 0x40 gives the graph the same grey as GRAPH_GREY, so the history
    // starts out empty.
    if (upbar_graph_picture.pixels) std::memset(upbar_graph_picture.pixels, 0x40, size_t(GRAPH_W) * GRAPH_H * 4);
    pic_alloc32(upbar_record_icon, 16, 16);
    pic_alloc32(upbar_snap_icon, 17, 16);
    pic_alloc32(upbar_preset_icon, 17, 16);
    pic_alloc32(upbar_quit_icon, 24, 17);
    pic_alloc32(upbar_fps25_icon, 16, 16);
    load("velmora\\gui\\ico_monoscope.tga", ico_monoscope);
    load("velmora\\gui\\ico_rec_on.tga", ico_rec_on);
    load("velmora\\gui\\ico_rec_off.tga", ico_rec_off);
    load("velmora\\gui\\ico_snap.tga", ico_snap);
    load("velmora\\gui\\ico_off.tga", ico_off);
    copy_into(upbar_quit_icon, ico_off);
    load("velmora\\gui\\ico_quimbo.tga", ico_maker);
    load("velmora\\gui\\ico_preset.tga", ico_preset);
    load("velmora\\gui\\ico_setup.tga", ico_setup);
    load("velmora\\gui\\ico_structure.tga", ico_structure);
    load("velmora\\gui\\ico_fps25_off.tga", ico_fps25_off);
    load("velmora\\gui\\ico_fps25_on.tga", ico_fps25_on);
    // The icons show their pictures from the start, not only after the first change.
    copy_into(upbar_record_icon, ico_rec_on);
    // Painted together with cached_fps25 below; without that pair the first refresh could take a
    // wrong icon for an up-to-date one.
    copy_into(upbar_fps25_icon, engine_options.fixed_step_mode ? ico_fps25_on : ico_fps25_off);
    cached_fps25 = engine_options.fixed_step_mode;
    copy_into(upbar_snap_icon, ico_snap);
    copy_into(upbar_preset_icon, ico_preset);

    fps_cells = GuiCanvasDesc{-1, upbar_fps_cells_refresh, nullptr, nullptr, 0};
    fps_line = text_fn(upbar_fps_text);
    clock_line = text_fn(upbar_clock_text);
    record_frames_line = text_fn(upbar_record_frames_text);
    tap_dot = text_fn(upbar_tap_text, upbar_tap_click);
    beat_dot = text_fn(upbar_beat_text, upbar_beat_click);
    graph = picture(&upbar_graph_picture, nullptr, upbar_graph_refresh);
    fps25 = picture(&upbar_fps25_icon, upbar_fps25_click, upbar_fps25_refresh);
    monoscope_icon = picture(&ico_monoscope, upbar_monoscope_click, nullptr);
    record = picture(&upbar_record_icon, upbar_record_click, upbar_record_refresh);
    snap = picture(&upbar_snap_icon, upbar_snap_click, upbar_snap_refresh);
    preset = picture(&upbar_preset_icon, upbar_preset_click, upbar_preset_refresh);
    setup = picture(&ico_setup, upbar_setup_click, nullptr);
    structure = picture(&ico_structure, upbar_structure_click, nullptr);
    about = picture(&ico_maker, upbar_about_click, nullptr);
    quit = picture(&upbar_quit_icon, upbar_quit_click, upbar_quit_refresh);
    bpm_value = GuiIntDesc{"#00#~169~~170~#02#BPM", 1, 999, &bpm_copy, -1, "^HELP^", -1};
    sync_toggle = GuiToggleDesc{&sync_copy, -1, "#01#~135~", "", "#01#~132~", ""};
    // Fills the copies before the widgets can show them, as copies_load otherwise runs only as a
    // window callback.
    copies_load();

    const GuiRow rows[] = {
        {0, 4, &fps_cells},        {0, 4, &fps_line},
        {0, 0, &graph},           {11, 0, &fps25},
        {14, 0, &monoscope_icon}, {12, 4, &clock_line},
        {21, 0, &record},         {20, 2, &record_frames_line},
        {25, 0, &snap},           {29, 0, &preset},
        {34, 0, &setup},          {37, 0, &structure},
        {41, 0, &about},          {44, 0, &quit},
        {31, 3, &tap_dot},        {33, 3, &beat_dot},
        {34, 3, &bpm_value},          {42, 3, &sync_toggle},
    };
    // The pages built before the bar are the ones its icons open.
    if (gui_about_window.title) about_window = &gui_about_window;
    // A null title marks a window that was not initialised, so a page built after the bar would
    // not be opened by its icon.
    if (gui_runtime_setup_window.title) runtime_setup_window = &gui_runtime_setup_window;
    if (gui_structure_window.title) structure_window = &gui_structure_window;
    gui_window_init(&upbar_window, "UPBAR", gui_preview_column != 0 ? 101 : 81, 0, 47, 5);
    gui_window_register(&upbar_window);
    // Both callbacks are needed: copies_load gives the widgets the current tempo and sync state,
    // and copies_store writes their edits back to the atomics.
    gui_window_set_callbacks(&upbar_window, copies_load, copies_store);
    gui_window_add_rows(&upbar_window, rows);
    gui_window_show(&upbar_window);
}

void upbar_reset_for_test() {
    for (Picture* p : {&upbar_graph_picture, &upbar_record_icon, &upbar_snap_icon, &upbar_preset_icon,
                       &upbar_quit_icon, &upbar_fps25_icon, &ico_monoscope, &ico_rec_on, &ico_rec_off, &ico_snap,
                       &ico_off, &ico_maker, &ico_preset, &ico_setup, &ico_structure, &ico_fps25_off,
                       &ico_fps25_on})
        free_picture(*p);
    // Beside the pictures, the animation steps, cached states and page flags go back to their
    // starting values, so that a new build does not resume a half-finished drop or prompt.
    upbar_snap_anim = upbar_preset_anim = 0;
    runtime_setup_window = structure_window = about_window = nullptr;
    quit_prompt_start = -1;
    upbar_fade_step = 0;
    last_pulse = 160;
    cached_fps25 = cached_record = 0;
    runtime_setup_shown = structure_shown = about_shown = 0;
}
