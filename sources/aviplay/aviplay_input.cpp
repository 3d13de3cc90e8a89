// The clip player's input: clip keys and banks, direction and scratch, fast motion, the loop
// window's points, the clip's options, group play, the clip collection file, the mouse wheel
// in scratch mode, the slot's relative MIDI controllers and the MIDI touch pad.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/atomic_file.h"
#include "core/generator.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "platform/crt_rand.h"
#include "platform/file_open.h"
#include "sources/aviplay/aviplay.h"

namespace {

// The reference points straight into the slot's state block, so callers rely on aviplay_input
// having turned away a call without a state.
AviplayState& state_of(ModuleCall* call) { return *static_cast<AviplayState*>(call->state); }

// clip_command indexes the clip table with s.clip unchecked, so this test must come first; it
// refuses -1 as well as an index past the clips now loaded.
bool holds_clip(const AviplayState& s) { return s.clip >= 0 && s.clip < aviplay_clip_count; }

// A clip picked by hand ends group play before it opens, so the countdown can't switch it away.
// The remembered volume goes back to -1 afterwards, which has the volume set again for the new
// clip's sound.
void open_for_operator(ModuleCall* call, int32_t index) {
    state_of(call).group_countdown = 0;
    aviplay_open_clip(call, index);
    (call->slot == 0 ? aviplay_volume_slot0 : aviplay_volume_slot1) = -1;
}

// The sound continues at the byte of the position (without the restart's stop).
void resume_sound(AviplayState& s) {
    if (!s.sound_on) return;
    // The byte is the position's share of the range: frame 50 of a 101-frame range in a sound of
    // 1,000,000 bytes gives 500,000. A range of one frame would divide by zero, so it starts at
    // byte 0, as does a sound without length.
    const int64_t length = audio_channel_length_bytes(s.sound);
    int64_t position = 0;
    if (s.range_length > 1 && length > 0)
        position = static_cast<int64_t>(
            std::clamp(s.frame * (static_cast<double>(length) / (s.range_length - 1)), 0.0, 2147483647.0));
    audio_channel_play(s.sound, false);
    audio_channel_set_position(s.sound, static_cast<uint64_t>(position));
}

void stop_sound(AviplayState& s) {
    if (s.sound_on) audio_channel_stop(s.sound);
}

void toggle_scratch(AviplayState& s) {
    if (s.scratch) {
        s.scratch = 0;
        // Position is counted from ref_frame at ref_time, so both are set anew on leaving scratch;
        // otherwise the time spent scratching would count as played.
        s.ref_time = time_now.load();
        s.ref_frame = s.frame;
        resume_sound(s);
    } else {
        s.scratch = 1;
        s.scratch_pos = s.frame;
        stop_sound(s);
    }
}

// The reference pair is moved to the present position before the direction flips, so the time
// already played isn't counted again the other way. Sound runs forward only: it stops for backward
// play and rejoins at the current frame afterwards.
void reverse(AviplayState& s) {
    s.ref_time = time_now.load();
    s.ref_frame = s.frame;
    s.direction = 1 - (s.direction != 0);
    if (s.direction == 1)
        stop_sound(s);
    else
        resume_sound(s);
}

void random_position(AviplayState& s, const AviplayClip& c) {
    // The window is kept in frames but the position in fields when deinterlaced. A window of
    // 10..20 then becomes 20..40, and the modulus of 21 lets both ends be drawn. The 64-bit type
    // keeps the doubling from overflowing.
    const int64_t k = c.deinterlace ? 2 : 1;
    const int64_t lo = s.frame_start * k, hi = s.frame_end * k;
    // An inverted window has nowhere to jump to.
    if (hi < lo) return;
    s.ref_frame = s.frame = static_cast<int32_t>(lo + crt_rand() % (hi - lo + 1));
    if (s.sound_on) {
        audio_channel_stop(s.sound);
        resume_sound(s);
    }
    s.ref_time = time_now.load();
}

// The list is written whole with its new line, so a full disk or a kill keeps every earlier one.
void collect(const AviplayClip& c) {
    constexpr const char* list = "avi_list.txt";
    std::string text;
    // A list made for the first time is private to its owner; one that exists passes its own
    // permission bits to the rewritten file.
    int mode = 0600;
    const int file = file_read_open(list);
    struct stat info {};
    if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        mode = static_cast<int>(info.st_mode & 07777);
        char block[4096];
        for (ssize_t n; (n = ::read(file, block, sizeof block)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            // Leaving before the write matters here: going on with half the text would replace the
            // whole list with that half.
            if (n < 0) {
                ::close(file);
                log_printf("aviplay: can't read %s: %s, clip not listed", list, std::strerror(errno));
                return;
            }
            text.append(block, static_cast<size_t>(n));
        }
    }
    if (file >= 0) ::close(file);
    text += "_ _ " + c.file + "\n";
    int error = 0;
    if (!atomic_write_file(list, text.data(), text.size(), mode, true, false, &error)) {
        log_line(("aviplay: can't add to " + std::string(list) + ": " + atomic_error_reason(list, error != 0 ? error : EIO) +
                  ", the list is kept as it was")
                     .c_str());
        note_save_failure();
    }
}

// The clock follows the unit of position: a 25 fps clip runs at 50 fields a second, and halving
// brings back 25. The lock covers the whole change because aviplay_build_clip_map expects its
// caller to hold it and the render workers decode under it.
void toggle_deinterlace(AviplayClip& c) {
    std::lock_guard g(aviplay_clip_lock);
    // A render holds its own reference to the map it draws with, so the old one lives on
    // until that render ends; field pictures are the slots' own.
    c.scale_map.reset();
    c.deinterlace = c.deinterlace ? 0 : 1;
    c.fps *= c.deinterlace ? 2.0 : 0.5;
    aviplay_build_clip_map(c);
}

void clip_command(ModuleCall* call, uint8_t key) {
    AviplayState& s = state_of(call);
    AviplayClip& c = aviplay_clips[s.clip];
    // Despite its name this is the position in stream frames, the unit of the loop window:
    // deinterlaced position 41 is frame 20.
    const int32_t field = c.deinterlace ? s.frame >> 1 : s.frame;
    switch (key) {
        case 'A': s.xfade = s.xfade ? 0 : 1; break;
        case 'E': s.keep_position = s.keep_position ? 0 : 1; break;
        case 'R': random_position(s, c); break;
        // This and the keys Q, T and X act while held; key_up undoes them.
        case 'W': s.rewind_forward = 250; break;
        case 'Q': s.rewind_backward = 500; break;
        case 'T': s.rand_frame = 1; break;
        case 'P': c.pingpong = c.pingpong ? 0 : 1; break;
        case 'L': c.loop = c.loop ? 0 : 1; break;
        case 'X':
            s.mouse_pos = 1;
            stop_sound(s);
            break;
        case 'G':
            if (c.group.empty()) break;
            if (s.group_countdown != 0) {
                s.group_countdown = 0;
            } else {
                // Countdown 0 means off, so loading the period is what starts group play. The
                // group name is copied into the state, cut to leave a terminating zero after the
                // cleared buffer is filled.
                s.group_countdown = s.group_period;
                std::memset(s.group, 0, sizeof s.group);
                std::memcpy(s.group, c.group.data(), std::min(c.group.size(), sizeof s.group - 1));
            }
            break;
        case 'V':
            s.vector_record = s.vector_record ? 0 : 1;
            if (!s.vector_record) aviplay_vector_close();
            log_printf("vector save: %d", static_cast<int>(s.vector_record));
            break;
        case 'S': collect(c); break;
        case 'D': toggle_deinterlace(c); break;
        case 'F': c.field_order = c.field_order ? 0 : 1; break;
        case 'I':
            // The in point must lie at least two frames before the out point: with an end of 100,
            // frame 98 is taken and 99 refused. The out point below keeps the same distance from
            // the start.
            if (int64_t{s.frame_end} - field > 1) s.frame_start = field;
            break;
        case 'O':
            if (int64_t{field} - s.frame_start > 1) s.frame_end = field;
            break;
        case 'Y': s.frame_start = 0; break;
        case 'U': s.frame_end = s.range_length - 1; break;
        default: break;
    }
}

// The modifiers with a digit choose the tens of the bank: none 0, LCtrl 10, LAlt 20, both 30,
// Shift 40, all three 50. LCtrl+Shift+7, for one, matches no case and leaves the bank alone.
void key_down(ModuleCall* call, const InputEvent& e) {
    AviplayState& s = state_of(call);
    const uint8_t key = e.key;
    const bool digit = key >= '0' && key <= '9';
    const bool lctrl = e.lctrl != 0, lalt = e.lalt != 0, shift = e.shift != 0;
    if (!e.ctrl && !lalt && !shift) {
        if (digit) {
            s.bank = key - '0';
            return;
        }
        for (int32_t i = 0; i < aviplay_clip_count; ++i) {
            const AviplayClip& c = aviplay_clips[i];
            // A clip that failed to open earlier is passed over here, whereas open_first leaves it
            // to the opener.
            if (!c.bad && c.bank == s.bank && static_cast<uint8_t>(c.key) == key) open_for_operator(call, i);
        }
    }
    if (key == ' ' && !e.ctrl) {
        if (e.alt)
            toggle_scratch(s);
        else
            reverse(s);
    }
    if (key == '-' || key == '+') {
        // Steps of ten keep the last digit and wrap: 5 goes down to 95, and 95 goes up to 5.
        // Single steps wrap between 0 and 99.
        if (lctrl && !lalt && !shift)
            s.bank = key == '-' ? (s.bank - 10 < 0 ? s.bank + 90 : s.bank - 10)
                                : (s.bank + 10 >= AVIPLAY_BANKS ? s.bank - 90 : s.bank + 10);
        else
            s.bank = key == '-' ? (s.bank - 1 < 0 ? AVIPLAY_BANKS - 1 : s.bank - 1) : (s.bank + 1) % AVIPLAY_BANKS;
    }
    if (lctrl && !lalt && !shift) {
        if (digit) {
            s.bank = 10 + key - '0';
            return;
        }
        if (holds_clip(s)) clip_command(call, key);
    }
    if (lalt && !lctrl && !shift) {
        if (key == 'G') s.vector_look = s.vector_look ? 0 : 1;
        if (digit) {
            s.bank = 20 + key - '0';
            return;
        }
    }
    if (lalt && lctrl && !shift && digit) {
        s.bank = 30 + key - '0';
        return;
    }
    if (lalt && lctrl && shift && digit) {
        s.bank = 50 + key - '0';
        return;
    }
    if (lalt && lctrl && shift && key == 'T' && holds_clip(s)) aviplay_make_thumbnail(call);
    if (shift && !lalt && !lctrl && digit) s.bank = 40 + key - '0';
}

void key_up(AviplayState& s, const InputEvent& e) {
    if (!e.lctrl) return;
    switch (e.key) {
        case 'W': s.rewind_forward = 0; break;
        case 'Q': s.rewind_backward = 0; break;
        case 'T': s.rand_frame = 0; break;
        // The position may have moved while the key was held, so the sound rejoins at the frame
        // reached, not where it stopped.
        case 'X':
            s.mouse_pos = 0;
            resume_sound(s);
            break;
        default: break;
    }
}

void mouse(AviplayState& s, const InputEvent& e) {
    // The button is handled before the wheel, so a wheel step in the same event already follows
    // the new mode. LCtrl and Shift multiply together: one notch with both is 100.
    if (e.button2) toggle_scratch(s);
    if (s.scratch) s.scratch_step = e.wheel * (e.lctrl ? 4 : 1) * (e.shift ? 25 : 1);
}

// The first clip in table order that `matches`; a refused clip is left to the opener.
template <typename Match>
void open_first(ModuleCall* call, Match matches) {
    // The search ends at the first match, so clips that share a MIDI number don't open one after
    // another.
    for (int32_t i = 0; i < aviplay_clip_count; ++i)
        if (matches(aviplay_clips[i])) {
            open_for_operator(call, i);
            return;
        }
}

void note(ModuleCall* call, const InputEvent& e) {
    const int32_t number = e.midi_controllers.last_note;
    open_first(call, [&](const AviplayClip& c) { return c.midi_note == number; });
}

void controllers(ModuleCall* call, const InputEvent& e) {
    AviplayState& s = state_of(call);
    const int slot = call->slot;
    // Just the full value 127 opens a clip; a controller passing through lower values opens
    // nothing.
    if (e.midi_controllers.last_value == 127) {
        const int32_t number = e.midi_controllers.last_controller;
        open_first(call, [&](const AviplayClip& c) { return c.midi_controller == number; });
    }
    // The slot indexes midi_relative below, so a slot outside the rendering ones stops here, after
    // its clip choice has been served.
    if (slot < 0 || slot >= AVIPLAY_SLOTS) return;
    const MidiRelative& speed = e.midi_relative[slot][0];
    if (speed.changed) s.fps_scale = std::clamp(s.fps_scale + speed.step, -128, 128);
    const MidiRelative& period = e.midi_relative[slot][2];
    if (period.changed) {
        s.group_period += period.step * (e.lctrl ? 1000 : 100);
        if (s.group_period < 0) s.group_period = 100;
        // Shortening the period also shortens a wait in progress, while a countdown of 0 stays 0,
        // so turning the knob never starts group play. Negative periods are replaced beforehand,
        // which keeps the countdown from going below 0.
        s.group_countdown = std::min(s.group_countdown, s.group_period);
    }
    if (!midi_touchpad_state.on.load() || midi_touchpad_state.channel.load() != slot) return;
    const MidiHooks& midi = engine_hooks.midi;
    if (midi.midi_key_has_value && midi.midi_key_has_value("midi_touchpad_x")) {
        const int32_t x = midi.midi_key_value("midi_touchpad_x");
        // The middle, 60 to 67, is a rest zone with no motion. Outside it speed grows by 3 ms a
        // tick for each step: 68 gives 3 forward and 127 gives 180, 59 gives 3 backward and 0
        // gives 180. Each half clears the other's speed, so the two never pull against each other.
        if (x >= 64) {
            s.rewind_backward = 0;
            s.rewind_forward = x >= 68 ? 3 * x - 201 : 0;
        } else {
            s.rewind_forward = 0;
            s.rewind_backward = x <= 59 ? 180 - 3 * x : 0;
        }
    }
    if (midi.midi_key_has_value && midi.midi_key_has_value("midi_touchpad_y")) {
        const int32_t y = midi.midi_key_value("midi_touchpad_y");
        // From 49 to 79 the offset is 0; towards the ends it grows by one a step, down to -47 at 0
        // and up to 48 at 127.
        s.frame_offset = y <= 48 ? y - 47 : (y >= 80 ? y - 79 : 0);
    }
}

}  // namespace

// An event handed over with the call takes precedence over the global one. Handlers that may open
// a clip get the whole call, since the opener needs it; the others work on the state alone.
void aviplay_input(ModuleCall* call) {
    if (!call->state) return;
    const InputEvent& e = call->input ? *call->input : input_event;
    switch (e.event_type) {
        case INPUT_KEY_DOWN: key_down(call, e); break;
        case INPUT_KEY_UP: key_up(state_of(call), e); break;
        case INPUT_MOUSE: mouse(state_of(call), e); break;
        case INPUT_MIDI_CC: controllers(call, e); break;
        case INPUT_MIDI_NOTE: note(call, e); break;
        default: break;
    }
}
