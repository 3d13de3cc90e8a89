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
#include "sources/param_rows.h"

// Dispatches the module's messages in jscode_source: defaults go into the shared template block,
// while input, ticks, saving and parsing work on the state block that the call carries. Key, mouse
// and controller events change that state and the per-slot run text and mouse track, and rendering
// and the overlay are handed on with the same state. Saving and parsing share key tables, so a
// saved line finds its field again by name. Script texts are shared between slots, so code here
// takes jscode_texts_lock before it touches them.
JscodeState jscode_block;
GuiWindow jscode_page[2];
GuiPictureDesc* jscode_fft_widgets[2];

namespace {
struct IntKey {
    const char* key;
    // A pointer to member lets one table serve both directions: saving reads through it and
    // parsing writes through it.
    int32_t JscodeState::*field;
    // Applied on parsing only; saving writes the field as it stands.
    int32_t low, high;
};
// The plain keys between "slot" and "mouse_x", in save order.
constexpr IntKey int_keys_a[] = {
    {"slider1", &JscodeState::slider1, 0, 1024}, {"slider2", &JscodeState::slider2, 0, 1024},
    {"slider3", &JscodeState::slider3, 0, 1024},
};
// Flags stored in a byte: saved as 0 or 1 and read back through parse_on_off, so they need no
// range.
struct ByteKey {
    const char* key;
    uint8_t JscodeState::*field;
};
constexpr ByteKey byte_keys[] = {
    {"button1", &JscodeState::button1}, {"button2", &JscodeState::button2}, {"button3", &JscodeState::button3}};
// Kept apart from the first table because the button lines are saved between the two. Parsing
// looks keys up by name, so the order shapes only the output.
constexpr IntKey int_keys_b[] = {
    {"value1", &JscodeState::value1, 0, 999},      {"value2", &JscodeState::value2, 0, 999},
    {"fft_start", &JscodeState::fft_start, 0, 127}, {"fft_end", &JscodeState::fft_end, 0, 127},
    {"fft_mul", &JscodeState::fft_mul, 1024, 131072}, {"fft_blur", &JscodeState::fft_blur, 0, 1024},
};

// Takes red first but stores blue first: 255, 128, 0 leaves 0, 128, 255 in the array.
void set_rgb(int32_t (&bgr)[3], int32_t red, int32_t green, int32_t blue) {
    bgr[0] = blue;
    bgr[1] = green;
    bgr[2] = red;
}

// Must hold before c indexes a per-slot array such as run_text or mouse_track.
bool valid_slot(int c) { return c >= 0 && c < JSCODE_SLOTS; }

// Any nonzero value counts as on and becomes 0.
void flip(uint8_t& flag) { flag = flag ? 0 : 1; }

// The flag flips first, so the branch below acts on the new state: opening loads the grid from the
// script text, closing writes it back.
void toggle_editor(JscodeState& s, int c) {
    flip(s.editor_on);
    // Both branches need the lock, as the grid load reads a shared script text and the write-back
    // may change it.
    std::lock_guard<std::mutex> hold(jscode_texts_lock);
    const int n = clamp_int(s.slot, 0, JSCODE_SCRIPT_COUNT - 1);
    if (s.editor_on) {
        jscode_editor_take_keys(c);
        jscode_grid_load_locked(c, n);
        s.editor_slot = n;
    } else {
        jscode_write_back_locked(c, n);
        // -1 skips the slot check, so the editor's hook is dropped whichever slot owns it; a hook
        // installed by other code stays.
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
        // The points stay in mouse_track but no longer count, and the next recorded one sets a new
        // time origin.
        case 'L': s.samples = 0; return;
        // Wraps at the end: 25 + 1 = 26, and 26 % 26 is slot 0.
        case 'M': s.slot = (clamp_int(s.slot, 0, 25) + 1) % JSCODE_SCRIPT_COUNT; return;
        // Slot 0 steps back to 25; the test comes first because subtracting would give -1.
        case 'N': s.slot = s.slot <= 0 ? JSCODE_SCRIPT_COUNT - 1 : clamp_int(s.slot, 0, 25) - 1; return;
        case 'R':
            // Runs the grid as it stands without storing it: only this slot's run text changes, so
            // no lock is taken. A full grid needs 2,026 bytes with its terminator and fits the run
            // buffer.
            jscode_editor_get_text(c, run_text[c], JSCODE_RUN_BYTES);
            s.init = 1;
            return;
        case 'X':
            flip(s.replay);
            if (s.replay) {
                s.replay_index = 0;
                // Puts the track's time 0 at the moment of the key press.
                s.replay_origin = time_now.load();
            }
            return;
        case 'Z':
            flip(s.record);
            // The flag is already flipped, so this is the end of a recording, and without a point
            // there is no last time to measure from.
            if (!s.record && s.samples > 0) {
                // The clamp keeps the index within 0..998 whatever samples holds.
                const int32_t last = mouse_track[c][clamp_int(s.samples, 1, JSCODE_TRACK_POINTS) - 1].ms;
                // With a start at 5000 ms, a last point at 3000 ms into the track and a stop at
                // 8600, the pause is 600 ms.
                s.tail_pause = time_now.load() - s.record_start - last;
            }
            return;
        default: return;
    }
}

// Each of the three controls moves one field by its relative step. Left Alt selects the second set
// of fields, left Ctrl the coarser step.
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
        // Summed in 64 bits so that a large step cannot overflow before the limits apply: fft_mul
        // at 131000 plus one Ctrl step of 1024 gives 132024, which is stored as 131072.
        const int64_t next = int64_t{s.*t.field} + int64_t{m.step} * (e.lctrl ? t.step_ctrl : t.step);
        s.*t.field = static_cast<int32_t>(next < t.low ? t.low : next > t.high ? t.high : next);
    }
}
}  // namespace

void jscode_defaults(JscodeState& s, int c) {
    // Must come first: the lines below set only the defaults that differ from zero.
    std::memset(&s, 0, sizeof s);
    // 0 is a real script slot, so "none" needs a negative value.
    s.editor_slot = -1;
    s.init = 1;
    s.fft_mul = 1024;
    s.fft_end = 127;
    s.mouse_x = screen_width / 2;
    s.mouse_y = screen_height / 2;
    set_rgb(s.col1, 255, 255, 255);
    set_rgb(s.col2, 255, 128, 0);
    set_rgb(s.editor_colour, 48, 255, 48);
    // The block gets its full defaults even for a slot out of range; only the per-slot buffers are
    // skipped.
    if (!valid_slot(c)) return;
    run_text[c][0] = 0;
    jscode_pen_defaults(&jscode_contexts[c]);
}

// Writes the script slot and the control values only; editor settings and the recorded track are
// left out.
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
    // Indices run backwards because the array starts with blue; the default col2 is saved as
    // "col2,255,128,0".
    std::snprintf(line, sizeof line, "col1,%d,%d,%d", s.col1[2], s.col1[1], s.col1[0]);
    put(line);
    std::snprintf(line, sizeof line, "col2,%d,%d,%d", s.col2[2], s.col2[1], s.col2[0]);
    put(line);
}

// Handles one saved line per call. A null text is read as an empty line, and an unknown key
// changes nothing.
void jscode_parse(JscodeState& s, int c, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "slot") {
        s.slot = atoi_clamped(value, 0, JSCODE_SCRIPT_COUNT - 1);
        if (valid_slot(c)) {
            // Held while the shared text is copied, so an edit cannot change it halfway through.
            std::lock_guard<std::mutex> hold(jscode_texts_lock);
            std::snprintf(run_text[c], JSCODE_RUN_BYTES, "%s", script_texts[s.slot]);
        }
        // A new run text raises init, just as Ctrl+R does.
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
        // The restored position also goes into the input event's view entry, offset by three: slot
        // 0 uses entry 3.
        if (valid_slot(c)) input_event.view_x[c + 3] = s.mouse_x;
    } else if (key == "mouse_y") {
        s.mouse_y = atoi_clamped(value, 0, screen_height - 1);
        if (valid_slot(c)) input_event.view_y[c + 3] = s.mouse_y;
    } else if (key == "time_shift") {
        s.time_shift = atoi_clamped(value, 0, 1024);
    } else if (key == "col1" || key == "col2") {
        // A reference to the chosen array, so one call fills either colour.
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
        // Keys without Ctrl are ignored here; typed characters reach the editor through its text
        // hook.
        if (e.ctrl) ctrl_key(*s, c, e.key);
    } else if (e.event_type == INPUT_MOUSE) {
        // Tested first, so with both buttons down the editor cursor moves and no point is
        // recorded.
        if (e.button1) {
            jscode_editor_place(c, e.pointer_x, e.pointer_y);
        } else if (e.button0) {
            s->mouse_in = 1;
            s->mouse_x = e.pointer_x;
            s->mouse_y = e.pointer_y;
            // A full track ends sampling quietly, while the mouse position still follows the
            // pointer.
            if (s->record && s->samples >= 0 && s->samples < JSCODE_TRACK_POINTS) {
                const int32_t now = time_now.load();
                // The first point defines time 0: a click at 5000 ms is stored as 0 and one at
                // 5040 as 40.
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
constexpr const char* HELP = "^HELP^";

const GuiPlacedItem file_buttons[] = {{0, 0, "~175~save~134~", HELP},
                                      {7, 0, "~175~save all~134~", HELP},
                                      {20, 0, "~175~load~134~", HELP},
                                      {28, 0, "MX", HELP}};
const GuiTextItem replay_items[] = {{"replay~166~#05#~160~~161~", HELP}, {"replay~166~#01#~162~~163~", HELP}};
PageBuilder page_builders[2];

// Both pages bind their widgets to the same template fields, so they edit the same values; the
// window, the builder and the spectrum widget pointer are separate for each index.
void build_page(int index) {
    JscodeState& s = jscode_block;
    const PageWidget rows[] = {
        PageMessage{0, 0, 2, jscode_fft_graph},
        PagePicture{.x = 24, .y = 3, .picture = &fft_pictures[0], .record = &jscode_fft_widgets[index], .input = jscode_fft_pick, .help = HELP, .countdown = -1},
        PageFader{41, 3, 3, "mul", &s.fft_mul, 1024, 131072, 8, ""},
        PageFader{45, 3, 3, "b", &s.fft_blur, 0, 1023, 8, ""},
        PageFader{1, 3, 3, " 1", &s.slider1, 0, 1024, 8, ""},
        PageFader{5, 3, 3, " 2", &s.slider2, 0, 1024, 8, ""},
        PageFader{9, 3, 3, " 3", &s.slider3, 0, 1024, 8, ""},
        PageToggle{13, 3, "btn 1", &s.button1, HELP},
        PageToggle{13, 5, "btn 2", &s.button2, HELP},
        PageToggle{13, 7, "btn 3", &s.button3, HELP},
        PageValue{13, 9, " val1", &s.value1, 0, 999, "^DESC^"},
        PageValue{13, 11, " val2", &s.value2, 0, 999, "^DESC^"},
        PageValue{1, 0, " slot", &s.slot, 0, JSCODE_SCRIPT_COUNT - 1, "^DESC^"},
        PageButtonRow{16, 0, jscode_page_buttons, file_buttons},
        PageTextFn{1, 1, jscode_script_label},
        PageToggle{1, 13, "record", &s.record, HELP},
        PageChoiceItems{1, 15, jscode_replay_get, jscode_replay_set, replay_items},
        PageValue{11, 13, " samples", &s.samples, 0, JSCODE_TRACK_POINTS, "^DESC"},
        PageToggle{11, 15, "realtime", &s.realtime, HELP},
        PageColour{1, 17, &s.col1[2], &s.col1[1], &s.col1[0], HELP, -1},
        PageColour{7, 17, &s.col2[2], &s.col2[1], &s.col2[0], HELP, -1},
        PageToggle{32, 15, "tfx", &s.tfx, HELP},
        PageColour{32, 17, &s.editor_colour[2], &s.editor_colour[1], &s.editor_colour[0], HELP, -1},
        PageXyPad{39, 15, 56, 56, &s.editor_x, &s.editor_y, 0, 2048, 0, 2048, 0, 0, HELP, nullptr, -1},
        PageSlider{30, 14, 3, "tsh", &s.time_shift, 0, 1024, ""},
    };
    page_builders[index].build(jscode_page[index], "JSCODE", rows, true);
}
}  // namespace

int jscode_source(int message, ModuleCall* call) {
    auto* state = static_cast<JscodeState*>(call->state);
    const int c = call->slot;
    // Only the low byte selects the message; higher bits are ignored.
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: jscode_compile(); break;
        // Defaults go to the template block, not to the call's state, so this works without a
        // state.
        case MSG_DEFAULTS: jscode_defaults(jscode_block, c); break;
        case MSG_TICK:
            if (state) state->tick_step = call->tick_steps;
            break;
        case MSG_INPUT: jscode_input(*call); break;
        case MSG_RENDER:
            // Needs both the frame pointer and the buffer it points to.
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
    // Set after every message, unknown ones included, so the caller can learn the block's address
    // and size from any call.
    call->state_block = &jscode_block;
    call->state_size = static_cast<int32_t>(sizeof(JscodeState));
    return 0;
}
