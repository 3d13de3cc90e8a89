// The picture browser: see browser.h.
#include "tools/browser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/dirlist.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "posteffects/combos.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"

// Lists one folder at a time with a single cursor, which keys, page buttons and mouse clicks move,
// and opens the entry under it. A change of folder only drops browser_listing; the next
// browser_page_tick builds it again from browser_state.path and passes the redraw flag on to the
// list widget. A load swaps pixels into a state, browser_add hands them to an image cache record,
// and browser_release frees what the state still holds. Messages work on the state carried by the
// call, while the page callbacks use browser_state.
BrowserState browser_state;
BrowserListing browser_listing;
GuiWindow browser_pages[2];
std::mutex browser_picture_lock;

namespace {

constexpr size_t PATH_LIMIT = BROWSER_PATH_SIZE - 1;  // characters a path field holds
constexpr uint8_t UNDER_ALPHA[3] = {255, 192, 0};     // red, green, blue behind a picture with alpha
constexpr int32_t LIST_COLUMN_CELLS = 23;
constexpr int32_t LIST_WIDTH = 45;

// The records "add" gave the image cache: the cache borrows them and the browser never takes
// them back, so they stay listed here for the program's life.
// A plain array: it stays readable through the program's end.
Picture* given_pictures[IMG_CACHE_MAX];
// Entries of given_pictures below this index are valid. It grows only after the cache has accepted
// a record.
int32_t given_count = 0;

bool fits(const std::string& path) { return path.size() <= PATH_LIMIT; }

// Copies the end byte too and checks no length itself: callers pass a value that went through
// fits, a shortened path or the root.
void set_path(char* field, const std::string& value) {
    std::memcpy(field, value.c_str(), value.size() + 1);
}

// Decodes a file into a fresh 32-bit picture; false (logged) when it is no picture.
// Whether any pixel of a colour picture is less than opaque.
bool has_clear_pixels(const Picture& picture) {
    // Widened before multiplying, so a large picture's pixel count does not overflow 32 bits. Both
    // sides must be positive, which decode_file checks before it calls this.
    const size_t count = size_t(picture.width) * size_t(picture.height);
    for (size_t i = 0; i < count; ++i)
        if (picture.pixels[4 * i + 3] != 255) return true;
    return false;
}

// On true the caller owns the pixels in `out`; on false there is nothing left for it to free.
bool decode_file(const std::string& full, Picture& out) {
    out = Picture{};
    // Only plain files: a device or a pipe would never end, or block the core thread on open.
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (file_read_picture(full.c_str(), 0, out) != 0 || !out.pixels) {
        free_picture(out);
        return false;
    }
    // The decoder hands back uncounted pixels; free_picture takes them off the counter.
    mem_counter.fetch_add(picture_bytes(out));
    if (out.kind == PICTURE_GREY) pic_grey_to_32(out);
    // Anything still not 32-bit colour after the grey conversion is refused. The size test also
    // has to come before has_clear_pixels, where a negative side would turn into a huge count.
    if (out.kind != PICTURE_COLOR || out.width <= 0 || out.height <= 0) {
        free_picture(out);
        return false;
    }
    // The decoder gives every colour picture a fourth byte, 255 where the file has no alpha:
    // only a picture that is somewhere not opaque is blended.
    out.alpha_flag = has_clear_pixels(out) ? 2 : 0;
    return true;
}

// Loads `full` into the state; the previous picture stays when the file is no picture.
void load_picture(BrowserState& state, const std::string& full) {
    if (!fits(full)) {
        log_printf("browser: path too long (%zu characters)", full.size());
        return;
    }
    // Decoding happens before the lock is taken, so a slow file does not hold up a render; only
    // the swap below is guarded.
    Picture decoded;
    if (!decode_file(full, decoded)) {
        log_printf("browser: no pic file %s", full.c_str());
        return;
    }
    Picture old;
    {
        const std::lock_guard<std::mutex> hold(browser_picture_lock);
        if (state.loaded) old = state.picture;
        state.picture = decoded;
        state.loaded = 1;
        set_path(state.file_name, full);
    }
    // Freed after the swap: the render reads pixels only under the lock, so by now none can still
    // be drawing the old ones.
    free_picture(old);
}

// Only sets the flag and ignores an index outside the listing. The caller makes sure no other
// entry carries it, since browser_find_selected stops at the first.
void select(int32_t index) {
    auto& entries = browser_listing.entries;
    if (index >= 0 && index < static_cast<int32_t>(entries.size())) entries[size_t(index)].flags |= BROWSER_SELECTED;
}

GuiMsgFnDesc tick_desc{2, browser_page_tick};
GuiCanvasDesc background_desc = panel_frame_descriptor();
GuiCanvasDesc list_desc{0, nullptr, browser_list_draw, browser_list_mouse, 0};
// The position of an item here is the index browser_button switches on, so the two must change
// together: "R" is item 4 and "add" is item 5.
GuiItems<GuiButtonRowDesc, GuiPlacedItem, 6> buttons_desc{
    {6, browser_button},
    {{0, 0, "#0a#~17~", ""},
     {4, 0, "#0a#~16~", ""},
     {8, 0, "#0a#~17~~17~", ""},
     {12, 0, "#0a#~16~~16~", ""},
     {16, 0, "#0a#R", ""},
     {20, 0, "#0a#add", ""}}};

}  // namespace

std::string browser_shown_name(const std::string& name) {
    // The cut form is 10 + 2 + 10 = 22 characters. A name of exactly 22 is cut as well and loses
    // its two middle characters to the dots.
    if (name.size() < size_t(BROWSER_NAME_CELLS)) return name;
    return name.substr(0, 10) + ".." + name.substr(name.size() - 10);
}

void browser_load_defaults(BrowserState& state) {
    // Overwrites the picture without freeing it, so a state that owns pixels goes through
    // browser_release first.
    state = BrowserState{};
    set_path(state.path, BROWSER_ROOT);
}

// Clearing `built` is what makes the next browser_page_tick read the folder again. Until then the
// listing is empty and the cursor functions find no selection.
void browser_list_free() {
    browser_listing.entries.clear();
    browser_listing.entries.shrink_to_fit();
    browser_listing.built = false;
    browser_listing.top = 0;
}

void browser_list_build(const char* path) {
    browser_list_free();
    auto& entries = browser_listing.entries;
    // Every drive stands for the one root of the file system: one entry.
    const int32_t drives = get_logical_drives() != 0 ? 1 : 0;
    if (drives) entries.push_back({"[/]", 3, BROWSER_DRIVE});
    const std::string folder = path ? path : "";
    bool named = false;
    // The search pattern must fit the path limit as well; when it does not, the listing holds at
    // most the drive entry.
    if (fits(folder + "*.*")) {
        for (DirEntry& e : dir_entries(folder + "*.*", true)) {
            named = true;
            if (e.name == ".") continue;
            BrowserEntry entry;
            // Length and flags are taken from e.name before the move below empties it.
            entry.length = static_cast<int32_t>(e.name.size());
            // ".." gets the parent flag alone, without the folder flag, so that opening it
            // shortens the path instead of appending to it.
            entry.flags = e.name == ".." ? BROWSER_PARENT : (e.is_folder ? BROWSER_FOLDER : 0);
            entry.name = std::move(e.name);
            entries.push_back(std::move(entry));
        }
    }
    browser_listing.built = true;
    browser_listing.top = 0;
    // The cursor starts on the first entry read from the folder: index 1 when the drive entry is
    // present, 0 when it is not. With an empty listing, select ignores the 0.
    select(named && static_cast<int32_t>(entries.size()) > drives ? drives : 0);
    browser_listing.redraw = 1;
}

int32_t browser_find_selected() {
    const auto& entries = browser_listing.entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].flags & BROWSER_SELECTED) return static_cast<int32_t>(i);
    return -1;
}

void browser_move(int32_t step) {
    const int32_t c = browser_find_selected();
    // No selection means no listing, or an empty one. Past this point there is at least one entry,
    // so the clamp range below is valid.
    if (c < 0) return;
    auto& entries = browser_listing.entries;
    entries[size_t(c)].flags &= uint8_t(~BROWSER_SELECTED);
    const int64_t last = static_cast<int64_t>(entries.size()) - 1;
    // The sum is taken in 64 bits and held inside the listing: from entry 5 a step of -19 lands on
    // 0.
    const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(int64_t{c} + step, 0, last));
    select(n);
    int32_t& top = browser_listing.top;
    top = std::min(top, n);
    // Scrolls just far enough to show the cursor in the last place. With top 0 and n 38, top
    // becomes 38 - 37 = 1 and entries 1 to 38 are shown.
    if (n >= top + BROWSER_SHOWN) top = std::max(n - (BROWSER_SHOWN - 1), 0);
    browser_listing.redraw = 1;
}

void browser_mark_toggle() {
    const int32_t c = browser_find_selected();
    if (c >= 0) {
        BrowserEntry& e = browser_listing.entries[size_t(c)];
        // Folders cannot be marked; nothing changed, so no redraw is asked for.
        if (e.flags & BROWSER_FOLDER) return;
        e.flags ^= BROWSER_MARKED;
    }
    browser_listing.redraw = 1;
}

void browser_open_selected(BrowserState& state) {
    const int32_t c = browser_find_selected();
    browser_listing.redraw = 1;
    if (c < 0) return;
    // A copy: opening a folder drops the listing the entry lives in.
    const BrowserEntry entry = browser_listing.entries[size_t(c)];
    const std::string path = state.path;
    if (entry.flags & BROWSER_FOLDER) {
        const std::string next = path + entry.name + "/";
        if (!fits(next)) {
            log_printf("browser: path too long (%zu characters)", next.size());
            return;
        }
        set_path(state.path, next);
        browser_list_free();
    } else if (entry.flags & BROWSER_PARENT) {
        // Cut behind the separator before the last folder; the root stays as it is.
        if (path.size() >= 2) {
            // The search starts before the closing separator. "/home/me/" has 9 characters, so it
            // starts at index 7, finds the one at 5 and keeps "/home/".
            const size_t cut = path.find_last_of('/', path.size() - 2);
            if (cut != std::string::npos) set_path(state.path, path.substr(0, cut + 1));
        }
        browser_list_free();
    } else if (entry.flags & BROWSER_DRIVE) {
        set_path(state.path, BROWSER_ROOT);
        browser_list_free();
    } else {
        // Loading a file keeps the listing, so the cursor stays where it was.
        load_picture(state, path + entry.name);
    }
    browser_listing.redraw = 1;
}

void browser_input(const InputEvent& event, BrowserState& state) {
    if (event.event_type == INPUT_KEY_DOWN && !event.ctrl) {
        switch (event.key) {
            case 'Q': browser_move(-1); break;
            case 'A': browser_move(1); break;
            // A step of BROWSER_ROWS is one whole column, so the cursor lands on the same row of
            // the neighbouring column unless the listing ends or begins first.
            case 'O': browser_move(-BROWSER_ROWS); break;
            case 'P': browser_move(BROWSER_ROWS); break;
            case 'R': browser_list_free(); break;
            case VK_SPACE:
                // Marks, then steps on, so repeated presses mark a run of files. On a folder only
                // the cursor moves.
                browser_mark_toggle();
                browser_move(1);
                break;
            default: break;
        }
    }
    if (event.enter_down) browser_open_selected(state);
    if (event.event_type == INPUT_MOUSE && event.button0) {
        const std::lock_guard<std::mutex> hold(browser_picture_lock);  // the render reads the view
        state.view_x = event.pointer_x;
        state.view_y = event.pointer_y;
    }
}

void browser_render(const BrowserState& state, uint32_t* frame) {
    if (!frame) return;
    // Cleared before any test, so a state without a picture gives an empty frame instead of
    // leftovers.
    gfx_frame_clear(frame);
    const std::lock_guard<std::mutex> hold(browser_picture_lock);
    if (!state.loaded || !state.picture.pixels) return;
    const Picture& pic = state.picture;
    // 64-bit, so that the products of view position and spare size below are computed without
    // 32-bit overflow.
    const int64_t w = screen_width, h = screen_height;
    // The view position pans a larger picture across its whole extent.
    const int32_t sx = pic.width >= w && w > 1 ? int32_t(state.view_x * (pic.width - w) / (w - 1)) : 0;
    // With a 600-line screen and a picture 1000 high, view_y 599 gives 599 * 400 / 599 = 400,
    // which puts the picture's last line at the bottom. The h > 1 test keeps the divisor from
    // being zero.
    const int32_t sy = pic.height >= h && h > 1 ? int32_t(state.view_y * (pic.height - h) / (h - 1)) : 0;
    if (pic.alpha_flag & 2) {
        gfx_frame_fill(frame, UNDER_ALPHA);
        gfx_blit_alpha(frame, 0, 0, -1, -1, pic, sx, sy, 1, 0, 255);
    } else {
        gfx_blit(frame, 0, 0, -1, -1, pic, sx, sy);
    }
}

int browser_add(BrowserState& state) {
    Picture* record = nullptr;
    {
        const std::lock_guard<std::mutex> hold(browser_picture_lock);
        if (!state.loaded || !state.picture.pixels) return 0;
        // Each record "add" gives is a cache entry, so a full list means a full cache.
        if (given_count >= IMG_CACHE_MAX) {
            log_printf("browser: image cache full, %s not added", state.file_name);
            return 0;
        }
        // The record takes over the pixel pointer, not a copy of the pixels. On a refusal only the
        // record is deleted, because the state still owns them.
        record = new Picture(state.picture);
        if (!img_cache_add(record, state.file_name, "browser")) {
            delete record;
            log_printf("browser: image cache full, %s not added", state.file_name);
            return 0;
        }
        // The pixels belong to the cache's record from here on.
        given_pictures[given_count++] = record;
        // Emptied without freeing; otherwise a later load or release would free pixels the cache
        // is using.
        state.picture = Picture{};
        state.loaded = 0;
    }
    // Sent after the lock is released: std::mutex is not recursive, so a receiver that came back
    // into a locking function here would block.
    modules_notify_picture(0, record);
    pe_picture_list_refresh();
    return 1;
}

// Can be called again without harm to the state: the first call leaves it empty, and the second
// then takes no pixels from it.
void browser_release(BrowserState& state) {
    Picture old;
    {
        const std::lock_guard<std::mutex> hold(browser_picture_lock);
        if (state.loaded) old = state.picture;
        state.picture = Picture{};
        state.loaded = 0;
    }
    free_picture(old);
}

// ---- page ----

void browser_page_tick(int32_t) {
    if (!browser_listing.built) browser_list_build(browser_state.path);
    // Tested after the build, which sets the flag, so a new listing is passed on for drawing in
    // the same tick.
    if (browser_listing.redraw) {
        list_desc.cell_countdown = gui_redraw_count;
        browser_listing.redraw = 0;
    }
}

void browser_list_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    // Blanks the path line and the 19 entry rows, so a shorter name leaves no tail of the previous
    // one.
    gui_grid_fill_rect(x + 1, y + 2, LIST_WIDTH, 20, ' ', 0);
    const std::string path(browser_state.path, strnlen(browser_state.path, BROWSER_PATH_SIZE));
    gui_printf(x + 1, y + 2, "#04#%s", path.substr(0, LIST_WIDTH).c_str());
    const auto& entries = browser_listing.entries;
    for (int32_t k = 0; k < BROWSER_SHOWN; ++k) {
        const int64_t i = int64_t{browser_listing.top} + k;
        if (i < 0 || i >= static_cast<int64_t>(entries.size())) break;
        const BrowserEntry& e = entries[size_t(i)];
        // The two digits are switched separately: "#10#" for the cursor, "#01#" for a mark, "#11#"
        // for both.
        char prefix[5] = "#00#";
        if (e.flags & BROWSER_SELECTED) prefix[1] = '1';
        if (e.flags & BROWSER_MARKED) prefix[2] = '1';
        std::string name = browser_shown_name(e.name);
        std::string line;
        if (e.flags & BROWSER_FOLDER) {
            // Only the displayed copy is put in capitals; e.name keeps its case, which opening
            // needs to build the path. The cast matters because toupper is undefined for negative
            // char values.
            for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            line = std::string("#0a#~16~") + prefix + name.substr(0, 21);
        } else if (e.flags & BROWSER_DRIVE) {
            line = std::string("#0a#~143~") + prefix + name;
        } else {
            line = prefix + name;
        }
        // Fills the left column first: k = 20 is column 1, row 1, printed at x + 24, y + 4.
        gui_print_text(x + 1 + LIST_COLUMN_CELLS * (k / BROWSER_ROWS), y + 3 + k % BROWSER_ROWS, line.c_str());
    }
}

void browser_list_mouse(int32_t, int32_t, GuiCanvasDesc*) {
    if (!gui_mouse_click && !gui_mouse_right_click && !gui_mouse_middle) return;
    // Tested before the division, which rounds towards zero and would turn -3 into cell 0.
    if (gui_mouse_x < 0 || gui_mouse_y < 0) return;
    const int32_t cx = gui_mouse_x / 8, cy = gui_mouse_y / 8;
    if (cx < 1 || cx > LIST_WIDTH || cy < 3 || cy > 21) return;
    const int32_t column = (cx - 1) / LIST_COLUMN_CELLS;
    const int32_t row = cy - 3;
    // Reverses the layout of browser_list_draw: with top 0, cell (30, 5) is column 1, row 2, hence
    // entry 19 + 2 = 21.
    const int32_t clicked = browser_listing.top + BROWSER_ROWS * column + row;
    const int32_t c = browser_find_selected();
    // Going through browser_move brings its clamping along: a click below the last name selects
    // the last entry.
    if (c >= 0) browser_move(clicked - c);
    if (gui_mouse_middle) browser_open_selected(browser_state);
    if (gui_mouse_right_click) browser_mark_toggle();
}

void browser_button(int32_t index) {
    switch (index) {
        case 0: browser_move(-1); break;
        case 1: browser_move(1); break;
        case 2: browser_move(-BROWSER_ROWS); break;
        case 3: browser_move(BROWSER_ROWS); break;
        case 4: browser_list_free(); break;
        case 5: browser_add(browser_state); break;
        default: break;
    }
}

void browser_page_build(ModuleCall& call) {
    for (GuiWindow& w : browser_pages) {
        page_reset(w);
        gui_window_init(&w, "BROWSER", 0, 0, 0, 0);
        const GuiRow rows[] = {
            {0, 0, &tick_desc},
            {0, 0, &background_desc},
            {0, 0, &list_desc},
            {1, 0, &buttons_desc},
        };
        gui_window_add_rows(&w, rows);
        gui_window_prepare(&w);
        gui_window_bind(&w);
    }
    call.gui_page = &browser_pages[0];
    call.gui_page2 = &browser_pages[1];
}

// `call` must not be null, but its state may be, so each case that uses the state tests it first.
// The block and its size are reported for every message.
int browser_tool(int message, ModuleCall* call) {
    auto* state = static_cast<BrowserState*>(call->state);
    switch (message) {
        case MSG_LOAD: browser_load_defaults(browser_state); break;
        case MSG_INPUT:
            if (state && call->input) browser_input(*call->input, *state);
            break;
        case MSG_RENDER:
            if (state && call->frame) browser_render(*state, *call->frame);
            break;
        case MSG_CLOSE:
            if (state) browser_release(*state);
            break;
        case MSG_OPEN:
        case MSG_PASTE:
            // The bytes came from another slot whose pixels that slot keeps: this slot reads
            // its own copy of the file again.
            if (state) {
                const bool had = state->loaded != 0;
                // Forgotten, not freed, and before the reload: load_picture would otherwise take
                // the other slot's pixels for its own old picture and free them. If the file can
                // no longer be read, the slot stays empty.
                state->loaded = 0;
                state->picture = Picture{};
                if (had) load_picture(*state, std::string(state->file_name, strnlen(state->file_name, BROWSER_PATH_SIZE)));
            }
            break;
        case MSG_GUI: browser_page_build(*call); break;
        default: break;
    }
    call->state_block = &browser_state;
    call->state_size = static_cast<int32_t>(sizeof(BrowserState));
    return 0;
}

void browser_reset_for_test() {
    // Frees pixels and records that the image cache borrowed, so the cache must not use those
    // entries afterwards.
    for (int32_t i = 0; i < given_count; ++i) {
        free_picture(*given_pictures[i]);
        delete given_pictures[i];
    }
    given_count = 0;
    browser_list_free();
    browser_listing.redraw = 0;
    // Release comes first because loading the defaults overwrites the picture without freeing it.
    browser_release(browser_state);
    browser_load_defaults(browser_state);
}
