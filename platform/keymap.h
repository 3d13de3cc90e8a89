// Key codes: SDL scancodes of our own windows' key events turned into the Windows virtual-key
// codes and set-1 scan codes that the engine's key tables are written in.
// Any thread (the table is constant).
#pragma once
#include <cstdint>

struct KeyCode {
    uint8_t vk;        // virtual-key code; letters and digits are their upper-case characters
    uint8_t scan;      // set-1 make code, without the 0xE0 prefix
    uint8_t extended;  // 1 for keys sent with the 0xE0 prefix (arrows, right Ctrl, keypad Enter...)
};

// The codes of the key at SDL scancode `scancode`. False (and `out` untouched) for a key that
// has no virtual-key code of its own.
bool keymap_from_scancode(int scancode, KeyCode& out);

// The SDL scancode of the left Shift key.
constexpr int KEYMAP_LEFT_SHIFT = 225;

// The SDL scancode of the key SDL calls `name` ("Return", "Escape", "Space", "A", "F5",
// "Left Ctrl"; any case). False (and `scancode` untouched) for a name SDL does not know.
bool keymap_scancode_from_name(const char* name, int& scancode);
// The key that types the printable ASCII character `c` (32..126) on a US keyboard, and
// whether Shift is held for it. False for any other character.
bool keymap_scancode_of_char(char c, int& scancode, bool& shift);
