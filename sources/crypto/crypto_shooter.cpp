// The crypto source's shooter stage: its per-frame update and its drawing; see crypto_shooter.h.
#include "sources/crypto/crypto_shooter.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"

namespace {
constexpr double HALF_PI = 1.5707963265;
constexpr double PI = 3.141592653;

// Truncation toward zero of a position; values far off any frame are held, never converted
// out of range.
int32_t trunc_i(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return int32_t(v);
}

// A step's direction: only -1 and 1 move.
float direction(int32_t d) {
    return d == -1 ? -1.0f : d == 1 ? 1.0f : 0.0f;
}

void hit_enemy(StageState& s, StageEnemy& e, int32_t t) {
    s.stage_shot_active = 0;
    e.hit = 1;
    e.hit_time = t;
    for (int32_t k = 0; k < STAGE_DEBRIS; ++k) {
        StageDebris& d = e.debris[k];
        d.dx = crt_rand() % (6 * k + 4) - (3 * k + 2);
        d.dy = crt_rand() % (6 * k + 4) - (3 * k + 2);
        d.start = k < 3 ? t : t + 25 * (k - 2);
    }
    ++s.stage_kills;
    s.stage_kill_time = t;
}

void step_shot(StageState& s, int32_t dt, int32_t t) {
    if (!s.stage_shot_active) return;
    for (int32_t i = 0; i < STAGE_ENEMIES; ++i) {
        StageEnemy& e = s.stage_enemies[i];
        if (!e.appeared || e.gone) continue;
        crt_srand(uint32_t(i * 291));
        // Truncating the distances before "< 24" is the same as comparing them whole.
        if (std::fabs(e.x - float(s.stage_shot_x)) < 24.0f && std::fabs(e.y - float(s.stage_shot_y)) < 24.0f) {
            hit_enemy(s, e, t);
            return;
        }
    }
    s.stage_shot_y = trunc_i(double(s.stage_shot_y) - dt / 2.5);
    if (s.stage_shot_y < -10) s.stage_shot_active = 0;
}

void step_route(StageState& s, int32_t dt, int32_t t) {
    const int32_t count = std::min(s.stage_route_count, STAGE_ROUTE_MAX);
    if (s.stage_route_pos < 0 || s.stage_route_pos >= count) return;
    StageRouteRow& row = s.stage_route[s.stage_route_pos];
    s.stage_ship_x += direction(row.dir) * (float(dt) / 3.0f);
    row.duration -= dt;
    if (row.duration > 0) return;
    ++s.stage_route_pos;
    if (s.stage_route_pos < STAGE_ROUTE_MAX && s.stage_route[s.stage_route_pos].fire) {
        s.stage_shot_active = 1;
        s.stage_shot_x = trunc_i(s.stage_ship_x);
        s.stage_shot_y = screen_height - 64;
        s.stage_shot_time = t;
    }
}

void step_enemy(StageEnemy& e, int32_t dt, int32_t elapsed, int32_t t) {
    if (!e.appeared) {
        if (e.start_delay <= elapsed) e.appeared = 1, e.step_start = elapsed;
        return;
    }
    if (e.gone) return;
    const int32_t step = std::clamp(e.step, 0, STAGE_STEPS - 1);
    if (int64_t{elapsed} - e.step_start <= 400) {
        e.x += direction(e.dir[step]) * (float(dt) / 5.0f);
        e.y += float(dt) / 5.0f;
        for (StageShot& shot : e.shots) {
            if (!shot.active) continue;
            shot.y = float(double(shot.y) + dt / 2.5);
            if (shot.y - 32.0f > float(screen_height)) shot.active = 0;
        }
        if (e.y > float(screen_height)) e.gone = 1;
        return;
    }
    e.step_start = elapsed;
    if (step >= STAGE_STEPS - 1) return;
    e.step = step + 1;
    if (step < STAGE_SHOTS && !e.shots[step].active && (e.fire_pattern >> step & 1)) {
        StageShot& shot = e.shots[step];
        shot.active = 1;
        shot.x = e.x, shot.y = e.y;
        shot.start = t;
    }
}

// Opaque black is see-through for every stage picture.
void put(uint32_t* frame, const Picture& p, int32_t x, int32_t y) {
    gfx_blit_key(frame, x, y, -1, -1, p, 0, 0, 0);
}

void draw_stars(uint32_t* frame, int32_t t) {
    const int32_t w = screen_width, h = screen_height;
    for (float a = 0.0f; a < HALF_PI; a = float(double(a) + 0.005)) {
        const float s = float(std::sin(double(a) + HALF_PI));
        const int64_t fall = int64_t{crt_rand() % 5000} + 10000 + t;
        const int32_t y = trunc_i(s * 0.5 * double(fall)) % h;
        const double d = s * 6.283185306;
        const uint32_t r = uint32_t(std::cos(double(t / 100) + d) * 127 + 128);
        const uint32_t g = uint32_t(std::cos(double(y) + d) * 127 + 128);
        const uint32_t b = uint32_t(std::sin(d) * 127 + 128);
        const uint32_t colour = r << 16 | g << 8 | b;
        const int32_t x = crt_rand() % w;
        gfx_put_pixel(frame, x, y, colour);
        gfx_put_pixel_alpha(frame, x - 1, y, colour, 128);
        gfx_put_pixel_alpha(frame, x + 1, y, colour, 128);
        gfx_put_pixel_alpha(frame, x, y - 1, colour, 128);
        gfx_put_pixel_alpha(frame, x, y + 1, colour, 128);
    }
}

void draw_glow_lines(uint32_t* frame, float p) {
    const int32_t h2 = screen_height / 2;
    if (h2 <= 0) return;
    static const uint8_t grey[3] = {64, 64, 64};
    for (float u = p; u < double(p) + PI; u = float(double(u) + 0.0777)) {
        const float product = float(std::sin(double(u) + HALF_PI) * h2);
        const int32_t yy = trunc_i(float(h2) + product);
        const int32_t opacity = std::abs(h2 - yy) * 192 / h2;
        draw_line_alpha(frame, 0, yy, screen_width - 1, yy, grey, uint8_t(std::min(opacity, 255)), 0);
    }
}

void draw_terrain(uint32_t* frame, int32_t t) {
    const int32_t w = screen_width, h = screen_height;
    for (float u = 0.0f; u < PI; u = float(double(u) + 0.05)) {
        const float s = float(std::sin(double(u) + HALF_PI));
        const int32_t yy = trunc_i((t / 5 + 10000) * 0.5 * s) % (h + 64);
        const int32_t wl = crt_rand() % 296 + 32;
        const int32_t hl = crt_rand() % 32 + 64;
        gfx_blit(frame, 128, yy - 64, wl, hl, stage_terrain, 0, 2 * yy);
        const int32_t wr = crt_rand() % 296 + 32;
        const int32_t hr = crt_rand() % 32 + 96;
        gfx_blit(frame, w - wr - 128, yy - 64, wr, hr, stage_terrain, 0, 2159 - yy);
    }
}

void draw_enemy(uint32_t* frame, const StageEnemy& e, int32_t t) {
    if (!e.hit || int64_t{t} - e.hit_time < 200)
        put(frame, stage_enemy_frames[(trunc_i(e.y) >> 4) & 1], trunc_i(e.x - 32.0), trunc_i(e.y - 48.0 - 32.0));
    // Only a hit enemy bursts: debris of one never hit would show at the show's start.
    if (e.hit && int64_t{t} - e.hit_time < 5000) {
        for (const StageDebris& d : e.debris) {
            const int64_t age = int64_t{t} - d.start;
            if (age < 0 || age > 199) continue;
            put(frame, stage_explosion_frames[15 * age / 199], trunc_i(double(e.x) - 24 + d.dx),
                trunc_i(double(e.y) - 32 - 32 + d.dy));
        }
    }
    for (const StageShot& shot : e.shots) {
        if (!shot.active) continue;
        put(frame, stage_enemy_shot_frames[int64_t{t} - shot.start < 100 ? 0 : 1], trunc_i(shot.x - 6.0),
            trunc_i(shot.y - 32.0));
    }
}

void draw_banner(uint32_t* frame, const StageState& s, int32_t t) {
    const int64_t d = int64_t{t} - s.stage_kill_time;
    if (s.stage_kills != 7 || d <= 200 || stage_end_picture.height <= 0) return;
    const uint8_t level = uint8_t(std::min<int64_t>(255, d * 255 / 2000));
    for (int32_t r = 0; r < stage_end_picture.height; ++r) {
        const uint32_t red = uint32_t(std::sin(float(r + t) / 30) * 127 + 128);
        const uint32_t green = uint32_t(std::cos(float(t + 2 * r) / 40) * 127 + 128);
        const uint32_t blue = uint32_t(std::sin(float(3 * r + t) / 50) * 127 + 128);
        gfx_blit_alpha(frame, 640, 508 + r, -1, 1, stage_end_picture, 0, r, 1, red << 16 | green << 8 | blue, level);
    }
}
}  // namespace

float shooter_phase(int32_t t) {
    return 0.2f - (float((t / 10) % 100) / 100.0f) * 0.2f;
}

void shooter_scene_step(StageState& s, int32_t dt) {
    const int32_t t = time_now;
    const int32_t elapsed = int32_t(uint32_t(t) - uint32_t(s.scene_start));
    if (s.stage_kills == 7) s.stage_ship_lift += float(dt) * 0.5f;
    step_shot(s, dt, t);
    step_route(s, dt, t);
    for (StageEnemy& e : s.stage_enemies) step_enemy(e, dt, elapsed, t);
}

void shooter_scene_draw(uint32_t* frame, const StageState& s) {
    const int32_t t = time_now;
    if (!frame || screen_width <= 0 || screen_height <= 0) return;
    const float p = shooter_phase(t);
    crt_srand(19088743);
    draw_stars(frame, t);
    draw_glow_lines(frame, p);
    draw_terrain(frame, t);
    for (const StageEnemy& e : s.stage_enemies)
        if (e.appeared && !e.gone) draw_enemy(frame, e, t);
    const int32_t frame_index = ((t >> 6) % 3 + 3) % 3;
    put(frame, stage_ship_frames[frame_index], trunc_i(s.stage_ship_x - 32.0),
        trunc_i(double(screen_height - 102) - s.stage_ship_lift));
    if (s.stage_shot_active) put(frame, stage_shot_picture, s.stage_shot_x, s.stage_shot_y - 52);
    const int64_t blast_age = int64_t{t} - s.stage_shot_time;
    if (blast_age >= 0 && blast_age <= 199)
        put(frame, stage_blast_frames[std::min<int64_t>(6, 7 * blast_age / 199)], s.stage_shot_x - 5, s.stage_shot_y - 39);
    draw_banner(frame, s, t);
}
