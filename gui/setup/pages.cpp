// The setup pages: option rows from the configuration, the option widget builder, the page
// builder (columns, framed groups, tabs, status line, buttons, monitor), the page switch, the
// button row, MIDI learn and the device list texts.
#include "gui/setup/pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "control/midi/midi_input.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/fonts/fonts.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"
#include "gui/setup/setup_local.h"
#include "guikit/core/gui_core.h"
#include "guikit/widgets/widget_types.h"
#include "platform/midi.h"

// Carries the configuration into the option tables, builds the widgets that edit each record in
// place, and runs the learn and prompt buttons. setup_options_load_config has to run before
// setup_option_widgets, which fills the widgets from the on flag, value and text. The widgets
// point straight into the option records and into the heap blocks kept in rows, so neither may
// move or go away while a page uses them. A learn click starts a timed state shared by all rows,
// and the function that draws the button's label also ends it when its time is up.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the choice widgets keep their index in value's low byte");

uint8_t setup_page_redraw = 0;
// 0 is idle, 1 follows a click, and 2 is the stage setup_learn_label draws in a moving colour.
// While it is not 0, no other row can start to learn.
uint8_t setup_learn_state = 0;
// Still points at the last clicked row after learning has timed out, so setup_learn_state has to
// be checked first.
SetupOption* setup_learn_option = nullptr;
int32_t setup_learn_start = 0;
int32_t setup_midi_seen = 0;
uint8_t setup_midi_shown = 0;
GuiWindow setup_page_windows[SETUP_PAGES];
SetupLayoutGroup setup_layout_groups[SETUP_PAGES][SETUP_GROUPS_MAX];
int32_t setup_layout_group_count[SETUP_PAGES];
GuiCanvasDesc setup_frame_desc;
GuiCanvasDesc setup_monitor_desc;

namespace {
constexpr const char* DESC = "^DESC^";
constexpr const char* HELP = "_HELP_";
constexpr size_t LABEL_MAX = 256;
// Equal to the number of entries in setup_output_mode_list, the longest list. A longer one would
// lose its last entries when the spinner is built.
constexpr int32_t SPINNER_MAX = 29;

// A row's widget points at head alone, and head is given no pointer to the items, so they must
// stay directly behind it.
struct SpinnerDecl {
    GuiSpinnerDesc head;
    GuiTextItem items[SPINNER_MAX];
};

// Everything one option row's widgets work on; rows are made once and never move.
struct RowWidgets {
    GuiToggleDesc toggle;
    char off_text[LABEL_MAX + 1];
    char on_text[LABEL_MAX + 1];
    GuiFmtIntDesc fmt;
    char format[16];
    GuiTextFieldDesc field;
    char buffer[128];
    SpinnerDecl spinner;
    GuiIndexChoiceDesc index_choice;
    GuiFnChoiceDesc fn_choice;
    GuiTextFnDesc learn;
    SetupOption* option;
};
// One block per build; the learn button's user value is the row's index in it.
std::vector<std::unique_ptr<RowWidgets>> rows;

// Padded item texts, built once: kinds 6/7, 9, 10, 11, 12, 13, 15 and the hot keys.
struct ItemList {
    std::vector<std::string> texts;
    const char* help = DESC;
};
ItemList list_display, list_resolution, list_cores, list_output_mode, list_gui_mode, list_window_type, list_bpm_sync;
struct HotkeyLabel {
    const char* text;
    const char* help;
};
std::vector<std::string> hotkey_texts;
HotkeyLabel setup_hotkey_labels[21];

// An item padded to `width` cells with filler glyphs in colour 0a, the text itself in 00.
std::string padded(const std::string& text, int width) {
    // "gui" at width 6 has a pad of 3: two fillers on the left and one on the right. A pad of 1
    // goes to the right. With three glyphs a side, 6 is the largest pad that is filled completely,
    // as for "f1" at width 8.
    const int pad = std::max(0, width - static_cast<int>(text.size()));
    const int left = pad == 1 ? 0 : (pad + 1) / 2;
    const int right = pad - left;
    static const char* const left_glyphs[3] = {"~183~", "~182~", "~181~"};
    static const char* const right_glyphs[3] = {"~181~", "~183~", "~182~"};
    std::string out;
    if (left > 0) {
        out += "#0a#";
        for (int i = 0; i < left && i < 3; ++i) out += left_glyphs[i];
        out += "#00#";
    }
    out += text;
    if (right > 0) {
        out += "#0a#";
        for (int i = std::max(0, 3 - right); i < 3; ++i) out += right_glyphs[i];
    }
    return out;
}

ItemList make_list(const char* joined, int width, const char* help) {
    ItemList list;
    list.help = help;
    for (int i = 0;; ++i) {
        const std::string entry = csv_field(joined, i, '|', false);
        // The first empty field ends the list, so an empty entry in the middle would hide all that
        // follow it.
        if (entry.empty()) break;
        list.texts.push_back(width > 0 ? padded(entry, width) : entry);
    }
    return list;
}

void make_lists() {
    // A second run would replace strings that existing widgets still point at. hotkey_texts is
    // empty until the first run and so serves as the mark.
    if (!hotkey_texts.empty()) return;
    list_display.texts = {"<none>", padded("gui", 6), "output"};
    list_resolution = make_list(setup_resolution_list, 9, DESC);
    // Shown as "A" but stored as "auto". Only the place ties this list to the words in kind_words
    // and kind_suffix, so all three must keep the same order.
    list_cores.texts = {"A", "1", "2", "4"};
    list_output_mode = make_list(setup_output_mode_list, 9, HELP);
    list_gui_mode = make_list(setup_gui_mode_list, 9, HELP);
    list_window_type = make_list(setup_window_type_list, 6, HELP);
    list_bpm_sync.texts = {"int", "ext"};
    list_bpm_sync.help = HELP;
    hotkey_texts.push_back(padded("<none>", 8));
    for (int i = 1; i <= 20; ++i)
        hotkey_texts.push_back(padded(i <= 10 ? "f" + std::to_string(i) : "ctrl-f" + std::to_string(i - 10), 8));
    // The pointers are taken after the last push_back, since a growing vector may move its strings
    // and invalidate earlier c_str() results.
    for (int i = 0; i <= 20; ++i) setup_hotkey_labels[i] = {hotkey_texts[static_cast<size_t>(i)].c_str(), DESC};
}

const ItemList* kind_list(uint8_t kind) {
    switch (kind) {
        case SETUP_KIND_PRIMARY:
        case SETUP_KIND_SECONDARY: return &list_display;
        case SETUP_KIND_RESOLUTION: return &list_resolution;
        case SETUP_KIND_CORES: return &list_cores;
        case SETUP_KIND_OUTPUT_MODE: return &list_output_mode;
        case SETUP_KIND_GUI_MODE: return &list_gui_mode;
        case SETUP_KIND_WINDOW_TYPE: return &list_window_type;
        case SETUP_KIND_BPM_SYNC: return &list_bpm_sync;
        default: return nullptr;
    }
}

// The words the configuration holds for a list kind's entries.
std::vector<std::string> kind_words(uint8_t kind) {
    auto split = [](const char* joined) {
        std::vector<std::string> words;
        for (int i = 0;; ++i) {
            std::string w = csv_field(joined, i, '|', true);
            if (w.empty()) break;
            words.push_back(w);
        }
        return words;
    };
    switch (kind) {
        case SETUP_KIND_PRIMARY:
        case SETUP_KIND_SECONDARY: return {"<none>", "gui", "output"};
        case SETUP_KIND_RESOLUTION: return split(setup_resolution_list);
        case SETUP_KIND_CORES: return {"auto", "1", "2", "4"};
        case SETUP_KIND_OUTPUT_MODE: return split(setup_output_mode_list);
        case SETUP_KIND_GUI_MODE: return split(setup_gui_mode_list);
        case SETUP_KIND_WINDOW_TYPE: return split(setup_window_type_list);
        case SETUP_KIND_BPM_SYNC: return {"int", "ext"};
        default: return {};
    }
}

int32_t midi_list_count(int direction) {
    const SetupMidiNames& extra = direction == 0 ? setup_midi_in_extra : setup_midi_out_extra;
    // Extra names follow the devices: 2 devices and 3 extras give 5 choices, numbered 0 to 4.
    return setup_midi_device_count(direction) + std::min(extra.count, SETUP_MIDI_EXTRA_MAX);
}

std::string midi_list_name(int direction, int32_t n) {
    const int32_t devices = setup_midi_device_count(direction);
    if (n < 0) return {};
    if (n < devices) return setup_midi_device_name(direction, n);
    const SetupMidiNames& extra = direction == 0 ? setup_midi_in_extra : setup_midi_out_extra;
    const int32_t e = n - devices;
    if (e < extra.count && e < SETUP_MIDI_EXTRA_MAX) return extra.extra[static_cast<size_t>(e)];
    return {};
}

// ---- learn button callbacks (user value: the row's index) ----
const char* learn_text(int32_t user, uint8_t* force) {
    if (user < 0 || static_cast<size_t>(user) >= rows.size()) return "";
    return setup_learn_label(*rows[static_cast<size_t>(user)]->option, force);
}
void learn_click(int32_t user) {
    if (user < 0 || static_cast<size_t>(user) >= rows.size()) return;
    setup_learn_click(*rows[static_cast<size_t>(user)]->option);
}

void copy_label(char* dst, const std::string& text) {
    const size_t n = std::min(text.size(), LABEL_MAX);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}
}  // namespace

// ---- configuration into the rows ----
void setup_options_load_config() {
    for (SetupOption* table : {setup_options_main.data(), setup_options_sources.data(),
                               setup_options_midi_mixer.data(), setup_options_midi_misc.data()}) {
        for (SetupOption* o = table; o->key || o->kind == SETUP_KIND_RESERVED; ++o) {
            if (!o->key || o->kind == SETUP_KIND_RAW || o->kind == SETUP_KIND_RESERVED) continue;
            // Presence alone switches a record on. An absent key leaves value and text as they
            // were, so loading a second time needs setup_options_reset first.
            o->on = ini_has(o->key) ? 1 : 0;
            if (!o->on) continue;
            const char* value = ini_get_str(o->key);
            switch (o->kind) {
                case SETUP_KIND_INTEGER: {
                    // For "%d,0,100,50", fields 1 and 2 bound the number to 0..100. A key without
                    // a number keeps the default from the reset.
                    const int32_t lo = csv_field_int(o->default_text ? o->default_text : "", 1, ',');
                    const int32_t hi = csv_field_int(o->default_text ? o->default_text : "", 2, ',');
                    if (value[0]) o->value = atoi_clamped(value, lo, hi);
                    break;
                }
                case SETUP_KIND_TEXT: o->text = value; break;
                case SETUP_KIND_CONTROLLER:
                case SETUP_KIND_BUTTON:
                    if (value[0]) o->value = atoi_clamped(value, 0, 255);
                    break;
                case SETUP_KIND_MIDI_IN:
                case SETUP_KIND_MIDI_OUT: {
                    const int direction = o->kind == SETUP_KIND_MIDI_IN ? 0 : 1;
                    for (int32_t n = 0; n < midi_list_count(direction); ++n) {
                        std::string name = midi_list_name(direction, n);
                        // Only the listed name is lowered; the value is compared as ini_get_str
                        // gives it. The loop has no break, so of two equal names the later one
                        // wins, an extra name over a device. Without a match the value stays as it
                        // was.
                        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
                        if (name == value) o->value = n;
                    }
                    break;
                }
                default: {
                    const std::vector<std::string> words = kind_words(o->kind);
                    // The first match wins: "1920x1080" stands at 13 and 16 of the GUI mode list
                    // and loads as 13. A word that is not in the list leaves the value alone.
                    for (size_t n = 0; n < words.size(); ++n)
                        if (words[n] == value) {
                            o->value = static_cast<int32_t>(n);
                            break;
                        }
                    break;
                }
            }
        }
    }
    // A size given as "res_x" and "res_y" is the resolution in force: the page shows its entry.
    if (!ini_has("resolution")) {
        // Each half is chosen on its own, "resolution_x" before "res_x" and likewise for y. 1024
        // and 768 make "1024x768", entry 2; a size outside the list changes nothing.
        const std::string pair = std::to_string(ini_has("resolution_x") ? ini_get_int("resolution_x") : ini_get_int("res_x")) +
                                 "x" +
                                 std::to_string(ini_has("resolution_y") ? ini_get_int("resolution_y") : ini_get_int("res_y"));
        const std::vector<std::string> words = kind_words(SETUP_KIND_RESOLUTION);
        for (SetupOption* o = setup_options_main.data(); o->key; ++o) {
            if (o->kind != SETUP_KIND_RESOLUTION) continue;
            for (size_t n = 0; n < words.size(); ++n)
                if (words[n] == pair) {
                    o->value = static_cast<int32_t>(n);
                    o->on = 1;
                }
        }
    }
    // Hot-key lines: "f3=noise" gives the first "source_noise" record hot key 3.
    for (int32_t n = 1; n <= 20; ++n) {
        if (!ini_has(setup_hotkey_names[n])) continue;
        // The keys run upwards, so a source named by both "f3" and "f5" ends with 5. The on flag
        // is not looked at: a source that is off gets its hot key too.
        const std::string key = std::string("source_") + ini_get_str(setup_hotkey_names[n]);
        for (SetupOption* o = setup_options_sources.data(); o->key; ++o) {
            if (o->kind == SETUP_KIND_RAW || key != o->key) continue;
            o->value = n;
            break;
        }
    }
}

// ---- the option widget builder ----
void setup_option_widgets(SetupOption& option, const SetupPageLayout& layout) {
    if (option.kind == SETUP_KIND_RESERVED) return;
    make_lists();
    rows.push_back(std::make_unique<RowWidgets>());
    RowWidgets& w = *rows.back();
    // Must come before the first assignment to w. Descriptor fields not set below are null or 0
    // because of it.
    std::memset(static_cast<void*>(&w), 0, sizeof w);
    w.option = &option;
    const int32_t user = static_cast<int32_t>(rows.size() - 1);
    const uint8_t column = std::min<uint8_t>(layout.column, 2);

    std::string label = option.key ? option.key : "";
    if ((option.kind == SETUP_KIND_CONTROLLER || option.kind == SETUP_KIND_BUTTON) && label.size() >= 5)
        label = label.substr(5);
    if (option.layout & SETUP_LAYOUT_UPPER)
        for (char& c : label) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // The key is shown as it is: the GUI text's code characters stand doubled.
    const size_t label_cells = label.size();
    std::string shown;
    for (char c : label) {
        shown += c;
        if (c == '#' || c == '~' || c == '^') shown += c;
    }
    label = shown;
    const bool leader = option.kind != SETUP_KIND_FLAG && option.kind != SETUP_KIND_TOOL;
    if (leader) {
        // A 12-character label in a 20-cell column gets 8 filler glyphs; a label wider than the
        // column gives a negative number and no filler.
        const int short_by = static_cast<int>(layout.label_width[column]) - static_cast<int>(label_cells);
        label += "#02#~170~";
        for (int i = 0; i < short_by; ++i) label += "~167~";
        label += "~212~";
    }
    const std::string off = "#05#~200~~201~~166~" + label;
    const std::string on = "#01#~210~~211~#05#~166~" + label;
    // Each filler cell takes five bytes: a 12-character key with 40 fillers makes an on text of
    // 249 bytes and fits, while 42 fillers make 259 and the text is cut.
    if (off.size() > LABEL_MAX || on.size() > LABEL_MAX)
        log_printf("error setup %s %d %d", option.key ? option.key : "", static_cast<int>(off.size()),
                   static_cast<int>(on.size()));
    // A longer label is cut: the row shows its start and nothing is written past the buffer.
    copy_label(w.off_text, off);
    copy_label(w.on_text, on);
    w.toggle = GuiToggleDesc{&option.on, -1, w.off_text, DESC, w.on_text, DESC};
    option.label_desc = &w.toggle;
    if (!leader) return;

    // The choice widgets work on this one byte, so their index must stay within 0 to 255 and the
    // other three bytes of value must be 0.
    uint8_t* const low_byte = reinterpret_cast<uint8_t*>(&option.value);
    switch (option.kind) {
        case SETUP_KIND_INTEGER: {
            const char* d = option.default_text ? option.default_text : "%d,0,0,0";
            // Copied because csv_field returns a temporary while w.fmt keeps a pointer. The copy
            // is cut at 15 characters.
            std::snprintf(w.format, sizeof w.format, "%s", csv_field(d, 0, ',', false).c_str());
            w.fmt = GuiFmtIntDesc{w.format, csv_field_int(d, 1, ','), csv_field_int(d, 2, ','), 3, &option.value, -1, DESC, -1};
            if (!option.on) option.value = csv_field_int(d, 3, ',');
            option.value_widget = GuiRow{0, 0, &w.fmt};
            break;
        }
        case SETUP_KIND_TEXT: {
            // A column of 40 with a label width of 18 leaves 40 - 18 - 11 = 11 cells for the text;
            // a narrower column still gives 1.
            const int32_t width = std::max(1, layout.column_width[column] - layout.label_width[column] - 11);
            const std::string start = option.on ? option.text : (option.default_text ? option.default_text : "");
            // The configured text is cut to the field; the default is not.
            const size_t room = option.on ? static_cast<size_t>(width) : sizeof w.buffer - 1;
            size_t n = std::min<size_t>({start.size(), room, sizeof w.buffer - 1});
            // A blank the cut leaves at the end would not survive the configuration file.
            while (n > 0 && n < start.size() && start[n - 1] == ' ') --n;
            std::memcpy(w.buffer, start.data(), n);
            w.buffer[n] = '\0';
            if (option.on) option.text = w.buffer;  // the cut applies to the configured text
            w.field = GuiTextFieldDesc{"", w.buffer, width, 127, 0, nullptr, DESC, nullptr, 0, 0, 0};
            // From here on setup_option_text reads the buffer, so typed text reaches the
            // configuration without being copied into option.text.
            option.edit_text = w.buffer;
            option.value_widget = GuiRow{0, 0, &w.field};
            break;
        }
        case SETUP_KIND_CONTROLLER:
        case SETUP_KIND_BUTTON:
            option.value = std::clamp(option.value, 0, 255);
            w.fmt = GuiFmtIntDesc{"%03d %02x", 0, 255, 6, &option.value, -1, DESC, -1};
            option.value_widget = GuiRow{0, 0, &w.fmt};
            w.learn.text_fn = learn_text;
            w.learn.user = user;
            w.learn.click = learn_click;
            w.learn.help = DESC;
            option.learn_desc = &w.learn;
            break;
        case SETUP_KIND_SOURCE:
            w.index_choice.count = 21;
            w.index_choice.index = low_byte;
            w.index_choice.shown = -1;
            for (int i = 0; i <= 20; ++i) w.index_choice.entries[i] = &setup_hotkey_labels[i].text;
            option.value_widget = GuiRow{0, 0, &w.index_choice};
            break;
        case SETUP_KIND_MIDI_IN:
        case SETUP_KIND_MIDI_OUT: {
            const int direction = option.kind == SETUP_KIND_MIDI_IN ? 0 : 1;
            // Only the count is stored; the names come from the callback. When the device list
            // changes, setup_device_choices_update has to refresh the count.
            w.fn_choice = GuiFnChoiceDesc{midi_list_count(direction), low_byte, -1,
                                          direction == 0 ? setup_midi_in_item : setup_midi_out_item, nullptr, nullptr};
            option.value_widget = GuiRow{0, 0, &w.fn_choice};
            break;
        }
        default: {
            const ItemList* list = kind_list(option.kind);
            if (!list) break;  // raw lines: the label only
            if (!option.on && option.kind == SETUP_KIND_PRIMARY) option.value = 1;
            if (!option.on && option.kind == SETUP_KIND_SECONDARY) option.value = 2;
            const int32_t count = std::min<int32_t>(static_cast<int32_t>(list->texts.size()), SPINNER_MAX);
            w.spinner.head = GuiSpinnerDesc{count, low_byte, -1};
            for (int32_t i = 0; i < count; ++i) w.spinner.items[i] = {list->texts[static_cast<size_t>(i)].c_str(), list->help};
            option.value_widget = GuiRow{0, 0, &w.spinner.head};
            break;
        }
    }
}

// ---- device list texts ----
namespace {
const char* list_item(int direction, int32_t n, char (&out)[26]) {
    // Names are padded with blanks to 25 characters and longer ones are cut there, so the items of
    // a list have equal length.
    std::memset(out, ' ', 25);
    out[25] = '\0';
    const std::string name = midi_list_name(direction, n);
    std::memcpy(out, name.data(), std::min<size_t>(name.size(), 25));
    return out;
}
}  // namespace

const char* setup_midi_in_item(int32_t n) {
    // The next call for an input overwrites this text. Outputs have their own buffer, so one name
    // of each direction can be held at once.
    static char text[26];
    return list_item(0, n, text);
}

const char* setup_midi_out_item(int32_t n) {
    static char text[26];
    return list_item(1, n, text);
}

// ---- button row, learn ----
void setup_prompt_button(int32_t index) {
    // An open prompt is kept, with its start time, until setup_prompt is 0 again.
    if (setup_prompt != 0) return;
    // Buttons 0 to 2 open prompts 1 to 3, because 0 stands for no prompt; another index opens
    // nothing.
    setup_prompt = index >= 0 && index <= 2 ? static_cast<uint8_t>(index + 1) : 0;
    setup_prompt_time = time_now.load();
    setup_prompt_answer = 0;
}

int32_t setup_midi_available() { return midi_in_open.load() ? 1 : 0; }

void setup_learn_click(SetupOption& option) {
    if (!setup_midi_available() || !gui_mouse_left || !gui_mouse_in_rect(16, 0, 40, 7) || setup_learn_state != 0)
        return;
    setup_learn_state = 1;
    setup_learn_option = &option;
    option.learn = 1;
    setup_learn_start = time_now.load();
}

const char* setup_learn_label(SetupOption& option, uint8_t* redraw) {
    static char out[512];
    static const char* const blink[5] = {"01", "04", "09", "04", "00"};
    // Replaces the button on a row that is off, except in the second learn stage, which draws the
    // button regardless.
    const char* const blank = option.on ? nullptr : "  ^+^0#07#~221~";
    // Returns before the timing below, so a learn in progress does not end while MIDI input is
    // closed.
    if (!setup_midi_available()) return "    ^+^0#07#~221~";
    const int32_t now = time_now.load();
    const int64_t d = int64_t{now} - setup_learn_start;
    char button[128] = "#09#^0~213~~214~~215~";
    if (option.learn) {
        if (setup_learn_state == 1) {
            // Five colours of 20 ms each: d = 250 gives 50 / 20 = 2, which is "09". Adding 100
            // keeps the index from going negative if the clock stands before the start time.
            std::snprintf(button, sizeof button, "#%s#^0^+~213~~214~~215~", blink[((d % 100 + 100) % 100) / 20]);
        } else if (setup_learn_state == 2) {
            const uint32_t u = static_cast<uint32_t>(d);
            // Red falls from 255 to 128 while green and blue rise, each over its own period. At d
            // = 200 red is 255 - 72 = 183, green 96 + 100 = 196 and blue 50.
            gui_set_fg_colour(0x0d, ((0xffu - (u & 0x7f)) & 0xff) << 16 | ((0x60u + ((u / 2) & 0x7f)) & 0xff) << 8 | ((u / 4) & 0xff));
            std::snprintf(button, sizeof button, "#0d#^0^+~213~~214~~215~");
            // The button's text stays the same while the colour behind 0d changes, so a redraw has
            // to be asked for.
            if (redraw) *redraw = 1;
        }
        // Drawing the label is what ends a learn, after 4000 ms in stage 1 or 7000 ms in stage 2,
        // both counted from setup_learn_start. Until then setup_learn_click refuses other rows.
        if ((setup_learn_state == 1 && d > 4000) || (setup_learn_state == 2 && d > 7000)) {
            option.learn = 0;
            setup_learn_state = 0;
        }
        if (option.learn && setup_learn_state == 2) {
            const bool first = (d % 300 + 300) % 300 < 150;
            std::snprintf(out, sizeof out, "#%s#~%s~#0F# %s", first ? "01" : "04", first ? "144" : "147", button);
            return out;
        }
    }
    if (option.flash) {
        const int64_t e = int64_t{now} - int64_t{option.flash_time};
        static const char* const colours[3] = {"01", "04", "09"};
        const char* glyph = e < 50 ? "128" : "147";
        // The flash lasts 250 ms; the call that clears it still draws it once more.
        if (e > 250) option.flash = 0;
        std::snprintf(out, sizeof out, "#%s#~%s~#0F# %s", colours[((e % 60 + 60) % 60) / 20], glyph, blank ? blank : button);
        return out;
    }
    std::snprintf(out, sizeof out, "#0F#~147~ %s", blank ? blank : button);
    return out;
}

void setup_device_choices_update() {
    for (const auto& row : rows) {
        const SetupOption& o = *row->option;
        if (o.kind == SETUP_KIND_MIDI_IN || o.kind == SETUP_KIND_MIDI_OUT) {
            // The option's value is left alone. It is a place among devices and then extras, so it
            // names whatever now stands there.
            row->fn_choice.count = midi_list_count(o.kind == SETUP_KIND_MIDI_IN ? 0 : 1);
            row->fn_choice.shown = -1;
        }
    }
}

void setup_pages_free() {
    // rows is not cleared here: the options' descriptors and edit_text point into its blocks, and
    // the typed text is read from there when saving.
    setup_pages_release();
}

void setup_pages_reset_for_test() {
    setup_pages_release();
    // Frees the buffers the options point into, so setup_options_reset has to run before the
    // tables are read again.
    rows.clear();
    setup_monitor_reset_for_test();
    setup_page_redraw = setup_learn_state = setup_midi_shown = 0;
    setup_learn_option = nullptr;
    setup_learn_start = setup_midi_seen = 0;
    setup_report_text.clear();
    setup_report_errors = setup_report_rows = setup_report_shown = 0;
    setup_report_time = 0;
    for (int p = 0; p < SETUP_PAGES; ++p) setup_layout_group_count[p] = 0;
    setup_frame_desc = GuiCanvasDesc{};
    setup_monitor_desc = GuiCanvasDesc{};
}
