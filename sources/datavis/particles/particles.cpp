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

bool particles_sincos(const double* angles, int32_t n, double* sines, double* cosines) {
    // A quarter turn's multiple taken off in three parts whose products with it are exact, then
    // the kernels of the eighth turn either side of zero; the quadrant swaps and signs them.
    constexpr double TO_QUARTERS = 0.63661977236758134308, ROUND = 6755399441055744.0;  // 1.5 * 2^52
    constexpr double Q1 = 1.57079632673412561417e+00, Q2 = 6.07710050630396597660e-11,
                     Q3 = 2.02226624871116645580e-21;
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    for (int32_t i = 0; i < n; ++i)
        if (!(std::fabs(angles[i]) < PARTICLES_SINE_LIMIT)) return false;
    // Branch-free with the quadrant in the rounded word's low bits, so that the loop runs two
    // angles a vector.
    for (int32_t i = 0; i < n; ++i) {
        const double v = angles[i];
        const double rounded = v * TO_QUARTERS + ROUND;
        const double k = rounded - ROUND;
        uint64_t quadrant;
        std::memcpy(&quadrant, &rounded, 8);
        const double r = ((v - k * Q1) - k * Q2) - k * Q3;
        const double z = r * r;
        const double s = r + r * z * (S1 + z * (S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)))));
        const double c = 1.0 - 0.5 * z + z * z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
        uint64_t sbits, cbits;
        std::memcpy(&sbits, &s, 8);
        std::memcpy(&cbits, &c, 8);
        const uint64_t swap = 0 - (quadrant & 1);
        uint64_t sine = (sbits & ~swap) | (cbits & swap), cosine = (cbits & ~swap) | (sbits & swap);
        sine ^= (quadrant & 2) << 62;
        cosine ^= ((quadrant + 1) & 2) << 62;
        std::memcpy(&sines[i], &sine, 8);
        std::memcpy(&cosines[i], &cosine, 8);
    }
    return true;
}

namespace {

// Particles stepped side by side: one particle's step waits on its previous one's rounded
// sums, so a single chain leaves the core idle; independent chains fill it.
constexpr int32_t STEP_LANES = 4;

// As particles_settled_add, as a word for the branch-free lanes.
inline int32_t settled_add(float f, double push, double s_near, float* out) {
    // Both sums are f + push * s rounded twice, so they lie within push * error plus a few
    // roundings of each other; float rounding keeps order, so when both ends of that interval
    // round to one float, so does the exact sum.
    const double v = static_cast<double>(f) + push * s_near;
    const double reach = std::fabs(push) * PARTICLES_SINE_ERROR + 0x1p-50 * (std::fabs(v) + std::fabs(push));
    *out = static_cast<float>(v);
    return static_cast<float>(v - reach) == static_cast<float>(v + reach) ? 1 : 0;
}

// The particles at pool indices index[0..count) (count 1..STEP_LANES, all flying at scene time
// t) moved by `steps` steps, each as the plain twin moves it.
void step_lanes(Particle* pool, const int32_t* index, int32_t count, int32_t steps, int32_t t) {
    constexpr int32_t RUN = 32;
    constexpr int32_t L = STEP_LANES;
    float vx[L], vy[L], vz[L], ix[L], iy[L], iz[L], x[L], y[L], z[L], fade[L], a[L], b[L], da[L], db[L];
    double push_a[L], push_b[L], rate[L];
    for (int32_t l = 0; l < L; ++l) {
        // Lanes past count repeat the first particle and are never written back.
        const Particle& p = pool[index[l < count ? l : 0]];
        const float phase = static_cast<float>(t) * p.flutter_freq / 1000;
        da[l] = static_cast<float>(p.spin_a * std::sin(static_cast<double>(phase)));
        db[l] = static_cast<float>(p.spin_b * std::cos(static_cast<double>(phase)));
        vx[l] = p.vx, vy[l] = p.vy, vz[l] = p.vz, ix[l] = p.ix, iy[l] = p.iy, iz[l] = p.iz;
        x[l] = p.x, y[l] = p.y, z[l] = p.z, fade[l] = p.gravity_fade;
        push_a[l] = p.push_a, push_b[l] = p.push_b, rate[l] = p.gravity_rate;
        a[l] = p.angle_a, b[l] = p.angle_b;
    }
    // The angles turn by fixed amounts whatever else moves, so a run of steps takes its sines
    // first. The library's would cost four calls a step; sines of our own near enough to them
    // decide almost every sum that takes them, and a step with a sum they leave open takes the
    // library's.
    for (int32_t done = 0; done < steps; done += RUN) {
        const int32_t n = std::min(RUN, steps - done);
        // By step, then by lane: a step's lanes lie side by side for the vectors.
        double angle_a[RUN][L], angle_b[RUN][L], sa[RUN][L], ca[RUN][L], sb[RUN][L], cb[RUN][L];
        for (int32_t l = 0; l < L; ++l) {
            for (int32_t k = 0; k < n; ++k) {
                angle_a[k][l] = a[l];
                angle_b[k][l] = b[l];
                a[l] += da[l];
                b[l] += db[l];
            }
        }
        const bool near_a = particles_sincos(angle_a[0], n * L, sa[0], ca[0]);
        const int32_t exact = !(near_a && particles_sincos(angle_b[0], n * L, sb[0], cb[0]));  // library sines
        for (int32_t k = 0; exact && k < n; ++k) {
            for (int32_t l = 0; l < L; ++l) {
                sa[k][l] = std::sin(angle_a[k][l]), ca[k][l] = std::cos(angle_a[k][l]);
                sb[k][l] = std::sin(angle_b[k][l]), cb[k][l] = std::cos(angle_b[k][l]);
            }
        }
        for (int32_t k = 0; k < n; ++k) {
            // The lanes without a branch, so that they share vectors; then the rare open sums.
            float mx[L], my[L], nx[L], ny[L];
            int32_t open[L];
            for (int32_t l = 0; l < L; ++l) {
                vz[l] += iz[l];
                const float sx = vx[l] + ix[l], sy = vy[l] + iy[l];
                ix[l] *= 0.9f;
                iy[l] *= 0.9f;
                iz[l] *= 0.9f;
                mx[l] = static_cast<float>(static_cast<double>(sx) * 0.9997);
                my[l] = static_cast<float>(sy + 0.05 / (1 + static_cast<double>(fade[l])));
                float hx, hy;
                int32_t settled = settled_add(mx[l], push_a[l], sa[k][l], &hx);
                settled &= settled_add(my[l], push_a[l], ca[k][l], &hy);
                settled &= settled_add(hx, push_b[l], sb[k][l], &nx[l]);
                settled &= settled_add(hy, push_b[l], cb[k][l], &ny[l]);
                open[l] = !(settled | exact);
            }
            int32_t any_open = 0;
            for (int32_t l = 0; l < L; ++l) any_open |= open[l];
            if (any_open != 0) {
                for (int32_t l = 0; l < L; ++l) {
                    if (!open[l]) continue;
                    const double ea = angle_a[k][l], eb = angle_b[k][l];
                    nx[l] = static_cast<float>(mx[l] + push_a[l] * std::sin(ea));
                    nx[l] = static_cast<float>(nx[l] + push_b[l] * std::sin(eb));
                    ny[l] = static_cast<float>(my[l] + push_a[l] * std::cos(ea));
                    ny[l] = static_cast<float>(ny[l] + push_b[l] * std::cos(eb));
                }
            }
            for (int32_t l = 0; l < L; ++l) {
                vx[l] = nx[l];
                vy[l] = ny[l];
                fade[l] = static_cast<float>(fade[l] + rate[l] * 0.004);
                x[l] = static_cast<float>(x[l] + 0.05 * vx[l]);
                y[l] = static_cast<float>(y[l] + 0.05 * vy[l]);
                z[l] = static_cast<float>(z[l] + 0.05 * vz[l]);
            }
        }
    }
    for (int32_t l = 0; l < count; ++l) {
        Particle& p = pool[index[l]];
        p.vx = vx[l], p.vy = vy[l], p.vz = vz[l], p.ix = ix[l], p.iy = iy[l], p.iz = iz[l];
        p.x = x[l], p.y = y[l], p.z = z[l], p.gravity_fade = fade[l];
        p.angle_a = a[l], p.angle_b = b[l];
    }
}

bool flying(const Particle& p, int32_t t) { return t >= p.birth_time && !p.at_rest; }

}  // namespace

bool particles_settled_add(float f, double push, double s_near, float* out) {
    return settled_add(f, push, s_near, out) != 0;
}

void particles_step_one(ParticlesSet& set, int index, int32_t steps, int32_t start_time) {
    if (index < 0 || index >= static_cast<int>(set.particle_pool.size())) return;
    const int32_t t = scene_time(start_time);
    if (!flying(set.particle_pool[size_t(index)], t) || steps <= 0) return;
    const int32_t one = index;
    step_lanes(set.particle_pool.data(), &one, 1, steps, t);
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
    first = std::max(first, 0);
    end = std::min(end, static_cast<int>(set.particle_pool.size()));
    if (steps <= 0) return;
    const int32_t t = scene_time(start_time);
    int32_t lanes[STEP_LANES];
    int32_t count = 0;
    for (int i = first; i < end; ++i) {
        if (!flying(set.particle_pool[size_t(i)], t)) continue;
        lanes[count++] = i;
        if (count == STEP_LANES) {
            step_lanes(set.particle_pool.data(), lanes, count, steps, t);
            count = 0;
        }
    }
    if (count > 0) step_lanes(set.particle_pool.data(), lanes, count, steps, t);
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
