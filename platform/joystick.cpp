// SDL joysticks: axis values -32768..32767 become 0..65535 positions.
#include "platform/joystick.h"

#include <SDL.h>

namespace {
SDL_Joystick* opened = nullptr;
SDL_Joystick* virtual_stick = nullptr;
// Stays -1 or negative while nothing is attached, which joystick_virtual_detach tests.
int virtual_index = -1;

bool start_layer() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) return true;
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

// Widened before the shift, so the sum cannot overflow: -32768 gives 0, 0 gives 32768, 32767 gives
// 65535.
uint32_t position_of(Sint16 value) { return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768); }
// The inverse of position_of. Without the clamp, 65536 would become 32768, one more than a Sint16
// holds.
Sint16 value_of(uint32_t position) {
    if (position > 65535) position = 65535;
    return static_cast<Sint16>(static_cast<int32_t>(position) - 32768);
}
}  // namespace

bool joystick_open() {
    if (opened != nullptr) return true;
    if (!start_layer()) return false;
    if (SDL_NumJoysticks() <= 0) return false;
    opened = SDL_JoystickOpen(0);
    return opened != nullptr;
}

bool joystick_is_open() { return opened != nullptr; }

bool joystick_read(JoystickPosition& out) {
    if (opened == nullptr) return false;
    // Refreshes the state here, so a reading does not depend on someone pumping SDL events.
    SDL_JoystickUpdate();
    // An unplugged stick stays in `opened`, and joystick_open keeps returning true; call
    // joystick_close before opening another.
    if (SDL_JoystickGetAttached(opened) != SDL_TRUE) return false;
    const int axes = SDL_JoystickNumAxes(opened);
    // A missing x or y axis reads as centred, a missing third axis as 0.
    out.x = axes > 0 ? position_of(SDL_JoystickGetAxis(opened, 0)) : 32768;
    out.y = axes > 1 ? position_of(SDL_JoystickGetAxis(opened, 1)) : 32768;
    out.z = axes > 2 ? position_of(SDL_JoystickGetAxis(opened, 2)) : 0;
    out.buttons = 0;
    const int buttons = SDL_JoystickNumButtons(opened);
    // The mask has 32 bits; further buttons are ignored.
    for (int b = 0; b < buttons && b < 32; ++b) {
        if (SDL_JoystickGetButton(opened, b) != 0) out.buttons |= 1u << b;
    }
    return true;
}

void joystick_close() {
    if (opened != nullptr) SDL_JoystickClose(opened);
    opened = nullptr;
}

bool joystick_virtual_attach(int axes, int buttons) {
    if (!start_layer()) return false;
    virtual_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
    if (virtual_index < 0) return false;
    virtual_stick = SDL_JoystickOpen(virtual_index);
    // When only the open fails, virtual_index stays set, so joystick_virtual_detach can still
    // remove the device.
    return virtual_stick != nullptr;
}

bool joystick_virtual_axis(int axis, uint32_t position) {
    return virtual_stick != nullptr && SDL_JoystickSetVirtualAxis(virtual_stick, axis, value_of(position)) == 0;
}

bool joystick_virtual_button(int button, bool down) {
    return virtual_stick != nullptr &&
           SDL_JoystickSetVirtualButton(virtual_stick, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

void joystick_virtual_detach() {
    // The handle is closed before its device is taken away.
    if (virtual_stick != nullptr) SDL_JoystickClose(virtual_stick);
    virtual_stick = nullptr;
    if (virtual_index >= 0) SDL_JoystickDetachVirtual(virtual_index);
    virtual_index = -1;
}
