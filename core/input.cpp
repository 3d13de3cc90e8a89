// Input routing, keyboard and mouse passes, row keys.
#include "core/input.h"

#include <cstring>

#include "core/engine.h"

InputEvent input_event{};
int32_t last_key = 0;
int32_t last_scan = 0;
int32_t selected_row = 0;
std::atomic<uint8_t> control_off{0};
int32_t mouse_capture_view = -1;
int32_t mouse_area = 0;
int32_t gui_preview_column = 0;
std::atomic<uint8_t> app_state{0};
std::mutex message_lock;
KeyEvent key_queue[KEY_QUEUE_SIZE] = {};
int32_t key_queue_count = 0;
MouseState mouse_state{};
uint8_t dinput_mouse_on = 0;
const char* const selected_row_names[5] = {"down", "up", "right", "master", "downup"};

int input_mode_view() {
    static const int8_t views[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
    return screen_mode <= 8 ? views[screen_mode] : -1;
}

int input_fill_view(InputEvent& record, int view) {
    if (view < 0) view = input_mode_view();
    if (view < 0 || view >= MOUSE_VIEW_COUNT) return 0;
    record.pointer_x = record.view_x[view];
    record.pointer_y = record.view_y[view];
    record.wheel = record.view_wheel[view];
    record.button0 = static_cast<uint8_t>(record.view_button0[view]);
    record.button1 = record.view_button1[view];
    record.button2 = record.view_button2[view];
    return record.view_button0[view];
}
