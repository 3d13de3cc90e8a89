// The information overlay and its pointer, volume meter and MIDI key dump.
#include "gui/panels/info_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/hotkeys.h"
#include "control/midi/midi_input.h"
#include "control/midi/midi_mapper.h"
#include "control/overlay_text.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/blit.h"
#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "mixer/mixer.h"

// Paints engine state at fixed pixel positions, using small helpers that each read shared globals.
// The pointer function is the per-frame entry: it loads the icons once, draws the pointer and then
// runs the whole overlay if either switch is on. Text and lines go to the frame passed in, while
// icons go to the current frame. The icon pictures and the frame-rate history persist between
// calls, and the history moves on with every overlay drawn.
std::array<uint8_t, INFO_FPS_HISTORY> fps_history{};
std::array<Picture, INFO_ICON_COUNT> overlay_icons{};

namespace {
const uint8_t WHITE[3] = {255, 255, 255};
const uint8_t GRID_RED[3] = {128, 0, 0};
const uint8_t CURVE_GREEN[3] = {0, 255, 0};
constexpr uint8_t FONT0 = 0, FONT1 = 1;

// A picture that failed to load is skipped silently, so callers need no check. The key is the grey
// value left undrawn.
void icon(InfoIcon which, int32_t x, int32_t y, int32_t key = 0) {
    const Picture& p = overlay_icons[which];
    if (p.width <= 0 || p.height <= 0 || !p.pixels) return;
    gfx_blit_grey_key(frame_current, x, y, p.width, p.height, p, 0, 0, key);
}

const char* slot_source_name(int slot) {
    // Read once, so the range check and the lookup use the same index even if the module changes
    // in between. The slot itself is not checked; callers here pass 0 to 3.
    const int32_t row = source_slots[slot].module.load();
    if (row < 0 || row >= static_cast<int32_t>(module_registry.size()) || !module_registry[row].name) return "<none>";
    return module_registry[row].name;
}

// 1. The replay loop's marks and progress, the pass-through line.
void loop_marks(uint32_t* frame) {
    const int32_t now = time_now.load();
    // Zero means the mark is not set.
    if (loop_record.start != 0) icon(INFO_ICON_LOOP_START, 144, 464);
    if (loop_record.end != 0) icon(INFO_ICON_LOOP_END, 168, 464);
    if (loop_record.on) {
        icon(INFO_ICON_LOOP, 128, 464);
        // A loop whose end is not after its start has no progress to show.
        const int64_t span = int64_t{loop_record.end} - loop_record.start;
        if (span > 0) {
            // Scales the elapsed part to 16 columns in 64 bits, so the product cannot overflow.
            // With start 1000, end 5000 and now 3000, it is 2000 * 16 / 4000 = 8 columns. The
            // clamp covers times before the start and after the end.
            const int64_t n = std::clamp<int64_t>((int64_t{now} - loop_record.start) * 16 / span, 0, 16);
            for (int32_t i = 0; i < n; ++i) draw_line(frame, 152 + i, 466, 152 + i, 469, WHITE);
        }
    }
    if (loop_record.command_permit) draw_line(frame, 128, 473, 135, 473, WHITE);
}

// 2. The selected row's icon; rows 3 and above 6 have none.
void row_icon() {
    static constexpr int8_t by_row[7] = {INFO_ICON_ROW0, INFO_ICON_ROW1, INFO_ICON_ROW2, -1,
                                         INFO_ICON_ROW4, INFO_ICON_ROW5, INFO_ICON_ROW6};
    // The range test must come first, as it guards the table index.
    if (selected_row < 0 || selected_row > 6 || by_row[selected_row] < 0) return;
    icon(static_cast<InfoIcon>(by_row[selected_row]), 632, 464);
}

// 4. Both faders' transitions and their eight-entry histories.
void faders(uint32_t* frame) {
    const MixerState& m = mixer_state;
    font_print(frame, 450, 473, FONT0, "fader 1: %s (%s) %d", m.fader, m.fader_param, m.fader_seq_index);
    font_print(frame, 450, 465, FONT0, "fader 2: %s (%s) %d", m.fader2, m.fader2_param, m.fader2_seq_index);
    for (int32_t i = 0; i < MIXER_SEQ_COUNT; ++i) {
        const int32_t y = 408 + 8 * i;
        font_print(frame, 432, y, FONT0, "%s", m.fader_seq[i]);
        font_print(frame, 482, y, FONT0, "%s", m.fader_param_seq[i]);
        font_print(frame, 532, y, FONT0, "%s", m.fader2_seq[i]);
        font_print(frame, 582, y, FONT0, "%s", m.fader2_param_seq[i]);
    }
}

// 5. Fader 1's position as a 4 x 16 box with a bar of 0..15 pixels.
void fader_level(uint32_t* frame) {
    draw_line(frame, 0, 479, 0, 464, WHITE);
    draw_line(frame, 3, 479, 3, 464, WHITE);
    draw_line(frame, 0, 479, 3, 479, WHITE);
    draw_line(frame, 0, 464, 3, 464, WHITE);
    // Clamping keeps the bar inside the box. A position of 200 gives 200 / 16 = 12, so the bar
    // runs from y 479 up to 467.
    const int32_t v = std::clamp(mixer_state.cross_fade, 0, 255);
    draw_line(frame, 1, 479, 1, 479 - v / 16, WHITE);
    draw_line(frame, 2, 479, 2, 479 - v / 16, WHITE);
}

void midi_lines(uint32_t* frame) {
    if (!midi_in_open.load()) {
        font_print(frame, 580, 32, FONT0, "no midi");
        return;
    }
    static MidiMonitor monitor;  // a copy under the MIDI layer's lock; too big for the stack's liking
    // Drawing from the copy means the lock is not held during the slow text output. The static
    // buffer is shared by all calls, so this must stay on one thread.
    midi_monitor_copy(&monitor);
    for (int32_t i = 0; i < MIDI_MONITOR_LINES; ++i) {
        // An unused entry leaves its line blank; the others keep their places because y depends on
        // i alone.
        if (!monitor.names[i][0]) continue;
        font_print(frame, 580, 32 + 6 * i, FONT0, "%s %s", monitor.names[i], monitor.values[i]);
    }
}

void clock_text(uint32_t* frame) {
    // A negative time would print minus signs inside the fields, so it shows as zero. As an
    // example, 3723004 ms prints 01:02:03.004.
    const int32_t t = std::max(0, time_now.load());
    font_print(frame, 588, 473, FONT0, "%02d:%02d:%02d.%03d", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
}

void modifiers(uint32_t* frame) {
    const InputEvent& e = input_event;
    const struct {
        uint8_t on;
        const char* text;
    } rows[] = {{e.lalt, "aleft"},  {e.ralt, "aright"},  {e.alt, "alt"},       {e.shift, "shift"},
                {e.lctrl, "cleft"}, {e.rctrl, "cright"}, {e.ctrl, "control"}};
    for (int32_t i = 0; i < 7; ++i)
        if (rows[i].on) font_print(frame, 0, 8 * i, FONT0, "%s", rows[i].text);
}

// 16. The frame-rate history as bars, a grid and an eight-sample average curve.
void fps_graph(uint32_t* frame) {
    // Rotation brings the oldest sample to the back, where the next line replaces it. Samples
    // follow overlay draws, not elapsed time.
    std::rotate(fps_history.begin(), fps_history.begin() + 1, fps_history.end());
    // Drops the fraction and keeps the low eight bits: 59.9 is stored as 59, and 300 as 44.
    fps_history.back() = static_cast<uint8_t>(static_cast<int32_t>(engine_options.fps_current) & 0xFF);
    // One pixel stands for one frame per second, measured up from y 128; taller bars stop at the
    // top edge.
    for (int32_t i = 0; i < INFO_FPS_HISTORY; ++i)
        draw_line(frame, 256 + i, 128, 256 + i, std::max(0, 128 - fps_history[i]), WHITE);
    // Lines at 10-pixel steps mark 0 to 120 frames per second.
    for (int32_t y = 128; y >= 8; y -= 10) draw_line(frame, 256, y, 384, y, GRID_RED);
    // Averages the eight samples ending at i, so i must be at least 7.
    auto average = [](int32_t i) {
        int32_t sum = 0;
        for (int32_t k = i - 7; k <= i; ++k) sum += fps_history[k];
        return sum / 8;
    };
    // The bounds keep both averages inside the 128 entries: i = 119 reads up to index 127, and i =
    // 7 reads down to index 0. Each segment spans eight columns.
    for (int32_t i = 119; i >= 7; i -= 8)
        draw_line(frame, 264 + i, 128 - average(i + 8), 256 + i, 128 - average(i), CURVE_GREEN);
}
}  // namespace

// Call once per frame; a second call would record the same rate twice and shorten the period the
// graph covers.
void info_overlay_draw(uint32_t* frame) {
    loop_marks(frame);
    row_icon();
    font_print(frame, 7, 466, FONT0, "%s", slot_source_name(1));
    font_print(frame, 7, 473, FONT0, "%s", slot_source_name(0));
    font_print(frame, 7, 449, FONT0, "%s", slot_source_name(2));
    font_print(frame, 7, 457, FONT0, "%s", slot_source_name(3));  // its own line, below slot 2's
    faders(frame);
    fader_level(frame);
    if (app_state.load() == 1) font_print(frame, 300, 473, FONT0, "esc? (y/n)");
    midi_lines(frame);
    clock_text(frame);
    modifiers(frame);
    font_print(frame, 0, 80, FONT0, "vk: %04x - sc: %04x | %04x", last_key & 0xFFFF, last_scan & 0xFFFF, 0);
    records_draw_overlay(frame);
    log_draw_overlay(frame);
    font_print(frame, 580, 0, FONT0, "fps=%.1f", static_cast<double>(engine_options.fps_current));
    // The cursor shows during the first half of each 500 ms: at 1100 ms the remainder is 100 and
    // it is visible, at 1300 ms it is 300 and blank.
    if (prompt_open)
        font_print(frame, 0, 432, FONT1, "> %s%c", prompt_text, time_now.load() % 500 < 250 ? '_' : ' ');
    if (control_off.load()) font_print(frame, 290, 473, FONT0, "CONTROL OFF");
    fps_graph(frame);
}

void info_overlay_load_icons() {
    // The position in this list is the InfoIcon value, so a new icon must be inserted at the same
    // place in both.
    static const char* const names[INFO_ICON_COUNT] = {
        "velmora\\gui\\info_loop.tga",     "velmora\\gui\\info_loop_start.tga", "velmora\\gui\\info_loop_end.tga",
        "velmora\\gui\\info_row0.tga",     "velmora\\gui\\info_row1.tga",       "velmora\\gui\\info_row2.tga",
        "velmora\\gui\\info_row4.tga",     "velmora\\gui\\info_row5.tga",       "velmora\\gui\\info_row6.tga",
        "velmora\\gui\\info_pointer.tga",  "velmora\\gui\\info_meter_on.tga",   "velmora\\gui\\info_meter_off.tga"};
    for (int32_t i = 0; i < INFO_ICON_COUNT; ++i) {
        Picture& p = overlay_icons[i];
        // Icons already loaded are kept, so a repeated call retries just the missing ones.
        if (p.pixels) continue;
        // Only grey pictures are drawn with the grey key; anything else stays without a picture.
        if (load_picture(names[i], p, -1, -1) != 0 || p.kind != PICTURE_GREY) {
            // A picture of the wrong kind did load, so its memory is released; the reset then
            // leaves null pixels, which icon() takes as nothing to draw.
            free_picture(p);
            p = Picture{};
        }
    }
}

void info_overlay_draw_pointer(uint32_t* frame) {
    static bool icons_loaded = false;
    if (!icons_loaded && (mouse_pointer_on || info_overlay_on || engine_options.info_show)) {
        // Set before loading, so missing files are not tried again on every frame.
        icons_loaded = true;
        info_overlay_load_icons();
    }
    if (mouse_pointer_on) icon(INFO_ICON_POINTER, input_event.pointer_x - 5, input_event.pointer_y - 5);
    if (info_overlay_on || engine_options.info_show) info_overlay_draw(frame);
}

// Loads no icons itself, so it draws nothing until they have been loaded elsewhere. A volume of 45
// lights steps 0 to 4, and so does 50, because the comparison is strict. Key 1 replaces the
// default key 0.
void info_level_meter() {
    for (int32_t i = 0; i < 10; ++i)
        icon(master_volume > 10 * i ? INFO_ICON_METER_ON : INFO_ICON_METER_OFF, 546 + 9 * i, 4, 1);
}

void info_midi_map_dump(uint32_t* frame) {
    // The table ends at the first row with a null name. Text longer than the line buffer is cut.
    for (int32_t i = 0; midi_keys[i].name; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%s %d %d", midi_keys[i].name, midi_keys[i].controller, midi_keys[i].enabled);
        font_print(frame, 0, 8 * i, FONT0, "%s", line);
    }
}

void info_overlay_reset() { fps_history.fill(0); }
