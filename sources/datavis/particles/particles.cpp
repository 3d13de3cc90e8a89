// "particles": the module procedure, the pictures, the pages, the emitters and the motion.
#include "sources/datavis/particles/particles.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/picture.h"
#include "guikit/core/window.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

Picture particles_colours;
Picture particles_hit_picture;
Picture particles_reveal_picture;
Picture particles_reveal_mask;
Picture particles_logo;
ParticlesState particles_state;
ParticlesSet particles_sets[PARTICLES_SLOTS];

namespace {

constexpr double TWO_PI = 6.283185306;

float random_angle() { return static_cast<float>((crt_rand() % 256) * TWO_PI / 256); }

// Nearest-neighbour scaling in place: the scene addresses its pictures as canvas-size images,
// so one made for another screen size is brought to this one's canvas.
void scale_to(Picture& pic, int32_t w, int32_t h, const char* name) {
    if (!pic.pixels || (pic.width == w && pic.height == h) || w < 1 || h < 1) return;
    const int bpp = pic.kind == PICTURE_GREY ? 1 : 4;
    const size_t bytes = size_t(w) * h * bpp;
    uint8_t* out = nullptr;
    if (!alloc_mem(&out, bytes, true) || !out) return;
    for (int32_t y = 0; y < h; ++y) {
        const int64_t sy = int64_t{y} * pic.height / h;
        for (int32_t x = 0; x < w; ++x) {
            const int64_t sx = int64_t{x} * pic.width / w;
            std::memcpy(out + (size_t(y) * w + x) * bpp, pic.pixels + (sy * pic.width + sx) * bpp, bpp);
        }
    }
    log_printf("particles: %s of %d x %d scaled to the canvas of %d x %d", name, pic.width, pic.height, w, h);
    free_picture(pic);
    pic.pixels = out;
    pic.width = w;
    pic.height = h;
}

void load_one(Picture& pic, const char* name, int32_t w, int32_t h, bool scale) {
    free_picture(pic);
    pic = Picture{};
    load_picture(name, pic, -1, -1);
    if (scale) scale_to(pic, w, h, name);
}

// ---- pages ----
GuiWindow particles_panel, particles_panel2;
PageBuilder particles_builders[2];

// The same page twice, each bound to its own records.
void build_pages(ModuleCall& call) {
    const PageWidget rows[] = {
        PageFader{1, 0, 5, "  r", &particles_state.red, 0, 255},
        PageFader{7, 0, 5, "  g", &particles_state.green, 0, 255},
        PageFader{13, 0, 5, "  b", &particles_state.blue, 0, 255},
    };
    particles_builders[0].build(particles_panel, "PARTICLES", rows, true);
    particles_builders[1].build(particles_panel2, "PARTICLES", rows, true);
    call.gui_page = &particles_panel;
    call.gui_page2 = &particles_panel2;
}

int32_t scene_time(int32_t start_time) {
    return static_cast<int32_t>(static_cast<uint32_t>(time_now.load()) - static_cast<uint32_t>(start_time));
}

}  // namespace

void particles_load(int32_t w, int32_t h) {
    const int32_t cw = 2 * w, ch = 2 * h;
    particles_missing_logged = false;
    load_one(particles_colours, PARTICLES_COLOURS_NAME, cw, ch, false);
    load_one(particles_hit_picture, PARTICLES_TARGET_NAME, cw, ch, true);
    load_one(particles_reveal_picture, PARTICLES_TARGET_NAME, cw, ch, true);
    load_one(particles_reveal_mask, PARTICLES_MASK_NAME, cw, ch, true);
    load_one(particles_logo, PARTICLES_LOGO_NAME, cw, ch, true);
}

void particles_emit(ParticlesSet& set, int index, float x, float y, float vx, float vy, int32_t birth_time) {
    if (index < 0 || index >= static_cast<int>(set.particle_pool.size())) return;
    Particle& p = set.particle_pool[size_t(index)];
    p = Particle{};
    const float X = 2 * x, Y = 2 * y;
    const float VX = static_cast<float>(1.2 * vx), VY = static_cast<float>(1.2 * vy);
    p.birth_time = birth_time;
    p.landings_left = static_cast<uint8_t>(crt_rand() % 7 + 1);
    const int k = crt_rand() % 64;
    p.x = X - VX * static_cast<float>(k);
    p.y = Y - VY * static_cast<float>(k);
    p.z = 0;
    p.x += static_cast<float>(crt_rand() % 64 - 32);
    p.y += static_cast<float>(crt_rand() % 64 - 32);
    const int r1 = crt_rand(), r2 = crt_rand();
    p.ix = static_cast<float>(3 * (VX + (r1 % 32) / 256.0));
    p.iy = static_cast<float>(3 * (VY + (r2 % 32) / 256.0));
    p.iz = 0;
    const float theta = random_angle();
    const int r3 = crt_rand();
    const float twice = 2 * theta;
    const double s = std::sin(static_cast<double>(twice)), c = std::cos(static_cast<double>(twice));
    p.vz = static_cast<float>((crt_rand() % 512 - 150) / 24000.0);
    if (crt_rand() % 32 < 4) p.vz = static_cast<float>(p.vz + (crt_rand() % 10) * 0.01);
    const double speed = (r3 % 256) * 0.03125;
    p.vx = static_cast<float>(s * speed);
    p.vy = static_cast<float>(c * speed);
    p.gravity_fade = 0;
    p.gravity_rate = static_cast<float>((crt_rand() % 500) / 1000.0 + 0.5);
    p.angle_a = random_angle();
    p.spin_a = static_cast<float>((crt_rand() % 128) / 15000.0 + 0.003);
    p.push_a = static_cast<float>((crt_rand() % 256) / 16384.0);
    p.angle_b = random_angle();
    p.spin_b = static_cast<float>((crt_rand() % 128) / 15000.0 + 0.003);
    p.push_b = static_cast<float>((crt_rand() % 256) / 16384.0);
    p.flutter_freq = random_angle();
    p.spare_angle = random_angle();
}

void particles_setup(ParticlesSet& set, ParticlesState& state, int32_t w, int32_t h) {
    state.start_time = time_now.load();
    try {
        set.particle_pool.assign(PARTICLES_COUNT, Particle{});
        set.dissolve_pool.assign(PARTICLES_COUNT, Particle{});
    } catch (...) {
        // The render shows black for a slot without particles.
        set.particle_pool.clear();
        set.dissolve_pool.clear();
        log_line("particles: no memory for the particles");
        return;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    crt_srand(PARTICLES_SEED);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    for (int i = 0; i < PARTICLES_PER_EMITTER; ++i)
        particles_emit(set, i, -100, H - 200, 0.4f, -1.2f, 750 + i / 5);
    for (int i = 0; i < PARTICLES_PER_EMITTER; ++i)
        particles_emit(set, PARTICLES_PER_EMITTER + i, static_cast<float>(w / 2), H + 100, -0.1f, -1.44f,
                       1500 + i / 5);
    for (int i = 0; i < PARTICLES_PER_EMITTER; ++i)
        particles_emit(set, 2 * PARTICLES_PER_EMITTER + i, W + 100, H - 200, -0.4f, -1.2f, 2250 + i / 5);
    for (int j = 0; j < PARTICLES_DISSOLVE; ++j) {
        Particle& d = set.dissolve_pool[size_t(j)];
        const int r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand();
        d.x = static_cast<float>(r1 % w + w / 2);
        d.y = static_cast<float>(r2 % (2 * h));
        d.z = static_cast<float>(r3 % 16);
        d.angle_a = random_angle();
    }
}

void particles_step_one(ParticlesSet& set, int index, int32_t steps, int32_t start_time) {
    if (index < 0 || index >= static_cast<int>(set.particle_pool.size())) return;
    Particle& p = set.particle_pool[size_t(index)];
    const int32_t t = scene_time(start_time);
    if (t < p.birth_time || p.at_rest || steps <= 0) return;
    const float phase = static_cast<float>(t) * p.flutter_freq / 1000;
    const float da = static_cast<float>(p.spin_a * std::sin(static_cast<double>(phase)));
    const float db = static_cast<float>(p.spin_b * std::cos(static_cast<double>(phase)));
    // The angles turn by fixed amounts whatever else moves, so a run of steps takes its sines
    // first and then moves without a call between the steps (a call clobbers every floating-point register).
    constexpr int32_t RUN = 32;
    float vx = p.vx, vy = p.vy, vz = p.vz, ix = p.ix, iy = p.iy, iz = p.iz;
    float x = p.x, y = p.y, z = p.z, fade = p.gravity_fade;
    const double push_a = p.push_a, push_b = p.push_b, rate = p.gravity_rate;
    float a = p.angle_a, b = p.angle_b;
    for (int32_t done = 0; done < steps; done += RUN) {
        const int32_t n = std::min(RUN, steps - done);
        double sa[RUN], ca[RUN], sb[RUN], cb[RUN];
        for (int32_t k = 0; k < n; ++k) {
            sa[k] = std::sin(static_cast<double>(a));
            ca[k] = std::cos(static_cast<double>(a));
            sb[k] = std::sin(static_cast<double>(b));
            cb[k] = std::cos(static_cast<double>(b));
            a += da;
            b += db;
        }
        for (int32_t k = 0; k < n; ++k) {
            vz += iz;
            const float sx = vx + ix, sy = vy + iy;
            ix *= 0.9f;
            iy *= 0.9f;
            iz *= 0.9f;
            float nx = static_cast<float>(static_cast<double>(sx) * 0.9997);
            nx = static_cast<float>(nx + push_a * sa[k]);
            nx = static_cast<float>(nx + push_b * sb[k]);
            float ny = static_cast<float>(sy + 0.05 / (1 + static_cast<double>(fade)));
            ny = static_cast<float>(ny + push_a * ca[k]);
            ny = static_cast<float>(ny + push_b * cb[k]);
            vx = nx;
            vy = ny;
            fade = static_cast<float>(fade + rate * 0.004);
            x = static_cast<float>(x + 0.05 * vx);
            y = static_cast<float>(y + 0.05 * vy);
            z = static_cast<float>(z + 0.05 * vz);
        }
    }
    p.vx = vx, p.vy = vy, p.vz = vz, p.ix = ix, p.iy = iy, p.iz = iz;
    p.x = x, p.y = y, p.z = z, p.gravity_fade = fade;
    p.angle_a = a, p.angle_b = b;
}

void particles_step_one_plain(ParticlesSet& set, int index, int32_t steps, int32_t start_time) {
    if (index < 0 || index >= static_cast<int>(set.particle_pool.size())) return;
    Particle& p = set.particle_pool[size_t(index)];
    const int32_t t = scene_time(start_time);
    if (t < p.birth_time || p.at_rest || steps <= 0) return;
    const float phase = static_cast<float>(t) * p.flutter_freq / 1000;
    const float da = static_cast<float>(p.spin_a * std::sin(static_cast<double>(phase)));
    const float db = static_cast<float>(p.spin_b * std::cos(static_cast<double>(phase)));
    for (int32_t k = 0; k < steps; ++k) {
        p.vz += p.iz;
        const float sx = p.vx + p.ix, sy = p.vy + p.iy;
        p.ix *= 0.9f;
        p.iy *= 0.9f;
        p.iz *= 0.9f;
        const double sa = std::sin(static_cast<double>(p.angle_a)), ca = std::cos(static_cast<double>(p.angle_a));
        const double sb = std::sin(static_cast<double>(p.angle_b)), cb = std::cos(static_cast<double>(p.angle_b));
        float vx = static_cast<float>(static_cast<double>(sx) * 0.9997);
        vx = static_cast<float>(vx + p.push_a * sa);
        vx = static_cast<float>(vx + p.push_b * sb);
        float vy = static_cast<float>(sy + 0.05 / (1 + static_cast<double>(p.gravity_fade)));
        vy = static_cast<float>(vy + p.push_a * ca);
        vy = static_cast<float>(vy + p.push_b * cb);
        p.vx = vx;
        p.vy = vy;
        p.gravity_fade = static_cast<float>(p.gravity_fade + p.gravity_rate * 0.004);
        p.angle_a += da;
        p.angle_b += db;
        p.x = static_cast<float>(p.x + 0.05 * p.vx);
        p.y = static_cast<float>(p.y + 0.05 * p.vy);
        p.z = static_cast<float>(p.z + 0.05 * p.vz);
    }
}

void particles_step_range(ParticlesSet& set, int first, int end, int32_t steps, int32_t start_time) {
    for (int i = first; i < end; ++i) particles_step_one(set, i, steps, start_time);
}

void particles_step_all_plain(ParticlesSet& set, int32_t steps, int32_t start_time) {
    if (steps <= 0) return;
    for (int i = 0, n = static_cast<int>(set.particle_pool.size()); i < n; ++i)
        particles_step_one_plain(set, i, steps, start_time);
}

void particles_step_all(ParticlesSet& set, int32_t steps, int32_t start_time) {
    if (steps <= 0) return;
    // A live frame's tick moves every flying particle by as many steps as the frame lasted,
    // four sines a step: on the core thread alone a long frame makes the next one longer
    // still. Each particle moves on its own, so the pool is cut into pieces for the idle
    // render threads; the pieces are small enough to even out the resting ones.
    struct Job {
        ParticlesSet* set;
        int32_t steps, start_time, count;
    } job{&set, steps, start_time, static_cast<int32_t>(set.particle_pool.size())};
    mixer_slices(PARTICLES_STEP_PIECES, [](void* ctx, int32_t piece, int32_t pieces) {
        const Job& j = *static_cast<const Job*>(ctx);
        const auto bound = [&j, pieces](int32_t k) { return static_cast<int>(int64_t{j.count} * k / pieces); };
        particles_step_range(*j.set, bound(piece), bound(piece + 1), j.steps, j.start_time);
    }, &job);
}

int particles_source(int message, ModuleCall* call) {
    if (!call) return 0;
    auto* state = static_cast<ParticlesState*>(call->state);
    ParticlesSet& set = particles_sets[call->slot % PARTICLES_SLOTS];
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: particles_load(screen_width, screen_height); break;
        case MSG_DEFAULTS: particles_setup(set, particles_state, screen_width, screen_height); break;
        case MSG_TICK:
            if (state) particles_step_all(set, call->tick_steps, state->start_time);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame)
                particles_render(set, *state, *call->frame, screen_width, screen_height);
            break;
        case MSG_PARSE: {
            // No keys: every line is read and changes nothing.
            const std::string line = call->param_line ? call->param_line : "";
            (void)csv_first_field(line);
            (void)csv_second_field(line);
            break;
        }
        case MSG_GUI: build_pages(*call); break;
        // The scene is per slot: it follows its state when two slots swap, and a slot that
        // receives a copied state without a scene of its own starts one at that state's time.
        case MSG_SWAPPED:
            if (call->swap_first < PARTICLES_SLOTS && call->swap_second < PARTICLES_SLOTS)
                std::swap(particles_sets[call->swap_first], particles_sets[call->swap_second]);
            break;
        case MSG_OPEN:
            if (set.particle_pool.empty()) {
                ParticlesState unused{};
                particles_setup(set, unused, screen_width, screen_height);
            }
            break;
        default: break;
    }
    call->state_block = &particles_state;
    call->state_size = static_cast<int32_t>(sizeof(ParticlesState));
    return 0;
}
