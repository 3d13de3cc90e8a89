// "shifter": see shifter.h.
#include "sources/picture/shifter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/generator.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "data/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/tables.h"
#include "kernels/kernels.h"
#include "mixer/mixer.h"
#include "core/gui_shared.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "sources/page_builder.h"

// Feeds the slot's frame back through a chain of passes at each render: clear, fade, wrapped move,
// twirl, shift and fire, in that order, each working on the result of the one before. Move, twirl
// and shift write into the slot's scratch buffer and swap it with the frame; fade and fire work in
// place. Keys, MIDI, mouse, parameter lines and ticks change a ShifterState that the next render
// reads. Input, ticks, saving and rendering use the state passed in the call, while defaults and
// the page widgets act on shifter_block. The maps loaded by MSG_LOAD are shared by every slot.
ShifterState shifter_block;
Picture shifter_page_pictures[2];
GuiWindow shifter_pages[2];
Picture shifter_twirl_x, shifter_twirl_y, shifter_shift_map;
std::vector<int32_t> shifter_twirl_map;
bool shifter_dragging = false;

namespace {
// Pairs the key of a parameter line with a pointer to member, so one loop in parse can set any
// field of the type.
struct FloatField {
    const char* key;
    float ShifterState::*field;
};
struct IntField {
    const char* key;
    int32_t ShifterState::*field;
};
// A flag line is its bare key without a value, so its presence alone means on.
struct Flag {
    const char* key;
    uint8_t ShifterState::*field;
};
constexpr FloatField floats[] = {{"pos_x", &ShifterState::pos_x}, {"pos_y", &ShifterState::pos_y},
                                 {"step_x", &ShifterState::step_x}, {"step_y", &ShifterState::step_y}};
constexpr IntField ints[] = {{"shift_x", &ShifterState::shift_x},       {"shift_y", &ShifterState::shift_y},
                             {"pulse_x", &ShifterState::pulse_x},       {"pulse_y", &ShifterState::pulse_y},
                             {"fade_speed", &ShifterState::fade_speed}, {"fade_satur", &ShifterState::fade_satur},
                             {"clear_count", &ShifterState::clear_count}};
constexpr Flag flags[] = {{"wrap", &ShifterState::wrap},   {"hold", &ShifterState::hold},
                          {"twirl", &ShifterState::twirl}, {"twirl_hold", &ShifterState::twirl_hold},
                          {"shift", &ShifterState::shift}, {"fire", &ShifterState::fire}};
// A new entry in a table is parsed at once, but save names its lines by hand and needs its own
// change. These counts force a stop here when a table grows.
static_assert(std::size(floats) == 4 && std::size(ints) == 7 && std::size(flags) == 6);

// The maps are used only as 8-bit pictures of the screen's size.
bool map_usable(const Picture& p) {
    // The passes index a map by screen pixel without a bounds check, so kind and size must match
    // exactly.
    return p.pixels && p.kind == PICTURE_GREY && p.width == screen_width && p.height == screen_height;
}

// Leaves the map either usable or empty. Resetting it to Picture{} after each free drops the old
// pixel pointer, so a failed load can be recognised later by null pixels.
void load_map(const char* name, Picture& map) {
    free_picture(map);
    map = Picture{};
    if (load_picture(name, map, screen_width, screen_height) == 0 && map_usable(map)) return;
    free_picture(map);
    map = Picture{};
    log_printf("Shifter: map %s is not an 8-bit picture of the screen's size, its pass stays off", name);
}

void load() {
    load_map("shifter\\twirl_x.tga", shifter_twirl_x);
    load_map("shifter\\twirl_y.tga", shifter_twirl_y);
    // Cleared before the test below, so that a reload with one twirl map absent cannot keep the
    // indices of the earlier pair.
    shifter_twirl_map.clear();
    if (shifter_twirl_x.pixels && shifter_twirl_y.pixels)
        shifter_build_twirl_map(shifter_twirl_x.pixels, shifter_twirl_y.pixels, screen_width, screen_height,
                                shifter_twirl_map);
    load_map("shifter\\shift.tga", shifter_shift_map);
}

void defaults(ShifterState& s) {
    // These three survive a reset: smooth has no parameter line that could bring it back, and the
    // drag point belongs to the pointer, not to the preset. All other fields go to zero before the
    // two nonzero defaults are set.
    const int32_t smooth = s.smooth, drag_x = s.drag_x, drag_y = s.drag_y;
    s = ShifterState{};
    s.smooth = smooth, s.drag_x = drag_x, s.drag_y = drag_y;
    s.fade_speed = 127;
    s.wrap = 1;
}

// Writes one line per number and a bare key per set flag, in the form parse reads back. Flags that
// are off leave no line, so loading relies on defaults having zeroed them first.
void save(const ShifterState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    put("pos_x," + std::to_string(s.pos_x));
    put("pos_y," + std::to_string(s.pos_y));
    put("shift_x," + std::to_string(s.shift_x));
    put("shift_y," + std::to_string(s.shift_y));
    put("step_x," + std::to_string(s.step_x));
    put("step_y," + std::to_string(s.step_y));
    put("pulse_x," + std::to_string(s.pulse_x));
    put("pulse_y," + std::to_string(s.pulse_y));
    put("fade_speed," + std::to_string(s.fade_speed));
    put("fade_satur," + std::to_string(s.fade_satur));
    if (s.wrap) put("wrap");
    if (s.hold) put("hold");
    if (s.clear_count != 0) put("clear_count," + std::to_string(s.clear_count));
    // The outer list fixes the order of these lines; the inner loop only finds the field that
    // belongs to each key.
    for (const char* key : {"twirl", "twirl_hold", "shift", "fire"})
        for (const Flag& f : flags)
            if (std::string(key) == f.key && s.*f.field) put(key);
}

// Keys are compared whole, so "shift" sets the flag and leaves "shift_x" alone. An unknown key
// changes nothing, null text counts as an empty line, and numbers are stored without a range
// check.
void parse(ShifterState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    for (const FloatField& f : floats)
        if (key == f.key) s.*f.field = static_cast<float>(std::atof(value.c_str()));
    for (const IntField& f : ints)
        if (key == f.key) s.*f.field = decimal_value(value);
    for (const Flag& f : flags)
        if (key == f.key) s.*f.field = 1;
}

void plain_key(ShifterState& s, uint8_t key) {
    switch (key) {
        case 'Q': --s.shift_x; break;
        case 'W': ++s.shift_x; break;
        case 'A': --s.shift_y; break;
        case 'Z': ++s.shift_y; break;
        case 'E': s.step_x -= 0.25f; break;
        case 'R': s.step_x += 0.25f; break;
        case 'D': s.step_y -= 0.25f; break;
        case 'C': s.step_y += 0.25f; break;
        // Stops one axis entirely: position, drift per tick and extra shift. Clearing the position
        // alone would let the step move it again at the next tick.
        case 'O': s.pos_x = 0, s.step_x = 0, s.shift_x = 0; break;
        case 'P': s.pos_y = 0, s.step_y = 0, s.shift_y = 0; break;
        case 'T': s.pulse_x = -1, s.pulse_y = -1; break;
        case 'Y': s.pulse_x = 0, s.pulse_y = -1; break;
        case 'U': s.pulse_x = 1, s.pulse_y = -1; break;
        case 'G': s.pulse_x = -1, s.pulse_y = 0; break;
        case 'J': s.pulse_x = 1, s.pulse_y = 0; break;
        case 'B': s.pulse_x = -1, s.pulse_y = 1; break;
        case 'N': s.pulse_x = 0, s.pulse_y = 1; break;
        case 'M': s.pulse_x = 1, s.pulse_y = 1; break;
        case 'I': s.clear_request = 1; break;
        default:
            // Digits 1 and 2 are left out, so the shortest period set by key is 3 frames; 0 ends
            // periodic clearing. The countdown is set too, so after '5' five renders pass and the
            // sixth clears.
            if (key == '0' || (key >= '3' && key <= '9')) {
                s.clear_count = key - '0';
                s.clear_countdown = static_cast<uint8_t>(key - '0');
            }
            break;
    }
}

void lctrl_key(ShifterState& s, uint8_t key) {
    switch (key) {
        case 'Z': s.twirl ^= 1; break;
        case 'X': s.shift ^= 1; break;
        case 'K': s.twirl_hold ^= 1; break;
        case 'C': s.fire ^= 1; break;
        default:
            // Left Ctrl with a digit sets the amount added to fade_speed when the fade row is
            // chosen: speed 120 with '5' gives row 125.
            if (key >= '0' && key <= '9') s.fade_satur = key - '0';
            break;
    }
}

void midi(ShifterState& s, const InputEvent& e, int channel) {
    // The channel indexes midi_relative, which is read here for slots 0..3 only.
    if (channel < 0 || channel >= 4) return;
    const MidiRelative* group = e.midi_relative[channel];
    const int32_t gain = e.lctrl ? 4 : 1;
    if (group[0].changed) s.step_x += static_cast<float>(group[0].step * gain);
    if (group[1].changed) s.step_y -= static_cast<float>(group[1].step * gain);
    // The controller keeps to 0..127 although the page value reaches 238: from 200, a step of -1
    // lands on 127, not 199.
    if (group[2].changed) s.fade_speed = std::clamp(s.fade_speed + group[2].step * gain, 0, 127);
    if (midi_touchpad_state.on.load(std::memory_order_relaxed) &&
        midi_touchpad_state.channel.load(std::memory_order_relaxed) == channel) {
        const int32_t x = midi_touchpad_state.x.load(std::memory_order_relaxed);
        const int32_t y = midi_touchpad_state.y.load(std::memory_order_relaxed);
        // The pad has a dead zone around its middle: x from 61 to 65 gives 0. Outside it the shift
        // grows by one per unit, so x = 0 gives -61 and x = 127 gives 62.
        s.shift_x = x < 64 ? std::min(x, 61) - 61 : std::max(x - 65, 0);
        // The vertical axis has no dead zone and is turned round: y = 0 gives 63, y = 63 gives 0
        // and y = 127 gives -64.
        s.shift_y = 63 - y;
    }
}

void mouse(ShifterState& s, const InputEvent& e) {
    if (!e.button1) {
        shifter_dragging = false;
        return;
    }
    // The first event of a drag takes the pointer as its anchor and zeroes the position, so the
    // differences below are 0 and the picture does not jump by the distance from the previous
    // drag.
    if (!shifter_dragging) {
        s.drag_x = e.pointer_x, s.drag_y = e.pointer_y;
        s.pos_x = s.pos_y = 0;
        shifter_dragging = true;
    }
    // Eight pointer pixels count as one pixel of offset: a move of 24 to the right adds 3. The
    // anchor then follows the pointer, so each event adds just its own distance.
    s.pos_x += static_cast<float>((e.pointer_x - s.drag_x) / 8);
    s.pos_y -= static_cast<float>((e.pointer_y - s.drag_y) / 8);
    s.drag_x = e.pointer_x, s.drag_y = e.pointer_y;
}

void input(ShifterState& s, const InputEvent& e, int channel) {
    // The same letters serve both handlers, so the modifier decides: 'Z' without Ctrl changes
    // shift_y, with left Ctrl it toggles twirl.
    if (e.event_type == INPUT_KEY_DOWN && !e.ctrl) plain_key(s, e.key);
    if (e.event_type == INPUT_KEY_DOWN && e.lctrl) lctrl_key(s, e.key);
    if (e.event_type == INPUT_MIDI_CC) midi(s, e, channel);
    if (e.event_type == INPUT_MOUSE) mouse(s, e);
}

// Looks up the three colour bytes of each pixel in one row of the blend table and leaves the
// fourth byte as it is. Pixels do not depend on each other, so any split into ranges gives the
// same result.
void fade(uint32_t* frame, int64_t n, int32_t row) {
    const uint8_t* r = blend_row(row);
    auto* bytes = reinterpret_cast<uint8_t*>(frame);
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* p = bytes + i * 4;
        p[0] = r[p[0]], p[1] = r[p[1]], p[2] = r[p[2]];
    }
}

// Output rows [y0, y1) of the fire pass, in place: a row reads the three below it before they
// are written. Rows from y1 on come from `below` (their values before any band ran) when given.
void fire_rows(uint8_t* bytes, int32_t w, int32_t y0, int32_t y1, const uint8_t* below) {
    const int64_t row = int64_t{w} * 4;
    // Picks where a source row is read from. With y1 = 29 and `below` given, row 28 takes rows 29
    // to 31 from the copy, because another band may already have overwritten them in the frame.
    const auto at = [&](int32_t y) -> const uint8_t* {
        return below && y >= y1 ? below + (y - y1) * row : bytes + y * row;
    };
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* out = bytes + y * row;
        const uint8_t *r1 = at(y + 1), *r2 = at(y + 2), *r3 = at(y + 3);
        // The first and last columns are skipped, since the row two below is read one pixel to the
        // left and to the right.
        for (int64_t x = 1; x + 1 < w; ++x)
            for (int k = 0; k < 3; ++k) {
                const int64_t i = x * 4 + k;
                // Each part is divided by four before adding, so the sum is at most 4 * 63 = 252
                // and fits a byte. The lost remainders darken the trail a little: four values of
                // 103 give 100.
                out[i] = static_cast<uint8_t>((r1[i] >> 2) + (r2[i - 4] >> 2) + (r2[i + 4] >> 2) + (r3[i] >> 2));
            }
    }
}

void fire(uint32_t* frame, int32_t w, int32_t h) {
    auto* bytes = reinterpret_cast<uint8_t*>(frame);
    // The lowest three rows are read but never written, as they have no three rows beneath them.
    const int32_t rows = h - 3;
    constexpr int32_t PIECES = 16;
    // Without a runner, or for fewer than 65536 pixels, one top-down pass does the work and needs
    // no copies.
    if (!mixer_slice_runner || int64_t{w} * rows < 65536) return fire_rows(bytes, w, 0, rows, nullptr);
    // Each band's three rows below it are kept first, as the next band overwrites them.
    struct Job {
        uint8_t* bytes;
        int32_t w, rows;
        std::vector<uint8_t> below;
        // Band k covers rows bound(k) to bound(k + 1) - 1, without gaps or overlap. For 477 rows
        // the first bounds are 0, 29 and 59. The product is taken in 64 bits before the division.
        int32_t bound(int32_t k) const { return int32_t(int64_t{rows} * k / PIECES); }
    } job{bytes, w, rows, std::vector<uint8_t>(size_t(PIECES) * 3 * size_t(w) * 4)};
    const size_t band_bytes = size_t(3) * size_t(w) * 4;
    // Must finish before any band starts, while the rows are still untouched. The last band is
    // left out because the rows below it are never written, which is why it gets null below.
    for (int32_t k = 0; k + 1 < PIECES; ++k)
        std::memcpy(job.below.data() + k * band_bytes, bytes + size_t(job.bound(k + 1)) * w * 4, band_bytes);
    // The job is a local passed by address, so every piece has to be done before this call
    // returns.
    mixer_slices(PIECES, [](void* c, int32_t piece, int32_t) {
        Job& j = *static_cast<Job*>(c);
        const size_t band = size_t(3) * size_t(j.w) * 4;
        const bool last = piece + 1 == PIECES;
        fire_rows(j.bytes, j.w, j.bound(piece), j.bound(piece + 1), last ? nullptr : j.below.data() + piece * band);
    }, &job);
}

// The remainder in 0..m-1 for negative v too, where % alone would give a negative one: -3 with m =
// 640 gives 637. Needs m above 0.
int64_t floor_mod(int64_t v, int64_t m) { return ((v % m) + m) % m; }

// Takes the address of the frame pointer, since a pass that swaps buffers changes which buffer is
// the slot's frame. For that reason each pass fetches *frame and *scratch afresh.
void render(ShifterState& s, int slot, uint32_t** frame) {
    const int32_t w = screen_width, h = screen_height;
    const int64_t n = int64_t{w} * h;
    if (w <= 0 || h <= 0 || slot >= FRAME_SCRATCH_COUNT || !frame_scratch[slot]) return;
    uint32_t** scratch = &frame_scratch[slot];
    const int32_t first_fader = mixer_state.cross_fade;
    // A request clears once; a nonzero clear_count clears whenever the countdown has run out.
    // Clearing comes first, so the later passes work on the emptied frame. Both kinds restart the
    // period.
    if (s.clear_request || (s.clear_count != 0 && s.clear_countdown == 0)) {
        gfx_frame_clear(*frame);
        s.clear_request = 0;
        if (s.clear_count != 0) s.clear_countdown = static_cast<uint8_t>(s.clear_count);
    }
    // The fade row is held inside the blend table, whatever the lines gave.
    const int64_t row = std::clamp<int64_t>(int64_t{s.fade_speed} + s.fade_satur, 0, BLEND_TABLE_ROWS - 1);
    // Row 127 counts as no fade and skips the pass. With hold set, the pass is also skipped while
    // the first fader stands at 0, so the trail keeps its brightness.
    if (row != 127 && !(s.hold && first_fader == 0) && blend_table) {
        uint32_t* f = *frame;
        mixer_slice_range(n, 1, [&](int64_t first, int64_t end) { fade(f + first, end - first, static_cast<int32_t>(row)); });
    }
    // One correction each way, by one less than the size.
    if (s.pos_x < 0) s.pos_x += static_cast<float>(w - 1);
    if (s.pos_x > static_cast<float>(w - 1)) s.pos_x -= static_cast<float>(w - 1);
    if (s.pos_y < 0) s.pos_y += static_cast<float>(h - 1);
    if (s.pos_y > static_cast<float>(h - 1)) s.pos_y -= static_cast<float>(h - 1);
    // 0.015625 is 1/64, so smooth 0 applies the full shift, 32 half of it (10 becomes 5) and 64
    // none.
    const float k = static_cast<float>(64 - s.smooth) * 0.015625f;
    // Drops the fraction towards zero. Infinity and NaN become 0 and huge values are clamped,
    // because converting a float outside the range of int64_t is undefined.
    const auto whole = [](float v) { return std::isfinite(v) ? static_cast<int64_t>(std::clamp(std::trunc(v), -1.0e15f, 1.0e15f)) : 0; };
    const int64_t X = floor_mod(whole(s.pos_x + static_cast<float>(s.shift_x) * k), w);
    const int64_t Y = floor_mod(whole(s.pos_y - static_cast<float>(s.shift_y) * k), h);
    if (X != 0 || Y != 0) {
        uint32_t *dst = *scratch, *src = *frame;
        // The step of w keeps slice edges on row boundaries, which the divisions by w below rely
        // on.
        mixer_slice_range(n, w, [&](int64_t first, int64_t end) {
            frame_copy_shifted_rows(dst, src, w, h, static_cast<int32_t>(X), static_cast<int32_t>(Y),
                                    static_cast<int32_t>(first / w), static_cast<int32_t>(end / w));
        });
        swap_frame_buffers(frame, scratch);
    }
    // Counts one render down. With a count of 3, the clearing render leaves 2 and the next two
    // leave 1 and 0, so the one after clears again. The minimum lets a lowered count act at once:
    // 20 left with a new count of 5 becomes 4.
    if (s.clear_count != 0)
        s.clear_countdown = static_cast<uint8_t>(std::min<int64_t>(s.clear_countdown, s.clear_count) - 1);
    // False for an empty map and for one built at another screen size, whose indices would not fit
    // this frame.
    const bool twirl_maps = static_cast<int64_t>(shifter_twirl_map.size()) == n;
    // With twirl_hold set, the twirl rests while the first fader is at 0, as the fade does under
    // hold.
    if (s.twirl && (first_fader != 0 || !s.twirl_hold) && twirl_maps) {
        const uint32_t* src = *frame;
        uint32_t* dst = *scratch;
        const int32_t* map = shifter_twirl_map.data();
        mixer_slice_range(n, 1, [&](int64_t first, int64_t end) {
            for (int64_t i = first; i < end; ++i) dst[i] = src[map[i]];
        });
        swap_frame_buffers(frame, scratch);
    }
    // Checked at each render, as the screen size may no longer be that of the loaded map.
    if (s.shift && map_usable(shifter_shift_map)) {
        // A pixel takes the one s places before it; the first ones wrap round to the end.
        const uint32_t* src = *frame;
        uint32_t* dst = *scratch;
        const uint8_t* map = shifter_shift_map.pixels;
        mixer_slice_range(n, 1, [&](int64_t first, int64_t end) {
            for (int64_t i = first; i < end; ++i) {
                const int64_t from = i - map[i];
                // For example, pixel 10 with a map byte of 30 reads pixel n - 20.
                dst[i] = src[from < 0 ? from + n : from];
            }
        });
        swap_frame_buffers(frame, scratch);
    }
    if (s.fire && h > 3) fire(*frame, w, h);
}
}  // namespace

// Precomputes one source index per pixel, so the render needs just a lookup. Both coordinates are
// clamped to the screen, which keeps every index within 0..w*h-1.
void shifter_build_twirl_map(const uint8_t* tx, const uint8_t* ty, int32_t w, int32_t h, std::vector<int32_t>& map) {
    map.assign(size_t(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            // The top three bits give 0..7 rows down, so a pixel takes from its own row or below:
            // byte 255 at y = 10 reads row 17.
            const int32_t sy = std::min(y + (ty[i] >> 5), h - 1);
            // Here the offset runs from -4 to 3 columns. Bytes 128..159 mean no sideways move,
            // lower ones read from the left and higher ones from the right.
            const int32_t sx = std::clamp(x + (tx[i] >> 5) - 4, 0, w - 1);
            map[i] = sy * w + sx;
        }
}

void shifter_reset_for_test() {
    for (Picture* p : {&shifter_twirl_x, &shifter_twirl_y, &shifter_shift_map}) {
        free_picture(*p);
        *p = Picture{};
    }
    shifter_twirl_map.clear();
    shifter_dragging = false;
}

namespace {
PageBuilder shifter_builders[2];
GuiPictureDesc* shifter_previews[2];

// The page's picture shows the last frame of the slot it is served for; the slot is not
// rendered for it, since the source feeds on its own frame.
void preview_frame(int32_t) {
    const int32_t page = source_page_panel == 1;
    const int32_t slot = page_shown_slot();
    GuiPictureDesc* preview = shifter_previews[page];
    Picture& picture = shifter_page_pictures[page];
    // Without a built page, a page buffer or a frame for the slot, the page keeps the picture it
    // had.
    if (!preview || !picture.pixels || slot < 0 || slot > 3 || !channel_buffers[slot]) return;
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(picture.pixels), channel_buffers[slot]);
    preview->picture = &picture;
    preview->countdown = 1;
}

// Button 0 resets both axes, 1 only shift_x and 2 only shift_y.
void reset_buttons(int32_t index) {
    if (index != 2) shifter_block.shift_x = 0;
    if (index != 1) shifter_block.shift_y = 0;
}

// Builds both pages with the same widgets, all bound to shifter_block; just the preview picture
// and its descriptor differ per page. Two widgets share fade_speed: the fader covers 0..127, the
// value 0..238.
void build_pages(ModuleCall& call) {
    ShifterState& s = shifter_block;
    for (int p = 0; p < 2; ++p) {
        pic_alloc32(shifter_page_pictures[p], 80, 60);
        const PageWidget rows[] = {
            PageMessage{1, 0, 1 << GUI_MSG_REFRESH, preview_frame},
            PagePad{5, 0, &s.shift_x, &s.shift_y, -64, 64, -64, 64, page_pad_cross},
            PageTriple{13, 5, "~165~~135~rst~134~", "~165~~135~r~134~", "~165~~135~r~134~", reset_buttons},
            PageFader{14, 0, 2, "", &s.smooth, 0, 64},
            PageFader{1, 0, 2, "", &s.fade_speed, 0, 127},
            PagePicture{1, 9, &shifter_page_pictures[p], &shifter_previews[p]},
            PageValue{20, 0, "~169~~167~~167~~170~shift x", &s.shift_x, -64, 64},
            PageValue{20, 1, "~169~~167~~167~~170~shift y", &s.shift_y, -64, 64},
            PageValue{20, 3, "~169~~167~~167~~170~fade", &s.fade_speed, 0, 238},
            PageValue{20, 4, "~169~~167~~167~~170~smooth", &s.smooth, 0, 64},
            PageValue{20, 6, "~169~~167~~167~~170~clear", &s.clear_count, 0, 32},
            PageValue{20, 7, "~169~~167~~167~~170~satur", &s.fade_satur, 0, 32},
            PageToggle{21, 9, "fire", &s.fire},
            PageToggle{20, 10, "twirl", &s.twirl},
            PageToggle{20, 11, "shift", &s.shift},
        };
        shifter_builders[p].build(shifter_pages[p], "SHIFTER", rows, true);
    }
    call.gui_page = &shifter_pages[0];
    call.gui_page2 = &shifter_pages[1];
}
}  // namespace

int shifter_source(int message, ModuleCall* call) {
    auto* state = static_cast<ShifterState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(); break;
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(shifter_block); break;
        case MSG_TICK:
            // Drift is added per tick, not per render, so its pace does not follow the frame rate.
            // The wrap back into the screen waits for the next render.
            if (state) state->pos_x += state->step_x, state->pos_y += state->step_y;
            break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input, call->slot);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) parse(*state, call->param_line);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, call->frame);
            break;
        default: break;
    }
    // Set on every message, known or not, so the caller can learn where the block is and how large
    // it is from any call.
    call->state_block = &shifter_block;
    call->state_size = static_cast<int32_t>(sizeof(ShifterState));
    return 0;
}
