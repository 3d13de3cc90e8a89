// "mk-3d": the two control pages of the model viewer: the widget table, the pages built from
// it with the GUI core, and the pages' button callbacks.
#pragma once
#include <cstdint>

#include "guikit/core/window.h"
#include "sources/model3d/mk3d.h"

enum Mk3dWidgetType : uint8_t { MK3D_FADER = 0, MK3D_INT_VALUE = 1, MK3D_BUTTON = 3, MK3D_FRAME = 7, MK3D_TOGGLE = 16 };

// One widget of a page: where it sits, what it shows and what it edits in mk3d_state.
struct Mk3dWidget {
    Mk3dWidgetType type;
    uint8_t x, y;
    uint8_t horizontal;       // faders: 1 label at the left, 0 label under the fader
    uint8_t w, h;             // faders: size in cells
    const char* label;        // faders, int values, buttons; toggles: shown while the byte is 0
    const char* label_on;     // toggles: shown while the byte is not 0
    const char* help;
    int32_t Mk3dState::*field;  // faders and int values
    uint8_t Mk3dState::*flag;   // toggles
    int32_t low, high;
    void (*callback)();         // buttons
};

constexpr int MK3D_PAGE_WIDGETS = 86;
extern const Mk3dWidget mk3d_page_widgets[MK3D_PAGE_WIDGETS];

// The two pages as GUI windows, bound to mk3d_state.
extern GuiWindow mk3d_pages[2];

// Builds page 0 or 1 from the table with the model and texture counts of now: the page frame
// first, then the table's widgets in order.
void mk3d_page_build(int page);

// Colour k (1..6) of the colours tool's shared pickers; the tool installs it, white until then.
extern void (*mk3d_shared_colour)(int k, uint8_t rgb[3]);
void mk3d_gui_copy_colours();
void mk3d_gui_stop_spin1();
void mk3d_gui_stop_spin2();
