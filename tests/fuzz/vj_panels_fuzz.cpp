// Fuzzes the VJ GUI's panels with random input: sequences of pointer moves and presses, wheel
// notches and keys go through the GUI's hooks into the running panels, with frame passes in
// between that draw what the events changed. Nothing may crash or touch memory outside the
// GUI picture and the panels' records.
#include <cstddef>
#include <cstdint>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/slots.h"
#include "gui/gui.h"
#include "gui/panels/vj_gui.h"
#include "guikit/core/gui_core.h"

namespace {
constexpr size_t EVENT_BYTES = 6;

bool start() {
    ini_add_line("display_primary=gui");
    ini_add_line("display_secondary=output");
    engine_options.gui_present = 1;
    engine_options.gui_windowed_mode = 0;
    gui_install_hooks();
    return gui_vj_start();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = start();
    if (!started) return 0;
    // Each input starts from a released pointer and the output's view.
    gui_capture = 0;
    gui_key_capture = 0;
    screen_mode = 0;
    uint8_t held[3] = {0, 0, 0};
    GuiHooks& h = engine_hooks.gui;
    for (size_t i = 0; i + EVENT_BYTES <= size; i += EVENT_BYTES) {
        const uint8_t* e = data + i;
        switch (e[0] % 4) {
            case 0: {  // pointer: position anywhere on (and just off) the picture, buttons
                const int32_t x = int32_t((e[1] | e[2] << 8) % (gui_width + 64)) - 32;
                const int32_t y = int32_t((e[3] | e[4] << 8) % (gui_height + 64)) - 32;
                uint8_t buttons[3], pressed[3];
                for (int b = 0; b < 3; ++b) {
                    buttons[b] = (e[5] >> b) & 1;
                    pressed[b] = buttons[b] && !held[b];
                    held[b] = buttons[b];
                }
                h.gui_mouse(x, y, buttons, pressed, 0);
                break;
            }
            case 1: {  // wheel at the pointer's place
                const uint8_t none[3] = {0, 0, 0};
                h.gui_mouse(gui_pointer_x, gui_pointer_y, held, none, int8_t(e[1]) % 6);
                break;
            }
            case 2:  // a key, pressed or released, with modifiers
                h.gui_key(e[1], e[2], e[3] & 7, e[4] & 1);
                if (h.gui_text_active()) h.gui_text_char(e[5], e[2]);
                break;
            default: gui_vj_frame(); break;
        }
    }
    gui_vj_frame();
    return 0;
}
