// The painter: paints with one soft brush into the frame of the slot that holds it (tool or
// source), keeps the painting between frames and exchanges it with the fader maps.
//
// Threads: a slot's render runs on the thread that renders that slot; each slot has its own
// stamp and kept painting, so two slots holding the painter never share a buffer. The brush
// is read only after MSG_LOAD.
#pragma once
#include <cstdint>
#include <string>

#include "core/picture.h"
#include "core/registry.h"
#include "core/slots.h"

struct GuiWindow;

struct PainterState {
    int32_t last_x, last_y;  // position of the last dab
    int32_t pen_x, pen_y;    // pointer while the left button is held
    int32_t blue, green, red;
    int32_t size;            // grey levels of the brush painted, 1..256 (0..255 by keys)
    int32_t level;           // strength of a dab, 0..255
    int32_t map_mark;        // map whose thumbnail the page last showed
    uint8_t erase;           // 0 PAINT, 1 ERASE
    uint8_t alpha;           // blend with per-pixel alpha
    uint8_t clear;           // one-shot: start the next render from black
    uint8_t keep;            // keep the painting between frames
    uint8_t restore;         // the next render starts from the kept painting
    int32_t map_index;       // selected fader map
    uint8_t get, put, add, save;  // one-shot requests of the page's buttons
    uint8_t live;            // put the picture into the map every frame
};

constexpr int32_t PAINTER_BRUSH_SIDE = 512;
// The brush: an 8-bit 512 x 512 grey blob, loaded at MSG_LOAD.
extern Picture painter_brush;
// One 512 x 512 stamp per slot that can hold the painter, rebuilt before each dab.
extern Picture painter_stamp[SLOT_TOOL + 1];
extern PainterState painter_state;
extern GuiWindow painter_pages[2];

int painter_tool(int message, ModuleCall* call);
// The 256-entry ramp of a dab for the state's size, level, colour and mode, and the word
// OR-ed into every stamp pixel.
void painter_ramp(const PainterState& st, uint32_t table[256], uint32_t* or_word);
// Key (upper-case key code or typed character) as MSG_INPUT applies it.
void painter_key(PainterState& st, uint8_t key, uint8_t key_char);
// The map wheel over the thumbnail: steps the map index, wrapping both ways.
void painter_map_step(PainterState& st, int32_t delta);
// Page callbacks.
void painter_map_buttons(int32_t item);
// Brush off, stamps and kept paintings freed (tests only).
void painter_reset_for_test();
// The last map save's outcome as the page shows it ("" before any).
std::string painter_save_status();
// A brush of the test's own; painting is on when it is 512 x 512 8-bit (tests only).
void painter_brush_set_for_test(const Picture& brush);
