// "nadrel": the module procedure, the scene presets of the parameter lines and the scene
// updates of every tick.
#include "sources/pins/nadrel/nadrel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text.h"
#include "core/timing.h"
#include "guikit/core/window.h"
#include "sources/page_builder.h"

// Moves the five scenes and routes the module's messages to the code that builds, updates and
// paints them. A scene line copies a preset into the state; each tick then turns the time since
// start_time into new point positions in the slot's view, and the render projects those positions.
// MSG_LOAD has to come first, as the updates scale the load-time model tables, and MSG_DEFAULTS
// sets the clock origin and the focal factor. Updates that ask for pin centres place the points
// first, because the centres are worked out from the current points.
NadrelState nadrel_state;
NadrelView nadrel_views[NADREL_SLOTS];
float nadrel_wave_amplitude = 0;

namespace {

GuiWindow nadrel_page;
PageBuilder nadrel_builder;

// One scene preset: a field is written only where its `set_` flag is on.
struct Preset {
    int32_t pins_on;
    bool set_shard_mode;
    int32_t shard_mode;
    bool set_targets_on;
    int32_t targets_on;
    bool set_angle_x;
    float angle_x;
    bool set_camera_y;
    float camera_y;
    float camera_z;
    bool set_climb_speed;
    float climb_speed;
    bool set_type;
    bool set_mix_count;
};

constexpr Preset presets[NADREL_SCENES] = {
    {1, true, 1, true, 1, true, -1.0471976f, false, 0, -2048.0f, false, 0, false, false},
    {1, true, 1, true, 1, false, 0, true, -30000.0f, -14500.0f, true, 8.0f, false, false},
    {0, false, 0, true, 0, false, 0, false, 0, -520.0f, false, 0, true, false},
    {0, true, 2, true, 0, false, 0, false, 0, -1024.0f, false, 0, false, false},
    {1, true, 0, false, 0, false, 0, true, 0.0f, -14000.0f, true, 8.0f, false, true},
};

// n must be 0..4, as it indexes the presets directly. Fields whose flag is off carry over from the
// scene before, as do camera_x, angle_y and angle_z, which no preset holds. start_time is left
// alone too, so a scene chosen late starts partway into its timeline.
void apply_preset(NadrelState& s, int n) {
    const Preset& p = presets[n];
    s.scene = n;
    s.pins_on = p.pins_on;
    if (p.set_shard_mode) s.shard_mode = p.shard_mode;
    if (p.set_targets_on) s.targets_on = p.targets_on;
    s.underlay_on = 0;
    if (p.set_angle_x) s.angle_x = p.angle_x;
    if (p.set_camera_y) s.camera_y = p.camera_y;
    s.camera_z = p.camera_z;
    if (p.set_climb_speed) s.climb_speed = p.climb_speed;
    if (p.set_type) s.type = 0;
    if (p.set_mix_count) s.mix_count = 0;
}

constexpr double TWO_PI = 6.283185306;

void place_targets(NadrelView& view, int c) {
    for (int i = 0; i < NADREL_TARGETS; ++i) {
        view.targets[i].x = nadrel_targets[i].model_x[c];
        view.targets[i].y = nadrel_targets[i].model_y[c];
        view.targets[i].z = nadrel_targets[i].model_z[c];
    }
}

// The remainder is taken in 64-bit integers, so a large clock value costs no precision in the
// sine. A negative phase is fine, because the sine repeats: -1000 of 4000 gives -1, the same as
// 3000. With shift 0, now 16000 and period 4000 the phase is 1000 and the result 1.
double wave(int32_t shift, int32_t now, int32_t period) {
    const int64_t phase = (int64_t{shift} + now - 15000) % period;
    return std::sin(TWO_PI * static_cast<double>(phase) / period);
}

// The amplitude waits until 4500 ms and then grows ever faster until the divisor reaches its
// floor: at 8500 ms it is 4000 / 15, about 267, and from 12500 ms on it is a fifth of the elapsed
// time. The wave shifts use the camera-space positions left by the slot's last render, so the
// ripples follow the turning camera.
void wave_points(NadrelView& view, int32_t t) {
    if (t > 4500) {
        const float e = static_cast<float>(t - 4500);
        nadrel_wave_amplitude = e / std::max(5.0f, 25 - e / 400);
    }
    const double a = nadrel_wave_amplitude;
    const int32_t now = time_now.load();
    for (int i = 0; i < NADREL_POINTS; ++i) {
        NadrelPointView& p = view.points[i];
        const int32_t sx = nadrel_to_int(p.cam_x / 7);
        const int32_t sy = nadrel_to_int(p.cam_y / 6);
        const int32_t sxy = nadrel_to_int((p.cam_x + p.cam_y) / 6);
        float z = static_cast<float>(a * wave(sx, now, 4000));
        z = static_cast<float>(z + a * wave(sy, now, 5000));
        z = static_cast<float>(z + a * wave(sxy, now, 8000));
        p.x = nadrel_points[i].model_x[0];
        p.y = nadrel_points[i].model_y[0];
        p.z = z;
    }
    nadrel_pin_centres(view, 0);
    place_targets(view, 0);
}

// Each point's model position is scaled by m and two pulses, then moved by an offset common to all
// points. The offset is 0 up to 7000 ms and grows by 1 every 50 ms after it. The max calls stop
// the divisors from falling to zero as time runs on: pulse rises from 1/8 to 1/4 at 20000 ms and
// stays there.
void climb_points(NadrelView& view, float tf, int32_t t, float m) {
    const float u = tf - 7000;
    const float w = t > 7000 ? u / 50 : 0;
    const float ox = w * std::sin(tf / (170 + u / 4000));
    const float oy = w * std::cos(tf / (220 + u / 5000));
    const float oz = static_cast<float>(w * std::sin(150.5 * tf));
    const float k = 1 / std::max(24.0f, 70 - tf / 500);
    const float pulse = 1 / std::max(4.0f, 8 - tf / 5000);
    const float ta = std::fabs(tf) / 700, tb = std::fabs(tf) / 1200;
    for (int i = 0; i < NADREL_POINTS; ++i) {
        const NadrelPoint& n = nadrel_points[i];
        const float f = 1 + pulse * std::sin(static_cast<float>(n.phase_a[1]) * k + ta);
        const float g = 1 + pulse * std::sin(static_cast<float>(n.phase_b[1]) * k + tb);
        const float s = g * (f * m);
        NadrelPointView& p = view.points[i];
        p.x = n.model_x[1] * s + ox;
        p.y = n.model_y[1] * s + oy;
        p.z = n.model_z[1] * s + oz;
    }
    nadrel_pin_centres(view, 1);
    place_targets(view, 1);
}

// From fade_time on the field spreads: with fade_time 1000 and t 3000, point 0 is scaled by 2.
// Before that, type 0 shrinks it from 1.3 to 1 in about 600 ms and other types hold it at 1. lead
// runs a little ahead for higher indices, by at most 68 ms. Depth is not scaled.
void fade_points(NadrelView& view, int32_t t, int32_t type, int32_t fade_time) {
    const float tf = static_cast<float>(t);
    for (int i = 0; i < NADREL_POINTS; ++i) {
        const NadrelPoint& n = nadrel_points[i];
        const float lead = static_cast<float>(i) / 30;
        float s = 1;
        if (t >= fade_time)
            s = 1 + (lead + static_cast<float>(int64_t{t} - fade_time)) / 2000;
        else if (type == 0)
            s = std::max(1.0f, static_cast<float>(1.3 - (tf + lead) / 2000));
        NadrelPointView& p = view.points[i];
        p.x = n.model_x[2] * s;
        p.y = n.model_y[2] * s;
        p.z = n.model_z[2];
    }
}

void spectrum_points(NadrelView& view) {
    const float* sp = get_spectrum();
    float lo = 0, hi = 0, range = 0;
    spectrum_min_max(&lo, &hi, &range);
    // In silence every value is equal and the offsets would be infinite: the points rest flat
    // on their places in the field instead.
    if (!(range > 0) || !std::isfinite(range)) {
        for (int i = 0; i < NADREL_POINTS; ++i) {
            NadrelPointView& p = view.points[i];
            p.x = nadrel_points[i].model_x[3];
            p.y = nadrel_points[i].model_y[3];
            p.z = 0;
        }
        nadrel_pin_centres(view, 3);
        return;
    }
    // Offsets and heights are divided by the spectrum's range, so quiet and loud passages fill
    // similar heights. With a range of 0.5, big is 1024 and q is 2, and a value of 0.5 gives a
    // height of 51.2. The height's bin is the radius in steps of 32 units, wrapping after 8192.
    const float big = 512 / range;
    const float q = big * (1.0f / 512);
    for (int i = 0; i < NADREL_POINTS; ++i) {
        const NadrelPoint& n = nadrel_points[i];
        const float v = sp[i % 256] - lo;
        const float x = n.model_x[3] + std::sin(v * 10000) * q;
        const float y = n.model_y[3] + std::cos(v * 10000) * q;
        const float r = std::sqrt(x * x + y * y);
        NadrelPointView& p = view.points[i];
        p.x = x;
        p.y = y;
        p.z = sp[nadrel_to_int(r * 0.03125f) & 255] * big / 10;
    }
    nadrel_pin_centres(view, 3);
}

// Each wave swings between 0.75 and 1.25, so their product keeps the scale between 0.5625 and
// 1.5625 times size.
void pulse_points(NadrelView& view, float tf, float size) {
    const float ta = std::fabs(tf) / 700, tb = std::fabs(tf) / 1200;
    for (int i = 0; i < NADREL_POINTS; ++i) {
        const NadrelPoint& n = nadrel_points[i];
        const float f = 1 + std::sin(static_cast<float>(n.phase_a[4]) / 16 + ta) / 4;
        const float g = 1 + std::sin(static_cast<float>(n.phase_b[4]) / 16 + tb) / 4;
        const float s = g * (f * size);
        NadrelPointView& p = view.points[i];
        p.x = n.model_x[4] * s;
        p.y = n.model_y[4] * s;
        p.z = n.model_z[4] * s;
    }
    nadrel_pin_centres(view, 4);
    place_targets(view, 4);
}

}  // namespace

// Scene 1 is chosen here without its preset, so pins, targets and shards stay off until a scene
// line turns them on. The focal factor must not stay 0, or all points would project onto the
// screen centre.
void nadrel_defaults(NadrelState& state) {
    std::memset(&state, 0, sizeof state);
    state.scene = 1;
    state.start_time = time_now.load();
    state.focal = 512.0f;
    state.fade_time = NADREL_FADE_DEFAULT;
}

void nadrel_parse_line(NadrelState& state, int slot, const char* line) {
    if (!line) return;
    const std::string key = csv_first_field(line);
    const std::string value = csv_second_field(line);
    if (key == "scene") {
        const int32_t n = atoi_clamped(value, 0, 255);
        if (n < NADREL_SCENES) apply_preset(state, n);
        // Hits are cleared for any scene line, even one such as 7 whose number matches no preset,
        // so targets that were gone come back.
        for (NadrelTargetView& t : nadrel_views[slot & 3].targets) t.hit_state = 0;
    } else if (key == "crash") {
        state.crash_on = 1;
        state.crash_time = time_now.load();
    } else if (key == "type") {
        state.type = atoi_clamped(value, 0, 255);
    } else if (key == "fade_time") {
        state.fade_time = atoi_clamped(value, 0, NADREL_FADE_MAX);
    }
}

void nadrel_scene_update(NadrelState& s, NadrelView& view, int32_t step) {
    // Subtracting as unsigned keeps the elapsed time right when the millisecond clock wraps past
    // the int32 limit.
    const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(time_now.load()) - static_cast<uint32_t>(s.start_time));
    const float tf = static_cast<float>(t);
    const double dt = step;
    switch (s.scene) {
        case 0:
            s.camera_z = static_cast<float>(s.camera_z - 0.4 * dt);
            s.camera_x = static_cast<float>(s.camera_x + 0.1 * dt);
            wave_points(view, t);
            break;
        case 1: {
            s.angle_y = static_cast<float>(s.angle_y + dt * (0.0005 + 0.00035 * std::sin(tf / 1400)));
            s.angle_x = static_cast<float>(s.angle_x + dt * (0.0003 + 0.00013 * std::cos(tf / 900)));
            s.angle_z = static_cast<float>(s.angle_z + dt * (0.000175 + 0.0001 * std::sin(tf / 1250)));
            // The order matters little per tick, but the decay sets the whole climb: from 8,
            // losing 0.0011 a step, the speed reaches 0 after about 7270 steps and has moved
            // camera_y by some 29100, from -30000 to just short of 0.
            s.camera_y = std::min(0.0f, s.camera_y + static_cast<float>(step) * s.climb_speed);
            s.climb_speed = std::max(0.0f, static_cast<float>(s.climb_speed - 0.0011 * dt));
            float m = 1;
            if (t > 7000) {
                const float d = static_cast<float>(t - 7000);
                m = 1 + d / 2200;
                // The camera backs away while the field grows, by about 4.47 units a millisecond.
                // At 9200 ms m is 2 and camera_z is about -23839. shard_level reaches its limit of
                // 255 at 9550 ms.
                s.camera_z = -14000 - std::sqrt(20 * d * d);
                s.shard_level = std::min(255, (t - 7000) / 10);
            } else {
                s.camera_z = -14000;
            }
            climb_points(view, tf, t, m);
            break;
        }
        case 2: fade_points(view, t, s.type, s.fade_time); break;
        case 3:
            s.camera_z = static_cast<float>(s.camera_z + 0.11 * dt);
            spectrum_points(view);
            break;
        case 4: {
            s.angle_y = static_cast<float>(s.angle_y + dt * (-0.0004 - 0.00025 * std::sin(tf / 1400)));
            s.angle_x = static_cast<float>(s.angle_x + dt * (-0.0002 - 0.00007 * std::cos(tf / 900)));
            s.angle_z = static_cast<float>(s.angle_z + dt * (-0.000075 - 0.00005 * std::sin(tf / 1250)));
            pulse_points(view, tf, std::min(1.5f, tf / 3000 + 0.5f));
            break;
        }
        default: break;
    }
}

// The slot is masked to 0..3 before it picks a view. Ticks, lines and rendering work on the state
// passed in the call and do nothing without one, whereas MSG_DEFAULTS writes nadrel_state. The
// block's address and size are handed back after any message.
int nadrel_source(int message, ModuleCall* call) {
    if (!call) return 0;
    NadrelState* state = static_cast<NadrelState*>(call->state);
    const int slot = call->slot & 3;
    switch (message & 0xff) {
        case MSG_LOAD: nadrel_build_tables(); break;
        case MSG_DEFAULTS: nadrel_defaults(nadrel_state); break;
        case MSG_TICK:
            if (state) nadrel_scene_update(*state, nadrel_views[slot], call->tick_steps);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) nadrel_render_frame(*state, nadrel_views[slot], *call->frame, slot);
            break;
        case MSG_PARSE:
            if (state) nadrel_parse_line(*state, slot, call->param_line);
            break;
        case MSG_GUI:
            nadrel_builder.build(nadrel_page, "BLACK", {}, false);  // the page frame alone
            call->gui_page = &nadrel_page;
            break;
        default: break;
    }
    call->state_block = &nadrel_state;
    call->state_size = sizeof(NadrelState);
    return 0;
}
