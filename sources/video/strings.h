// "strings": strings that vibrate with the music, 3D curves shaped by a short history of the
// spectrum and seen in perspective. Type 0: five strings into the distance, then the GL output
// shader 2 ("fgpu") or 4 ("sgpu") is asked for; any other type: one thick string with spikes
// over a moving dotted mesh.
//
// Threads: MSG_DEFAULTS, MSG_PARSE and MSG_GUI on the core thread (they write the template and
// the page); MSG_RENDER on the slot's render thread, touching only the slot's state copy and
// frame (the triangle fill uses the slot's render context). The random generator reseeded by a
// single-string frame is the rendering thread's own.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

constexpr int STRINGS_ROWS = 5;
constexpr int STRINGS_ROW_SIZE = 256;
constexpr int STRINGS_CONTROL_POINTS = 98;
constexpr int STRINGS_CHAIN_POINTS = 193;
constexpr int STRINGS_CHAIN_ROOM = 196;

struct StringPoint {
    float x, y, z;
};

struct StringCurve {
    int32_t point_count;                     // points stored: 193
    float segment_count;                     // quadratic segments walked: 95.0
    StringPoint points[STRINGS_CHAIN_ROOM];  // chain: P0, then P(k+1) and a midpoint per segment
};

struct StringsState {
    int32_t type;       // 0 five strings, any other value one string
    int32_t type_time;  // time_now (ms) of the last "type" line or MSG_DEFAULTS
    int32_t fade;       // single string's spikes: 0 sweep in, else grow
    float history[STRINGS_ROWS][STRINGS_ROW_SIZE];  // spectrum history, newest values first
    StringCurve curves[STRINGS_ROWS];               // rebuilt every frame
};

extern StringsState strings_defaults;
extern GuiWindow strings_panel;

// Fills `curve` from a history row: control point i as the table of the layout (1 single
// string, 0 five strings), displacement amplitude 100 x amplitude; a and b offset x and y.
void strings_build_curve(StringCurve& curve, float a, float b, const float* row, float amplitude, int layout);
// The mesh's last grid line along a screen side of `size` pixels: nodes stand at 0, 32, ...
// while below the size (-32 when the side is empty).
int32_t strings_mesh_last(int32_t size);
// One frame of the slot: history, curves, drawing and (five strings) the shader request.
void strings_render(ModuleCall* call);

int strings_source(int message, ModuleCall* call);
