// The MIDI monitor of the MIDI pages: the incoming controller changes with the option each one
// is assigned to, the learn's completion, and the setup screen's own listing and opening of
// every input (again at each reopen, key M).
//
// The records are the MIDI layer's event list, read through its copy under the layer's lock;
// the translations the setup writes are kept here beside them, by each record's arrival
// number, so the device thread never sees the setup's writes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/midi/midi_input.h"
#include "core/gui_shared.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "data/picture.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "guikit/widgets/widget_types.h"
#include "platform/midi.h"

namespace {
constexpr int32_t MONITOR_X = 728, MONITOR_Y = 72;
constexpr int LEARN_RUN = 7;
constexpr int32_t TRANSLATION_MAX = 64;

struct Translation {
    int32_t number;  // arrival number of the record it belongs to, -1 none
    char text[TRANSLATION_MAX];
};
Translation translations[MIDI_EVENT_LIST_SIZE];
bool translations_ready = false;

Picture strip;  // 208 x 6 grey
bool setup_opened[MIDI_MAX_DEVICES];
bool system_started = false;

void translations_clear() {
    for (Translation& t : translations) {
        t.number = -1;
        t.text[0] = '\0';
    }
    translations_ready = true;
}

Translation& translation_of(int32_t number) {
    if (!translations_ready) translations_clear();
    Translation& t = translations[static_cast<uint32_t>(number) % MIDI_EVENT_LIST_SIZE];
    if (t.number != number) {
        t.number = number;
        t.text[0] = '\0';
    }
    return t;
}

// The arrival number of record i of a copy: the total counts every change ever listed.
int32_t arrival_number(const MidiEventList& list, int i) { return list.total - list.count + i; }

bool strip_ready() {
    if (strip.pixels) return true;
    return pic_alloc8(strip, 208, 6) != 0;
}
void strip_clear() {
    if (strip.pixels) std::memset(strip.pixels, 0, 208 * 6);
}

void print_tinted(int32_t x, int32_t y, const uint8_t* rgb, uint8_t font, const char* text) {
    font_print_pic(strip, 255, 0, 0, font, "%s", text);
    tgt_pic_grey_tint(x, y, -1, -1, &strip, 0, 0, rgb);
    strip_clear();
}

void midi_log(const char* line) { log_line(line); }
}  // namespace

// ---- opening every input ----
void setup_midi_close() {
    for (int32_t i = 0; i < MIDI_MAX_DEVICES; ++i) {
        if (!setup_opened[i]) continue;
        midi_input_close(i);
        setup_opened[i] = false;
    }
    midi_in_count = 0;
    midi_in_open = 0;
}

void setup_midi_reopen() {
    setup_midi_close();
    if (!system_started) {
        midi_set_log_sink(midi_log);
        system_started = midi_system_start();
        if (!system_started) return;
    } else if (!midi_system_relist()) {
        return;
    }
    // Listed again on every reopen: a device plugged in late, or back after it went away, is
    // found and opened.
    auto fill = [](const std::vector<std::string>& names, MidiDeviceRow* rows, int32_t* count) {
        *count = 0;
        for (const std::string& n : names) {
            if (*count >= MIDI_MAX_DEVICES) break;
            MidiDeviceRow& row = rows[(*count)++];
            std::snprintf(row.name, sizeof row.name, "%s", n.c_str());
        }
    };
    fill(midi_input_names(), midi_in_devices, &midi_in_count);
    fill(midi_output_names(), midi_out_devices, &midi_out_count);
    for (int32_t i = 0; i < midi_in_count; ++i) {
        if (!midi_input_open(i, midi_in_callback)) continue;
        setup_opened[i] = true;
        midi_in_open = 1;
        log_printf("> gui setup < midi input %d open: %s", i, log_printable(midi_in_devices[i].name).c_str());
    }
}

void setup_midi_stop() {
    setup_midi_close();
    if (system_started) midi_system_stop();
    system_started = false;
}

// ---- the monitor ----
void setup_midi_monitor(int32_t x, int32_t y) {
    static const uint8_t light_blue[3] = {0x80, 0xc0, 0xff}, black[3] = {0, 0, 0}, white[3] = {0xff, 0xff, 0xff},
                         grey[3] = {0x80, 0x80, 0x80}, rust[3] = {0xc0, 0x40, 0x20};
    if (x != MONITOR_X || y != MONITOR_Y || !strip_ready()) return;
    const uint8_t available = static_cast<uint8_t>(setup_midi_available());
    if (available != setup_midi_shown) {
        tgt_box(x, y, 223, 8, light_blue);
        tgt_box(x, y + 16, 223, 520, black);
        setup_midi_shown = available;
    }
    if (!available) {
        print_tinted(x + 6, y + 21, rust, 1, "NO MIDI DEVICE FOUND - PLUG YOUR");
        print_tinted(x + 6, y + 28, rust, 1, "MIDI CONTROLLER & PRESS KEY 'M'");
        print_tinted(x + 6, y + 35, rust, 1, "TO RECONNENT MIDI DEVICE(S).");
    } else {
        font_print_pic(strip, 255, 0, 0, 0, "%s",
                       "\x07\x07\x07\x07" "cc\x07\x07\x07\x07\x07\x07 \x07\x07" "data\x07\x07\x07 dv  \x07\x07translation");
        tgt_pic_grey(x + 8, y + 2, -1, -1, &strip, 0, 0);
        strip_clear();
        tgt_pic_grey(x + 8, y + 14, -1, -1, &strip, 0, 0);

        static MidiEventList list;
        midi_event_list_copy(&list);
        const int count = std::min<int>(list.count, MIDI_EVENT_LIST_SIZE);
        for (int i = 0; i < count; ++i) {
            const MidiEventRecord& r = list.events[i];
            const int32_t yi = y + 21 + 7 * i;
            font_print_pic(strip, 255, 0, 0, 1, "%02X   %02X  %01X", r.controller, r.value, r.device & 0x0f);
            tgt_pic_grey_tint(x + 11, yi, 12, 6, &strip, 0, 0, white);
            tgt_pic_grey_tint(x + 38, yi, 12, 6, &strip, 30, 0, light_blue);
            tgt_pic_grey_tint(x + 60, yi, 7, 6, &strip, 52, 0, grey);
            strip_clear();
            const Translation& t = translation_of(arrival_number(list, i));
            if (t.text[0]) {
                font_print_pic(strip, 255, 0, 0, 0, "%s", t.text);
                tgt_pic_grey(x + 80, yi, 140, 6, &strip, 0, 0);
                strip_clear();
            } else {
                tgt_box(x + 80, yi, 140, 6, black);
            }
        }
        // Learn: the last seven records of one controller, the last six after the learn began.
        if (setup_learn_state == 1 && setup_learn_option && count >= LEARN_RUN) {
            const uint8_t controller = list.events[count - 1].controller;
            bool run = true;
            for (int k = count - LEARN_RUN; k < count && run; ++k) {
                run = list.events[k].controller == controller;
                if (k > count - LEARN_RUN && list.events[k].time <= setup_learn_start) run = false;
            }
            if (run) {
                // The learned row is written as an active line, with the device that sent it.
                setup_learn_option->value = controller;
                setup_learn_option->on = 1;
                for (SetupOption* o = setup_options_main.data(); o->key; ++o) {
                    if (std::strcmp(o->key, "midi_control_device") != 0) continue;
                    o->value = list.events[count - 1].device;
                    o->on = 1;
                    break;
                }
                setup_learn_state = 2;
            }
        }
    }
    const uint8_t* line = setup_page == 3 ? reinterpret_cast<const uint8_t*>("\xb2\xfb\xff")
                                          : reinterpret_cast<const uint8_t*>("\xbe\xeb\xff");
    for (int32_t dx : {28, 58, 70}) tgt_line_dotted(x + dx, y - 2, x + dx, y + 545, 2, line);
}

void setup_midi_translate(int32_t) {
    if (!setup_midi_available()) return;
    // The setup screen reads no controller ring: the listing alone matters here.
    midi_in_clear();
    static MidiEventList list;
    midi_event_list_copy(&list);
    if (list.total == setup_midi_seen) return;
    setup_midi_seen = list.total;
    setup_monitor_desc.pixel_countdown = gui_redraw_count;
    const int count = std::min<int>(list.count, MIDI_EVENT_LIST_SIZE);
    for (int i = 0; i < count; ++i) {
        Translation& t = translation_of(arrival_number(list, i));
        if (t.text[0]) continue;
        for (SetupOption* table : {setup_options_midi_mixer.data(), setup_options_midi_misc.data()}) {
            for (SetupOption* o = table; o->key; ++o) {
                if (!o->on || o->value != list.events[i].controller) continue;
                std::snprintf(t.text, sizeof t.text, "%s", std::strlen(o->key) > 5 ? o->key + 5 : "");
                o->flash = 1;
                o->flash_time = static_cast<uint32_t>(time_now.load());
            }
        }
    }
}

std::string setup_midi_translation(int32_t i) {
    static MidiEventList list;
    midi_event_list_copy(&list);
    if (i < 0 || i >= list.count) return {};
    return translation_of(arrival_number(list, i)).text;
}

void setup_monitor_reset_for_test() {
    translations_clear();
    free_picture(strip);
    strip = Picture{};
}
