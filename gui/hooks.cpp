// The GUI's hooks: the shell's input handling fills the GUI event fields and routes them.
// They run on the GUI thread (the core thread in a run, the main thread on the launch
// road); other threads queue their events for it.
#include "core/hooks.h"
#include "core/input.h"
#include "core/slots.h"
#include "gui/gui.h"
#include "gui/panels/info_overlay.h"
#include "gui/panels/pe_windows.h"
#include "gui/panels/presets.h"
#include "gui/panels/viewbar.h"
#include "guikit/core/gui_core.h"
#include "mixer/mixer.h"

namespace {

void key(uint8_t key_code, uint8_t scan, uint8_t modifiers, bool down) {
    if (!down) return;  // the GUI acts on presses only
    gui_event_kind = GUI_EVENT_KEY;
    gui_key_code = key_code;
    gui_key_scan = scan;
    gui_key_ctrl = (modifiers & MOD_CTRL) ? 1 : 0;
    gui_key_alt = (modifiers & MOD_ALT) ? 1 : 0;
    gui_key_shift = (modifiers & MOD_SHIFT) ? 1 : 0;
    gui_input();
}

bool text_active() { return gui_key_capture != 0 || key_text_hook != nullptr; }

void text_char(uint8_t character, uint8_t scan) {
    if (gui_key_capture) {
        gui_event_kind = GUI_EVENT_CHAR;
        gui_key_char = character;
        gui_key_scan = scan;
        gui_input();
    } else if (key_text_hook) {
        key_text_hook(character, scan, key_text_hook_slot);
    }
}

void mouse(int32_t x, int32_t y, const uint8_t* buttons, const uint8_t* pressed, int32_t wheel) {
    gui_mouse_set_pos(x, y);
    gui_event_kind = GUI_EVENT_POINTER;
    gui_mouse_x = x;
    gui_mouse_y = y;
    gui_mouse_left = buttons[0];
    gui_mouse_right = buttons[1];
    gui_mouse_middle = buttons[2];
    gui_mouse_wheel = wheel;
    gui_mouse_click = pressed[0];
    gui_mouse_right_click = pressed[1];
    gui_input();
    // Press edges, the wheel and the middle button last one event.
    gui_mouse_click = gui_mouse_right_click = 0;
    gui_mouse_wheel = 0;
    gui_mouse_middle = 0;
}

// The preview holds the pointer only to keep its marks; the views under it still take it.
bool mouse_held() { return gui_capture != 0 && gui_capture_widget.descriptor != &viewbar_preview; }

void app_command(uint16_t) {
    gui_event_kind = GUI_EVENT_COMMAND;
    gui_input();
}

}  // namespace

void gui_install_hooks() {
    GuiHooks& h = engine_hooks.gui;
    h.info_text_clear = info_overlay_reset;
    h.info_overlay = info_overlay_draw_pointer;
    h.gui_key = key;
    h.gui_text_active = text_active;
    h.gui_text_char = text_char;
    h.gui_mouse = mouse;
    h.gui_mouse_held = mouse_held;
    h.gui_app_command = app_command;
    h.presets_launch = presets_launch;
    h.presets_gui_touch = presets_gui_touch;
    h.pe_ranges_refresh = pe_gui_set_ranges;
}
