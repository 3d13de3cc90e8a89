// "plasma": a moving two-layer sine plasma. Two precomputed tables of 8-bit sine sums slide
// under the screen on periodic paths; each pixel is the sum of the two table values under it,
// mapped through a 256-colour ramp between two colours.
//
// Threads: the handler runs on the thread serving the slot. plasma_state is written by
// MSG_DEFAULTS (core thread) and by the page (GUI thread, between the engine's restore and
// backup of the slot's copy). The tables are shared by every slot: a rebuild fills new
// tables and swaps them in under plasma_tables_lock, and a render keeps the tables it took
// alive to its end, so no render reads a half-built or freed table.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

struct PlasmaParams {
    float s1x, s2x;  // start phases of the two horizontal waves, radians
    float s1y, s2y;  // start phases of the two vertical waves, radians
    float p1x, p2x;  // phase steps per column, radians
    float p1y, p2y;  // phase steps per row, radians
};

struct PlasmaState {
    int32_t colour1[3];  // palette entry 0: blue, green, red, 0..255
    int32_t colour2[3];  // palette end: blue, green, red, 0..255
    int32_t plasma1_tx;  // ms, period of table 1's horizontal motion; 0 acts as 1
    int32_t plasma1_ty;  // ms, table 1 vertical
    int32_t plasma2_tx;  // ms, table 2 horizontal
    int32_t plasma2_ty;  // ms, table 2 vertical
    PlasmaParams plasma1;
    PlasmaParams plasma2;
    uint8_t gen1;  // non-zero: the next render rebuilds table 1 from plasma1
    uint8_t gen2;  // table 2 from plasma2
};

constexpr int32_t PLASMA_TABLE_SIDE = 1920;  // cells; larger screens grow it to their larger side

// One table: an 8-bit Picture of side x side cells, values 0..128; freed with the record.
struct PlasmaTable {
    Picture cells;
    PlasmaTable() = default;
    PlasmaTable(const PlasmaTable&) = delete;
    PlasmaTable& operator=(const PlasmaTable&) = delete;
    ~PlasmaTable();
};
using PlasmaTableRef = std::shared_ptr<const PlasmaTable>;

extern PlasmaState plasma_state;
extern GuiWindow plasma_window;
extern std::mutex plasma_tables_lock;  // guards the two references below, not the cells
extern PlasmaTableRef plasma_table1;
extern PlasmaTableRef plasma_table2;

void plasma_defaults(PlasmaState& s);
void plasma_parse(PlasmaState& s, const char* line);
// Called with the pressed button's index: 0 requests table 1, 1 table 2.
void plasma_gen_button(int32_t index);

// Side of the tables made now: 1920, or the screen's larger side above that.
int32_t plasma_table_side();
// Fills side rows of side bytes from `cells` with one wave set.
void plasma_table_build(uint8_t* cells, int32_t side, float s1x, float s2x, float s1y, float s2y, float p1x,
                        float p2x, float p1y, float p2y);
// A new table of the current side built from `p`; null (logged) when it cannot be allocated.
PlasmaTableRef plasma_table_make(const PlasmaParams& p);
// Both tables with the load-time waves; false when one could not be allocated.
bool plasma_tables_init();
void plasma_tables_free();
// Entries 0..255 of the ramp from colour1 to colour2 (0xRRGGBB); entry 256 repeats 255.
void plasma_palette(const PlasmaState& s, uint32_t (&palette)[257]);
struct PlasmaOffsets {
    int32_t x1, y1, x2, y2;
};
PlasmaOffsets plasma_offsets(const PlasmaState& s, int32_t side, int32_t width, int32_t height, int32_t now);
// Serves the copy's rebuild requests, then draws every pixel of the frame.
void plasma_render(PlasmaState& s, uint32_t* frame);

int plasma_source(int message, ModuleCall* call);
