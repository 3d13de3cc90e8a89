// "ulmologo": the handler, the reset and the render of the logo show (see ulmologo.h).
#include "sources/datavis/logoshow/ulmologo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/curves.h"
#include "gfx/shapes.h"
#include "sources/page_builder.h"

// Answers the messages of the logo show and paints its frames. A reset stores the start time; a
// render turns the time since then into a fly-in step, moves its slot's own copy of the points by
// that step, and paints them in order of load depth, greatest first. The copy is renewed when the
// load counter or the point count has changed, so a load has to be finished before slots render.
UlmologoState ulmologo_state;
float logo_elapsed_ms[LOGO_SLOTS];
LogoSlotWork ulmologo_slot_work[LOGO_SLOTS];
GuiWindow ulmologo_panel;

namespace {

PageBuilder ulmologo_panel_builder;

// The page frame alone.
void build_panel(ModuleCall& call) {
    ulmologo_panel_builder.build(ulmologo_panel, "EXTRA3D", {}, false);
    call.gui_page = &ulmologo_panel;
}

// The slot's copy of the points, taken again after every load. Only the load fields are read
// from the shared table, which nothing writes while slots render.
void refresh_points(LogoSlotWork& work) {
    const int32_t n = logo_points ? logo_circle_count : 0;
    // The size test also catches a released table: n is then 0 and the copy is emptied even if the
    // counter stands still.
    if (work.generation == logo_generation && static_cast<int32_t>(work.points.size()) == n) return;
    work.points.assign(static_cast<size_t>(n), LogoPoint{});
    for (int32_t i = 0; i < n; ++i) {
        const LogoPoint& from = logo_points[i];
        LogoPoint& to = work.points[static_cast<size_t>(i)];
        to.x = from.x, to.y = from.y, to.z = from.z, to.size = from.size;
        to.red = from.red, to.green = from.green, to.blue = from.blue;
    }
    // Only the room is made here; each render fills in the indexes.
    work.order.assign(static_cast<size_t>(n), 0);
    work.generation = logo_generation;
}
}  // namespace

int32_t logo_fly_step(float elapsed_ms) {
    // The negated test also sends a NaN to step 0.
    if (!(elapsed_ms > 0.0f)) return 0;
    const float steps = elapsed_ms / 5.0f;
    // The cap comes before the cast because converting a float beyond the int32_t range is
    // undefined. 2560 ms gives step 512.
    if (steps >= static_cast<float>(LOGO_FLY_STEPS)) return LOGO_FLY_STEPS;
    return static_cast<int32_t>(steps);
}

LogoFlyIn logo_fly_in(int32_t k) {
    // Each curve table holds 1056 samples, so the clamp keeps the lookups below inside them.
    k = std::clamp(k, 0, LOGO_FLY_STEPS);
    const float f = static_cast<float>(k) * (1.0f / 1024.0f);
    const double y1 = logo_curves[1][2 * k + 1], y2 = logo_curves[2][2 * k + 1], y3 = logo_curves[3][2 * k + 1];
    // The depth passes from a plain ramp to curve 1 as f grows: oz is -1024 at step 0, 256 + y1 /
    // 2 - 1024 at step 512 and y1 - 1024 at step 1024.
    const float moved = static_cast<float>(k) * (1.0f - f);
    LogoFlyIn out;
    out.oz = static_cast<float>(static_cast<double>(moved) + static_cast<double>(f) * y1) + -1024.0f;
    out.ox = static_cast<float>(-y3 * 0.03125);
    out.angle = static_cast<float>(y2 * 0.0625);
    return out;
}

int32_t logo_point_level(float radius) {
    if (!(radius < 256.0f)) return -1;
    if (radius < 128.0f) return 255;
    // Radius 200 gives 110. Between 255 and 256 the cast truncates to 0, so -1 stays reserved for
    // points that are not drawn.
    return 2 * static_cast<int32_t>(255.0f - radius);
}

void ulmologo_reset() {
    ulmologo_state = UlmologoState{};
    ulmologo_state.start_time = time_now.load();
    if (logo_points)
        for (int32_t i = 0; i < logo_circle_count; ++i) logo_points[i].mark = 0;
}

void ulmologo_render(ModuleCall* call) {
    if (!call || !call->frame || !*call->frame || call->slot >= LOGO_SLOTS) return;
    const auto* state = static_cast<const UlmologoState*>(call->state);
    uint32_t* frame = *call->frame;
    const int32_t w = screen_width, h = screen_height;
    // A show clock set back before the start counts as the start.
    float elapsed = static_cast<float>(time_now.load() - (state ? state->start_time : 0));
    if (elapsed < 0.0f) elapsed = 0.0f;
    // Stored before the return for an empty table, so the slot's time is current even when there
    // are no points.
    logo_elapsed_ms[call->slot] = elapsed;
    std::memset(frame, 0xFF, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);

    LogoSlotWork& work = ulmologo_slot_work[call->slot];
    refresh_points(work);
    const int32_t n = static_cast<int32_t>(work.points.size());
    if (n == 0) return;
    // logo_point_depth_compare looks these indexes up in logo_points, so an index must mean the
    // same point there and in the copy. Starting from the identity gives the sort the same input
    // in each frame.
    for (int32_t i = 0; i < n; ++i) work.order[static_cast<size_t>(i)] = i;

    const LogoFlyIn fly = logo_fly_in(logo_fly_step(elapsed));
    for (LogoPoint& p : work.points)
        gfx_rotate3d_offset(&p.turned_x, &p.turned_y, &p.turned_z, p.x, p.y, p.z, fly.ox, 0.0f, fly.oz, 0.0f, fly.angle,
                            0.0f);
    std::qsort(work.order.data(), static_cast<size_t>(n), sizeof(int32_t), logo_point_depth_compare);
    for (LogoPoint& p : work.points) {
        // Depth 0 or less cannot be projected; such a point keeps its earlier screen position and
        // is skipped again when painting.
        if (!(p.turned_z > 0.0f)) continue;
        // The projection works on copies because the radius below still needs the unprojected
        // turned_z.
        float x = p.turned_x, y = p.turned_y, z = p.turned_z;
        gfx_project(&x, &y, &z, LOGO_FOCAL);
        p.screen_x = x, p.screen_y = y;
    }
    for (const int32_t i : work.order) {
        const LogoPoint& p = work.points[static_cast<size_t>(i)];
        if (!(p.turned_z > 0.0f)) continue;
        // Near points grow and fade out: size 2 has radius 2 at depth 4096, radius 163 and level
        // 182 at depth 50, and is not drawn at depth 32.
        const float radius = p.size * LOGO_FOCAL / p.turned_z;
        const int32_t level = logo_point_level(radius);
        if (level < 0) continue;
        const uint8_t rgb[3] = {p.red, p.green, p.blue};
        const auto cx = static_cast<int32_t>(p.screen_x), cy = static_cast<int32_t>(p.screen_y);
        const auto r = static_cast<int32_t>(radius);
        gfx_disc(frame, cx, cy, r, rgb, level);
        gfx_ring_aa(frame, cx, cy, r, rgb, level);
    }
}

// Only the low byte of the message selects a case. The call must not be null, since the state
// block is stored through it after the switch for each message.
int ulmologo_source(int message, ModuleCall* call) {
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: ulmologo_load(); break;
        case MSG_DEFAULTS: ulmologo_reset(); break;
        case MSG_RENDER: ulmologo_render(call); break;
        case MSG_PARSE: {
            // No keys: every line is accepted and changes nothing.
            const std::string line = call->param_line ? call->param_line : "";
            (void)csv_first_field(line), (void)csv_second_field(line);
            break;
        }
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    call->state_block = &ulmologo_state;
    call->state_size = static_cast<int32_t>(sizeof(UlmologoState));
    return 0;
}
