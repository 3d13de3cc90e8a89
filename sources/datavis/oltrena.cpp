// "oltrena": see oltrena.h.
#include "sources/datavis/oltrena.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/alpha_blit.h"
#include "gfx/frame_ops.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

// Runs a parallax scene from module messages: loading fills the pictures and stars, ticks move the
// layers, and renders draw them without changing the state. Ticks, keys, parsed lines and renders
// use the state that comes with the call, while defaults and the panel work on the global one,
// whose address and size go back to the caller after each message. Layers are drawn in index
// order, so a higher index covers a lower one.
Picture oltrena_pictures[OLTRENA_LAYERS];
OltrenaStar oltrena_stars[OLTRENA_STARS];
OltrenaState oltrena_state;
GuiWindow oltrena_panel;

namespace {
const char* const names[OLTRENA_LAYERS] = {"oltrena\\00-obloha.tga", "oltrena\\01-stars.tga",
                                           "oltrena\\02-mesiac.tga", "oltrena\\03-hory.tga",
                                           "oltrena\\04-dedina.tga", "oltrena\\05-skala.tga"};
constexpr int32_t spacing[OLTRENA_LAYERS] = {1900, 1900, 1900, 1900, 1900, 2300};
// Differing rates make the depth effect: layer 5 passes its 2300 pixels in about 30,700 steps,
// layer 1 needs 3.8 million for its 1900.
constexpr double rate[OLTRENA_LAYERS] = {0.015, 0.0005, 0.005, 0.025, 0.05, 0.075};  // pixels per ms
constexpr int32_t base_y[OLTRENA_LAYERS] = {0, 0, 0, -420, -440, -400};
constexpr float countdown_start[3] = {5300, 7330, 9360};
constexpr int32_t HOLD_START = 2000;

// Toward zero; the moon rises without end, so its position is held where a cast stays defined.
int32_t trunc_held(float v) { return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f)); }

PageBuilder oltrena_builder;

void build_panel(ModuleCall& call) {
    // The pad is bound to the global state's fields by address, so its moves are written there and
    // not into call.state.
    OltrenaState& s = oltrena_state;
    const PageWidget rows[] = {
        PageXyPad{1, 0, 65, 65, &s.view_offset_x, &s.view_offset_y, 0, 640, 0, 360, 0, 0, "^HELP^"},
    };
    oltrena_builder.build(oltrena_panel, "BLACK", rows, false);
    call.gui_page = &oltrena_panel;
}

void input(OltrenaState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.rctrl || e.ralt) return;
    // Keys 1 to 4 select modes 0 to 3; the higher modes are reachable only through an "fx" line.
    if (e.key >= '1' && e.key <= '4') s.fx_mode = e.key - '1';
}
}  // namespace

void oltrena_make_stars() {
    // Leaves a margin of 32 pixels at the sides and 16 above and below: a width of 1920 gives x
    // from 32 to 1887. The lower limit of 1 keeps the modulo defined on a tiny screen.
    const int32_t w = std::max(1, screen_width - 64), h = std::max(1, screen_height - 32);
    for (OltrenaStar& star : oltrena_stars) {
        star.x = crt_rand() % w + 32;
        star.y = crt_rand() % h + 16;
        star.kind = crt_rand() % 5;
    }
}

void oltrena_load_pictures() {
    for (int i = 0; i < OLTRENA_LAYERS; ++i) {
        free_picture(oltrena_pictures[i]);
        // Cleared before loading, so that a load which leaves it untouched yields null pixels, and
        // oltrena_draw skips such a layer.
        oltrena_pictures[i] = Picture{};
        load_picture(names[i], oltrena_pictures[i], -1, -1);
    }
    oltrena_make_stars();
}

void oltrena_unload() {
    for (Picture& p : oltrena_pictures) {
        free_picture(p);
        p = Picture{};
    }
}

void oltrena_defaults(OltrenaState& s) {
    // Zeroes everything first, so the scroll positions, the view offset and the mode need no lines
    // of their own.
    s = OltrenaState{};
    s.start_time = time_now.load();
    for (int i = 0; i < OLTRENA_LAYERS; ++i) s.layer_base_y[i] = base_y[i];
    for (int k = 0; k < 3; ++k) s.countdown[k] = countdown_start[k], s.hold[k] = HOLD_START;
    s.fx_level = 96.0f;
}

void oltrena_advance(OltrenaState& s, int32_t steps) {
    for (int i = 0; i < OLTRENA_LAYERS; ++i) {
        s.layer_x[i] = static_cast<float>(s.layer_x[i] - steps * rate[i]);
        // The copies stand one spacing apart, so this jump cannot be seen. One addition is enough
        // as long as a single tick moves a layer by less than its spacing.
        if (s.layer_x[i] < -spacing[i]) s.layer_x[i] += static_cast<float>(spacing[i]);
    }
    // Layer 0 rises for about 200,000 steps and then stays at -400; layer 5 reaches its stop at
    // -40 after about 40,000.
    s.layer_y[0] = std::max(-400.0f, static_cast<float>(s.layer_y[0] - 0.002 * steps));
    s.layer_y[2] = static_cast<float>(s.layer_y[2] - 0.002 * steps);
    s.layer_y[5] = std::max(-40.0f, static_cast<float>(s.layer_y[5] - 0.001 * steps));
    // The undrawn countdowns: each runs down, holds, and starts again.
    for (int k = 0; k < 3; ++k) {
        // The tick that ends a countdown leaves the hold alone, and its excess is lost: 3 left and
        // 10 steps give -7, and only the next tick takes the hold from 2000 to 1990.
        if (s.countdown[k] > 0) {
            s.countdown[k] -= static_cast<float>(steps);
        } else if ((s.hold[k] -= steps) <= 0) {
            s.countdown[k] = countdown_start[k];
            s.hold[k] = HOLD_START;
        }
    }
}

void oltrena_draw(const OltrenaState& s, uint32_t* frame) {
    // Without the opaque sky the layers would leave the frame's old picture showing through.
    if (!oltrena_pictures[0].pixels) gfx_frame_clear(frame);
    for (int i = 0; i < OLTRENA_LAYERS; ++i) {
        const Picture& p = oltrena_pictures[i];
        if (!p.pixels) continue;
        const int32_t y = trunc_held(s.layer_y[i]) + s.layer_base_y[i] - s.view_offset_y;
        // Three copies cover the view even at the extremes: at layer_x = -1900 and offset 640 they
        // start at -2540, -640 and 1260, so pictures as wide as their spacing reach to 3160.
        for (int j = 0; j < 3; ++j) {
            const int32_t x = trunc_held(s.layer_x[i]) + j * spacing[i] - s.view_offset_x;
            gfx_blit_alpha(frame, x, y, -1, -1, p, 0, 0, 1, 0, 255);
        }
    }
}

void oltrena_parse(OltrenaState& s, const char* text) {
    const std::string line = text ? text : "";
    if (csv_first_field(line) != "fx") return;
    s.fx_mode = atoi_clamped(csv_second_field(line), 0, 10);
    // The star table is shared and not part of s, so an "fx" line given to one state renews the
    // stars for all.
    oltrena_make_stars();
}

int oltrena_source(int message, ModuleCall* call) {
    auto* state = static_cast<OltrenaState*>(call->state);
    // Only the low byte selects the message; higher bits are ignored.
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: oltrena_load_pictures(); break;
        case MSG_DEFAULTS: oltrena_defaults(oltrena_state); break;
        case MSG_TICK:
            if (state) oltrena_advance(*state, call->tick_steps);
            break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input);
            break;
        case MSG_RENDER:
            // The frame is a pointer to a pointer, and both levels are checked before drawing.
            if (state && call->frame && *call->frame) oltrena_draw(*state, *call->frame);
            break;
        case MSG_PARSE:
            if (state) oltrena_parse(*state, call->param_line);
            break;
        case MSG_UNLOAD: oltrena_unload(); break;
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    call->state_block = &oltrena_state;
    call->state_size = static_cast<int32_t>(sizeof(OltrenaState));
    return 0;
}
