// "curves": see curves.h.
#include "sources/oldschool/curves.h"

#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/text.h"
#include "gfx/curves.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

// Builds 32 random curves and draws a short moving piece of each. MSG_DEFAULTS fills the block
// curve_paths, whose address and size go back to the caller after each message. MSG_TICK and
// MSG_RENDER work on the block behind call->state instead and do nothing when it is null. A tick
// moves the phases; a render clears the frame and joins the samples that lie from phase up to
// phase plus window.
CurvePath curve_paths[CURVE_PATHS];
GuiWindow curves_panel;

namespace {
PageBuilder curves_builder;

// The page frame alone.
void build_panel(ModuleCall& call) {
    curves_builder.build(curves_panel, "BLACK", {}, false);
    call.gui_page = &curves_panel;
}

// A zeroed path has length 0 and counts as idle. NaN fails the first test and infinity the second.
bool path_live(const CurvePath& p) { return p.length > 0.0f && std::isfinite(p.length); }

// Toward zero; a point far outside the frame is held where the cast stays defined.
int32_t trunc_held(float v) {
    // The negated test also catches NaN, whose conversion to an integer is undefined.
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return static_cast<int32_t>(v);
}
}  // namespace

void curve_path_build(CurvePath& path) {
    const int32_t W = screen_width, H = screen_height;
    const int32_t w2 = W > 0 ? 2 * W : 1, h2 = H > 0 ? 2 * H : 1;  // no division by 0 on an empty screen
    path.phase = 0.0f;
    path.window = 0.3f;
    float r[32][2];
    for (auto& p : r) {
        // On a 640-pixel-wide screen this gives -320 to 959, about half a screen beyond either
        // edge.
        p[0] = static_cast<float>(crt_rand() % w2 - W / 2);
        p[1] = static_cast<float>(crt_rand() % h2 - H / 2);
    }
    path.points[0][0] = r[0][0], path.points[0][1] = r[0][1];
    for (int k = 0; k <= 28; ++k) {
        for (int a = 0; a < 2; ++a) {
            path.points[2 * k + 1][a] = r[k + 1][a];
            // Each joint is the midpoint of two neighbouring control points, so the segments
            // meeting there share a tangent and the curve has no corner. Segment k uses points 2k
            // to 2k+2, so segment 28 ends at point 58.
            path.points[2 * k + 2][a] = (r[k + 1][a] + r[k + 2][a]) * 0.5f;
        }
    }
    path.points[59][0] = path.points[59][1] = 0.0f;
    path.points[60][0] = r[0][0], path.points[60][1] = r[0][1];
    path.n_points = 61;
    path.length = 29.0f;
}

void curves_defaults(CurvePath (&paths)[CURVE_PATHS]) {
    for (CurvePath& p : paths) p = CurvePath{};
    for (CurvePath& p : paths) curve_path_build(p);
}

void curves_advance(CurvePath* paths, int32_t steps) {
    for (int i = 0; i < CURVE_PATHS; ++i) {
        CurvePath& p = paths[i];
        if (!path_live(p)) continue;
        p.phase = static_cast<float>(static_cast<double>(p.phase) + 0.002 * steps);
        // A phase that is not a number or lies far beyond the path (a copy that never came from
        // MSG_DEFAULTS) starts again instead of looping without end.
        if (!std::isfinite(p.phase) || p.phase < 0.0f) p.phase = 0.0f;
        // Cuts a large phase down first, so that the loop below runs only a few times. With length
        // 29, a phase of 200 becomes 26.
        if (p.phase > 4.0f * p.length) p.phase = std::fmod(p.phase, p.length);
        while (p.phase > p.length) p.phase -= p.length;
    }
}

int32_t curves_draw_path(const CurvePath& p, uint32_t* frame) {
    static constexpr uint8_t cyan[3] = {0, 255, 255};
    if (!path_live(p)) return 0;
    const float end = p.phase + p.window;
    // The segments stored: the walk never reads past point 62 of 64.
    const float walk = std::fmin(p.length, 30.0f);
    int32_t lines = 0;
    bool first = true;
    int32_t px = 0, py = 0;
    // t restarts from 0 on each call, so the samples keep their places on the path while the
    // stroke gains one in front and loses one behind. Phase 1.02 picks about 1.05 to 1.30: six
    // samples, five lines. The piece does not wrap, so it shortens as phase nears length.
    for (float t = 0.0f; t < walk; t = static_cast<float>(static_cast<double>(t) + 0.05)) {
        if (!(p.phase <= t && t < end)) continue;
        const int k = static_cast<int>(t);
        const float f = t - std::floor(t);
        const float x = bezier_quad(p.points[2 * k][0], p.points[2 * k + 1][0], p.points[2 * k + 2][0], f);
        const float y = bezier_quad(p.points[2 * k][1], p.points[2 * k + 1][1], p.points[2 * k + 2][1], f);
        const int32_t ix = trunc_held(x), iy = trunc_held(y);
        if (!first) {
            draw_line_alpha(frame, px, py, ix, iy, cyan, 255, 0);
            ++lines;
        }
        first = false;
        px = ix, py = iy;
    }
    return lines;
}

void curves_draw(const CurvePath* paths, uint32_t* frame) {
    gfx_frame_clear(frame);
    for (int i = 0; i < CURVE_PATHS; ++i) curves_draw_path(paths[i], frame);
}

int curves_source(int message, ModuleCall* call) {
    auto* paths = static_cast<CurvePath*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS: curves_defaults(curve_paths); break;
        case MSG_TICK:
            if (paths) curves_advance(paths, call->tick_steps);
            break;
        case MSG_RENDER:
            if (paths && call->frame && *call->frame) curves_draw(paths, *call->frame);
            break;
        case MSG_PARSE: {
            // The source has no parameters: the fields are read and left unused.
            const std::string line = call->param_line ? call->param_line : "";
            (void)csv_first_field(line);
            (void)csv_second_field(line);
            break;
        }
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    call->state_block = curve_paths;
    call->state_size = static_cast<int32_t>(sizeof curve_paths);
    return 0;
}
