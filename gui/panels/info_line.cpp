// The info line window.
#include "gui/panels/info_line.h"

#include <array>

#include "core/generator.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

// Combines two focus texts and a fader in a single row. The text callbacks derive their words from
// shared input state at each call, and the click handler changes the selected row that the key
// text reads next. The build function fills the descriptors, adds them to the window, and only
// then disables the pad widgets if the pad is off.
GuiWindow info_line_window;

namespace {
constexpr int32_t LINE_ROW = 95, LINE_WIDTH = 256;
// Without a third fader column the texts sit 20 cells further left.
constexpr int32_t TWO_FADER_SHIFT = 20;

// The key focus walk: the mixer rows, the source slots, the master, the tool slot. Every row the
// focus text names is reached.
constexpr std::array<int32_t, 8> FOCUS_ORDER = {5, 6, 7, 0, 1, 2, 3, 8};

// Writable, unlike the key title, because info_line_build empties it when the pad is off.
char pad_title[] = "PADfocus:";
GuiTextDesc pad_title_desc{pad_title};
GuiTextFnDesc pad_focus_desc{};
GuiTextDesc key_title_desc{"KEYfocus:"};
GuiTextFnDesc key_focus_desc{};
GuiFaderDesc master_fader_desc{};

}  // namespace

// The first two tests hide the selected row, and they are the same states in which
// info_key_focus_next refuses to step. Row 4 has no name and gives "none".
const char* info_key_focus_label(int32_t, uint8_t*) {
    if (control_off.load()) return "#C4#TRIG";
    if (gui_key_capture) return "#B7#IGUI";
    switch (selected_row) {
        case 0: return "#80#src1";
        case 1: return "#90#src2";
        case 2: return "#A0#src3";
        case 3: return "#F7#mstr";
        case 5: return "#10#mix1";
        case 6: return "#20#mix2";
        case 7: return "#E7#mix3";
        case 8: return "#17#tool";
        default: return "none";
    }
}

void info_key_focus_next(int32_t) {
    // A call with neither a press nor wheel movement must leave the focus alone.
    if (!gui_mouse_click && gui_mouse_wheel == 0) return;
    if (control_off.load() || gui_key_capture) return;
    int32_t p = 0;
    while (p < int32_t(FOCUS_ORDER.size()) && FOCUS_ORDER[p] != selected_row) ++p;
    // A row outside the walk, such as 4, has no position to step from and stays selected.
    if (p == int32_t(FOCUS_ORDER.size())) return;
    const int32_t n = int32_t(FOCUS_ORDER.size());
    // The wheel takes precedence over the press. Adding n before the second remainder handles
    // negative steps: from position 0 (row 5), one notch back gives -1, then 7, which is row 8.
    p = ((p + (gui_mouse_wheel != 0 ? gui_mouse_wheel : 1)) % n + n) % n;
    selected_row = FOCUS_ORDER[p];
}

const char* info_pad_focus_label(int32_t, uint8_t*) {
    const MidiTouchpadState& pad = midi_touchpad_state;
    if (!pad.enabled) return "";
    // Channel -1 selects the pfx variant, which matters only in modes 10 to 13.
    const bool pfx = pad.channel.load() == -1;
    switch (pad.mode) {
        case 0: return "       ";
        case 1: return "#10#mx1#00#-#20#mx2";
        case 2: return "#27#con-brt";
        case 3: return "#37#col-clr";
        case 4: return "#47#blr-tds";
        case 5: return "#57#mouse#00#  ";
        case 6: return "#67#keycols";
        case 7: return "#77#hvshift";
        case 8: return "#87#row#00    ";
        case 9: return "#E7#mix#01# #00#MST";
        case 10: return pfx ? "#80#src1#01#pfx" : "#80#src1#00#    ";
        case 11: return pfx ? "#90#src2#01#pfx" : "#90#src2#00#    ";
        case 12: return pfx ? "#A0#src3#01#pfx" : "#A0#src3#00#    ";
        case 13: return pfx ? "#F7#mst#01# pfx" : "#F7#mst#00# #F7#src";
        default: return "undefed";
    }
}

void info_line_build() {
    pad_focus_desc = GuiTextFnDesc{};
    pad_focus_desc.text_fn = info_pad_focus_label;
    pad_focus_desc.help = "^HELP^";
    key_focus_desc = GuiTextFnDesc{};
    key_focus_desc.text_fn = info_key_focus_label;
    key_focus_desc.click = info_key_focus_next;
    key_focus_desc.help = "^HELP^";
    master_fader_desc = GuiFaderDesc{};
    master_fader_desc.layout = 1;  // horizontal
    master_fader_desc.label = "#06#CF#f7#~3~#00#~166~";
    master_fader_desc.width = 8;
    master_fader_desc.height = 1;
    master_fader_desc.min = 0;
    master_fader_desc.max = 255;
    // The fader works on the mixer's own variable through this pointer, so no copy has to be kept
    // in step.
    master_fader_desc.value = &mixer_state.cross_fade3;
    // Outside the range 0 to 255, so it equals no value the fader can take.
    master_fader_desc.shown = -1;
    master_fader_desc.help = "^HELP^";

    // With the shift, the fader covers columns 85 to 92 and the pad title starts at 96. Each
    // nine-character title ends just before its text, at 105 and 124.
    const GuiRow rows[] = {
        {116 - TWO_FADER_SHIFT, 0, &pad_title_desc},
        {125 - TWO_FADER_SHIFT, 0, &pad_focus_desc},
        {135 - TWO_FADER_SHIFT, 0, &key_title_desc},
        {144 - TWO_FADER_SHIFT, 0, &key_focus_desc},
        {85, 0, &master_fader_desc},
    };
    gui_window_init(&info_line_window, "INFO LINE", 0, LINE_ROW, LINE_WIDTH, 1);
    gui_window_register(&info_line_window);
    gui_window_add_rows(&info_line_window, rows);
    gui_window_prepare(&info_line_window);
    if (!midi_touchpad_state.enabled) {
        pad_title[0] = '\0';  // stays empty even if the pad comes on later
        gui_widget_disable(&info_line_window, &pad_title_desc);
        gui_widget_disable(&info_line_window, &pad_focus_desc);
    }
    gui_window_show(&info_line_window);
}
