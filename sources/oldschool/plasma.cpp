// "plasma": the handler, its parameter lines and its page; tables and render in
// plasma_render.cpp.
#include "sources/oldschool/plasma.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"

// Handles the plasma source's messages: loading its tables, defaults, saving and parsing
// parameters, building the page and passing frames to the renderer. One key table drives defaults,
// save and parse, so the three agree on names and fields. Defaults and the page work on the global
// plasma_state, while render, save and parse use the copy passed in call->state. A page button
// only raises a flag, which a later render serves.
PlasmaState plasma_state;
GuiWindow plasma_window;

namespace {
// The twenty keys in save order: sixteen wave fields (saved "%f"), then four periods ("%d").
struct KeyRow {
    // A row is either a wave, with table and wave set, or a period, with period set. The code
    // tells them apart by table being null, so a row must not fill both.
    const char* key;
    PlasmaParams PlasmaState::*table;  // the wave set, or null for a period
    float PlasmaParams::*wave;
    int32_t PlasmaState::*period;
    float default_value;               // waves; periods: the whole value
};
// Builds the saved name and the member pointers from the same arguments: WAVE(1, s1x, ...) gives
// "plasma1_s1x" and the field s1x of plasma1. Renaming a field therefore also changes the key in
// saved files.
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

// "%f" keeps six decimals, so a saved wave can come back slightly rounded: 0.91060656 is written
// as 0.910607.
std::string key_line(const PlasmaState& s, const KeyRow& row) {
    char line[96];
    if (row.table)
        std::snprintf(line, sizeof line, "%s,%f", row.key, static_cast<double>((s.*row.table).*row.wave));
    else
        std::snprintf(line, sizeof line, "%s,%d", row.key, s.*row.period);
    return line;
}

// Writes the twenty table rows; the two colours and the rebuild flags are not among them.
void save(const PlasmaState& s, const ModuleCall& call) {
    for (const KeyRow& row : keys) param_save_line(call, key_line(s, row));
}

// ---- the page ----
PageBuilder plasma_builder;

// Same order as fields[] in build_panel, which pairs label k with field k.
const char* const wave_labels[8] = {"#02#~169~s1x", "#02#~169~s2x", "#02#~169~s1y", "#02#~169~s2y",
                                    "#02#~169~p1x", "#02#~169~p2x", "#02#~169~p1y", "#02#~169~p2y"};
// The order matters: plasma_gen_button takes index 0 for table 1 and index 1 for table 2.
const GuiPlacedItem gen_buttons[] = {{0, 0, "#09#~133~gen1~134~", ""}, {6, 0, "#09#~133~gen2~134~", ""}};

void build_panel(ModuleCall& call) {
    // The widgets get pointers into the global state, which outlives this call; a pointer into a
    // local copy would dangle once the page is in use.
    PlasmaState& s = plasma_state;
    std::vector<PageWidget> rows = {
        PageColour{1, 1, &s.colour1[2], &s.colour1[1], &s.colour1[0], "^HELP^"},
        PageColour{10, 1, &s.colour2[2], &s.colour2[1], &s.colour2[0], "^HELP^"},
        PageFader{1, 10, 2, "tx", &s.plasma1_tx, 200, 20000, 8, ""},
        PageFader{4, 10, 2, "ty", &s.plasma1_ty, 200, 20000, 8, ""},
        PageFader{10, 10, 2, "tx", &s.plasma2_tx, 200, 20000, 8, ""},
        PageFader{14, 10, 2, "ty", &s.plasma2_ty, 200, 20000, 8, ""},
    };
    for (int t = 0; t < 2; ++t) {
        PlasmaParams& p = t == 0 ? s.plasma1 : s.plasma2;
        float* fields[8] = {&p.s1x, &p.s2x, &p.s1y, &p.s2y, &p.p1x, &p.p2x, &p.p1y, &p.p2y};
        for (int k = 0; k < 8; ++k) {
            // The first four fields are start phases, which go up to a full turn of 6.2831855; the
            // other four are the much smaller phase steps.
            const bool phase = k < 4;
            rows.push_back(PageFloat{t == 0 ? 18 : 28, 1 + k, wave_labels[k], fields[k], phase ? 0.1f : 0.001f,
                                     phase ? 6.2831855f : 1.0f, phase ? 0.01f : 0.001f, ""});
        }
    }
    rows.push_back(PageButtonRow{18, 10, plasma_gen_button, gen_buttons});
    plasma_builder.build(plasma_window, "BLACK", rows, false);
    call.gui_page = &plasma_window;
}

void load(ModuleCall& call) {
    // Success returns early; otherwise the failure is logged and reported through load_failed.
    if (plasma_tables_init()) return;
    log_line("plasma: no memory for its tables, the source is left out");
    call.load_failed = 1;
}
}  // namespace

// Sets colour2 to white and the twenty table values. It leaves colour1 and the rebuild flags as
// they are, which is zero in the global state at program start.
void plasma_defaults(PlasmaState& s) {
    s.colour2[0] = s.colour2[1] = s.colour2[2] = 255;
    for (const KeyRow& row : keys) {
        if (row.table)
            (s.*row.table).*row.wave = row.default_value;
        else
            s.*row.period = static_cast<int32_t>(row.default_value);
    }
}

// An unknown key or a null line changes nothing, and a wave with an empty value becomes 0. Parsing
// raises no gen flag, so a parsed wave does not by itself request a table rebuild.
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

// Only notes the request, so the page does not wait for a table to be built. Other indices do
// nothing.
void plasma_gen_button(int32_t index) {
    if (index == 0) plasma_state.gen1 = 1;
    if (index == 1) plasma_state.gen2 = 1;
}

int plasma_source(int message, ModuleCall* call) {
    auto* state = static_cast<PlasmaState*>(call->state);
    // Only the low byte of the message selects the case.
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(*call); break;
        case MSG_DEFAULTS: plasma_defaults(plasma_state); break;
        case MSG_RENDER:
            // Both the state and the frame pointer are checked first, so a call without either
            // draws nothing.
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
    // Set after every message, including unknown ones, so the caller gets the address and size of
    // the state block whichever message it sent.
    call->state_block = &plasma_state;
    call->state_size = static_cast<int32_t>(sizeof plasma_state);
    return 0;
}
