// One poll is one step: the faders move by up to 16 per call, so their speed follows the
// frame rate of the MIDI mapper's tick.
#include "control/joystick.h"

#include "control/triggers.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/mixer_state.h"

uint32_t joystick_buttons = 0;
uint32_t joystick_buttons_prev = 0;

namespace {
constexpr int32_t CENTRE = 32767;
constexpr int32_t STEP = 2048;  // the truncation leaves 30720..34814 as a dead zone

int32_t clamp_fader(int32_t v) { return v <= 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

void joystick_apply(const JoystickPosition& p) {
    const int32_t dy = (static_cast<int32_t>(p.y) - CENTRE) / STEP;
    mixer_state.cross_fade = clamp_fader(mixer_state.cross_fade - dy);
    const int32_t dx = (static_cast<int32_t>(p.x) - CENTRE) / STEP;
    mixer_state.cross_fade2 = clamp_fader(mixer_state.cross_fade2 + dx);

    joystick_buttons = p.buttons;
    if (joystick_buttons == joystick_buttons_prev) return;
    bool down = false;
    bool up = false;
    for (int i = 0; i < 32; ++i) {
        // Only the first eight buttons count; the others read as up.
        const bool was = i < 8 && ((joystick_buttons_prev >> i) & 1u) != 0;
        const bool is = i < 8 && ((joystick_buttons >> i) & 1u) != 0;
        joystick_button_states[i] = (!was && is) ? 1 : (was && !is) ? 2 : 0;
        down = down || joystick_button_states[i] == 1;
        up = up || joystick_button_states[i] == 2;
    }
    if (down) triggers_fire(TRIGGER_JOY_BUTTON_DOWN);
    if (up) triggers_fire(TRIGGER_JOY_BUTTON_UP);
    joystick_buttons_prev = joystick_buttons;
}

void joystick_poll() {
    JoystickPosition position;
    if (!joystick_read(position)) return;
    joystick_apply(position);
}

void joystick_start() {
    if (!engine_options.interactive_mode) return;
    if (joystick_open()) log_line("> joystick < joystick 1 open: it steps faders 1 and 2");
}

void joystick_stop() { joystick_close(); }
