// "slider": see slider.h. The tick loads pictures (core thread); the render only reads them.
#include "sources/plain/slider.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "control/midi/midi_mapper.h"
#include "core/engine.h"
#include "core/generator.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/text.h"
#include "data/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/picture.h"
#include "gfx/pixel_ops.h"
#include "mixer/mixer.h"
#include "sources/param_rows.h"
#include "sources/plain/slider_page.h"

// Plays a bank's pictures in turn for each slot: the tick turns elapsed time into a position in
// the bank and a phase within that picture's period, and the render draws from those results. The
// tick keeps two pictures loaded, the one on show and the one after it, so both sides of a fade
// are at hand. Input changes either the slot's own state or the shared bank settings, and the next
// tick picks up new times. An index of -1 marks a picture that is not loaded.
SliderState slider_state;

namespace {
// Frees pixels only when the index says a row is loaded, so a second call frees nothing. A Picture
// handed to another record must be cleared by hand, not released.
void release(Picture& p, int32_t& index) {
    if (index != -1) free_picture(p);
    p = Picture{};
    index = -1;
}

void release_both(SliderState& s) {
    release(s.current, s.current_index);
    release(s.next, s.next_index);
}

// Loads row `row` into `p` as a 32-bit picture of the screen's width; false when it fails.
bool load_row(Picture& p, int32_t& index, int32_t row) {
    // The old picture goes first, so a failure below leaves the picture empty with index -1 and a
    // later tick can try again.
    release(p, index);
    if (row < 0 || row >= slider_picture_count) return false;
    if (load_picture(slider_pictures[row].path, p, -1, -1) != 0 || !p.pixels) {
        free_picture(p);
        p = Picture{};
        return false;
    }
    pic_grey_to_32(p);
    pic_scale_to_screen(p);
    if (!p.pixels || p.kind != PICTURE_COLOR) {
        free_picture(p);
        p = Picture{};
        return false;
    }
    index = row;
    return true;
}

// Both pictures belong to the old bank, so they go before the switch. Time restarts at 0 and a
// pause does not carry over, while speed and offset stay.
void choose_bank(SliderState& s, int32_t bank) {
    release_both(s);
    s.bank = bank;
    s.time = 0;
    s.paused = 0;
}

// Advances time, finds the picture for it and loads what is missing. Example: still 1000 and fade
// 500 give a period of 1500; with 3 pictures the cycle is 4500, and t = 3200 gives phase 200 and,
// with offset 0, k = 2, followed by position 0.
void tick(SliderState& s, uint8_t step, int slot) {
    if (!slider_bank_playable(s.bank)) return;
    const SliderBank& b = slider_banks[s.bank];
    const int64_t n = b.count, period = int64_t{b.still} + b.fade, cycle = period * n;
    int64_t t = s.time;
    if (!s.paused) {
        t = slider_wrap(int64_t{s.time} + step + s.speed, cycle);
        s.time = static_cast<int32_t>(t);
    }
    s.phase = static_cast<int32_t>(slider_wrap(t, period));
    // Copied so that the render fades with the times this phase was computed from, even if input
    // changes the shared bank in between.
    s.still = b.still;
    s.fade = b.fade;
    // t is wrapped again because a paused slot skips the wrap above and a parsed time may lie
    // outside the cycle. The offset then moves the position by whole pictures.
    const int32_t k = static_cast<int32_t>(slider_wrap(slider_wrap(t, cycle) / period + s.offset, n));
    const int32_t shown = slider_picture_at(s.bank, k, slot);
    // Drawn only while phase is below the fade time, so a picture entered late in its period, as
    // when time runs backwards, keeps its successors. Position k keeps its own, so `shown` stays
    // valid; `upcoming` must be read afterwards.
    if (b.random && shown != s.current_index && s.phase < b.fade) {
        slider_shuffle(s.bank, k, slot);
        release(s.next, s.next_index);
    }
    const int32_t upcoming = slider_picture_at(s.bank, static_cast<int32_t>((k + 1) % n), slot);
    // The upcoming picture is now the one on show, so its pixels change owner without a load. next
    // is cleared, not released, since current holds those pixels.
    if (s.next_index != -1 && s.next_index == shown) {
        release(s.current, s.current_index);
        s.current = s.next;
        s.current_index = s.next_index;
        s.next = Picture{};
        s.next_index = -1;
    } else if (shown != s.current_index) {
        if (!load_row(s.current, s.current_index, shown)) return;
    }
    if (upcoming != s.next_index && !load_row(s.next, s.next_index, upcoming)) return;
}

// H rows of `p` from row `offset` into `dst` (screen size): rows outside the picture read as
// black, so a short picture or a large offset never reads past its pixels.
void copy_rows(uint32_t* dst, const Picture& p, int64_t offset) {
    const int32_t W = screen_width, H = screen_height;
    const auto* src = reinterpret_cast<const uint32_t*>(p.pixels);
    const int32_t w = std::min(W, p.width);
    for (int32_t y = 0; y < H; ++y) {
        uint32_t* out = dst + int64_t{y} * W;
        const int64_t row = offset + y;
        if (row >= 0 && row < p.height) {
            std::memcpy(out, src + row * p.width, size_t(w) * 4);
            std::fill(out + w, out + W, 0u);
        } else {
            std::fill(out, out + W, 0u);
        }
    }
}

void render(const SliderState& s, int slot, uint32_t* frame) {
    if (!slider_bank_playable(s.bank)) {
        gfx_frame_clear(frame);
        return;
    }
    if (s.current_index == -1 || s.next_index == -1) return;
    if (s.current.kind != PICTURE_COLOR || s.next.kind != PICTURE_COLOR || !s.current.pixels || !s.next.pixels) return;
    const int32_t H = screen_height;
    int64_t current_offset = 0, next_offset = 0;
    if (s.current.height > H) {
        const int64_t spare = int64_t{s.current.height} - H;
        const int64_t period = std::max<int64_t>(1, int64_t{s.still} + s.fade);
        if (s.scroll) {
            // The offset runs down the spare rows over the whole period: 360 spare rows at phase
            // 750 of 1500 give row 180. next_offset stays 0, which matches phase 0 when that
            // picture takes over, so forward play does not jump.
            current_offset = std::clamp<int64_t>(spare * s.phase / period, 0, spare);
        } else {
            current_offset = next_offset = spare / 2;
        }
    }
    copy_rows(frame, s.current, current_offset);
    if (s.phase < s.still) return;
    // Weight of the next picture: still 1000, fade 500 and phase 1250 give 250 * 255 / 500 = 127;
    // the last phase, 1499, gives 254.
    const int32_t level = (s.phase - s.still) * 255 / std::max(s.fade, 1);
    const uint8_t transition = slider_banks[s.bank].transition;
    if (transition > SLIDER_LUM) return;
    uint32_t* next = slot >= 0 && slot < FRAME_SCRATCH_COUNT ? frame_scratch[slot] : nullptr;
    if (!next) return;
    copy_rows(next, s.next, next_offset);
    const int32_t n = screen_width * screen_height;
    if (transition == SLIDER_CRS) gfx_frame_blend(frame, next, level, n);
    if (transition == SLIDER_ADS) gfx_frame_xfade_add2(frame, next, level, n);
    if (transition == SLIDER_LUM && slot < KEY_RAMP_BLOCKS) {
        // The blend reads this slot's ramp weights, so the ramp has to be built first.
        fader_build_key_ramp(slot, 0);
        gfx_frame_blend_lumakey(key_ramps[slot].weights, frame, next, level, n);
    }
}

void touch_pad(SliderState& s) {
    const MidiHooks& midi = engine_hooks.midi;
    if (!midi.midi_key_has_value || !midi.midi_key_value) return;
    // 315 is 5 * 63, so pad value 63 gives speed 0; value 0 adds 315 a tick and 127 subtracts 320.
    if (midi.midi_key_has_value("midi_touchpad_x")) s.speed = 315 - 5 * midi.midi_key_value("midi_touchpad_x");
    if (midi.midi_key_has_value("midi_touchpad_y")) {
        const int32_t v = midi.midi_key_value("midi_touchpad_y");
        if (v <= 48) s.offset = v - 47;
        if (v >= 80) s.offset = v - 79;
    }
}

void input(SliderState& s, const InputEvent& e, int slot) {
    const bool shown = s.bank >= 0 && s.bank < SLIDER_BANKS;
    if (e.event_type == INPUT_KEY_DOWN) {
        if (!e.ctrl) {
            const int32_t bank = e.key == ' ' ? -1 : slider_bank_of_key(static_cast<char>(e.key));
            if (e.key == ' ') s.paused = s.paused ? 0 : 1;
            if (bank >= 0 && slider_banks[bank].used && bank != s.bank) choose_bank(s, bank);
            return;
        }
        if (!e.lctrl || !shown) return;
        // These settings live in the shared bank, so they change for every slot showing it; scroll
        // is the slot's own.
        SliderBank& b = slider_banks[s.bank];
        if (e.key == 'C') b.transition = SLIDER_CRS;
        if (e.key == 'S') b.transition = SLIDER_ADS;
        if (e.key == 'L') b.transition = SLIDER_LUM;
        if (e.key == 'V') s.scroll = s.scroll ? 0 : 1;
        return;
    }
    if (e.event_type != INPUT_MIDI_CC || !shown || slot < 0 || slot >= 4) return;
    SliderBank& b = slider_banks[s.bank];
    // The floor of 100 on fade keeps the period above zero even when still is turned down to 0.
    if (e.midi_relative[slot][0].changed) b.still = std::max(0, b.still + 25 * e.midi_relative[slot][0].step);
    if (e.midi_relative[slot][1].changed) b.fade = std::max(100, b.fade + 100 * e.midi_relative[slot][1].step);
    if (midi_touchpad_mouse_slot_is(slot)) touch_pad(s);
}

void save(const SliderState& s, const ModuleCall& call) {
    // The bank line must come first: parsing it runs choose_bank, which zeroes time and paused,
    // and the lines after it restore them.
    param_save_line(call, s.bank == -1 ? std::string("bank,<none>") : "bank," + std::to_string(s.bank));
    param_save_line(call, "time," + std::to_string(s.time));
    param_save_line(call, "paused," + std::to_string(s.paused));
    param_save_line(call, "scroll," + std::to_string(s.scroll));
}

void parse(SliderState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "bank") {
        if (value == "<none>") {
            s.bank = -1;
            return;
        }
        // A bank that can't run is kept for saving and shows black.
        choose_bank(s, static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)));
    }
    if (key == "time") s.time = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    if (key == "paused") s.paused = static_cast<uint8_t>(std::strtol(value.c_str(), nullptr, 10));
    if (key == "scroll") s.scroll = static_cast<uint8_t>(std::strtol(value.c_str(), nullptr, 10));
}

void defaults(SliderState& s) {
    s = SliderState{};
    s.bank = -1;
    s.scroll = 1;
    // Row 0 is a valid picture, so an empty state needs -1; otherwise release would take the blank
    // records for loaded ones.
    s.current_index = s.next_index = -1;
}
}  // namespace

int slider_source(int message, ModuleCall* call) {
    auto* state = static_cast<SliderState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: slider_load_lists(); break;
        case MSG_DEFAULTS: defaults(slider_state); break;
        case MSG_TICK:
            if (state) tick(*state, call->tick_steps, call->slot);
            break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input, call->slot);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) {
                render(*state, call->slot, *call->frame);
                slider_preview_update(call->slot, *call->frame, call->gui_view1, call->gui_view2);
            }
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) parse(*state, call->param_line);
            break;
        case MSG_CLOSE:
            if (state) release_both(*state);
            break;
        case MSG_OPEN:
        case MSG_PASTE:
            // The records refer to pixels another slot owns (or that the slot's MSG_CLOSE freed
            // before a paste): forget them, the tick loads pictures of this slot's own. A
            // rotation moves the state copy whole, its pictures with it, so MSG_ROTATE keeps them.
            if (state) {
                state->current = state->next = Picture{};
                state->current_index = state->next_index = -1;
            }
            break;
        case MSG_SWAPPED: slider_swap_successors(call->swap_first, call->swap_second); break;
        case MSG_GUI: slider_page_build(*call); break;
        default: break;
    }
    call->state_block = &slider_state;
    call->state_size = static_cast<int32_t>(sizeof(SliderState));
    return 0;
}
