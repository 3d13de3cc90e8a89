// Joystick 1 of the system over SDL's joystick layer: its two first axes as unsigned positions
// (0..65535, centre 32767 or 32768) and its first 32 buttons as a bit mask.
//
// Threads: any thread; SDL serialises its joystick calls.
#pragma once
#include <cstdint>

struct JoystickPosition {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;        // the third axis, 0 when the device has none
    uint32_t buttons = 0;  // bit 0 = button 1
};

// Opens the first joystick the system lists. False (and nothing open) when there is none or
// SDL's joystick layer cannot start.
bool joystick_open();
bool joystick_is_open();
// The open joystick's current position; false when none is open or it was unplugged.
bool joystick_read(JoystickPosition& out);
void joystick_close();  // safe when none is open

// Tests: attaches a virtual joystick of `axes` axes and `buttons` buttons, which joystick_open
// then finds first when no real one is plugged in. False when SDL refuses.
bool joystick_virtual_attach(int axes, int buttons);
// Sets an axis of the virtual joystick from an unsigned position (0..65535) or a button.
bool joystick_virtual_axis(int axis, uint32_t position);
bool joystick_virtual_button(int button, bool down);
void joystick_virtual_detach();
