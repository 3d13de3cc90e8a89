// The painter: brush, ramp table, stamp, render, keys and page.
#include "tools/painter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "data/files.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/picture.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "mixer/mixer.h"
#include "sources/page_builder.h"

Picture painter_brush;
Picture painter_stamp[SLOT_TOOL + 1];
PainterState painter_state{};
GuiWindow painter_pages[2];

namespace {

constexpr uint8_t KEY_NUMPAD_ADD = 0x6B;  // the keypad's + and -
constexpr uint8_t KEY_NUMPAD_SUBTRACT = 0x6D;
constexpr int PAINT_SLOTS = SLOT_TOOL + 1;
constexpr int STATUS_CELLS = 44;  // the status line's cells inside the page frame
constexpr int32_t STAMP_PIXELS = PAINTER_BRUSH_SIDE * PAINTER_BRUSH_SIDE;
// The kept painting and the put's work frame of each slot: the painter's own, so that it
// shares no buffer with the mixer's stored frames.
uint32_t* kept[PAINT_SLOTS] = {};
uint32_t* work[PAINT_SLOTS] = {};
// Painting needs a brush of the size the stamping reads.
bool brush_ok = false;

void defaults(PainterState& st) {
    st = PainterState{};
    st.blue = st.green = st.red = 255;
    st.size = 32;
    st.level = 128;
    st.map_mark = -1;
    st.alpha = 1;
    st.keep = 1;
}

void load_brush() {
    painter_brush = Picture{};
    brush_ok = false;
    if (load_picture("velmora\\tools\\paintblob.tga", painter_brush, -1, -1) != 0) {
        log_line("painter: no brush picture, painting is off");
        return;
    }
    if (painter_brush.kind != PICTURE_GREY || painter_brush.width != PAINTER_BRUSH_SIDE ||
        painter_brush.height != PAINTER_BRUSH_SIDE) {
        log_printf("painter: the brush is not 512x512 8-bit (%dx%d), painting is off", painter_brush.width,
                   painter_brush.height);
        return;
    }
    brush_ok = true;
}

// The selected map, or null without any map or with an index out of the list.
FaderMap* selected_map(const PainterState& st) {
    if (fader_map_count <= 0 || st.map_index < 0 || st.map_index >= fader_map_count) return nullptr;
    FaderMap* m = &fader_maps[st.map_index];
    if (!m->map.pixels || m->map.width != screen_width || m->map.height != screen_height) return nullptr;
    return m;
}

// A map's file is written only below the data folder: no absolute path, no step up.
bool inside_data_folder(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// The last save's outcome, for the page: written by the render (any render thread), read by
// the page on the core thread.
std::mutex status_lock;
char save_status[80] = "";  // guarded by status_lock

void set_status(const std::string& text) {
    std::lock_guard<std::mutex> hold(status_lock);
    std::snprintf(save_status, sizeof save_status, "%s", text.c_str());
}

// The map's own file below the data folder. Every outcome is logged and shown on the page; a
// map not saved makes a headless run end with exit code 1.
void save_map(const FaderMap& m) {
    const std::string shown = "dat\\" + log_printable(m.name);
    bool saved = false;
    if (!inside_data_folder(m.name)) {
        log_line(("painter: map path outside the data folder, not saved: " + log_printable(m.name)).c_str());
    } else {
        // The maps come from the pack, so a fresh run folder has no folder for them on disk:
        // the save makes it, as the state and snapshot saves make theirs, and says why it failed.
        saved = tga_save_making(m.name.c_str(), m.map.pixels, screen_width, screen_height, 1) == 0;
    }
    if (saved) {
        log_line(("painter: map saved to " + shown).c_str());
        set_status("map saved: " + shown);
        return;
    }
    note_save_failure();
    log_line(("painter: map not saved: " + shown).c_str());
    set_status("map NOT saved (see the log): " + shown);
}

void put_map(const PainterState& st, int slot, uint32_t* frame) {
    FaderMap* m = selected_map(st);
    if (!m || !work[slot]) {
        if (st.save) {
            log_line("painter: map not saved: no fader map of the screen's size is selected");
            set_status("map NOT saved: no fader map selected");
            note_save_failure();
        }
        return;
    }
    const size_t bytes = size_t(screen_width) * size_t(screen_height) * 4;
    std::memcpy(work[slot], frame, bytes);
    gfx_frame_greyscale(work[slot]);
    gfx_frame_channel_to8(m->map.pixels, work[slot], 0);
    if (m->thumbnail.pixels) gfx_map_thumb32x24(m->map.pixels, m->thumbnail.pixels);
    for (int32_t& shown : mixer_map_thumb_cache) shown = -1;
    if (st.save) save_map(*m);
}

void get_map(const PainterState& st, uint32_t* frame) {
    FaderMap* m = selected_map(st);
    if (!m) return;
    const uint8_t rgb[3] = {static_cast<uint8_t>(st.red), static_cast<uint8_t>(st.green),
                            static_cast<uint8_t>(st.blue)};
    gfx_blit_grey_tint(frame, 0, 0, screen_width, screen_height, m->map, 0, 0, rgb);
}

void dab(PainterState& st, int slot, uint32_t* frame) {
    Picture& stamp = painter_stamp[slot];
    if (!brush_ok || !stamp.pixels) return;
    uint32_t table[256];
    uint32_t or_word = 0;
    painter_ramp(st, table, &or_word);
    const uint8_t* brush = painter_brush.pixels;
    auto* out = reinterpret_cast<uint32_t*>(stamp.pixels);
    for (int32_t i = 0; i < STAMP_PIXELS; ++i) out[i] = table[brush[i]] | or_word;
    const int32_t x = st.pen_x - PAINTER_BRUSH_SIDE / 2;
    const int32_t y = st.pen_y - PAINTER_BRUSH_SIDE / 2;
    const uint8_t level = static_cast<uint8_t>(std::clamp(st.level, 0, 255));
    if (st.alpha) {
        stamp.alpha_flag = 2;
        gfx_blit_alpha(frame, x, y, PAINTER_BRUSH_SIDE, PAINTER_BRUSH_SIDE, stamp, 0, 0, 1, 0, level);
    } else if (st.erase) {
        stamp.alpha_flag = 0;
        gfx_blit_mul(frame, x, y, PAINTER_BRUSH_SIDE, PAINTER_BRUSH_SIDE, stamp, 0, 0);
    } else {
        stamp.alpha_flag = 0;
        gfx_blit_add_level(frame, x, y, PAINTER_BRUSH_SIDE, PAINTER_BRUSH_SIDE, stamp, 0, 0, level);
    }
}

void render(PainterState& st, int slot, uint32_t* frame) {
    if (!frame || slot < 0 || slot >= PAINT_SLOTS) return;
    const size_t bytes = size_t(screen_width) * size_t(screen_height) * 4;
    if (st.clear) {
        std::memset(frame, 0, bytes);
        st.clear = 0;
    } else if (st.restore && kept[slot]) {
        std::memcpy(frame, kept[slot], bytes);
    }
    if (st.get) {
        get_map(st, frame);
        st.get = 0;
    }
    if (st.put || st.save || st.live) {
        put_map(st, slot, frame);
        st.put = 0;
        st.save = 0;
    }
    if (st.pen_x != st.last_x || st.pen_y != st.last_y) {
        dab(st, slot, frame);
        st.last_x = st.pen_x;
        st.last_y = st.pen_y;
    }
    if (st.keep && kept[slot]) std::memcpy(kept[slot], frame, bytes);
    st.restore = st.keep;
}

void input(PainterState& st, const InputEvent* in) {
    if (!in) return;
    if (in->event_type == INPUT_KEY_DOWN) {
        if (!in->ctrl) painter_key(st, in->key, in->key_char);
        return;
    }
    if (in->event_type == INPUT_KEY_UP) return;
    if (in->button0) {
        st.pen_x = in->pointer_x;
        st.pen_y = in->pointer_y;
    }
}

void load(ModuleCall* call) {
    // The tool's row and the painter source's row share these buffers: a configuration that
    // loads both finds them made by the first load.
    if (kept[0]) return;
    load_brush();
    for (int s = 0; s < PAINT_SLOTS; ++s) {
        painter_stamp[s].pixels = nullptr;
        if (!pic_alloc32(painter_stamp[s], PAINTER_BRUSH_SIDE, PAINTER_BRUSH_SIDE) ||
            !frame_buffer_alloc(&kept[s]) || !frame_buffer_alloc(&work[s])) {
            log_line("painter: no memory for its buffers");
            call->load_failed = 1;
            return;
        }
    }
}

// Both rows unload; the second finds nothing left. A later load (an engine started again in
// the same process, at another screen size) makes the buffers anew.
void unload() {
    brush_ok = false;
    set_status("");
    for (int s = 0; s < PAINT_SLOTS; ++s) {
        frame_buffer_free(&kept[s]);
        frame_buffer_free(&work[s]);
        free_picture(painter_stamp[s]);
        painter_stamp[s] = Picture{};
    }
}

// ---- page ----
constexpr const char* HELP = "^HELP^";

PageBuilder builders[2];  // one per page: binding copies their records
Picture no_thumb;

void map_thumb_refresh(GuiPictureDesc* d) {
    PainterState& st = painter_state;
    if (st.map_index != st.map_mark) {
        st.map_mark = st.map_index;
        d->countdown = gui_redraw_count;
    }
    d->picture = fader_map_count > 0 && st.map_index >= 0 && st.map_index < fader_map_count
                     ? &fader_maps[st.map_index].thumbnail
                     : &no_thumb;
}

void map_wheel(GuiPictureDesc*) {
    if (gui_mouse_in_rect(0, 0, 31, 23) && gui_mouse_wheel != 0) painter_map_step(painter_state, gui_mouse_wheel);
}

constexpr const char* MODES[] = {"PAINT", "ERASE"};
constexpr GuiPlacedItem MAP_BUTTONS[] = {
    {0, 0, ">get<", "^desc^"}, {0, 1, ">put<", "^desc^"}, {0, 2, ">add<", "^desc^"}, {0, 3, ">save<", "^desc^"}};

// Padded to the page's inner width, so that a shorter text covers a longer one.
const char* status_text(int32_t, uint8_t*) {
    static char line[STATUS_CELLS + 1];
    std::lock_guard<std::mutex> hold(status_lock);
    std::snprintf(line, sizeof line, "%-*.*s", STATUS_CELLS, STATUS_CELLS, save_status);
    return line;
}

void build_page(int n) {
    PainterState& st = painter_state;
    const int32_t last_map = std::max(fader_map_count - 1, 0);
    const PageWidget rows[] = {
        PageColour{1, 0, &st.red, &st.green, &st.blue, HELP},
        PageSpinner{1, 5, &st.erase, MODES},
        PageFader{1, 7, 4, "#02#size", &st.size, 1, 256, 6, ""},
        PageFader{6, 7, 4, "#02#alfa", &st.level, 0, 255, 6, ""},
        PageButton{20, 7, ">clear<", [] { painter_state.clear = 1; }, ""},
        PageToggle{20, 9, "#02#keep", &st.keep, HELP},
        PagePicture{30, 7, &no_thumb, nullptr, map_wheel, map_thumb_refresh, HELP},
        PageValue{30, 11, "#02#~169~map", &st.map_index, 0, last_map, HELP},
        PageButtonRow{35, 7, painter_map_buttons, MAP_BUTTONS},
        PageToggle{35, 12, "#0e#live", &st.live, HELP},
        PageTextFn{1, 14, status_text, ""},
    };
    builders[n].build(painter_pages[n], "MK-COLORS", rows, true);
}

}  // namespace

void painter_ramp(const PainterState& st, uint32_t table[256], uint32_t* or_word) {
    const int32_t s = std::clamp(st.size, 0, 256);
    const int32_t r = std::clamp(st.red, 0, 255), g = std::clamp(st.green, 0, 255), b = std::clamp(st.blue, 0, 255);
    const int32_t level = std::clamp(st.level, 0, 255);
    const uint32_t grey = 0x808080u;
    uint32_t fill = 0;
    if (st.erase) fill = grey;
    *or_word = st.alpha && !st.erase ? uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b) : 0;
    for (int32_t e = 0; e < 256 - s; ++e) table[e] = fill;
    // ERASE without alpha: a multiplier near 127 at the rim, darker toward the centre; a
    // negative channel (bright pen, high level) is held at 0.
    auto erase_channel = [&](int32_t i, int32_t c) {
        const int32_t e = (255 - i * c / s) / 2;
        return uint32_t(std::clamp(e + level * (e - 128) / 255, 0, 255));
    };
    for (int32_t i = 0; i < s; ++i) {
        uint32_t v;
        if (st.alpha)
            v = uint32_t(i * 255 / s) << 24;
        else if (!st.erase)
            v = uint32_t(i * r / s) << 16 | uint32_t(i * g / s) << 8 | uint32_t(i * b / s);
        else
            v = erase_channel(i, r) << 16 | erase_channel(i, g) << 8 | erase_channel(i, b);
        table[256 - s + i] = v;
    }
}

void painter_key(PainterState& st, uint8_t key, uint8_t key_char) {
    static constexpr int32_t digit_levels[10] = {255, 2, 4, 8, 16, 32, 64, 96, 128, 192};
    if (key_char == '+' || key == KEY_NUMPAD_ADD) {
        st.size = std::min(st.size + 5, 255);
    } else if (key_char == '-' || key == KEY_NUMPAD_SUBTRACT) {
        st.size -= 5;
        if (st.size < 0) st.size = 1;
    } else if (key >= '0' && key <= '9') {
        st.level = digit_levels[key - '0'];
    } else {
        switch (key) {
            case 'A': st.alpha = 1; break;
            case 'S': st.alpha = 0; break;
            case 'B': st.red = st.green = st.blue = 0; break;
            case 'W': st.red = st.green = st.blue = 255; break;
            case 'C': st.clear = 1; break;
            case 'K': st.keep = !st.keep; break;
            default: break;
        }
    }
}

void painter_map_step(PainterState& st, int32_t delta) {
    if (fader_map_count <= 0 || delta == 0) return;
    const int32_t n = fader_map_count;
    st.map_index = ((st.map_index + delta) % n + n) % n;
}

void painter_map_buttons(int32_t item) {
    PainterState& st = painter_state;
    switch (item) {
        case 0: st.get = 1; break;
        case 1: st.put = 1; break;
        case 2: st.add = 1; break;
        case 3: st.save = 1; break;
        default: break;
    }
}

int painter_tool(int message, ModuleCall* call) {
    auto* st = static_cast<PainterState*>(call->state);
    switch (message) {
        case MSG_LOAD: load(call); break;
        case MSG_UNLOAD: unload(); break;
        case MSG_DEFAULTS: defaults(painter_state); break;
        case MSG_INPUT:
            if (st) input(*st, call->input);
            break;
        case MSG_RENDER:
            if (st && call->frame) render(*st, call->slot, *call->frame);
            break;
        case MSG_GUI:
            // Both rows ask for the pages; they are built once, not over their own widgets.
            if (!painter_pages[0].widgets) build_page(0);
            if (!painter_pages[1].widgets) build_page(1);
            call->gui_page = &painter_pages[0];
            call->gui_page2 = &painter_pages[1];
            break;
        default: break;
    }
    call->state_block = &painter_state;
    call->state_size = sizeof(PainterState);
    return 0;
}

void painter_reset_for_test() { unload(); }

std::string painter_save_status() {
    std::lock_guard<std::mutex> hold(status_lock);
    return save_status;
}

// Tests put their own brush in: painting is on when it has the size the stamping reads.
void painter_brush_set_for_test(const Picture& brush) {
    painter_brush = brush;
    brush_ok = brush.pixels && brush.kind == PICTURE_GREY && brush.width == PAINTER_BRUSH_SIDE &&
               brush.height == PAINTER_BRUSH_SIDE;
}
