// GUI state shared across layers.
#include "core/gui_shared.h"

uint8_t gui_redraw_frames = 0;
uint8_t gui_buffer_count = 0;
uint8_t pointer_marker = 0;
PresetsState presets_state{};

void gui_shared_reset_for_test() {
    gui_redraw_frames = 0;
    gui_buffer_count = 0;
    pointer_marker = 0;
}
