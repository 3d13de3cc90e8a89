// "scratch": see scratch.h.
#include "sources/pins/scratch.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/text.h"
#include "gfx/curves.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

// Fills the frame with random white marks that age, vanish and are replaced. scratch_source
// dispatches the host's messages: defaults seed scratch_state, ticks age the marks and renders
// draw them, the last two working on the state passed in the call. Curved marks are stored as
// control points and turned into short straight lines at draw time; vertical ones are a single x.
// The generators take their numbers from one random sequence, so the order of their draws decides
// what each mark becomes.
ScratchState scratch_state;
GuiWindow scratch_panel;

namespace {
constexpr uint8_t WHITE[3] = {255, 255, 255};

// r mod n; a fresh number is drawn even for an empty screen, so the sequence stays in step.
int32_t rmod(int32_t n) {
    const int32_t r = crt_rand();
    return n > 0 ? r % n : 0;
}

// Truncation toward zero, held inside the range the line drawer clips (a state copied from
// elsewhere may hold any float).
int32_t pixel(float v) {
    // Only NaN differs from itself. Without this test fmin would return its other argument and a
    // NaN would land at 1e9 instead of 0.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::fmax(std::fmin(v, 1.0e9f), -1.0e9f));
}

uint8_t opacity_byte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Each piece of the curve is drawn four times, shifted sideways by -1 to 2 pixels with the opacity
// divided, which gives a bright core with softer edges. Opacity 200 yields 100, 200, 100 and 50.
// With fewer than two samples nothing is drawn.
void draw_path(const ScratchPath& p, uint32_t* frame) {
    struct Stroke {
        int32_t dx, divisor;
    };
    static constexpr Stroke strokes[4] = {{-1, 2}, {0, 1}, {1, 2}, {2, 4}};
    float samples[SCRATCH_SAMPLES_MAX][2];
    const int32_t n = scratch_path_samples(p, samples, SCRATCH_SAMPLES_MAX);
    for (int32_t i = 1; i < n; ++i)
        for (const Stroke& s : strokes) {
            const float dx = static_cast<float>(s.dx);
            draw_line_alpha(frame, pixel(samples[i - 1][0] + dx), pixel(samples[i - 1][1]), pixel(samples[i][0] + dx),
                            pixel(samples[i][1]), WHITE, opacity_byte(p.opacity / s.divisor), 1);
        }
}

// Same idea as draw_path with five shifts: opacity 159 yields 19, 39, 159, 79 and 39 from left to
// right. Both ends share one x, so the line stays vertical.
void draw_line(const ScratchLine& l, uint32_t* frame) {
    struct Stroke {
        int32_t dx, divisor;
    };
    static constexpr Stroke strokes[5] = {{-2, 8}, {-1, 4}, {0, 1}, {1, 2}, {2, 4}};
    for (const Stroke& s : strokes) {
        const int32_t x = pixel(l.x + static_cast<float>(s.dx));
        draw_line_alpha(frame, x, 0, x, screen_height, WHITE, opacity_byte(l.opacity / s.divisor), 0);
    }
}

PageBuilder scratch_panel_builder;

// The page frame alone.
void build_panel(ModuleCall& call) {
    scratch_panel_builder.build(scratch_panel, "BLACK", {}, false);
    call.gui_page = &scratch_panel;
}
}  // namespace

// The whole part of t picks the segment and the fraction is the position on it: t = 2.25 reads
// points 4, 5 and 6 at u = 0.25. The end itself is not sampled, and a segment count of 0 or less
// returns 0.
int32_t scratch_path_samples(const ScratchPath& p, float (*out)[2], int32_t max) {
    // Five segments at most: the points hold no more.
    const float end = std::fmin(p.segments, static_cast<float>(SCRATCH_SEGMENTS));
    int32_t n = 0;
    for (float t = 0; t < end && n < max; t = static_cast<float>(static_cast<double>(t) + 0.05)) {
        // t stays below 5, so k is at most 4 and the highest index is 10, the last of the 11
        // points.
        const int32_t k = static_cast<int32_t>(t);
        const float u = static_cast<float>(static_cast<double>(t) - std::floor(static_cast<double>(t)));
        const float* a = p.points[2 * k];
        const float* b = p.points[2 * k + 1];
        const float* c = p.points[2 * k + 2];
        out[n][0] = bezier_quad(a[0], b[0], c[0], u);
        out[n][1] = bezier_quad(a[1], b[1], c[1], u);
        ++n;
    }
    return n;
}

void scratch_path_generate(ScratchPath& path) {
    int32_t x = rmod(screen_width);
    int32_t y = rmod(screen_height);
    // s is the reach of one step. With s = 100 a step moves x by -50 to 49 but y by -25 to 74, so
    // the walk tends downward.
    const int32_t s = 32 + rmod(128), half = s / 2, quarter = s / 4;
    float walk[8][2];
    for (int k = 0; k < 8; ++k) {
        walk[k][0] = static_cast<float>(x);
        walk[k][1] = static_cast<float>(y);
        if (rmod(8) != 1) {
            x += rmod(s) - half;
            y += rmod(s) - quarter;
        }
        if (rmod(4) == 1) y += rmod(s) - half;
    }
    path.points[0][0] = walk[0][0];
    path.points[0][1] = walk[0][1];
    // Walk positions become the control points, and the joins are the midpoints between
    // neighbouring controls. A join thus lies on the straight line between its two controls, which
    // keeps the curve free of corners there. Controls at x 100 and 140 join at 120.
    for (int j = 1; j <= SCRATCH_SEGMENTS; ++j)
        for (int c = 0; c < 2; ++c) {
            path.points[2 * j - 1][c] = walk[j][c];
            path.points[2 * j][c] = (walk[j][c] + walk[j + 1][c]) * 0.5f;
        }
    path.segments = static_cast<float>(SCRATCH_SEGMENTS);
    path.life = 50 + rmod(400);
    path.opacity = 32 + rmod(192);
}

void scratch_line_generate(ScratchLine& line) {
    // A draw of 96 gives 96 / 1024 - 0.0625 = 0.03125 pixels per unit. One line in three gets a
    // second offset, which widens the range to roughly -0.19 to 0.18.
    float speed = static_cast<float>(rmod(128)) / 1024.0f - 0.0625f;
    if (rmod(3) == 1) speed = static_cast<float>(static_cast<double>(speed) - 0.125 + rmod(128) / 512.0);
    line.speed = speed;
    line.x = static_cast<float>(rmod(screen_width));
    line.life = 200 + rmod(400);
    line.opacity = 32 + rmod(128);
}

void scratch_defaults() {
    std::memset(&scratch_state, 0, sizeof scratch_state);
    for (ScratchPath& p : scratch_state.paths) scratch_path_generate(p);
    for (ScratchLine& l : scratch_state.lines) scratch_line_generate(l);
}

void scratch_tick(ScratchState& s, uint8_t step) {
    for (ScratchPath& p : s.paths) {
        // Widened to 64 bits because a copied state may hold a life near the lowest int32. A
        // result of exactly 0 survives: life 50 with step 1 is replaced on the 51st tick.
        const int64_t left = int64_t{p.life} - step;
        if (left < 0)
            scratch_path_generate(p);
        else
            p.life = static_cast<int32_t>(left);
    }
    for (ScratchLine& l : s.lines) {
        // Moved before the life check, so a replacement line starts at its own x without an extra
        // shift. x is not wrapped; a line may leave the screen and stay out until its life ends.
        l.x += static_cast<float>(step) * l.speed;
        const int64_t left = int64_t{l.life} - step;
        if (left < 0)
            scratch_line_generate(l);
        else
            l.life = static_cast<int32_t>(left);
    }
}

void scratch_render(const ScratchState& s, uint32_t* frame) {
    gfx_frame_clear(frame);
    for (const ScratchPath& p : s.paths)
        if (p.segments > 0) draw_path(p, frame);
    for (const ScratchLine& l : s.lines) draw_line(l, frame);
}

int scratch_source(int message, ModuleCall* call) {
    if (!call) return 0;
    auto* state = static_cast<ScratchState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS: scratch_defaults(); break;
        case MSG_TICK:
            if (state) scratch_tick(*state, call->tick_steps);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) scratch_render(*state, *call->frame);
            break;
        case MSG_PARSE: {
            // No keys: the line is split and nothing is taken from it.
            const std::string line = call->param_line ? call->param_line : "";
            (void)csv_first_field(line);
            (void)csv_second_field(line);
            break;
        }
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    // Reported after every message, handled or not, so the host can learn the block's address and
    // size from whichever call comes first.
    call->state_block = &scratch_state;
    call->state_size = static_cast<int32_t>(sizeof(ScratchState));
    return 0;
}
