// The picture browser: walks the file system's folders, loads one picture file into its slot,
// shows it full-frame and hands it to the image cache ("add"), announced to every module.
//
// Paths are the system's own ('/' separated, absolute). The single drive entry "[/]" stands
// for the root. Listings are read once per folder, sorted by name.
//
// Threads: input, the page and "add" run on the core thread (the page on the GUI thread
// that serves it); a render worker may draw the slot at the same time. A picture is swapped
// into a state under browser_picture_lock and the render draws under it, so it never reads
// pixels that a load frees.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"

struct GuiWindow;
struct GuiCanvasDesc;
struct InputEvent;

constexpr int32_t BROWSER_PATH_SIZE = 2048;  // bytes of a path field, the end byte included
constexpr int32_t BROWSER_SHOWN = 38;        // entries shown: two columns of BROWSER_ROWS
constexpr int32_t BROWSER_ROWS = 19;
constexpr int32_t BROWSER_NAME_CELLS = 22;   // a longer name is shortened to this
constexpr const char* BROWSER_ROOT = "/";

enum : uint8_t {
    BROWSER_FOLDER = 1,
    BROWSER_DRIVE = 2,
    BROWSER_PARENT = 4,  // "..": replaces every other flag of the entry
    BROWSER_MARKED = 0x10,
    BROWSER_SELECTED = 0x20,  // the cursor
};

struct BrowserState {
    char path[BROWSER_PATH_SIZE];       // current folder, always ending in '/'
    char file_name[BROWSER_PATH_SIZE];  // folder and name of the picture last loaded
    uint8_t loaded;                     // `picture` holds pixels this state owns
    Picture picture;                    // 32-bit; alpha_flag 2 when the file had an alpha channel
    int32_t view_x, view_y;             // mouse in frame pixels, last seen with the left button held
};

struct BrowserEntry {
    std::string name;
    int32_t length = 0;
    uint8_t flags = 0;
};

// One listing for the whole program, shared by every slot and both pages.
struct BrowserListing {
    bool built = false;  // false until built and after every drop
    std::vector<BrowserEntry> entries;
    int32_t top = 0;  // first entry shown by the page
    uint8_t redraw = 0;
};

extern BrowserState browser_state;
extern BrowserListing browser_listing;
extern GuiWindow browser_pages[2];
extern std::mutex browser_picture_lock;

int browser_tool(int message, ModuleCall* call);

void browser_load_defaults(BrowserState& state);
void browser_list_build(const char* path);
void browser_list_free();
void browser_move(int32_t step);
void browser_mark_toggle();
int32_t browser_find_selected();
void browser_open_selected(BrowserState& state);
void browser_input(const InputEvent& event, BrowserState& state);
void browser_render(const BrowserState& state, uint32_t* frame);
// "add": the state's picture goes to the image cache and is announced. A full cache refuses:
// logged, the picture stays with the state. Returns 1 when added.
int browser_add(BrowserState& state);
// A state whose pixels it owns gives them back (the slot closes).
void browser_release(BrowserState& state);

// The name as the list shows it: whole below 22 characters, else the first 10, "..", the last 10.
std::string browser_shown_name(const std::string& name);

// Page callbacks.
void browser_page_tick(int32_t bit);
void browser_list_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);
void browser_list_mouse(int32_t x, int32_t y, GuiCanvasDesc* desc);
void browser_button(int32_t index);
void browser_page_build(ModuleCall& call);

// Listing dropped and own block cleared (tests only).
void browser_reset_for_test();
