// "swfplay": see swfplay.h.
#include "sources/video/swfplay.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/text.h"
#include "data/confman_files.h"
#include "data/flash_host.h"
#include "data/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "guikit/widgets/widget_types.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"

// Maps a bank digit and a letter key to a row of swfplay_movies, gives that row's file to the
// Flash host and copies the host's pixels into the slot's frame. Loading has to succeed first,
// since it fetches the pixel pointers and reads the list that the key lookup searches. Zoom and
// the pad's pan are only noted in the slot's state; the tick compares them with the applied copies
// and sends the host what changed. While the panel shows a slot, its render also leaves a
// thumbnail and a fresh flag that the panel's refresh uses up.
SwfplayState swfplay_defaults;
SwfMovie swfplay_movies[SWFPLAY_MOVIE_MAX];
int32_t swfplay_movie_count = 0;
// Pixel pointers obtained from the host after its init. They are not freed here, only set to null
// once the host is shut down.
uint32_t* swfplay_frames[4];
Picture swfplay_previews[4];
uint8_t swfplay_preview_fresh[4];
GuiWindow swfplay_panel;
ConfmanDesc swfplay_list_desc{"SWFPLAY", "swfplay\\", "list.txt", "swfplay_list", SWFPLAY_MOVIE_MAX};

namespace {

constexpr uint32_t REQUIRED_VERSION = 0x40000;  // 4.00

// ---- the list ----

struct RecordText {
    // Raw column values of one record. A Fields object points into this one, so it must stay in
    // place until the line has been parsed.
    uint8_t bank = 0;
    char key = 0;
    std::string file, bgcolor;
};

// Ties a column number to the member that receives it. Any column past 3 gives the end mark, which
// is how Fields gets its terminator in the fifth row.
ConfmanField record_fields(RecordText& r, int column) {
    switch (column) {
        case 0: return {CONFMAN_BYTE, "bank", &r.bank, 0, 9, 0};
        case 1: return {CONFMAN_KEY, "key", &r.key, 0, 0, 0};
        case 2: return {CONFMAN_TEXT, "file", &r.file, 0, 0, static_cast<int32_t>(SWFPLAY_FILE_MAX)};
        case 3: return {CONFMAN_WORD, "bgcolor", &r.bgcolor, 0, 0, 64};
        default: return {CONFMAN_END, nullptr, {}, 0, 0, 0};
    }
}

struct Fields {
    ConfmanField rows[5];
    explicit Fields(RecordText& r) {
        for (int c = 0; c < 5; ++c) rows[c] = record_fields(r, c);
    }
};

// A key outside 'A'..'Z' becomes 0, and load_key skips such rows. The colour is taken from what
// follows the eight characters of "bgcolor="; the prefix must be all lower or all upper case,
// otherwise the colour stays 0.
SwfMovie movie_of(RecordText& r) {
    SwfMovie m;
    m.bank = r.bank;
    m.key = r.key >= 'A' && r.key <= 'Z' ? r.key : 0;
    m.file = r.file;
    if (r.bgcolor.compare(0, 8, "bgcolor=") == 0 || r.bgcolor.compare(0, 8, "BGCOLOR=") == 0) {
        std::string hex = r.bgcolor.substr(8);
        m.bgcolor = parse_hex_text(hex);
    }
    return m;
}

// ---- keys, mouse, tick ----

void load_key(SwfplayState& s, int slot, char key) {
    // The search goes on after a hit: when several rows share bank and key, each is loaded in turn
    // and the last one that succeeds stays. If none loads, s.movie keeps its old row.
    for (int32_t i = 0; i < swfplay_movie_count; ++i) {
        const SwfMovie& m = swfplay_movies[i];
        if (m.bank != s.bank || m.key != key || m.key == 0) continue;
        if (m.file.empty()) continue;  // refused when the list was read
        if (!flash_load_movie(slot, m.file)) {
            log_printf("SWFPLAY: can't load %.90s", m.file.c_str());
            continue;
        }
        flash_set_background(slot, m.bgcolor);
        s.movie = i;
        // Zero differs from the applied zoom, so the next tick turns it into 100 and sends it for
        // the new movie.
        s.zoom = 0;
        s.pan_x = s.pan_y = 0;
    }
}

// Z and X only change the wanted zoom, which the tick sends later. The other keys reach the host
// at once and leave pan_x and pan_y alone. Stepping down from 5 gives 0, which the tick reads as
// 100.
void command_key(SwfplayState& s, int slot, uint8_t key) {
    switch (key) {
        case 'Z': s.zoom -= 5; break;
        case 'X': s.zoom += 5; break;
        case 'V': flash_transport(slot, 0); break;
        case 'B': flash_transport(slot, 1); break;
        case 'N': flash_transport(slot, 2); break;
        case 'M': flash_transport(slot, 3); break;
        case 'Q': flash_pan(slot, 0, -16); break;
        case 'A': flash_pan(slot, 0, 16); break;
        case 'O': flash_pan(slot, -16, 0); break;
        case 'P': flash_pan(slot, 16, 0); break;
        default: break;
    }
}

// A plain digit only selects the bank; the movie changes with the next letter. Commands need the
// left Ctrl key, and a key pressed with Ctrl but without the left one does nothing.
void input(SwfplayState& s, const InputEvent& e, int slot) {
    if (e.event_type == INPUT_KEY_DOWN) {
        if (!e.ctrl) {
            if (e.key >= '0' && e.key <= '9') s.bank = static_cast<uint8_t>(e.key - '0');
            else load_key(s, slot, static_cast<char>(e.key));
        } else if (e.lctrl) {
            command_key(s, slot, e.key);
        }
    } else if (e.event_type == INPUT_MOUSE) {
        // Kept in the state as well as forwarded, because every tick with a loaded movie sends the
        // last position and buttons again.
        s.mouse_x = e.pointer_x;
        s.mouse_y = e.pointer_y;
        s.mouse_buttons = e.button0;
        flash_mouse_move(slot, s.mouse_x, s.mouse_y, s.mouse_buttons);
    }
}

// Cuts toward zero (-3.9 gives -3) and clamps to the int32 range, since converting a float outside
// that range is undefined. NaN gives 0.
int32_t trunc_int(float v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::fmax(std::fmin(std::trunc(double{v}), 2147483647.0), -2147483648.0));
}

// Without a movie nothing is marked as applied, so zoom and pan changes wait until one is loaded.
void tick(SwfplayState& s, int slot) {
    if (s.movie < 0) return;
    flash_mouse_move(slot, s.mouse_x, s.mouse_y, s.mouse_buttons);
    bool zoomed = false;
    if (s.zoom != s.zoom_applied) {
        if (s.zoom == 0) s.zoom = 100;
        flash_zoom(slot, s.zoom);
        s.zoom_applied = s.zoom;
        zoomed = true;
    }
    // The host is sent movement, not a position, so only the difference from the applied pan
    // counts. A zoom change passes the test below even when both differences are 0.
    const int32_t dx = s.pan_x - s.pan_applied_x, dy = s.pan_y - s.pan_applied_y;
    if (dx == 0 && dy == 0 && !zoomed) return;
    // The factor grows with the square root of the zoom: 4 at 100 percent, 8 at 400. A pad move of
    // 10 at 100 percent sends (10 - 1) * 4 = 36. A negative zoom makes the root NaN, which
    // trunc_int turns into 0.
    const float f = std::sqrt(static_cast<float>(s.zoom / 100.0 * 16.0));
    flash_pan(slot, trunc_int(static_cast<float>(dx - 1) * f), trunc_int(static_cast<float>(dy - 1) * f));
    s.pan_applied_x = s.pan_x;
    s.pan_applied_y = s.pan_y;
}

// The frame is black without a movie or pixels, and also when the player's size differs from the
// screen, because the copy below takes the screen's width and height as those of the host's
// bitmap.
void render(const SwfplayState& s, int slot, uint32_t* frame) {
    const uint32_t* bits = slot < 4 ? swfplay_frames[slot] : nullptr;
    const FlashSlot& fs = flash_slots[slot & 3];
    if (s.movie < 0 || !bits || fs.width != screen_width || fs.height != screen_height) {
        gfx_frame_clear(frame);
    } else {
        flash_render(slot);
        std::this_thread::yield();
        const size_t w = static_cast<size_t>(screen_width);
        // The host's rows run bottom to top, so they are copied in reverse: with a height of 480,
        // output row 0 comes from row 479.
        for (int32_t y = 0; y < screen_height; ++y)
            std::memcpy(frame + static_cast<size_t>(y) * w, bits + static_cast<size_t>(screen_height - 1 - y) * w,
                        w * sizeof(uint32_t));
    }
    if (gui_shown.load(std::memory_order_relaxed) && page_shown_slot() == slot && slot < 4 &&
        swfplay_previews[slot].pixels) {
        gfx_thumb80x60(reinterpret_cast<uint32_t*>(swfplay_previews[slot].pixels), frame);
        swfplay_preview_fresh[slot] = 1;
    }
}

// A failed init returns before the pointers are fetched and the list is read.
void load(ModuleCall& call) {
    if (!flash_init(REQUIRED_VERSION, screen_width, screen_height, nullptr)) {
        log_line("! ERROR ! can't init flash replay plugin");
        call.load_failed = 1;
        return;
    }
    for (int n = 0; n < 4; ++n) swfplay_frames[n] = flash_frame_bits(n);
    swfplay_read_list();
}

void unload() {
    for (int n = 0; n < 4; ++n) flash_unload(n);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    flash_shutdown();
    // Null pointers make render fall back to a black frame.
    for (uint32_t*& f : swfplay_frames) f = nullptr;
    for (Picture& p : swfplay_previews) free_picture(p);
}

// ---- the panel ----

GuiMsgFnDesc refresh_desc;
// The panel's rows take the addresses of these descriptors, so they live at file scope and outlast
// build_panel.
GuiCanvasDesc frame_desc;
GuiPictureDesc preview_desc;
GuiTextDesc about_desc;
GuiFaderDesc zoom_desc;
GuiXyPadDesc pan_desc;

// Uses the thumbnail that render left, or makes one when the flag is 0. Clearing the flag
// afterwards means a slot that stops rendering gets its own thumbnail at the next refresh.
void preview_refresh(int32_t) {
    const int32_t slot = page_shown_slot();
    if (slot < 0 || slot > 3) return;
    preview_desc.picture = &swfplay_previews[slot];
    preview_desc.countdown = gui_redraw_count;
    // A slot that no render refreshed since: render it into a frame of its own.
    if (!swfplay_preview_fresh[slot]) page_render_thumb(slot, swfplay_previews[slot]);
    swfplay_preview_fresh[slot] = 0;
}

void pad_centre(GuiXyPadDesc* pad) { page_pad_cross(pad); }

void build_panel(ModuleCall& call) {
    for (int n = 0; n < 4; ++n) {
        // Allocated only when missing, so building the panel again keeps the pictures.
        if (!swfplay_previews[n].pixels) pic_alloc32(swfplay_previews[n], 80, 60);
        swfplay_preview_fresh[n] = 0;
    }
    page_reset(swfplay_panel);
    gui_window_init(&swfplay_panel, "QFLASH", 0, 0, 0, 0);
    refresh_desc = GuiMsgFnDesc{0x02, preview_refresh};
    frame_desc = panel_frame_descriptor();
    preview_desc = GuiPictureDesc{&swfplay_previews[0], "^HELP^", nullptr, nullptr, 0};
    about_desc = GuiTextDesc{"flash movies: no player on this system"};
    zoom_desc = page_fader("zoom", 4, 100, 400, &swfplay_defaults.zoom);
    pan_desc = GuiXyPadDesc{};
    pan_desc.width = pan_desc.height = 59;
    pan_desc.x_min = pan_desc.y_min = -256;
    pan_desc.x_max = pan_desc.y_max = 256;
    // The pad, like the zoom fader, is bound to swfplay_defaults and not to a particular slot's
    // state.
    pan_desc.x_value = &swfplay_defaults.pan_x;
    pan_desc.y_value = &swfplay_defaults.pan_y;
    pan_desc.shown_x = pan_desc.shown_y = -1;
    pan_desc.background = pad_centre;
    const GuiRow rows[] = {
        {0, 0, &refresh_desc},
        {0, 0, &frame_desc},
        {1, 0, &preview_desc},
        {33, 0, &about_desc},
        {33, 1, &zoom_desc},
        {12, 0, &pan_desc},
    };
    gui_window_add_rows(&swfplay_panel, rows);
    call.gui_page = &swfplay_panel;
    gui_window_prepare(&swfplay_panel);
    gui_window_bind(&swfplay_panel);
}

}  // namespace

// Uses the same columns as the list reader but leaves the file as the bare name; only
// swfplay_read_list turns it into an address.
SwfMovie swfplay_parse_record(std::string_view line) {
    RecordText r;
    Fields f(r);
    confman_parse_line(line, f.rows);
    return movie_of(r);
}

std::string swfplay_movie_address(const std::string& name, const std::string& start_folder) {
    if (name.empty()) return {};
    if (name.find("://") != std::string::npos) {
        log_printf("SWFPLAY: remote movie refused: %.90s", name.c_str());
        return {};
    }
    std::string local = name;
    for (char& c : local) c = c == '\\' ? '/' : ascii_lower(c);
    // ".." counts only as a whole path part, at the start, in the middle or at the end; "a/..b" is
    // accepted.
    const bool leaves = local[0] == '/' || local.find(':') != std::string::npos || local == ".." ||
                        local.compare(0, 3, "../") == 0 || local.find("/../") != std::string::npos ||
                        (local.size() >= 3 && local.compare(local.size() - 3, 3, "/..") == 0);
    if (leaves) {
        log_printf("SWFPLAY: movie outside dat/swfplay refused: %.90s", name.c_str());
        return {};
    }
    std::string address = "file://" + start_folder;
    if (address.back() != '/') address += '/';
    address += "dat/swfplay/" + local;
    // At most 259 characters pass, which leaves room for the terminating zero.
    if (address.size() >= SWFPLAY_FILE_MAX) {
        log_printf("SWFPLAY: movie address too long, refused: %.90s", name.c_str());
        return {};
    }
    return address;
}

// Old rows are wiped first, so a list that can't be opened leaves none. Reading stops at the
// table's size, and addresses are resolved only after the list is closed.
void swfplay_read_list() {
    for (SwfMovie& m : swfplay_movies) m = SwfMovie{};
    swfplay_movie_count = 0;
    if (!confman_open(swfplay_list_desc)) return;
    while (swfplay_movie_count < SWFPLAY_MOVIE_MAX) {
        RecordText r;
        Fields f(r);
        if (!confman_read_line(swfplay_list_desc, f.rows)) break;
        swfplay_movies[swfplay_movie_count++] = movie_of(r);
    }
    confman_close(swfplay_list_desc);
    for (int32_t i = 0; i < swfplay_movie_count; ++i)
        swfplay_movies[i].file = swfplay_movie_address(swfplay_movies[i].file, working_dir);
}

int swfplay_source(int message, ModuleCall* call) {
    if (!call) return 0;
    auto* s = static_cast<SwfplayState*>(call->state);
    const int slot = call->slot & 3;
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(*call); break;
        case MSG_DEFAULTS:
            swfplay_defaults = SwfplayState{};
            // Zero would mean the first row, so "none" has to be set explicitly. Equal zoom and
            // zoom_applied keep the tick from sending a zoom until one of them changes.
            swfplay_defaults.movie = -1;
            swfplay_defaults.zoom = swfplay_defaults.zoom_applied = 200;
            swfplay_defaults.bank = 1;
            break;
        case MSG_TICK:
            if (s) tick(*s, slot);
            break;
        case MSG_INPUT:
            if (s && call->input) input(*s, *call->input, slot);
            break;
        case MSG_RENDER:
            if (s && call->frame && *call->frame) render(*s, slot, *call->frame);
            break;
        case MSG_CLOSE: flash_unload(slot); break;
        case MSG_UNLOAD: unload(); break;
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    call->state_block = &swfplay_defaults;
    call->state_size = static_cast<int32_t>(sizeof(SwfplayState));
    return 0;
}
