// Hotkeys for live use and the state browser.
#include "control/hotkeys.h"

#include <cstring>
#include <string>

#include "control/commands.h"
#include "control/timeline.h"
#include "core/dirlist.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "mixer/mixer.h"

// Turns one key press into changes of the selected row, the source slots and the mixer state.
// hotkeys_handle runs the steps one after another, and a single key may act in several of them.
// The steps share input_event, which holds the modifier flags, and selected_row, which decides
// what a key applies to: 0 to 4 stage sources, 5 to 7 control faders 1 to 3. The prompt comes
// first because, while open, it keeps keys from the other steps. Source names are only staged by
// the function keys and reach the slots in apply_staged_sources at the end.
int32_t state_browser_index = 0;
int32_t last_right_press = 0;
uint8_t info_overlay_on = 0;
uint8_t mouse_pointer_on = 0;
uint8_t gui_alt_view = 0;

namespace {
// The values are Windows virtual-key codes. Letters and digits have the code of their uppercase
// ASCII character, which is why the switches below can compare with 'A' or '1'.
enum : uint8_t {
    KEY_PAUSE = 0x13,
    KEY_END = 0x23,
    KEY_HOME = 0x24,
    KEY_LEFT = 0x25,
    KEY_UP = 0x26,
    KEY_RIGHT = 0x27,
    KEY_DOWN = 0x28,
    KEY_INSERT = 0x2D,
    KEY_DELETE = 0x2E,
    KEY_F1 = 0x70,
    KEY_F10 = 0x79,
};
constexpr int32_t DOUBLE_PRESS_MS = 200;

// The row test for keys that have a fader meaning; rows 5, 6 and 7 stand for faders 1, 2 and 3.
bool fader_row() { return selected_row >= 5 && selected_row <= 7; }
// Row 5 gives 1 and row 7 gives 3. Callers check fader_row() first, since the result less one
// indexes arrays of three.
int32_t fader_of_row() { return selected_row - 4; }  // 1..3 in a fader row

// Any nonzero value counts as on, so a flag holding 2 goes to 0, not to 1.
void toggle(uint8_t& flag) { flag = flag ? 0 : 1; }
void toggle(int32_t& value) { value = value ? 0 : 1; }

// A request is dropped once slot_op_index has reached 2. The index is not advanced here, so a
// second request before it moves overwrites the first.
void queue_slot_op(uint8_t op, uint8_t from, uint8_t to) {
    if (slot_op_index >= 2) return;
    slot_op_request[slot_op_index] = SlotOpRequest{op, 0, 0, from, to};
}

// The close message goes out before the slot is reset, while the slot still holds the module it is
// meant for.
void reset_slot(int slot) {
    ModuleCall call;
    slot_send(slot, MSG_CLOSE, &call);
    slot_reset(slot);
}

void state_browser_step(bool forward) {
    // A key that does nothing says why, once a press.
    if (!ini_has("browse_states_dir")) {
        log_line("state browser: the configuration has no \"browse_states_dir\" line, so Right Ctrl+Q and "
                 "Right Ctrl+W have no folder of states to step through");
        return;
    }
    const std::string folder = ini_get_str("browse_states_dir");
    const std::string pattern = folder + "\\*.crs";
    const int count = count_dir_files(pattern, false);
    if (count <= 0) {
        log_printf("state browser: no state file (*.crs) in dat\\%s (\"browse_states_dir\"): nothing to step to",
                   log_printable(folder).c_str());
        return;
    }
    // The position wraps at both ends: with 3 files, forward from 2 gives 0 and backward from 0
    // gives 2. The files are counted again on each press, and the >= also brings an index left
    // over from a fuller folder back to 0.
    if (forward)
        state_browser_index = state_browser_index >= count - 1 ? 0 : state_browser_index + 1;
    else
        state_browser_index = state_browser_index <= 0 ? count - 1 : state_browser_index - 1;
    // The listing is read a second time here, so the file may be gone since the count; then
    // nothing is inserted, though the index has moved.
    const auto name = dir_file_name(pattern, state_browser_index, false);
    if (!name) return;
    const std::string path = folder + "\\" + *name;
    log_line(path.c_str());
    // The state is not loaded here: an "insert" record at the current time names the file, and the
    // path is relative, without the "dat\" that the log message above shows.
    records_append(time_now, "insert", path.c_str(), 0);
}

// Choosing the type that is already active switches distortion off: with type 2 active, 2 gives 0
// and 3 gives 3.
void set_time_distort(int32_t type) {
    int32_t& t = mixer_state.time_distort_type;
    t = t == type ? 0 : type;
}

void right_ctrl_key(uint8_t key) {
    switch (key) {
    case '1':
        // The displays are released before the GUI's displays and the output are recreated, and
        // the GUI redraw is asked for last, when there are new displays to draw on.
        engine_hooks.shell.displays_release();
        engine_hooks.shell.gui_displays_recreate();
        engine_hooks.shell.output_recreate();
        gui_rebuild = static_cast<uint8_t>(gui_redraw_count);
        break;
    case '4':
        toggle(gui_alt_view);
        // Turning the alternative view on asks for gui_redraw_count rebuilds, turning it off for
        // one.
        gui_rebuild = gui_alt_view ? static_cast<uint8_t>(gui_redraw_count) : 1;
        break;
    case 'A':
        // Closes every source slot, then falls through to the reset below, so A does everything R
        // does as well.
        for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
            pe_reset_channel(slot);
            slot_close(slot);
        }
        [[fallthrough]];
    case 'R':
        engine_hooks.mixer.mixer_reset();
        info_overlay_on = 0;
        state_browser_index = 0;
        mouse_pointer_on = 0;
        monoscope = 0;
        glshader_state.glshader_on = 0;
        break;
    case 'B': toggle(monoscope); break;
    case 'C': toggle(mixer_state.key_level_clear); break;
    case 'F': gui_rebuild = static_cast<uint8_t>(gui_redraw_count); break;
    case 'G': toggle(mixer_state.gray); break;
    case 'I': toggle(info_overlay_on); break;
    case 'L': toggle(stamp_shown); break;
    case 'M':
        // Without a value for "music_hotkey" the key does nothing.
        if (ini_has_value("music_hotkey")) music_play_stream(ini_get_str("music_hotkey"));
        break;
    case 'P': toggle(mouse_pointer_on); break;
    case 'Q': state_browser_step(false); break;
    case 'S':
        snap_ask(snap_state_request);
        // The GUI's own snapshot flag is raised only while the GUI is shown.
        if (gui_shown) gui_snap_state_flag = 1;
        break;
    case 'T': set_time_distort(1); break;
    case 'Y': set_time_distort(2); break;
    case 'U': set_time_distort(3); break;
    case 'W': state_browser_step(true); break;
    case 'Z': toggle(mixer_state.output_scanline_blank); break;
    default: break;
    }
}

// Step 1; true when the key stops here.
bool prompt_key() {
    const InputEvent& e = input_event;
    if (prompt_open) {
        // While the prompt is open every key stops here, except Enter in a fader row with the info
        // overlay on, which runs the typed line.
        if (!(fader_row() && e.enter_down && info_overlay_on)) return true;
        std::string text = prompt_text;
        // The parser gets the address of a local copy, so a time it writes back does not alter
        // time_now.
        int32_t time = time_now;
        records_parse_line(&time, text, false);
        prompt_open = 0;
        key_text_hook = nullptr;
        // The Enter that closes the prompt is not swallowed: it goes on through hotkeys_handle and
        // also applies staged sources. The Enter that opens it returns true and does not.
        return false;
    }
    if (fader_row() && e.enter_down && info_overlay_on) {
        // The buffer is emptied before the text hook is set, so typing starts on a blank line.
        prompt_open = 1;
        prompt_text[0] = '\0';
        key_text_hook = prompt_text_input;
        return true;
    }
    return false;
}

void function_key(uint8_t key, bool& apply) {
    const InputEvent& e = input_event;
    if (key < KEY_F1 || key > KEY_F10 || selected_row < 0 || selected_row > 4 || e.alt || e.shift) return;
    // F3 is 0x72, and 0x72 - 0x70 + 1 = 3, so it reads the "f3" line, or "cf3" with Ctrl.
    const std::string config = std::string(e.ctrl ? "cf" : "f") + std::to_string(key - KEY_F1 + 1);
    if (!ini_has_value(config.c_str())) return;
    const char* name = ini_get_str(config.c_str());
    auto stage = [name](int slot) {
        // Copies at most the buffer size less one; strncpy writes no terminator when the name
        // fills that length, hence the next line.
        std::strncpy(source_slots[slot].pending_name, name, sizeof source_slots[slot].pending_name - 1);
        source_slots[slot].pending_name[sizeof source_slots[slot].pending_name - 1] = '\0';
    };
    // Row 4 stages the same source for slots 0 and 1; rows 0 to 3 are themselves the slot number.
    if (selected_row == 4) {
        stage(0);
        stage(1);
    } else {
        stage(selected_row);
    }
    apply = true;
}

void fader_map_key(uint8_t key) {
    const InputEvent& e = input_event;
    if (!fader_row()) return;
    // The first map with this key wins. Shift gives it to the row's fader and Alt to the time
    // distortion; with both held it goes to both, with neither nothing changes.
    for (int32_t i = 0; i < fader_map_count; ++i) {
        if (static_cast<uint8_t>(fader_maps[i].key) != key) continue;
        if (e.shift) {
            int32_t* maps[3] = {&mixer_state.fader_map, &mixer_state.fader2_map, &mixer_state.fader3_map};
            *maps[fader_of_row() - 1] = i;
        }
        if (e.alt) mixer_state.time_distort_map = i;
        break;
    }
    // Outside the loop, so it works whether or not a map uses the key 3.
    if (selected_row == 5 && e.lctrl && key == '3') toggle(mixer_state.fader_map_3rd);
}

// With both Ctrl keys down the Right Ctrl combination wins: a sender of X key events by name
// (xdotool, through XTest) holds Left Ctrl beside a Right Ctrl it is asked for, and the
// Left Ctrl resets would take over every Right Ctrl arrow.
void arrow_key(uint8_t key) {
    const InputEvent& e = input_event;
    switch (key) {
    case KEY_DOWN:
        if (e.rctrl) {
            // An empty slot has a negative module number and is not copied over the other one.
            if (source_slots[1].module >= 0) queue_slot_op(SLOT_OP_COPY, 1, 0);
        } else if (e.lctrl) {
            reset_slot(0);
        } else {
            selected_row = 0;
        }
        break;
    case KEY_UP:
        if (e.rctrl) {
            if (source_slots[0].module >= 0) queue_slot_op(SLOT_OP_COPY, 0, 1);
        } else if (e.lctrl) {
            reset_slot(1);
        } else {
            selected_row = 1;
        }
        break;
    case KEY_LEFT:
        if (e.rctrl)
            selected_row = 6;
        else if (!e.lctrl)
            selected_row = 5;
        break;
    case KEY_RIGHT:
        if (e.rctrl) {
            const int32_t now = time_now;
            // Presses at 1000 and 1150 ms are 150 apart and count as double, selecting row 7, or 8
            // with Right Alt. At 1200 the gap is exactly 200, and row 3 is selected again.
            const bool twice = now - last_right_press < DOUBLE_PRESS_MS;
            selected_row = twice ? (e.ralt ? 8 : 7) : 3;
            // Stored on each press, so a third quick press is measured against the second and
            // still counts as double.
            last_right_press = now;
        } else if (e.lctrl) {
            reset_slot(2);
        } else {
            selected_row = 2;
        }
        break;
    case VK_TAB:
        if (!e.ctrl && !e.alt) queue_slot_op(SLOT_OP_SWAP, 0, 1);
        break;
    default: break;
    }
}

void fader_transition_key(uint8_t key) {
    const InputEvent& e = input_event;
    if (!fader_row() || e.ctrl || e.alt || e.shift) return;
    // The table ends at the entry without a kernel.
    for (const FaderTransition* t = fader_transitions; t->kernel; ++t) {
        if (t->hotkey != key) continue;
        const int32_t n = fader_of_row();
        static constexpr const char* words[3] = {"fader", "fader2", "fader3"};
        void (*select[3])(const char*) = {fader1_select, fader2_select, fader3_select};
        // Selected before the parameter is read, so the recorded line carries the parameter as the
        // selection left it.
        select[n - 1](t->name);
        const char* param = n == 1 ? mixer_state.fader_param : n == 2 ? mixer_state.fader2_param : mixer_state.fader3_param;
        // A name "x" with parameter "2" is recorded as "x,2"; with an empty parameter the comma is
        // left out.
        const std::string line = param[0] ? std::string(t->name) + "," + param : std::string(t->name);
        records_append(time_now, words[n - 1], line.c_str(), 1);
        return;
    }
}

// Fader keys act on fader 2 in row 6 and on fader 1 elsewhere; in row 7 key 0 is fader 3's.
void fader_keys(uint8_t key) {
    const InputEvent& e = input_event;
    MixerState& m = mixer_state;
    const bool two = selected_row == 6;
    int32_t& invert = two ? m.fader2_invert : m.fader_invert;
    int32_t& rotate = two ? m.fader2_rotate : m.fader_rotate;
    int32_t& rotate_dir = two ? m.fader2_rotate_dir : m.fader_rotate_dir;
    int32_t& rotate_add = two ? m.fader2_rotate_add : m.fader_rotate_add;
    int32_t& rotate_pos = two ? m.fader2_rotate_pos : m.fader_rotate_pos;
    int32_t& outline = two ? m.fader2_outline : m.fader_outline;
    int32_t& outline_fade = two ? m.fader2_outline_fade : m.fader_outline_fade;
    int32_t& outline_dir = two ? m.fader2_outline_fade_dir : m.fader_outline_fade_dir;
    switch (key) {
    case '0':
        // Picks its fader from the row itself, because the references above know only faders 1 and
        // 2.
        if (!e.shift && !e.alt && fader_row()) {
            int32_t* play[3] = {&m.fader_seq_play, &m.fader2_seq_play, &m.fader3_seq_play};
            toggle(*play[fader_of_row() - 1]);
        }
        break;
    case KEY_END:
        if (saveavi_on) saveavi_on = 2;
        break;
    case KEY_HOME:
        invert = 1;
        // Shift inverts without turning the rotation round. A direction other than 1 becomes 1.
        if (!e.shift) rotate_dir = rotate_dir == 1 ? -1 : 1;
        break;
    case KEY_INSERT:
        // Shift+Insert lowers the rotation step down to 0, and Shift+Delete raises it up to 255.
        if (e.shift)
            rotate_add = rotate_add > 0 ? rotate_add - 1 : 0;
        else
            toggle(rotate);
        break;
    case KEY_DELETE:
        if (e.shift) {
            rotate_add = rotate_add < 255 ? rotate_add + 1 : 255;
        } else {
            // Plain Delete stops the rotation and puts position, step and direction back to their
            // starting values.
            rotate = 0;
            rotate_pos = 0;
            rotate_add = 1;
            rotate_dir = 1;
        }
        break;
    case KEY_PAUSE:
        if (e.shift) {
            // With Shift and Alt together, the fade is toggled and its direction flipped in one
            // press.
            toggle(outline_fade);
            if (e.alt) outline_dir = -outline_dir;
        } else if (e.alt) {
            outline_dir = -outline_dir;
        } else {
            toggle(outline);
        }
        break;
    default: break;
    }
}

void apply_staged_sources() {
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        SourceSlot& s = source_slots[slot];
        if (!s.pending_name[0]) continue;
        // The registry's used part ends at the first entry without a proc.
        for (int m = 0; m < MODULE_COUNT && module_registry[static_cast<size_t>(m)].proc; ++m) {
            const ModuleEntry& entry = module_registry[static_cast<size_t>(m)];
            // Only a loaded module whose name matches exactly, case included, is assigned.
            if (entry.load_state != LOAD_LOADED || !entry.name || std::strcmp(entry.name, s.pending_name) != 0)
                continue;
            const std::string line = std::string(s.row_name) + "," + entry.name;
            records_append(time_now, "source", line.c_str(), 1);
            slot_assign(slot, m);
            break;
        }
        // Cleared even when no module matched, so an unknown name is dropped rather than tried
        // again at the next Enter.
        s.pending_name[0] = '\0';
    }
}
}  // namespace

void hotkeys_handle(uint8_t key) {
    InputEvent& e = input_event;
    if (prompt_key()) return;
    if (fader_row() && e.win_down) {
        if (key == 'M') engine_hooks.midi.midi_in_close_all();
        if (key == 'Z') timeline_toggle();
    }
    if (fader_row() && e.rctrl && !e.ralt) right_ctrl_key(key);
    // Maps rows 5, 6 and 7 to indices 1, 2 and 0, the order fader_input_by_index expects. It runs
    // before arrow_key, which may change the row.
    if (fader_row() && e.lctrl) fader_input_by_index(selected_row == 5 ? 1 : selected_row == 6 ? 2 : 0);
    bool apply = false;
    function_key(key, apply);
    fader_map_key(key);
    // May change selected_row, and the steps after it see the new row: Left pressed in row 0
    // reaches them as a key in row 5.
    arrow_key(key);
    fader_transition_key(key);
    fader_keys(key);
    if (fader_row() && key == 'M') toggle(mixer_state.blur_seq_play);
    if (fader_row() && !e.ctrl && !e.alt && !e.shift) blur_hotkey(key);
    // The Enter flag doubles as the apply flag of staged sources; the frame clears it.
    if (apply) e.enter_down = 1;
    if (e.enter_down) apply_staged_sources();
}

void fader_input_by_index(int index) {
    switch (index) {
    case 0: fader3_input(); break;
    case 1: fader1_input(); break;
    case 2: fader2_input(); break;
    default: break;
    }
}

// Restores only this file's five globals; the selected row, the prompt and the mixer state keep
// their values.
void hotkeys_reset_for_test() {
    state_browser_index = 0;
    last_right_press = 0;
    info_overlay_on = 0;
    mouse_pointer_on = 0;
    gui_alt_view = 0;
}
