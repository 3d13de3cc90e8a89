// "jscode": the procedure, defaults, parameter lines, input and pages; see jscode.h.
#include "sources/jscode/jscode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "core/timing.h"
#include "sources/jscode/jscode_editor.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"
#include "sources/param_rows.h"

JscodeState jscode_block;
GuiWindow jscode_page[2];
GuiPictureDesc* jscode_fft_widgets[2];

namespace {
struct IntKey {
    const char* key;
    int32_t JscodeState::*field;
    int32_t low, high;
};
// The plain keys between "slot" and "mouse_x", in save order.
constexpr IntKey int_keys_a[] = {
    {"slider1", &JscodeState::slider1, 0, 1024}, {"slider2", &JscodeState::slider2, 0, 1024},
    {"slider3", &JscodeState::slider3, 0, 1024},
};
struct ByteKey {
    const char* key;
    uint8_t JscodeState::*field;
};
constexpr ByteKey byte_keys[] = {
    {"button1", &JscodeState::button1}, {"button2", &JscodeState::button2}, {"button3", &JscodeState::button3}};
constexpr IntKey int_keys_b[] = {
    {"value1", &JscodeState::value1, 0, 999},      {"value2", &JscodeState::value2, 0, 999},
    {"fft_start", &JscodeState::fft_start, 0, 127}, {"fft_end", &JscodeState::fft_end, 0, 127},
    {"fft_mul", &JscodeState::fft_mul, 1024, 131072}, {"fft_blur", &JscodeState::fft_blur, 0, 1024},
};

void set_rgb(int32_t (&bgr)[3], int32_t red, int32_t green, int32_t blue) {
    bgr[0] = blue;
    bgr[1] = green;
    bgr[2] = red;
}

bool valid_slot(int c) { return c >= 0 && c < JSCODE_SLOTS; }

void flip(uint8_t& flag) { flag = flag ? 0 : 1; }

void toggle_editor(JscodeState& s, int c) {
    flip(s.editor_on);
    std::lock_guard<std::mutex> hold(jscode_texts_lock);
    const int n = clamp_int(s.slot, 0, JSCODE_SCRIPT_COUNT - 1);
    if (s.editor_on) {
        jscode_editor_take_keys(c);
        jscode_grid_load_locked(c, n);
        s.editor_slot = n;
    } else {
        jscode_write_back_locked(c, n);
        jscode_editor_release_keys(-1);
    }
}

void ctrl_key(JscodeState& s, int c, uint8_t key) {
    switch (key) {
        case '1': flip(s.button1); return;
        case '2': flip(s.button2); return;
        case '3': flip(s.button3); return;
        case 'A': case 'D': case 'W': case 'S': case 'I': case 'Y':
            jscode_editor_ctrl_key(c, key);
            return;
        case 'C': toggle_editor(s, c); return;
        case 'L': s.samples = 0; return;
        case 'M': s.slot = (clamp_int(s.slot, 0, 25) + 1) % JSCODE_SCRIPT_COUNT; return;
        case 'N': s.slot = s.slot <= 0 ? JSCODE_SCRIPT_COUNT - 1 : clamp_int(s.slot, 0, 25) - 1; return;
        case 'R':
            jscode_editor_get_text(c, run_text[c], JSCODE_RUN_BYTES);
            s.init = 1;
            return;
        case 'X':
            flip(s.replay);
            if (s.replay) {
                s.replay_index = 0;
                s.replay_origin = time_now.load();
            }
            return;
        case 'Z':
            flip(s.record);
            if (!s.record && s.samples > 0) {
                const int32_t last = mouse_track[c][clamp_int(s.samples, 1, JSCODE_TRACK_POINTS) - 1].ms;
                s.tail_pause = time_now.load() - s.record_start - last;
            }
            return;
        default: return;
    }
}

void midi_turn(JscodeState& s, const InputEvent& e, int c) {
    struct Target {
        int32_t JscodeState::*field;
        int32_t step, step_ctrl, low, high;
    };
    static constexpr Target plain[3] = {{&JscodeState::slider1, 2, 8, 0, 1024},
                                        {&JscodeState::slider2, 2, 8, 0, 1024},
                                        {&JscodeState::slider3, 2, 8, 0, 1024}};
    static constexpr Target with_alt[3] = {{&JscodeState::fft_mul, 256, 1024, 1024, 131072},
                                           {&JscodeState::fft_blur, 4, 16, 0, 1023},
                                           {&JscodeState::value1, 1, 8, 0, 999}};
    for (int k = 0; k < 3; ++k) {
        const MidiRelative& m = e.midi_relative[c][k];
        if (!m.changed) continue;
        const Target& t = e.lalt ? with_alt[k] : plain[k];
        const int64_t next = int64_t{s.*t.field} + int64_t{m.step} * (e.lctrl ? t.step_ctrl : t.step);
        s.*t.field = static_cast<int32_t>(next < t.low ? t.low : next > t.high ? t.high : next);
    }
}
}  // namespace

void jscode_defaults(JscodeState& s, int c) {
    std::memset(&s, 0, sizeof s);
    s.editor_slot = -1;
    s.init = 1;
    s.fft_mul = 1024;
    s.fft_end = 127;
    s.mouse_x = screen_width / 2;
    s.mouse_y = screen_height / 2;
    set_rgb(s.col1, 255, 255, 255);
    set_rgb(s.col2, 255, 128, 0);
    set_rgb(s.editor_colour, 48, 255, 48);
    if (!valid_slot(c)) return;
    run_text[c][0] = 0;
    jscode_pen_defaults(&jscode_contexts[c]);
}

void jscode_save(const JscodeState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& line) { param_save_line(call, line); };
    auto num = [&](const char* key, int32_t v) { put(std::string(key) + "," + std::to_string(v)); };
    num("slot", s.slot);
    for (const IntKey& k : int_keys_a) num(k.key, s.*k.field);
    for (const ByteKey& k : byte_keys) num(k.key, s.*k.field ? 1 : 0);
    for (const IntKey& k : int_keys_b) num(k.key, s.*k.field);
    num("mouse_x", s.mouse_x);
    num("mouse_y", s.mouse_y);
    num("time_shift", s.time_shift);
    char line[96];
    std::snprintf(line, sizeof line, "col1,%d,%d,%d", s.col1[2], s.col1[1], s.col1[0]);
    put(line);
    std::snprintf(line, sizeof line, "col2,%d,%d,%d", s.col2[2], s.col2[1], s.col2[0]);
    put(line);
}

void jscode_parse(JscodeState& s, int c, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "slot") {
        s.slot = atoi_clamped(value, 0, JSCODE_SCRIPT_COUNT - 1);
        if (valid_slot(c)) {
            std::lock_guard<std::mutex> hold(jscode_texts_lock);
            std::snprintf(run_text[c], JSCODE_RUN_BYTES, "%s", script_texts[s.slot]);
        }
        s.init = 1;
        return;
    }
    for (const IntKey& k : int_keys_a)
        if (key == k.key) s.*k.field = atoi_clamped(value, k.low, k.high);
    for (const ByteKey& k : byte_keys)
        if (key == k.key) s.*k.field = static_cast<uint8_t>(parse_on_off(value));
    for (const IntKey& k : int_keys_b)
        if (key == k.key) s.*k.field = atoi_clamped(value, k.low, k.high);
    if (key == "mouse_x") {
        s.mouse_x = decimal_value(value);
        s.mouse_in = 1;
        if (valid_slot(c)) input_event.view_x[c + 3] = s.mouse_x;
    } else if (key == "mouse_y") {
        s.mouse_y = atoi_clamped(value, 0, screen_height - 1);
        if (valid_slot(c)) input_event.view_y[c + 3] = s.mouse_y;
    } else if (key == "time_shift") {
        s.time_shift = atoi_clamped(value, 0, 1024);
    } else if (key == "col1" || key == "col2") {
        int32_t(&bgr)[3] = key == "col1" ? s.col1 : s.col2;
        set_rgb(bgr, decimal_value(value), decimal_value(csv_third_field(line)),
                decimal_value(csv_fourth_field(line)));
    }
}

void jscode_input(ModuleCall& call) {
    auto* s = static_cast<JscodeState*>(call.state);
    const int c = call.slot;
    if (!s || !call.input || !valid_slot(c)) return;
    const InputEvent& e = *call.input;
    if (e.event_type == INPUT_KEY_DOWN) {
        if (e.ctrl) ctrl_key(*s, c, e.key);
    } else if (e.event_type == INPUT_MOUSE) {
        if (e.button1) {
            jscode_editor_place(c, e.pointer_x, e.pointer_y);
        } else if (e.button0) {
            s->mouse_in = 1;
            s->mouse_x = e.pointer_x;
            s->mouse_y = e.pointer_y;
            if (s->record && s->samples >= 0 && s->samples < JSCODE_TRACK_POINTS) {
                const int32_t now = time_now.load();
                if (s->samples == 0) s->record_start = now;
                mouse_track[c][s->samples] = {e.pointer_x, e.pointer_y, now - s->record_start};
                s->samples += 1;
            }
        }
    } else if (e.event_type == INPUT_MIDI_CC) {
        midi_turn(*s, e, c);
    }
}

namespace {
// One page's descriptors; the bound page keeps pointers into them.
struct PageRecords {
    GuiCanvasDesc frame;
    GuiMsgFnDesc refresh;
    GuiPictureDesc fft;
    GuiFaderDesc faders[6];
    GuiToggleDesc toggles[7];
    GuiIntDesc values[4];
    GuiItems<GuiButtonRowDesc, GuiPlacedItem, 4> buttons;
    GuiTextFnDesc label;
    GuiItems<GuiChoiceDesc, GuiTextItem, 2> replay;
    GuiColourDesc colours[3];
    GuiXyPadDesc pad;
};
PageRecords records[2];

constexpr const char* HELP = "^HELP^";

GuiFaderDesc fader(const char* label, int32_t min, int32_t max, int32_t* value, uint8_t layout) {
    GuiFaderDesc d = page_fader(label, 3, min, max, value, "");
    d.layout = layout;
    return d;
}

GuiToggleDesc toggle(uint8_t* flag, const char* off, const char* on) { return {flag, -1, off, HELP, on, HELP}; }

void build_page(int index) {
    GuiWindow& page = jscode_page[index];
    PageRecords& r = records[index];
    JscodeState& s = jscode_block;
    page_reset(page);
    gui_window_init(&page, "JSCODE", 0, 0, 0, 0);
    r.frame = panel_frame_descriptor();
    gui_window_add(&page, 0, 0, &r.frame);
    r.refresh = GuiMsgFnDesc{2, jscode_fft_graph};
    gui_window_add(&page, 0, 0, &r.refresh);
    r.fft = GuiPictureDesc{&fft_pictures[0], HELP, jscode_fft_pick, nullptr, -1};
    gui_window_add(&page, 24, 3, &r.fft);
    jscode_fft_widgets[index] = &r.fft;
    struct F {
        int32_t x, y;
        const char* label;
        int32_t* value;
        int32_t min, max;
        uint8_t layout;
    };
    const F faders[6] = {{41, 3, "mul", &s.fft_mul, 1024, 131072, 0}, {45, 3, "b", &s.fft_blur, 0, 1023, 0},
                         {1, 3, " 1", &s.slider1, 0, 1024, 0},         {5, 3, " 2", &s.slider2, 0, 1024, 0},
                         {9, 3, " 3", &s.slider3, 0, 1024, 0},         {30, 14, "tsh", &s.time_shift, 0, 1024, 1}};
    for (int i = 0; i < 6; ++i) {
        r.faders[i] = fader(faders[i].label, faders[i].min, faders[i].max, faders[i].value, faders[i].layout);
        if (faders[i].layout == 1) r.faders[i].height = 1;
        if (i < 5) gui_window_add(&page, faders[i].x, faders[i].y, &r.faders[i]);
    }
    static const std::string on_off[7][2] = {
        {std::string("btn 1") + PAGE_TOGGLE_OFF, std::string("btn 1") + PAGE_TOGGLE_ON},
        {std::string("btn 2") + PAGE_TOGGLE_OFF, std::string("btn 2") + PAGE_TOGGLE_ON},
        {std::string("btn 3") + PAGE_TOGGLE_OFF, std::string("btn 3") + PAGE_TOGGLE_ON},
        {std::string("record") + PAGE_TOGGLE_OFF, std::string("record") + PAGE_TOGGLE_ON},
        {std::string("replay") + PAGE_TOGGLE_OFF, std::string("replay") + PAGE_TOGGLE_ON},
        {std::string("realtime") + PAGE_TOGGLE_OFF, std::string("realtime") + PAGE_TOGGLE_ON},
        {std::string("tfx") + PAGE_TOGGLE_OFF, std::string("tfx") + PAGE_TOGGLE_ON},
    };
    r.toggles[0] = toggle(&s.button1, on_off[0][0].c_str(), on_off[0][1].c_str());
    gui_window_add(&page, 13, 3, &r.toggles[0]);
    r.toggles[1] = toggle(&s.button2, on_off[1][0].c_str(), on_off[1][1].c_str());
    gui_window_add(&page, 13, 5, &r.toggles[1]);
    r.toggles[2] = toggle(&s.button3, on_off[2][0].c_str(), on_off[2][1].c_str());
    gui_window_add(&page, 13, 7, &r.toggles[2]);
    r.values[0] = GuiIntDesc{" val1", 0, 999, &s.value1, -1, "^DESC^", -1};
    gui_window_add(&page, 13, 9, &r.values[0]);
    r.values[1] = GuiIntDesc{" val2", 0, 999, &s.value2, -1, "^DESC^", -1};
    gui_window_add(&page, 13, 11, &r.values[1]);
    r.values[2] = GuiIntDesc{" slot", 0, JSCODE_SCRIPT_COUNT - 1, &s.slot, -1, "^DESC^", -1};
    gui_window_add(&page, 1, 0, &r.values[2]);
    r.buttons.head = GuiButtonRowDesc{4, jscode_page_buttons};
    r.buttons.items[0] = GuiPlacedItem{0, 0, "~175~save~134~", HELP};
    r.buttons.items[1] = GuiPlacedItem{7, 0, "~175~save all~134~", HELP};
    r.buttons.items[2] = GuiPlacedItem{20, 0, "~175~load~134~", HELP};
    r.buttons.items[3] = GuiPlacedItem{28, 0, "MX", HELP};
    gui_window_add(&page, 16, 0, &r.buttons);
    r.label = GuiTextFnDesc{};
    r.label.text_fn = jscode_script_label;
    gui_window_add(&page, 1, 1, &r.label);
    r.toggles[3] = toggle(&s.record, on_off[3][0].c_str(), on_off[3][1].c_str());
    gui_window_add(&page, 1, 13, &r.toggles[3]);
    r.replay.head = GuiChoiceDesc{2, -1, jscode_replay_get, jscode_replay_set};
    r.replay.items[0] = GuiTextItem{on_off[4][0].c_str(), HELP};
    r.replay.items[1] = GuiTextItem{on_off[4][1].c_str(), HELP};
    gui_window_add(&page, 1, 15, &r.replay);
    r.values[3] = GuiIntDesc{" samples", 0, JSCODE_TRACK_POINTS, &s.samples, -1, "^DESC", -1};
    gui_window_add(&page, 11, 13, &r.values[3]);
    r.toggles[5] = toggle(&s.realtime, on_off[5][0].c_str(), on_off[5][1].c_str());
    gui_window_add(&page, 11, 15, &r.toggles[5]);
    r.colours[0] = GuiColourDesc{&s.col1[2], &s.col1[1], &s.col1[0], -1, HELP, -1, {}, 0, 0};
    gui_window_add(&page, 1, 17, &r.colours[0]);
    r.colours[1] = GuiColourDesc{&s.col2[2], &s.col2[1], &s.col2[0], -1, HELP, -1, {}, 0, 0};
    gui_window_add(&page, 7, 17, &r.colours[1]);
    r.toggles[6] = toggle(&s.tfx, on_off[6][0].c_str(), on_off[6][1].c_str());
    gui_window_add(&page, 32, 15, &r.toggles[6]);
    r.colours[2] = GuiColourDesc{&s.editor_colour[2], &s.editor_colour[1], &s.editor_colour[0], -1, HELP, -1, {}, 0, 0};
    gui_window_add(&page, 32, 17, &r.colours[2]);
    r.pad = GuiXyPadDesc{};
    r.pad.width = 56;
    r.pad.height = 56;
    r.pad.x_max = 2048;
    r.pad.y_max = 2048;
    r.pad.x_value = &s.editor_x;
    r.pad.y_value = &s.editor_y;
    r.pad.shown_x = r.pad.shown_y = -1;
    r.pad.help = HELP;
    r.pad.countdown = -1;
    gui_window_add(&page, 39, 15, &r.pad);
    gui_window_add(&page, 30, 14, &r.faders[5]);
    gui_window_prepare(&page);
    gui_window_bind(&page);
}
}  // namespace

int jscode_source(int message, ModuleCall* call) {
    auto* state = static_cast<JscodeState*>(call->state);
    const int c = call->slot;
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: jscode_compile(); break;
        case MSG_DEFAULTS: jscode_defaults(jscode_block, c); break;
        case MSG_TICK:
            if (state) state->tick_step = call->tick_steps;
            break;
        case MSG_INPUT: jscode_input(*call); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) jscode_frame_prelude(*call);
            break;
        case MSG_SAVE:
            if (state) jscode_save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) jscode_parse(*state, c, call->param_line);
            break;
        case MSG_CLOSE:
            // Only this slot's editor gives the keys up: an open prompt or another slot's
            // editor keeps them.
            if (valid_slot(c)) jscode_editor_release_keys(c);
            break;
        case MSG_GUI:
            build_page(0);
            build_page(1);
            call->gui_page = &jscode_page[0];
            call->gui_page2 = &jscode_page[1];
            break;
        case MSG_OVERLAY:
            if (state && call->frame && *call->frame && valid_slot(c))
                jscode_overlay(jscode_overlay_view(*state), *call->frame, c);
            break;
        default: break;
    }
    call->state_block = &jscode_block;
    call->state_size = static_cast<int32_t>(sizeof(JscodeState));
    return 0;
}
