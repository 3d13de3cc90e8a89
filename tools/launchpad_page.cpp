// The launchpad tool's page: see launchpad_page.h.
#include "tools/launchpad_page.h"

#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/panel_frame.h"
#include "tools/launchpad.h"

namespace {
GuiCanvasDesc frame_desc = panel_frame_descriptor();

GuiToggleDesc toggle(uint8_t* flag, const char* off_text, const char* on_text) {
    return GuiToggleDesc{flag, -1, off_text, "^HELP^", on_text, "^HELP^"};
}
GuiToggleDesc randomize_desc = toggle(&launchpad_state.randomize, "randomize~166~#05#~160~~161~",
                                      "randomize~166~#01#~162~~163~");
GuiToggleDesc crossfade_desc = toggle(&launchpad_state.crossfade, "crossfade~166~#05#~160~~161~",
                                      "crossfade~166~#01#~162~~163~");
GuiToggleDesc fft_desc = toggle(&launchpad_state.fft, "fft~166~#05#~160~~161~", "fft~166~#01#~162~~163~");

using Choice = GuiItems<GuiSpinnerDesc, GuiTextItem, 3>;
Choice choice(uint8_t* index, const char* a, const char* b, const char* c) {
    return Choice{{3, index, -1}, {{a, ""}, {b, ""}, {c, ""}}};
}
Choice type_desc = choice(&launchpad_state.crossfade_type, "CROSS", "ADDSA", "BLOOW");
Choice target_desc[3] = {
    choice(&launchpad_state.target[0], "F1 RND", "F1 SIN", "F1 FRQ"),
    choice(&launchpad_state.target[1], "F2 RND", "F2 SIN", "F2 FRQ"),
    choice(&launchpad_state.target[2], "F3 RND", "F3 SIN", "F3 FRQ"),
};

GuiFaderDesc fader(const char* label, int32_t min, int32_t max, int32_t* value) {
    GuiFaderDesc d{};
    d.layout = 0;
    d.label = label;
    d.width = 4;
    d.height = 8;
    d.min = min;
    d.max = max;
    d.value = value;
    d.shown = -1;
    d.help = "";
    return d;
}
GuiFaderDesc fader_desc[9] = {
    fader("time", 100, 30000, &launchpad_state.interval),
    fader("trnd", 1, 10000, &launchpad_state.random_part),
    fader("fade", 100, 5000, &launchpad_state.fade),
    fader("mul1", 0, 10000, &launchpad_state.gain[0]),
    fader("mul2", 0, 10000, &launchpad_state.gain[1]),
    fader("mul3", 0, 10000, &launchpad_state.gain[2]),
    fader("pos1", 0, 768, &launchpad_state.band_start[0]),
    fader("pos2", 0, 768, &launchpad_state.band_start[1]),
    fader("pos3", 0, 768, &launchpad_state.band_start[2]),
};
}  // namespace

GuiWindow* launchpad_tool_page() {
    static GuiWindow page;
    if (page.widgets != nullptr) return &page;
    GuiWindow* const window = &page;
    gui_window_init(window, "LAUNCHPAD", 0, 0, 0, 0);
    const GuiRow rows[] = {
        {0, 0, &frame_desc}, {1, 1, &randomize_desc}, {15, 1, &crossfade_desc},
        {30, 1, &fft_desc},  {7, 13, &type_desc},
    };
    gui_window_add_rows(window, rows);
    // Nine faders side by side, five cells apart from cell 1.
    for (int i = 0; i < 9; ++i) gui_window_add(window, 1 + 5 * i, 3, &fader_desc[i]);
    for (int i = 0; i < 3; ++i) gui_window_add(window, 18, 13 + i, &target_desc[i]);
    gui_window_prepare(window);
    return window;
}
