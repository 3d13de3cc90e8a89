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
