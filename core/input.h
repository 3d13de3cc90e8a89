// Input routing: the shared input record, the eight mouse views, the per-frame keyboard
// and mouse passes and the row keys of the selected slot row. Key codes are Windows
// virtual-key codes and set-1 scan codes (the shell maps its own key events to them).
//
// Threads: the UI thread appends to key_queue and writes mouse_state under message_lock;
// everything else here runs on the core thread between the window events and the time
// step. Render workers never touch input_event directly: every handler call gets a copy.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

constexpr int MOUSE_VIEW_COUNT = 8;
// Views 0-2 address faders 3, 1 and 2; views 3-6 source slots 0-3 (view = slot + 3); 7 the tool slot.
constexpr int MOUSE_VIEW_TOOL = 7;

// Bits of InputEvent::modifiers.
enum : uint8_t {
    MOD_SHIFT = 1,
    MOD_CTRL = 2,
    MOD_LCTRL = 4,
    MOD_RCTRL = 8,
    MOD_ALT = 16,
    MOD_LALT = 32,
    MOD_RALT = 64,
    MOD_WIN = 128,
};

// Kinds of InputEvent::event_type.
enum : int32_t {
    INPUT_NONE = -1,
    INPUT_KEY_UP = 1,
    INPUT_KEY_DOWN = 2,
    INPUT_MOUSE = 3,     // the mouse routed into a view, and the state-script mouse commands
    INPUT_MIDI_CC = 4,   // a MIDI controller changed (MIDI mapper)
    INPUT_MIDI_NOTE = 5, // a MIDI note arrived (MIDI mapper)
};

// Windows virtual-key codes the engine uses by name.
enum : uint8_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,  // Alt
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_SNAPSHOT = 0x2C,  // Print Screen
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
};

// One relative MIDI controller of a slot's group (MIDI mapper).
struct MidiRelative {
    int8_t step;      // signed delta -64..63
    uint8_t changed;  // 1 when it moved this frame
};

// The MIDI controllers as the mapper last saw them. Only while one change is processed is
// its controller's `seen` entry 1, so a key reads a value only during its own change.
struct MidiControllers {
    uint8_t last_controller;  // controller of the change processed now or last
    uint8_t last_value;
    uint8_t last_note;        // last MIDI note event
    uint8_t last_velocity;
    uint8_t values[256];      // last value per controller (low 8 bits of a replayed value)
    uint8_t seen[256];        // 1 while that controller's change is processed
};

struct InputEvent {
    int32_t event_type;       // INPUT_*; -1 again at the end of each frame
    uint8_t key;              // virtual-key code; letters and digits as upper-case characters
    uint8_t key_char;         // character after Shift and the key character table
    int32_t scan;             // scan code
    uint8_t modifiers;        // MOD_* mask
    uint8_t ctrl, lctrl, rctrl;  // Ctrl held: either, left, right
    uint8_t alt, lalt, ralt;     // Alt held: either, left, right
    uint8_t enter_down;       // Enter went down this frame
    uint8_t shift;            // Shift held
    uint8_t caps_state;       // Caps Lock toggle
    uint8_t win_down;         // Windows key held (the beat-clock modifier)
    int32_t pointer_x, pointer_y;  // pointer in frame pixels for the receiving view
    int32_t view_x[MOUSE_VIEW_COUNT], view_y[MOUSE_VIEW_COUNT];
    uint8_t button0, button1;      // buttons for the receiving view
    int32_t view_button0[MOUSE_VIEW_COUNT];
    uint8_t view_button1[MOUSE_VIEW_COUNT];
    int32_t wheel;                 // wheel steps for the receiving view; 0 again each frame
    uint8_t button2;               // third (wheel) button for the receiving view
    int32_t view_wheel[MOUSE_VIEW_COUNT];
    uint8_t view_button2[MOUSE_VIEW_COUNT];
    // Filled by the MIDI mapper and the joystick reader.
    MidiControllers midi_controllers;
    // Per source slot, eight relative controllers; `changed` is 1 only during the change.
    MidiRelative midi_relative[4][8];
    uint8_t midi_notes[128];           // notes that arrived this frame
    int32_t joystick_count;
    uint8_t joystick_buttons[32];      // cleared at the end of each frame
};

extern InputEvent input_event;  // core thread

// Keyboard and slot-row state (core thread).
extern int32_t last_key;         // the last key of a frame
extern int32_t last_scan;
extern int32_t selected_row;     // 0-3 one source slot, 4 "down" and "up" together, 8 the tool slot
extern std::atomic<uint8_t> control_off;  // keyboard control off (Caps Lock); the UI thread reads it
extern int32_t mouse_capture_view;  // view holding the mouse while a button is down, -1 none
constexpr int32_t MOUSE_HELD_ELSEWHERE = -2;  // mouse_capture_view: held since a press outside every view
extern int32_t mouse_area;          // 0 outside, 1 main preview, 2 left slot column
extern int32_t gui_preview_column;  // column (of 160 pixels) where the main preview starts
extern int32_t gui_width;           // size of the GUI target picture, pixels (start 640 x 480)
extern int32_t gui_height;

// 0 running, 1 quit asked (Y confirms, N cancels), 2 quit. Written by the UI and core threads.
extern std::atomic<uint8_t> app_state;

// ---- Shared with the UI thread, under message_lock ----
extern std::mutex message_lock;

// One queued key, as the shell's key hook saw it.
struct KeyEvent {
    uint8_t down;   // 1 press, 0 release
    uint8_t scan;   // low 8 bits of the scan code
    uint8_t flags;  // bit 0: extended key
    uint8_t vk;     // low 8 bits of the virtual-key code
};
constexpr int KEY_QUEUE_SIZE = 128;
extern KeyEvent key_queue[KEY_QUEUE_SIZE];
extern int32_t key_queue_count;  // 0..128
// Appends a key under message_lock; a full queue drops it (false). UI thread.
bool key_queue_push(const KeyEvent& key);

// The mouse as the window events left it: client position, wheel in notches of 120 (or
// steps with the relative mouse), buttons 0/1 (or 0/128 with the relative mouse).
struct MouseState {
    int32_t x, y, wheel, left, right, middle;
    // A press since the last reading: a click whose release came before the frame read the
    // buttons still counts as one press.
    uint8_t left_pressed = 0, right_pressed = 0;
};
extern MouseState mouse_state;
extern uint8_t dinput_mouse_on;  // relative mouse reading; nothing switches it on

// Row names of selected rows 0-4 in recorded key lines.
extern const char* const selected_row_names[5];

// The view of the current screen mode: 0->0, 1->3, 2->4, 3->5, 4->6, 5->1, 6->2, 7->-1, 8->7.
int input_mode_view();
// Copies view `view` (-1: the screen mode's view) into the record's pointer, wheel and
// button fields, adding the mouse generator's offset. Returns the view's left button.
int input_fill_view(InputEvent& record, int view);
// MSG_INPUT for a view: 3-6 the slot's module and its channel's posteffects; 7 the tool slot.
void input_route_view(int view);
// The screen mode's view into input_event, then MSG_INPUT to the slots of selected_row.
void input_route_selected();
// The row keys of the selected row for a press or a release.
void key_down_dispatch();
void key_up_dispatch();
// End of the frame's input (engine_tick).
void input_end_frame();
// The per-frame passes, keyboard first (core thread).
void input_keyboard();
void input_mouse();

// input_event cleared, pointer and every view at the screen centre (engine start-up).
void input_reset();
// Back to the program's start state (a zero record, no engine_init yet), queues emptied (tests only).
void input_reset_for_test();
