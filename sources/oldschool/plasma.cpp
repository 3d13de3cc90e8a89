// "plasma": the handler, its parameter lines and its page; tables and render in
// plasma_render.cpp.
#include "sources/oldschool/plasma.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "core/text.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"
#include "sources/param_rows.h"

PlasmaState plasma_state;
GuiWindow plasma_window;

namespace {
// The twenty keys in save order: sixteen wave fields (saved "%f"), then four periods ("%d").
struct KeyRow {
    const char* key;
    PlasmaParams PlasmaState::*table;  // the wave set, or null for a period
    float PlasmaParams::*wave;
    int32_t PlasmaState::*period;
    float default_value;               // waves; periods: the whole value
};
#define WAVE(t, f, d) {"plasma" #t "_" #f, &PlasmaState::plasma##t, &PlasmaParams::f, nullptr, d}
#define PERIOD(t, f, d) {"plasma" #t "_" #f, nullptr, nullptr, &PlasmaState::plasma##t##_##f, d}
const KeyRow keys[20] = {
    WAVE(1, s1x, 1.5707964f), WAVE(1, s2x, 3.1415927f), WAVE(1, s1y, 0.7853982f), WAVE(1, s2y, 4.712389f),
    WAVE(1, p1x, 0.016f),     WAVE(1, p2x, 0.01f),      WAVE(1, p1y, 0.0013f),    WAVE(1, p2y, 0.015f),
    WAVE(2, s1x, 2.0943952f), WAVE(2, s2x, 3.7233691f), WAVE(2, s1y, 0.91060656f), WAVE(2, s2y, 1.7511772f),
    WAVE(2, p1x, 0.0133f),    WAVE(2, p2x, 0.0111f),    WAVE(2, p1y, 0.00023f),   WAVE(2, p2y, 0.01005f),
    PERIOD(1, tx, 3000),      PERIOD(1, ty, 4000),      PERIOD(2, tx, 2000),      PERIOD(2, ty, 5000),
};
#undef WAVE
#undef PERIOD
static_assert(sizeof keys / sizeof keys[0] == 20);

std::string key_line(const PlasmaState& s, const KeyRow& row) {
    char line[96];
    if (row.table)
        std::snprintf(line, sizeof line, "%s,%f", row.key, static_cast<double>((s.*row.table).*row.wave));
    else
        std::snprintf(line, sizeof line, "%s,%d", row.key, s.*row.period);
    return line;
}

void save(const PlasmaState& s, const ModuleCall& call) {
    for (const KeyRow& row : keys) param_save_line(call, key_line(s, row));
}

// ---- the page ----
struct PageRecords {
    GuiCanvasDesc frame;
    GuiColourDesc colours[2];
    GuiFaderDesc periods[4];
    GuiFloatDesc waves[16];
    GuiItems<GuiButtonRowDesc, GuiPlacedItem, 2> gen;
};
PageRecords page;

const char* const wave_labels[8] = {"#02#~169~s1x", "#02#~169~s2x", "#02#~169~s1y", "#02#~169~s2y",
                                    "#02#~169~p1x", "#02#~169~p2x", "#02#~169~p1y", "#02#~169~p2y"};

void build_panel(ModuleCall& call) {
    PlasmaState& s = plasma_state;
    page_reset(plasma_window);
    gui_window_init(&plasma_window, "BLACK", 0, 0, 0, 0);
    page = PageRecords{};
    page.frame = panel_frame_descriptor();
    gui_window_add(&plasma_window, 0, 0, &page.frame);
    int32_t* colours[2] = {s.colour1, s.colour2};
    for (int i = 0; i < 2; ++i) {
        GuiColourDesc& c = page.colours[i];
        c.red = &colours[i][2], c.green = &colours[i][1], c.blue = &colours[i][0];
        c.shown = -1;
        c.help = "^HELP^";
        gui_window_add(&plasma_window, i == 0 ? 1 : 10, 1, &c);
    }
    struct PeriodFader {
        int32_t x;
        const char* label;
        int32_t* value;
    };
    const PeriodFader periods[4] = {{1, "tx", &s.plasma1_tx}, {4, "ty", &s.plasma1_ty},
                                    {10, "tx", &s.plasma2_tx}, {14, "ty", &s.plasma2_ty}};
    for (int i = 0; i < 4; ++i) {
        page.periods[i] = page_fader(periods[i].label, 2, 200, 20000, periods[i].value, "");
        gui_window_add(&plasma_window, periods[i].x, 10, &page.periods[i]);
    }
    for (int t = 0; t < 2; ++t) {
        PlasmaParams& p = t == 0 ? s.plasma1 : s.plasma2;
        float* fields[8] = {&p.s1x, &p.s2x, &p.s1y, &p.s2y, &p.p1x, &p.p2x, &p.p1y, &p.p2y};
        for (int k = 0; k < 8; ++k) {
            GuiFloatDesc& d = page.waves[t * 8 + k];
            const bool phase = k < 4;
            d.label = wave_labels[k];
            d.min = phase ? 0.1f : 0.001f;
            d.max = phase ? 6.2831855f : 1.0f;
            d.step = phase ? 0.01f : 0.001f;
            d.value = fields[k];
            d.shown = -1.0f;
            d.help = "";
            gui_window_add(&plasma_window, t == 0 ? 18 : 28, 1 + k, &d);
        }
    }
    page.gen.head = GuiButtonRowDesc{2, plasma_gen_button};
    page.gen.items[0] = GuiPlacedItem{0, 0, "#09#~133~gen1~134~", ""};
    page.gen.items[1] = GuiPlacedItem{6, 0, "#09#~133~gen2~134~", ""};
    gui_window_add(&plasma_window, 18, 10, &page.gen.head);
    call.gui_page = &plasma_window;
    gui_window_prepare(&plasma_window);
}

void load(ModuleCall& call) {
    if (plasma_tables_init()) return;
    log_line("plasma: no memory for its tables, the source is left out");
    call.load_failed = 1;
}
}  // namespace

void plasma_defaults(PlasmaState& s) {
    s.colour2[0] = s.colour2[1] = s.colour2[2] = 255;
    for (const KeyRow& row : keys) {
        if (row.table)
            (s.*row.table).*row.wave = row.default_value;
        else
            s.*row.period = static_cast<int32_t>(row.default_value);
    }
}

void plasma_parse(PlasmaState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    for (const KeyRow& row : keys) {
        if (key != row.key) continue;
        if (row.table)
            (s.*row.table).*row.wave = std::strtof(value.c_str(), nullptr);
        else
            s.*row.period = decimal_value(value);
        return;
    }
}

void plasma_gen_button(int32_t index) {
    if (index == 0) plasma_state.gen1 = 1;
    if (index == 1) plasma_state.gen2 = 1;
}

int plasma_source(int message, ModuleCall* call) {
    auto* state = static_cast<PlasmaState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(*call); break;
        case MSG_DEFAULTS: plasma_defaults(plasma_state); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) plasma_render(*state, *call->frame);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) plasma_parse(*state, call->param_line);
            break;
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    call->state_block = &plasma_state;
    call->state_size = static_cast<int32_t>(sizeof plasma_state);
    return 0;
}
