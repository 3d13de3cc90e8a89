// Input routing, the per-frame keyboard and mouse passes, and the row keys.
#include "core/input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"

InputEvent input_event{};
int32_t last_key = 0;
int32_t last_scan = 0;
int32_t selected_row = 0;
std::atomic<uint8_t> control_off{0};
int32_t mouse_capture_view = -1;
int32_t mouse_area = 0;
int32_t gui_preview_column = 0;
int32_t gui_width = 640;
int32_t gui_height = 480;
std::atomic<uint8_t> app_state{0};
std::mutex message_lock;
KeyEvent key_queue[KEY_QUEUE_SIZE] = {};
int32_t key_queue_count = 0;
MouseState mouse_state{};
uint8_t dinput_mouse_on = 0;
const char* const selected_row_names[5] = {"down", "up", "right", "master", "downup"};

namespace {

// The GUI layout the mouse is measured in: previews 160 wide in the left column, the main
// preview 640 x 480 with the frame letterboxed into it.
constexpr int GUI_LAYOUT_HEIGHT = 480;
constexpr int COLUMN_WIDTH = 160;
constexpr int COLUMN_CELL_HEIGHT = 120;
constexpr int MAIN_PREVIEW_WIDTH = 640;

// Scan codes of the key character table and the characters without and with Shift.
constexpr uint8_t key_char_scans[] = {41, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 26, 27, 43, 39, 40, 51, 52, 53};
constexpr char key_chars[] = "`1234567890-=[]\\;',./";
constexpr char key_chars_shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
static_assert(sizeof key_char_scans == sizeof key_chars - 1, "one character per scan code");
static_assert(sizeof key_chars == sizeof key_chars_shifted, "shifted table matches");

constexpr int SCAN_MINUS = 12;
constexpr int SCAN_EQUALS = 13;
constexpr int SCAN_PERIOD = 52;

// What the previous mouse pass saw.
struct MouseMemory {
    int32_t x = 0, y = 0;
    uint8_t buttons[3] = {0, 0, 0};
};
MouseMemory mouse_prev;

bool any_button(const uint8_t (&b)[3]) { return b[0] || b[1] || b[2]; }

// The view holding the mouse was taken in the main preview (not the left column), so a drag
// that leaves the preview stays with it. Meaningful while mouse_capture_view >= 0.
bool capture_in_main = false;

// Where pixel p of a preview side `size` pixels long lands on a frame side of `frame` pixels:
// a frame pixel that preview pixel shows, the first and the last of the picture meeting the
// frame's edges. A preview smaller than the frame shows several frame pixels in one; spread
// from corner to corner, each still lands among its own.
int32_t preview_to_frame(int64_t p, int32_t size, int32_t frame) {
    if (size <= 1 || frame <= 1) return 0;
    p = std::clamp<int64_t>(p, 0, size - 1);
    if (frame <= size) return static_cast<int32_t>(p * frame / size);
    return static_cast<int32_t>(p * (frame - 1) / (size - 1));
}

// The pointer of `view` plus the mouse generator's offset, kept on the screen.
void pointer_from_view(InputEvent& record, int view) {
    record.pointer_x = record.view_x[view];
    record.pointer_y = record.view_y[view];
    const Generator& gen = mixer_state.mouse_gen;
    if (gen.output != 0 || gen.output2 != 0) {
        const int64_t px = static_cast<int64_t>(record.view_x[view]) + gen.output;
        const int64_t py = static_cast<int64_t>(record.view_y[view]) + gen.output2;
        record.pointer_x = static_cast<int32_t>(std::clamp<int64_t>(px, 0, screen_width - 1));
        record.pointer_y = static_cast<int32_t>(std::clamp<int64_t>(py, 0, screen_height - 1));
    }
}

bool is_row_key(uint8_t key, int32_t scan) {
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == VK_BACK || key == VK_SPACE ||
           scan == SCAN_PERIOD || key == VK_RETURN || key == '+' || key == '-';
}

void send_input(int slot) {
    ModuleCall call;
    slot_send(slot, MSG_INPUT, &call);
}

void send_pe_input(int channel) {
    ModuleCall call;
    pe_send(channel, MSG_INPUT, &call);
}

// "row,<modifiers>-<key>" as the recorder stores a row key.
std::string row_key_line(int row) {
    const InputEvent& e = input_event;
    std::string line = selected_row_names[row];
    line += ',';
    if (e.lctrl) line += "lctrl";
    if (e.rctrl) line += "rctrl";
    if (e.lalt) line += "lalt";
    if (e.ralt) line += "ralt";
    if (e.shift) line += "shift";
    if (e.ctrl || e.alt || e.shift) line += '-';
    if (e.key == VK_RETURN)
        line += "enter";
    else if (e.key == VK_SPACE)
        line += "space";
    else
        line += static_cast<char>(e.key);
    return line;
}

// Records a row key of rows 0-4 and routes it; row 8 routes to the tool slot. Returns
// 0 when the key is not for the selected row, 1 for a slot row, 2 for the tool slot.
int dispatch_row_key(const char* command) {
    InputEvent& e = input_event;
    if (e.scan == SCAN_MINUS) e.key = '-';
    if (e.scan == SCAN_EQUALS) e.key = '+';
    if (!is_row_key(e.key, e.scan)) return 0;
    if (selected_row >= 0 && selected_row <= 4) {
        const std::string line = row_key_line(selected_row);
        engine_hooks.control.records_append(time_now, command, line.c_str(), 1);
        input_route_selected();
        return 1;
    }
    if (selected_row == 8) {
        send_input(SLOT_TOOL);
        return 2;
    }
    return 0;
}

// Ctrl or Alt: `any` and the side bytes with their mask bits; the group bit stays while
// the other side is still held.
void track_pair(bool down, bool right, uint8_t& any, uint8_t& left_held, uint8_t& right_held, uint8_t group_bit,
                uint8_t left_bit, uint8_t right_bit) {
    InputEvent& e = input_event;
    uint8_t& side = right ? right_held : left_held;
    const uint8_t side_bit = right ? right_bit : left_bit;
    side = down ? 1 : 0;
    if (down)
        e.modifiers |= static_cast<uint8_t>(group_bit | side_bit);
    else
        e.modifiers &= static_cast<uint8_t>(~side_bit);
    any = (left_held || right_held) ? 1 : 0;
    if (!any) e.modifiers &= static_cast<uint8_t>(~group_bit);
}

void track_modifiers(uint8_t vk, bool down, bool extended) {
    InputEvent& e = input_event;
    switch (vk) {
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        track_pair(down, extended || vk == VK_RCONTROL, e.ctrl, e.lctrl, e.rctrl, MOD_CTRL, MOD_LCTRL, MOD_RCTRL);
        break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        track_pair(down, extended || vk == VK_RMENU, e.alt, e.lalt, e.ralt, MOD_ALT, MOD_LALT, MOD_RALT);
        break;
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        e.shift = down ? 1 : 0;
        if (down)
            e.modifiers |= MOD_SHIFT;
        else
            e.modifiers &= static_cast<uint8_t>(~MOD_SHIFT);
        break;
    case VK_LWIN:
    case VK_RWIN:
        e.win_down = down ? 1 : 0;
        if (down)
            e.modifiers |= MOD_WIN;
        else
            e.modifiers &= static_cast<uint8_t>(~MOD_WIN);
        break;
    case VK_RETURN:
        if (down) e.enter_down = 1;
        break;
    default: break;
    }
}

uint8_t key_character(uint8_t vk, uint8_t scan, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return shift ? vk : static_cast<uint8_t>(vk + ('a' - 'A'));
    for (size_t i = 0; i < sizeof key_char_scans; ++i)
        if (key_char_scans[i] == scan)
            return static_cast<uint8_t>(shift ? key_chars_shifted[i] : key_chars[i]);
    return vk;
}

bool is_shift(uint8_t vk) { return vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT; }

// Keys that reach neither the slots nor the hotkeys: key triggers and the overcontrol module.
void key_outside_slots() {
    engine_hooks.control.triggers_fire(3);
    const int row = overcontrol_module;
    if (row > 0 && row < MODULE_COUNT && module_registry[row].proc && module_registry[row].load_state != LOAD_OFF) {
        InputEvent copy = input_event;
        ModuleCall call;
        call.input = &copy;
        call.state = module_registry[row].default_block;
        module_registry[row].proc(MSG_INPUT, &call);
    }
    input_event.event_type = INPUT_NONE;
}

// `emulator_took`: a press of this frame already went to the PC emulator, so the rest of the
// frame's keys go only there (their modifiers still count for the presses that follow).
void handle_key(KeyEvent ev, bool& emulator_took) {
    InputEvent& e = input_event;
    bool extended = (ev.flags & 1) != 0;
    uint8_t vk = ev.vk;
    if (engine_options.mac_keyb) {
        if (vk == VK_RETURN && extended) vk = VK_RCONTROL;
        if (vk == VK_RWIN) {
            vk = VK_RMENU;
            extended = true;
        }
    }
    const bool down = ev.down != 0;
    e.key = vk;
    e.scan = ev.scan;
    e.event_type = down ? INPUT_KEY_DOWN : INPUT_KEY_UP;
    if (vk == VK_CAPITAL && down) {
        e.caps_state ^= 1;
        control_off ^= 1;
    }
    track_modifiers(vk, down, extended);
    e.key_char = key_character(vk, ev.scan, e.shift != 0);

    if (down && !is_shift(vk) && engine_hooks.sources.msdos_active()) {
        // Ctrl and the keys without a character (scan codes from 0x36 but Space and the keypad's
        // minus and plus) go over as their scan code, every other key as its character.
        const uint8_t scan = static_cast<uint8_t>(ev.scan);
        const bool by_scan = scan == 0x1D || (scan >= 0x36 && scan != 0x39 && scan != 0x4A && scan != 0x4E);
        engine_hooks.sources.msdos_key_input(by_scan ? 0 : e.key_char, by_scan ? scan : 0, e.ctrl, e.alt);
        emulator_took = true;
        return;
    }
    if (emulator_took) return;

    const bool keys_to_slots = engine_options.interactive_mode && !control_off;
    if (app_state == 0) {
        if (keys_to_slots) {
            if (gui_shown) engine_hooks.gui.gui_key(e.key, ev.scan, e.modifiers, down);
            if (down)
                key_down_dispatch();
            else
                key_up_dispatch();
        } else {
            key_outside_slots();
        }
    }

    const bool text_entry = engine_hooks.gui.gui_text_active();
    if (down && text_entry && !e.ctrl && keys_to_slots) {
        if (vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE)
            engine_hooks.gui.gui_text_char(vk, ev.scan);
        else if (e.key_char >= 32 && e.key_char <= 127)
            engine_hooks.gui.gui_text_char(e.key_char, ev.scan);
    }

    if (down && vk == VK_ESCAPE && !text_entry) {
        app_state = ini_has("fastquit") ? 2 : 1;
    } else if (down && app_state == 1) {
        if (vk == 'Y') app_state = 2;
        if (vk == 'N') app_state = 0;
    }
}

}  // namespace

bool key_queue_push(const KeyEvent& key) {
    std::lock_guard<std::mutex> lock(message_lock);
    if (key_queue_count >= KEY_QUEUE_SIZE) return false;
    key_queue[key_queue_count++] = key;
    return true;
}

int input_mode_view() {
    static const int8_t views[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
    return screen_mode <= 8 ? views[screen_mode] : -1;
}

int input_fill_view(InputEvent& record, int view) {
    if (view < 0) view = input_mode_view();
    // The four-way preview has no single view; the record keeps what it had.
    if (view < 0 || view >= MOUSE_VIEW_COUNT) return 0;
    pointer_from_view(record, view);
    record.wheel = record.view_wheel[view];
    record.button0 = static_cast<uint8_t>(record.view_button0[view]);
    record.button1 = record.view_button1[view];
    record.button2 = record.view_button2[view];
    return record.view_button0[view];
}

void input_route_view(int view) {
    if (view >= 3 && view <= 6) {
        send_input(view - 3);
        send_pe_input(view - 3);
    } else if (view == MOUSE_VIEW_TOOL) {
        send_input(SLOT_TOOL);
    }
}

void input_route_selected() {
    input_fill_view(input_event, -1);
    switch (selected_row) {
    case 0:
    case 1:
    case 2:
    case 3:
        send_input(selected_row);
        send_pe_input(selected_row);
        break;
    case 4:
        send_input(0);
        send_pe_input(0);
        send_input(1);
        send_pe_input(1);
        break;
    case 8: send_input(SLOT_TOOL); break;
    default: break;
    }
}

void key_down_dispatch() {
    const int routed = dispatch_row_key("key_down");
    if (routed == 0) engine_hooks.control.hotkeys_handle(input_event.key);
    if (routed != 2) bpm_key();
}

void key_up_dispatch() { dispatch_row_key("key_up"); }

void input_end_frame() {
    InputEvent& e = input_event;
    if (e.key) last_key = e.key;
    if (e.key || e.scan) last_scan = e.scan;
    e.event_type = INPUT_NONE;
    e.key = 0;
    e.scan = 0;
    e.wheel = 0;
    e.enter_down = 0;
    std::memset(e.joystick_buttons, 0, sizeof e.joystick_buttons);
}

void input_keyboard() {
    KeyEvent taken[KEY_QUEUE_SIZE];
    int count;
    {
        std::lock_guard<std::mutex> lock(message_lock);
        count = std::clamp(key_queue_count, 0, KEY_QUEUE_SIZE);
        std::copy(key_queue, key_queue + count, taken);
        key_queue_count = 0;
    }
    // While the PC emulator takes the keyboard every press of the frame goes to it, in order
    // (it queues them); the record keeps the first such press, as the frame's key.
    InputEvent& e = input_event;
    bool emulator_took = false;
    for (int i = 0; i < count; ++i) {
        handle_key(taken[i], emulator_took);
        if (!emulator_took) continue;
        const InputEvent first = e;
        for (++i; i < count; ++i) handle_key(taken[i], emulator_took);
        e.key = first.key, e.scan = first.scan, e.key_char = first.key_char, e.event_type = first.event_type;
    }
}

void input_mouse() {
    MouseState m;
    {
        std::lock_guard<std::mutex> lock(message_lock);
        m = mouse_state;
        mouse_state.wheel = 0;
        mouse_state.left_pressed = mouse_state.right_pressed = 0;
    }
    const int32_t gw = std::max(gui_width, 5);
    const int32_t gh = std::max(gui_height, 6);
    int32_t x, y, wheel;
    uint8_t buttons[3];
    if (dinput_mouse_on) {
        x = static_cast<int32_t>(std::clamp<int64_t>(mouse_prev.x + 2LL * m.x, 0, gw - 4));
        y = static_cast<int32_t>(std::clamp<int64_t>(mouse_prev.y + 2LL * m.y, 0, gh - 5));
        wheel = m.wheel / 120;
        buttons[0] = (m.left & 0x80) ? 1 : 0;
        buttons[1] = (m.right & 0x80) ? 1 : 0;
        buttons[2] = (m.middle & 0x80) ? 1 : 0;
    } else {
        x = std::clamp(m.x < 0 ? m.x + gw : m.x, 0, gw - 4);
        y = std::clamp(m.y < 0 ? m.y + gh : m.y, 0, gh - 5);
        wheel = m.wheel;
        buttons[0] = m.left || m.left_pressed ? 1 : 0;
        buttons[1] = m.right || m.right_pressed ? 1 : 0;
        buttons[2] = m.middle ? 1 : 0;
    }

    const bool moved = x != mouse_prev.x || y != mouse_prev.y;
    const bool buttons_changed = std::memcmp(buttons, mouse_prev.buttons, sizeof buttons) != 0;
    if (!moved && wheel == 0 && !buttons_changed) return;

    if (gui_shown) {
        uint8_t pressed[3];
        for (int i = 0; i < 3; ++i) pressed[i] = buttons[i] && !mouse_prev.buttons[i];
        engine_hooks.gui.gui_mouse(x, y, buttons, pressed, wheel);
    }

    InputEvent& e = input_event;
    const int32_t sw = std::max(screen_width, 1);
    const int32_t sh = std::max(screen_height, 1);
    const int32_t preview_height = std::max(MAIN_PREVIEW_WIDTH * sh / sw, 4);
    const int32_t preview_top = (GUI_LAYOUT_HEIGHT - preview_height) / 2;
    const int32_t main_left = gui_preview_column * COLUMN_WIDTH;
    const bool held_by_gui = engine_hooks.gui.gui_mouse_held();

    auto give_buttons = [&](int view) {
        if (wheel != 0) e.view_wheel[view] = wheel;
        e.view_button0[view] = buttons[0];
        e.view_button1[view] = buttons[1];
        e.view_button2[view] = buttons[2];
    };
    auto pointer_for_route = [&](int view) {
        // What reaches a view from here is a mouse event, whatever the frame's keys were.
        e.event_type = INPUT_MOUSE;
        const int mode_view = input_mode_view();
        pointer_from_view(e, mode_view >= 0 ? mode_view : view);
    };

    // The left column exists only where a layout draws it (the preview one column right);
    // with the preview at x = 0 that strip is the preview's own.
    const bool main_holds = capture_in_main && mouse_capture_view >= 0;
    const bool over_main = x >= main_left && x < main_left + MAIN_PREVIEW_WIDTH && y < GUI_LAYOUT_HEIGHT;
    if (!main_holds && gui_preview_column != 0 && x < COLUMN_WIDTH && y < GUI_LAYOUT_HEIGHT) {
        // Left column: slots 3, 2, 1, 0 from the top, each letterboxed into a quarter.
        mouse_area = 2;
        const int cell = y / COLUMN_CELL_HEIGHT;
        const int view = 6 - cell;
        const int32_t quarter_height = preview_height / 4;
        const int32_t start = cell * COLUMN_CELL_HEIGHT + preview_top / 4;
        const bool inside = y >= start && y < start + quarter_height;
        if (inside && (mouse_capture_view == -1 || mouse_capture_view == view)) {
            mouse_capture_view = view;
            capture_in_main = false;
            e.view_x[view] = preview_to_frame(x, COLUMN_WIDTH, sw);
            e.view_y[view] = preview_to_frame(y - start, quarter_height, sh);
            give_buttons(view);
            pointer_for_route(view);
            input_route_view(view);
            e.view_wheel[view] = 0;
        }
    } else if ((over_main || main_holds) && !held_by_gui) {
        mouse_area = 1;
        // A drag that leaves the preview stays with its view at the preview's edge, so that its
        // end and its release reach that view.
        const int32_t lx = std::clamp(x - main_left, 0, MAIN_PREVIEW_WIDTH - 1);
        const int32_t ly = std::clamp(y, 0, GUI_LAYOUT_HEIGHT - 1);
        int view = input_mode_view();
        int32_t px = lx, py = ly, width = MAIN_PREVIEW_WIDTH, height = preview_height, top = preview_top;
        if (screen_mode == 7) {
            bool right = lx >= MAIN_PREVIEW_WIDTH / 2;
            bool bottom = ly >= GUI_LAYOUT_HEIGHT / 2;
            if (main_holds) {
                // The quarter of the view the drag began in, wherever the pointer went since.
                right = mouse_capture_view == 5 || mouse_capture_view <= 2;
                bottom = mouse_capture_view == 3 || mouse_capture_view <= 2;
            }
            if (!right && !bottom)
                view = 4;
            else if (right && !bottom)
                view = 5;
            else if (!right && bottom)
                view = 3;
            else
                view = main_holds ? mouse_capture_view : e.rctrl ? 2 : (e.ralt ? 1 : 0);
            width = MAIN_PREVIEW_WIDTH / 2;
            px = std::clamp(lx - (right ? width : 0), 0, width - 1);
            py = std::clamp(ly - (bottom ? GUI_LAYOUT_HEIGHT / 2 : 0), 0, GUI_LAYOUT_HEIGHT / 2 - 1);
            height = std::max(preview_height / 2, 1);
            top = preview_top / 2;
        }
        if (view >= 0 && view < MOUSE_VIEW_COUNT && (mouse_capture_view == -1 || mouse_capture_view == view)) {
            mouse_capture_view = view;
            capture_in_main = true;
            // While a button is held, and at its release, the bands above and below the picture
            // count as its nearest row: a drag reaches the picture's edges wherever it goes.
            const bool drag = any_button(buttons) || any_button(mouse_prev.buttons);
            const bool inside = (py >= top && py < top + height) || drag;
            const bool take_position = !(gui_shown && !drag);
            if (inside && take_position) {
                e.view_x[view] = preview_to_frame(px, width, sw);
                e.view_y[view] = preview_to_frame(int64_t{py} - top, height, sh);
            }
            if (buttons[2] != mouse_prev.buttons[2])
                engine_hooks.control.records_append(time_now, "mouse_wheel_button", buttons[2] ? "1" : "0", 1);
            give_buttons(view);
            if (inside) {
                pointer_for_route(view);
                input_route_view(view);
                if (view <= 2) engine_hooks.control.fader_input_by_index(view);
            }
            e.view_wheel[view] = 0;
        }
    } else {
        mouse_area = 0;
    }

    // A press outside every view (on a page, beside the preview) holds the mouse for none: a
    // drag from there into a preview is no drag of that view.
    if (!any_button(buttons))
        mouse_capture_view = -1;
    else if (mouse_capture_view == -1)
        mouse_capture_view = MOUSE_HELD_ELSEWHERE;
    mouse_prev.x = x;
    mouse_prev.y = y;
    std::memcpy(mouse_prev.buttons, buttons, sizeof buttons);
}

void input_reset() {
    input_event = InputEvent{};
    const int32_t cx = screen_width / 2;
    const int32_t cy = screen_height / 2;
    input_event.pointer_x = cx;
    input_event.pointer_y = cy;
    for (int v = 0; v < MOUSE_VIEW_COUNT; ++v) {
        input_event.view_x[v] = cx;
        input_event.view_y[v] = cy;
    }
    mouse_capture_view = -1;
    capture_in_main = false;
}

void input_reset_for_test() {
    input_event = InputEvent{};
    mouse_capture_view = -1;
    capture_in_main = false;
    last_key = 0;
    last_scan = 0;
    selected_row = 0;
    control_off = 0;
    mouse_area = 0;
    gui_preview_column = 0;
    gui_width = 640;
    gui_height = 480;
    app_state = 0;
    {
        std::lock_guard<std::mutex> lock(message_lock);
        key_queue_count = 0;
        mouse_state = MouseState{};
    }
    dinput_mouse_on = 0;
    mouse_prev = MouseMemory{};
}
