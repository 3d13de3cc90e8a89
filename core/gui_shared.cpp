// GUI state shared across layers.
#include "core/gui_shared.h"

std::atomic<uint8_t> tgt_dirty_on{0};
uint8_t gui_redraw_frames = 0;
uint8_t gui_buffer_count = 0;
void (*gui_app_command_hook)(uint16_t command) = nullptr;

void gui_shared_reset_for_test() {
    tgt_dirty_on = 0;
    gui_redraw_frames = 0;
    gui_buffer_count = 0;
    gui_app_command_hook = nullptr;
}
