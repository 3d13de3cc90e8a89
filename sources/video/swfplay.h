// "swfplay": Flash movies in a source slot, from a list of ten banks of letter keys; further
// keys zoom, pan, play, stop and step the movie, mouse moves go on to it. The movies are played
// by the Flash host (data/flash_host.h), one player per source slot. No registry row names the
// source; with no Flash player on this system its MSG_LOAD fails.
//
// Threads: MSG_LOAD, MSG_DEFAULTS, MSG_TICK, MSG_INPUT, MSG_CLOSE, MSG_UNLOAD and MSG_GUI on the
// core thread; MSG_RENDER on the slot's render thread, which touches only the slot's player,
// its pixels and the slot's preview.
#pragma once
#include <cstdint>
#include <string>

#include "core/confman.h"
#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int SWFPLAY_MOVIE_MAX = 260;
constexpr size_t SWFPLAY_FILE_MAX = 260;  // the address, its end included

struct SwfMovie {
    std::string file;     // the list's name; after loading the local address, empty when refused
    uint8_t bank = 0;     // 0..9
    char key = 0;         // 'A'..'Z', 0 none
    uint32_t bgcolor = 0; // 0x00RRGGBB
};

struct SwfplayState {
    int32_t movie;          // loaded row, -1 none
    int32_t mouse_x, mouse_y;
    int32_t mouse_buttons;  // the mouse event's button byte
    int32_t zoom;           // percent the tick hands over; 0 means 100
    int32_t zoom_applied;
    int32_t pan_x, pan_y;   // -256..256, the panel's pad
    int32_t pan_applied_x, pan_applied_y;
    uint8_t bank;           // bank the letter keys select from
};

extern SwfplayState swfplay_defaults;
extern SwfMovie swfplay_movies[SWFPLAY_MOVIE_MAX];
extern int32_t swfplay_movie_count;
extern uint32_t* swfplay_frames[4];
extern Picture swfplay_previews[4];
extern uint8_t swfplay_preview_fresh[4];
extern GuiWindow swfplay_panel;
extern ConfmanDesc swfplay_list_desc;

// Reads the movie list into swfplay_movies (from the pack's "swfplay\" folder) and turns each
// name into its local address; refused names keep their row with an empty file.
void swfplay_read_list();
// The list's record text into a row: "bank key file bgcolor=HEX".
SwfMovie swfplay_parse_record(std::string_view line);
// The address of a list name: "file://" + start folder + "/dat/swfplay/" + name; empty (with
// a log line) for remote addresses, names leaving the folder, and addresses of 260 or more.
std::string swfplay_movie_address(const std::string& name, const std::string& start_folder);

int swfplay_source(int message, ModuleCall* call);
