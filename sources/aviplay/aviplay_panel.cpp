// The clip player's panel behaviour (see aviplay_panel.h).
#include "sources/aviplay/aviplay_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/timing.h"
#include "data/picture.h"
#include "sources/aviplay/aviplay.h"

// Turns panel clicks, marker drags and pad moves into changes of the shared aviplay_defaults
// state, and turns that state back into pixels, text and lit buttons. Bar positions run from 0 to
// 159 and are scaled to the current range of frames. Each page keeps its own flash counters and a
// cell-to-clip table for the bank it shows. aviplay_panel_keys_refresh fills that table, so it has
// to run before a cell click can find a clip.
AviplayPanelPage aviplay_panel_pages[AVIPLAY_PANEL_PAGES];
// Three rows of ten cells, a character's index being its cell number: Q is 0, A is 10, Z is 20.
// '?' marks a cell without a key.
const char aviplay_keyboard_keys[] = "QWERTYUIOPASDFGHJKL?ZXCVBNM???";

namespace {
AviplayState& D() { return aviplay_defaults; }
// The upper bound matters too: an index kept from a longer table may lie past the present count.
bool has_clip() { return D().clip >= 0 && D().clip < aviplay_clip_count; }
// Valid only after has_clip, since the index may be -1.
AviplayClip& C() { return aviplay_clips[D().clip]; }

// Range divisor of the bar: a one-frame range has none, and shows the whole track. A damaged
// clip whose reader stopped early has its length cut to what plays.
int32_t span() {
    // The result is the last offset in the range, not its length. A range of 100 from base 0 in a
    // clip with 80 playable frames gives 79. Callers treat 0 or less as having no scale.
    const int64_t playable = has_clip() ? int64_t{C().frame_count} - D().range_base : D().range_length;
    return static_cast<int32_t>(std::min<int64_t>(D().range_length, std::max<int64_t>(playable, 1))) - 1;
}
int32_t to_pixel(int32_t v) {
    // Pixel 159 stands for the last frame. Both conversions round down, so a trip there and back
    // can lose a frame: with a span of 79, frame 10 gives pixel 20, and pixel 20 gives frame 9.
    const int32_t n = span();
    return n > 0 ? static_cast<int32_t>(int64_t{v} * 159 / n) : 0;
}
int32_t to_position(int32_t x) {
    const int32_t n = span();
    return n > 0 ? static_cast<int32_t>(int64_t{x} * n / 159) : 0;
}
// With deinterlacing the position advances two steps per shown frame, so it's halved here and
// doubled again when the play marker is set.
int32_t shown_position() { return C().deinterlace.load() ? D().frame / 2 : D().frame; }

void restart_here() {
    AviplayState& d = D();
    // Time and frame form one reference point and are set together; the sound is restarted after
    // them, from the updated state.
    d.ref_time = time_now.load();
    d.ref_frame = d.frame;
    if (d.sound_on) aviplay_sound_restart(d);
}
}  // namespace

void aviplay_panel_pages_reset() {
    for (AviplayPanelPage& p : aviplay_panel_pages) {
        for (Picture* pic : {&p.buttons_pic, &p.icons_pic, &p.time_pic, &p.banks_pic, &p.info_icons_pic,
                             &p.corrupt_pic, &p.live_pic})
            free_picture(*pic);
        std::memset(p.flash, 0, sizeof p.flash);
        // -1 makes the next aviplay_panel_keys_refresh rebuild the cells.
        p.shown_bank = -1;
        std::fill(std::begin(p.cells), std::end(p.cells), -1);
        p.live_cell = -1;
        p.blink_start = 0;
    }
}

std::string aviplay_panel_clip_text() {
    // Both texts are 20 characters after the prefix: "no video" is 8 plus 12 spaces, and a name is
    // cut or padded to the same width.
    if (!has_clip()) return "~181~no video" + std::string(12, ' ');
    std::string name = C().name.substr(0, 20);
    name.resize(20, ' ');
    return "~181~" + name;
}

void aviplay_panel_bar_window(int32_t& first, int32_t& last) {
    if (span() <= 0) {
        first = 0, last = 159;
        return;
    }
    first = to_pixel(D().frame_start);
    last = to_pixel(D().frame_end);
}

// -1 means no marker. A one-frame range puts the markers at 0 and 159, matching
// aviplay_panel_bar_window.
int32_t aviplay_panel_start_marker_get() { return has_clip() ? (span() > 0 ? to_pixel(D().frame_start) : 0) : -1; }
int32_t aviplay_panel_end_marker_get() { return has_clip() ? (span() > 0 ? to_pixel(D().frame_end) : 159) : -1; }
int32_t aviplay_panel_play_marker_get() { return has_clip() ? to_pixel(shown_position()) : -1; }

void aviplay_panel_start_marker_set(int32_t x) {
    if (!has_clip()) return;
    // The start can't be dragged past the shown position: with frame 40 showing, a drag to 60
    // gives 40. A value that would reach the end is ignored.
    const int32_t v = std::min(to_position(x), shown_position());
    if (v < D().frame_end) D().frame_start = v;
}

void aviplay_panel_end_marker_set(int32_t x) {
    if (!has_clip()) return;
    // Mirrors the start marker: never before the shown position, and ignored unless it lies after
    // the start.
    const int32_t v = std::max(to_position(x), shown_position());
    if (v > D().frame_start) D().frame_end = v;
}

void aviplay_panel_play_marker_set(int32_t x) {
    if (!has_clip()) return;
    AviplayState& d = D();
    const int32_t v = to_position(x);
    const int32_t q = C().deinterlace.load() ? 2 * v : v;
    // While scratching, the drag sets only the distance to move, and the frame itself isn't
    // touched here.
    if (d.scratch) {
        d.scratch_step = q - d.frame;
        return;
    }
    // Compared as v, not q, because the range limits are kept in shown frames. Positions outside
    // the range are ignored.
    if (v < d.frame_start || v > d.frame_end) return;
    d.frame = q;
    restart_here();
}

bool aviplay_panel_button_lit(int page, int i) {
    const AviplayState& d = D();
    // Asking uses up one count, so a click's value of 4 lights the button for four queries. A
    // second query in the same redraw would shorten the flash.
    auto flash = [&](int k) {
        int32_t& f = aviplay_panel_pages[page].flash[k];
        if (f <= 0) return false;
        --f;
        return true;
    };
    switch (i) {
        case 0: return d.rewind_backward != 0;
        case 1: return d.rewind_forward != 0;
        case 2: return has_clip() && d.direction == 1 && !d.scratch;
        case 3: return has_clip() && d.direction == 0 && !d.scratch;
        case 4: return d.scratch != 0;
        case 5: return flash(0);
        case 6: return flash(1);
        case 7: return !has_clip();
        case 8: return flash(2);
        case 9: return flash(3);
        default: return false;
    }
}

void aviplay_panel_button_click(int page, int slot, int i) {
    AviplayState& d = D();
    AviplayPanelPage& p = aviplay_panel_pages[page];
    switch (i) {
        case 0:
            // Each rewind button toggles its own direction, and turning one on clears the other,
            // so both are never on together.
            if (d.rewind_backward != 0) {
                d.rewind_backward = 0;
            } else {
                d.rewind_backward = 500;
                d.rewind_forward = 0;
            }
            break;
        case 1:
            if (d.rewind_forward != 0) {
                d.rewind_forward = 0;
            } else {
                d.rewind_forward = 250;
                d.rewind_backward = 0;
            }
            break;
        case 2:
        case 3:
            if (!has_clip()) break;
            d.direction = i == 2 ? 1 : 0;
            d.scratch = 0;
            // The reference moves to the current frame, so the new direction starts from there.
            // Sound plays only in direction 0 and is stopped for direction 1.
            d.ref_time = time_now.load();
            d.ref_frame = d.frame;
            if (d.sound_on) {
                if (i == 2)
                    audio_channel_stop(d.sound);
                else
                    aviplay_sound_restart(d);
            }
            break;
        case 4:
            if (d.scratch) {
                d.scratch = 0;
                restart_here();
            } else {
                d.scratch = 1;
                d.scratch_pos = d.frame;
                if (d.sound_on) audio_channel_stop(d.sound);
            }
            break;
        case 5:
        case 6:
            // Single steps work only while scratching; otherwise the click neither moves nor
            // flashes.
            if (d.scratch) {
                d.scratch_step = i == 5 ? -1 : 1;
                p.flash[i - 5] = 4;
            }
            break;
        case 7:
            if (!has_clip()) break;
            aviplay_release_clip(d);
            d.scratch = 0;
            d.rewind_backward = d.rewind_forward = 0;
            // With a group countdown running, releasing the clip is followed by a group switch.
            // The call carries just the slot and the state, all else being zero.
            if (d.group_countdown != 0) {
                ModuleCall call{};
                call.slot = static_cast<uint8_t>(slot);
                call.state = &d;
                aviplay_group_switch(&call);
            }
            break;
        case 8:
        case 9:
            if (has_clip()) {
                const int32_t v = shown_position();
                // A new limit is taken only if at least two frames remain between start and end.
                // The button flashes either way.
                if (i == 8 && d.frame_end - v >= 2) d.frame_start = v;
                if (i == 9 && v - d.frame_start >= 2) d.frame_end = v;
            }
            p.flash[i - 6] = 4;
            break;
        default: break;
    }
}

std::string aviplay_panel_time_text() {
    // The rate is cut to a whole number, so 29.97 counts as 29. At 25 frames a second, frame 1510
    // is 60400 ms and reads "00 : 01 : 00 . 400".
    const int32_t rate = has_clip() ? static_cast<int32_t>(C().fps) : 0;
    // A clip under one frame a second has no whole rate to time by.
    if (!has_clip() || rate <= 0) return "-- : -- : -- . ---";
    const int64_t t = int64_t{D().frame} * 1000 / rate;
    char text[64];
    std::snprintf(text, sizeof text, "%02d : %02d : %02d . %03d", static_cast<int>(t / 3600000),
                  static_cast<int>(t % 3600000 / 60000), static_cast<int>(t % 60000 / 1000), static_cast<int>(t % 1000));
    return text;
}

int32_t aviplay_panel_pingpong_get() { return has_clip() ? C().pingpong : 0; }
void aviplay_panel_pingpong_set(int32_t v) {
    // Stored in the clip's table entry, so it stays with the clip until the table is cleared.
    if (has_clip()) C().pingpong = static_cast<uint8_t>(v != 0);
}
int32_t aviplay_panel_loop_get() { return has_clip() ? C().loop : 0; }
void aviplay_panel_loop_set(int32_t v) {
    if (has_clip()) C().loop = static_cast<uint8_t>(v != 0);
}

void aviplay_panel_pad_read(int32_t& x, int32_t& y) {
    const AviplayState& d = D();
    // Offsets skip the pad's middle zone: -1 shows at 47, 0 at 64 and 1 at 81.
    y = d.frame_offset == 0 ? 64 : d.frame_offset + (d.frame_offset < 0 ? 48 : 80);
    x = d.rewind_backward != 0 ? 64 - d.rewind_backward / 2 : 64 + d.rewind_forward / 2;
    // The rewind buttons' speeds lie beyond the pad: 500 backward gives -186, shown as 0, and 250
    // forward gives 189, shown as 127.
    x = std::clamp(x, 0, 127);
    y = std::clamp(y, 0, 127);
}

void aviplay_panel_pad_write(int32_t x, int32_t y) {
    AviplayState& d = D();
    // The zone from 48 to 80 means no offset. Outside it the offset grows by one per step, from
    // -48 at the bottom of the range to 47 at 127.
    d.frame_offset = y < 48 ? y - 48 : (y > 80 ? y - 80 : 0);
    // From 60 to 67 the rewind is off. On either side it starts at 2, for x = 59 and x = 68, and
    // reaches 120 at 0 and 127.
    if (x < 60) {
        d.rewind_backward = 120 - 2 * x;
        d.rewind_forward = 0;
    } else if (x <= 67) {
        d.rewind_backward = d.rewind_forward = 0;
    } else {
        d.rewind_forward = 2 * x - 134;
        d.rewind_backward = 0;
    }
}

int32_t aviplay_panel_key_cell(char key) {
    // The range test comes first because strchr would also find '?' and the terminating zero,
    // neither of which is a key.
    if (key < 'A' || key > 'Z') return -1;
    const char* at = std::strchr(aviplay_keyboard_keys, key);
    return at ? static_cast<int32_t>(at - aviplay_keyboard_keys) : -1;
}

bool aviplay_panel_keys_refresh(int page) {
    AviplayPanelPage& p = aviplay_panel_pages[page];
    const AviplayState& d = D();
    const int32_t old = p.live_cell;
    bool redraw = false;
    // The cells are rebuilt only when the bank changes or after a reset; a changed clip table
    // alone isn't noticed.
    if (p.shown_bank == -1 || p.shown_bank != d.bank) {
        std::fill(std::begin(p.cells), std::end(p.cells), -1);
        for (int32_t i = 0; i < aviplay_clip_count; ++i) {
            const AviplayClip& c = aviplay_clips[i];
            const int32_t cell = c.bank == d.bank ? aviplay_panel_key_cell(c.key) : -1;
            // When two clips share a key, the later one in the table gets the cell.
            if (cell >= 0) p.cells[cell] = i;
        }
        p.shown_bank = d.bank;
        redraw = true;
    }
    if (d.clip == -1) {
        p.live_cell = -1;
    } else if (!(old != -1 && p.cells[old] == d.clip)) {
        // Reached only when the old cell no longer holds the current clip, so the blink isn't
        // restarted on every refresh. A clip from another bank is in no cell, which leaves -1.
        p.live_cell = -1;
        for (int32_t cell = 0; cell < AVIPLAY_PANEL_CELLS; ++cell)
            if (p.cells[cell] == d.clip) {
                p.live_cell = cell;
                p.blink_start = time_now.load();
                break;
            }
    }
    return redraw || p.live_cell != old;
}

void aviplay_panel_cell_click(int page, int slot, int32_t cell) {
    if (cell < 0 || cell >= AVIPLAY_PANEL_CELLS) return;
    // Uses the table from the last refresh, so the click opens what the page was showing.
    const int32_t clip = aviplay_panel_pages[page].cells[cell];
    if (clip == -1) return;
    ModuleCall call{};
    call.slot = static_cast<uint8_t>(slot);
    call.state = &aviplay_defaults;
    aviplay_open_clip(&call, clip);
}

int32_t aviplay_panel_bank_tens_get() { return D().bank / 10; }
// Changes one digit and keeps the other: from bank 47, tens 3 gives 37, and clicking digit 5 gives
// 45.
void aviplay_panel_bank_tens_set(int32_t tens) { D().bank = D().bank % 10 + 10 * tens; }
bool aviplay_panel_bank_digit_lit(int32_t digit) { return digit == D().bank % 10; }
void aviplay_panel_bank_digit_click(int32_t digit) { D().bank = D().bank / 10 * 10 + digit; }
void aviplay_panel_bank_step(int32_t v) {
    int32_t& bank = D().bank;
    // Any nonzero v steps up and 0 steps down, wrapping from 99 to 0 and from 0 to 99.
    bank = v != 0 ? (bank + 1 > 99 ? 0 : bank + 1) : (bank - 1 < 0 ? 99 : bank - 1);
}
std::string aviplay_panel_bank_tens_text(int32_t tens) { return "#01#" + std::to_string(tens) + "0+"; }
