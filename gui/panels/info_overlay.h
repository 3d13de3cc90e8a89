// The information overlay: a dense diagnostic picture of the engine's state drawn straight into
// a frame (slot sources, faders and their histories, MIDI monitor, show clock, modifiers and the
// last key, due replay events, log lines, frame rate and its graph, prompt, status flags), laid
// out on the top-left 640 x 480 pixels; plus the pointer, the volume meter and the MIDI key dump.
//
// Threads: the core thread.
#pragma once
#include <array>
#include <cstdint>

#include "core/picture.h"

constexpr int32_t INFO_FPS_HISTORY = 128;

// Roles of the overlay's twelve grey icons (pixel 0 transparent, 1 for the meter's steps).
enum InfoIcon : uint8_t {
    INFO_ICON_LOOP,
    INFO_ICON_LOOP_START,
    INFO_ICON_LOOP_END,
    INFO_ICON_ROW0,
    INFO_ICON_ROW1,
    INFO_ICON_ROW2,
    INFO_ICON_ROW4,
    INFO_ICON_ROW5,
    INFO_ICON_ROW6,
    INFO_ICON_POINTER,
    INFO_ICON_METER_ON,
    INFO_ICON_METER_OFF,
    INFO_ICON_COUNT
};

// Frame rates of the last calls, oldest first (low 8 bits of the whole rate).
extern std::array<uint8_t, INFO_FPS_HISTORY> fps_history;
// Pictures of the icons; one without pixels draws nothing.
extern std::array<Picture, INFO_ICON_COUNT> overlay_icons;

// The whole overlay: text and lines into `frame`, icons into frame_current. Advances the
// frame-rate history by one sample.
void info_overlay_draw(uint32_t* frame);
// The pointer icon (when switched on) into frame_current at the mouse less 5 pixels, then the
// overlay when switched on by hotkey or by "info_show".
void info_overlay_draw_pointer(uint32_t* frame);
// Ten volume steps into frame_current at (546 + 9i, 4): step i lit above 10i percent.
void info_level_meter();
// Every row of the MIDI key table as "name controller enabled" at (0, 8i).
void info_midi_map_dump(uint32_t* frame);
// The icons without a picture loaded from the data pack ("velmora\gui\info_*.tga", 8-bit
// grey); one that cannot be read stays empty. The pointer variant calls it once, when it first
// has something to draw.
void info_overlay_load_icons();
// The history cleared (engine start).
void info_overlay_reset();
