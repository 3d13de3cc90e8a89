// GUI state shared across layers.
#include "core/gui_shared.h"

// Defines the GUI state shared across layers as plain, non-atomic globals with their start values;
// a thumbnail cache entry of -1 forces the first draw of that panel's map.
uint8_t gui_rebuild = 0;
int32_t gui_redraw_count = 0;
uint8_t pointer_marker = 0;
int32_t pe_gui_channel = 0;
int32_t source_page_panel = 0;
int32_t source_page_slot[2] = {0, 0};
PresetsState presets_state{};
int32_t mixer_map_thumb_cache[3] = {-1, -1, -1};

void gui_shared_reset_for_test() {
    gui_rebuild = 0;
    gui_redraw_count = 0;
    pointer_marker = 0;
    pe_gui_channel = 0;
    source_page_panel = 0;
    source_page_slot[0] = source_page_slot[1] = 0;
    for (int32_t& m : mixer_map_thumb_cache) m = -1;
}
