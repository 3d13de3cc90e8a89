// "trombel": see trombel.h.
#include "sources/oldschool/trombel.h"

#include <string>

#include "core/engine.h"
#include "core/text.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"

// Redraws 32 white lines per frame from a pseudo-random sequence whose seed moves with the
// source's time, so equal seeds on the same screen size give equal pictures. Ticks move the seed,
// renders draw from it, and parse and save walk the same row table. Defaults and both panels work
// on trombel_state, while tick, render, save and parse work on the state the call brings.
TrombelState trombel_state;
GuiWindow trombel_panels[2];

namespace {
using Row = ParamRow<TrombelState>;
const Row rows[3] = {
    {"v1", &TrombelState::v1, nullptr, ParamRead::clamped, 0, 255},
    {"v2", &TrombelState::v2, nullptr, ParamRead::clamped, 0, 255},
    {"v3", &TrombelState::v3, nullptr, ParamRead::clamped, 0, 255},
};

PageBuilder page_builders[2];

void build_panels(ModuleCall& call) {
    TrombelState& s = trombel_state;
    const PageWidget page_table[] = {
        PageFader{1, 0, 5, "-1-", &s.v1, 0, 255, 8, ""},
        PageFader{7, 0, 5, "-2-", &s.v2, 0, 255, 8, ""},
        PageFader{13, 0, 5, "-3-", &s.v3, 0, 255, 8, ""},
    };
    // Each panel has a builder of its own because a build discards the records its builder made
    // before. The row table may be local: the builder copies the rows, keeping pointers to the
    // values and labels.
    for (int i = 0; i < 2; ++i) page_builders[i].build(trombel_panels[i], "BLACK", page_table, true);
    call.gui_page = &trombel_panels[0];
    call.gui_page2 = &trombel_panels[1];
}

void save(const TrombelState& s, const ModuleCall& call) {
    for (const Row& row : rows) param_save_line(call, param_row_line(s, row));
}
}  // namespace

void trombel_defaults(TrombelState& s) {
    s = TrombelState{};
    s.seed_period = 3000;
}

void trombel_advance(TrombelState& s, int32_t steps) {
    // A block that never saw MSG_DEFAULTS has period 0: one millisecond then.
    const int64_t period = s.seed_period > 0 ? s.seed_period : 1;
    // The sum is taken in 64 bits so that it cannot overflow. Seed 2990 plus 20 steps at period
    // 3000 gives 10.
    s.seed = static_cast<int32_t>((static_cast<int64_t>(s.seed) + steps) % period);
}

void trombel_draw(const TrombelState& s, uint32_t* frame) {
    static constexpr uint8_t white[3] = {255, 255, 255};
    gfx_frame_clear(frame);
    // A size below 1 acts as 1, so the remainders below do not divide by zero.
    const int32_t W = screen_width > 0 ? screen_width : 1, H = screen_height > 0 ? screen_height : 1;
    crt_srand(static_cast<uint32_t>(s.seed));
    for (int32_t i = 0; i < 32; ++i) {
        // Separate initialisers fix the order of the four calls; written as arguments of one call
        // their order would be unspecified and the picture could change.
        const int32_t a = crt_rand(), b = crt_rand(), c = crt_rand(), d = crt_rand();
        draw_line_alpha(frame, a % W - 32 * i, b % H, c % W + 32 * i, d % H, white, 255, 0);
    }
}

void trombel_parse(TrombelState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    for (const Row& row : rows)
        if (param_row_parse(s, row, key, value)) return;
}

int trombel_source(int message, ModuleCall* call) {
    auto* state = static_cast<TrombelState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS: trombel_defaults(trombel_state); break;
        case MSG_TICK:
            if (state) trombel_advance(*state, call->tick_steps);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) trombel_draw(*state, *call->frame);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) trombel_parse(*state, call->param_line);
            break;
        case MSG_GUI: build_panels(*call); break;
        default: break;
    }
    // The block is reported after each message, unhandled ones included.
    call->state_block = &trombel_state;
    call->state_size = static_cast<int32_t>(sizeof trombel_state);
    return 0;
}
