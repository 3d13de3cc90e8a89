// The particle source: emitters and their fixed sequence, the motion step, the two shapes with
// the landing test, the reveal ramp, the layers and resting in the render, the handler's
// messages, pictures of another size and missing ones, and golden reduced frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/picture.h"
#include "mixer/mixer.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/datavis/particles_fixture.h"
#include "tests/sources/page_rows.h"
#include "tests/sources/picture_fixture.h"
#include "tests/sources/picture_golden.h"
#include "tests/sources/png_pixels.h"
#include "sources/page_builder.h"

namespace {

ParticlesState fresh(int slot = 0) {
    ParticlesState s{};
    particles_call(MSG_DEFAULTS, slot, s);
    return particles_state;
}

bool same_particles(const std::vector<Particle>& a, const std::vector<Particle>& b, size_t n) {
    return a.size() >= n && b.size() >= n && std::memcmp(a.data(), b.data(), n * sizeof(Particle)) == 0;
}

TEST(ParticlesSetup, EverySetupGivesTheSameSetWhateverRanBefore) {
    ParticlesWorld world(320, 180);
    time_now = 777;
    ParticlesState s = fresh();
    EXPECT_EQ(s.start_time, 777);
    const std::vector<Particle> first = particles_sets[0].particle_pool;
    const std::vector<Particle> dissolve = particles_sets[0].dissolve_pool;
    particles_tick_to(0, s, 3000);
    particles_call(MSG_RENDER, 0, s, world.frame());
    time_now = 5000;
    s = fresh();
    EXPECT_EQ(s.start_time, 5000);
    EXPECT_TRUE(same_particles(first, particles_sets[0].particle_pool, PARTICLES_COUNT));
    EXPECT_TRUE(same_particles(dissolve, particles_sets[0].dissolve_pool, PARTICLES_COUNT));

    const std::vector<Particle>& pool = particles_sets[0].particle_pool;
    ASSERT_EQ(pool.size(), size_t(PARTICLES_COUNT));
    const struct {
        int index;
        int32_t birth;
    } births[] = {{0, 750}, {6599, 2069}, {6600, 1500}, {13199, 2819}, {13200, 2250}, {19799, 3569}};
    for (const auto& b : births) EXPECT_EQ(pool[size_t(b.index)].birth_time, b.birth) << b.index;
}

TEST(ParticlesSetup, EmittedRecordsStartAsDescribed) {
    ParticlesWorld world(320, 180);
    fresh();
    const float cw = 640, ch = 360;
    int fast = 0;
    for (int i = 0; i < PARTICLES_COUNT; ++i) {
        const Particle& p = particles_sets[0].particle_pool[size_t(i)];
        ASSERT_EQ(p.at_rest, 0) << i;
        ASSERT_EQ(p.rest_time, 0) << i;
        ASSERT_EQ(p.gravity_fade, 0.0f) << i;
        ASSERT_EQ(p.iz, 0.0f) << i;
        ASSERT_GE(p.landings_left, 1) << i;
        ASSERT_LE(p.landings_left, 7) << i;
        ASSERT_GE(p.gravity_rate, 0.5f) << i;
        ASSERT_LT(p.gravity_rate, 1.0f) << i;
        // Outside the canvas: left of it, below it, right of it.
        if (i < 6600) ASSERT_LE(p.x, -169.0f) << i;
        else if (i < 13200) ASSERT_GE(p.y, ch + 168) << i;
        else ASSERT_GE(p.x, cw + 168) << i;
        ASSERT_GE(p.vz, -0.00625f) << i;
        ASSERT_LE(p.vz, 0.01504f + 0.0901f) << i;
        if (p.vz > 0.01505f) ++fast;
    }
    // About one in eight gains depth faster (one in eight draws, of which nine in ten add).
    EXPECT_GT(fast, PARTICLES_COUNT / 12);
    EXPECT_LT(fast, PARTICLES_COUNT / 7);
    for (int j = 0; j < PARTICLES_DISSOLVE; ++j) {
        const Particle& d = particles_sets[0].dissolve_pool[size_t(j)];
        ASSERT_GE(d.x, 160.0f);
        ASSERT_LT(d.x, 480.0f);
        ASSERT_GE(d.y, 0.0f);
        ASSERT_LT(d.y, ch);
        ASSERT_LE(d.z, 15.0f);
    }
}

TEST(ParticlesSetup, EachSlotHasItsOwnSet) {
    ParticlesWorld world(320, 180);
    ParticlesState a = fresh(1);
    ParticlesState b = fresh(2);
    particles_tick_to(1, a, 1000);
    // Only slot 1 was ticked; slot 2's particles are where the emitter put them.
    const std::vector<Particle> untouched = particles_sets[2].particle_pool;
    fresh(3);
    EXPECT_TRUE(same_particles(untouched, particles_sets[3].particle_pool, PARTICLES_COUNT));
    EXPECT_FALSE(same_particles(untouched, particles_sets[1].particle_pool, PARTICLES_COUNT));
    (void)b;
}

TEST(ParticlesSetup, SwappedSlotsTakeTheirScenesAlongAndACopiedStateGetsOne) {
    ParticlesWorld world(320, 180);
    ParticlesState a = fresh(1);
    particles_tick_to(1, a, 1500);
    const std::vector<Particle> moved = particles_sets[1].particle_pool;
    ModuleCall swap;
    swap.slot = 1;
    swap.swap_first = 1;
    swap.swap_second = 3;
    particles_source(MSG_SWAPPED, &swap);
    EXPECT_TRUE(particles_sets[1].particle_pool.empty());
    EXPECT_TRUE(same_particles(moved, particles_sets[3].particle_pool, PARTICLES_COUNT));
    // Slot 2 takes a copy of the state: it gets particles of its own, slot 3's stay.
    ParticlesState copied = a;
    particles_call(MSG_OPEN, 2, copied);
    EXPECT_EQ(particles_sets[2].particle_pool.size(), size_t(PARTICLES_COUNT));
    EXPECT_EQ(copied.start_time, a.start_time);
    particles_call(MSG_OPEN, 3, copied);
    EXPECT_TRUE(same_particles(moved, particles_sets[3].particle_pool, PARTICLES_COUNT));
    time_now = 2000;
    particles_call(MSG_RENDER, 2, copied, world.frame(2));
    EXPECT_EQ(world.frame(2)[0] & 0xFFFFFFu, 0xFFFFFFu);  // a scene, not the black of no particles
}

TEST(ParticlesMotion, StepsLeaveUnbornRestingAndZeroCountsAlone) {
    ParticlesWorld world(320, 180);
    ParticlesState s = fresh();
    std::vector<Particle>& pool = particles_sets[0].particle_pool;
    const std::vector<Particle> before = pool;
    time_now = 1000;
    particles_step_all(particles_sets[0], 0, s.start_time);
    EXPECT_TRUE(same_particles(before, pool, PARTICLES_COUNT));
    pool[1].at_rest = 1;
    const Particle resting = pool[1];
    particles_step_all(particles_sets[0], 40, s.start_time);
    EXPECT_EQ(std::memcmp(&resting, &pool[1], sizeof(Particle)), 0);
    // Born at 750: moved. Emitter 2 (from 1500) and 3 (from 2250): unchanged.
    EXPECT_NE(std::memcmp(&before[0], &pool[0], sizeof(Particle)), 0);
    EXPECT_EQ(std::memcmp(&before[6600], &pool[6600], sizeof(Particle)), 0);
    EXPECT_EQ(std::memcmp(&before[19799], &pool[19799], sizeof(Particle)), 0);
}

TEST(ParticlesMotion, StillParticleFallsByTheWeakeningGravity) {
    ParticlesWorld world(320, 180);
    ParticlesState s = fresh();
    Particle& p = particles_sets[0].particle_pool[0];
    const Particle start = p;
    p.vx = p.vy = p.vz = p.ix = p.iy = p.iz = p.push_a = p.push_b = 0;
    p.gravity_rate = 0.5f;
    time_now = 2000;
    particles_step_one(particles_sets[0], 0, 2, s.start_time);
    // Step 1: vy = 0.05; step 2: vy = 0.05 + 0.05 / 1.002.
    const float vy1 = 0.05f;
    const float vy2 = static_cast<float>(vy1 + 0.05 / (1 + static_cast<double>(0.002f)));
    EXPECT_FLOAT_EQ(p.vy, vy2);
    EXPECT_EQ(p.vx, 0.0f);
    EXPECT_FLOAT_EQ(p.y, start.y + 0.05f * vy1 + 0.05f * vy2);
    EXPECT_EQ(p.x, start.x);
    EXPECT_FLOAT_EQ(p.gravity_fade, 0.004f);
}

TEST(ParticlesMotion, TwoTicksDifferFromOneDoubleTickOnlyThroughTheFlutter) {
    ParticlesWorld world(320, 180);
    ParticlesState s = fresh();
    ParticlesSet& set = particles_sets[0];
    Particle base = set.particle_pool[0];
    const auto run = [&](bool split, bool flutter) {
        Particle& p = set.particle_pool[0];
        p = base;
        if (!flutter) p.spin_a = p.spin_b = 0;
        time_now = 1000;
        if (split) {
            particles_step_one(set, 0, 1, s.start_time);
            time_now = 1001;
            particles_step_one(set, 0, 1, s.start_time);
        } else {
            particles_step_one(set, 0, 2, s.start_time);
        }
        return p;
    };
    const Particle a = run(true, false), b = run(false, false);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(Particle)), 0);
    const Particle c = run(true, true), d = run(false, true);
    EXPECT_NE(c.angle_a, d.angle_a);
}

// The pieces of the shared tick run at once on threads of their own, last piece first.
int32_t pieces_run = 0;
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    pieces_run = pieces;
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

TEST(ParticlesMotion, SharedTickMovesEveryParticleAsThePlainTwin) {
    ParticlesWorld world(320, 180);
    const auto saved = mixer_slice_runner;
    // Its pieces on threads of their own, and in order on this thread as without render threads.
    for (const auto runner : {threads_runner, static_cast<decltype(&threads_runner)>(nullptr)}) {
        SCOPED_TRACE(runner ? "threads" : "no threads");
        ParticlesState s = fresh();
        ParticlesSet& set = particles_sets[0];
        ParticlesSet plain;
        plain.particle_pool = set.particle_pool;
        set.particle_pool[7].at_rest = plain.particle_pool[7].at_rest = 1;
        pieces_run = 0;
        mixer_slice_runner = runner;
        // Unborn, newly born and long flying particles, short and capped frames.
        for (const auto& [now, steps] : {std::pair{500, 20}, std::pair{1600, 40}, std::pair{3000, 255},
                                         std::pair{9000, 1}, std::pair{20000, 255}}) {
            SCOPED_TRACE(now);
            time_now = now;
            particles_step_all(set, steps, s.start_time);
            particles_step_all_plain(plain, steps, s.start_time);
            EXPECT_TRUE(same_particles(plain.particle_pool, set.particle_pool, PARTICLES_COUNT));
        }
        mixer_slice_runner = saved;
        EXPECT_EQ(pieces_run, runner ? PARTICLES_STEP_PIECES : 0);
    }
}

// The tick's own sines against the library's, over the scene's angles, about every quadrant's
// edge, far out to the limit and tiny; beyond the limit and for no number they are refused.
TEST(ParticlesMotion, FastSinesStayWithinTheirErrorOfTheLibrary) {
    const struct {
        const char* what;
        double lo, hi;
    } ranges[] = {
        {"an eighth turn about zero", -0.7854, 0.7854},
        {"the scene's angles", -300, 300},
        {"far out", 1e4, PARTICLES_SINE_LIMIT},
        {"far out below zero", -PARTICLES_SINE_LIMIT, -1e4},
        {"tiny", -1e-30, 1e-30},
    };
    constexpr int32_t N = 4096;
    std::vector<double> angles(N), sines(N), cosines(N);
    uint32_t seed = 7;
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(particles_sincos(angles.data(), N, sines.data(), cosines.data()));
        double worst = 0;
        for (int32_t i = 0; i < N; ++i)
            worst = std::max({worst, std::fabs(sines[i] - std::sin(angles[i])), std::fabs(cosines[i] - std::cos(angles[i]))});
        EXPECT_LE(worst, PARTICLES_SINE_ERROR / 64);
    };
    for (const auto& r : ranges) {
        for (double& a : angles) {
            seed = seed * 1664525u + 1013904223u;
            // Angles are floats in the records.
            a = static_cast<float>(r.lo + (r.hi - r.lo) * (seed >> 8) / 16777216.0);
        }
        check(r.what);
    }
    // The floats next to each multiple of an eighth turn, where the quadrant and kernel change.
    for (int32_t i = 0; i < N; ++i) {
        const float edge = static_cast<float>((i / 8 - N / 16) * 0.78539816339744830962);
        float a = edge;
        for (int step = 0; step < i % 8 - 3; ++step) a = std::nextafter(a, INFINITY);
        for (int step = 0; step < 3 - i % 8; ++step) a = std::nextafter(a, -INFINITY);
        angles[size_t(i)] = a;
    }
    check("about each quadrant's edge");

    for (const double bad : {PARTICLES_SINE_LIMIT, -PARTICLES_SINE_LIMIT, 1e7, double(NAN), double(INFINITY), -double(INFINITY)}) {
        SCOPED_TRACE(bad);
        double few[5] = {0.5, 1, 2, bad, 3}, s[5], c[5];
        EXPECT_FALSE(particles_sincos(few, 5, s, c));
        EXPECT_FALSE(particles_sincos(few + 3, 1, s, c));
        EXPECT_TRUE(particles_sincos(few, 3, s, c));
    }
}

// A sum the fast sines settle must be the sum of every sine within their error of them: sums
// put on, about and well off the halfway points between floats, where a rounding turns.
TEST(ParticlesMotion, SettledSumIsTheSumOfEverySineWithinTheError) {
    constexpr double E = PARTICLES_SINE_ERROR;
    const float starts[] = {0.0f, 1e-6f, 0.37f, -2.5f, 13.0f, 1000.5f, -1e5f, 3e-38f};
    const double pushes[] = {1.0 / 16384, 0.0155, 0.25, 1.0, -1.0 / 16384, -0.25};  // the emitter gives 0 up; a sum takes either sign
    int open = 0, settled = 0;
    for (const float f : starts) {
        for (const double push : pushes) {
            for (const double s0 : {-0.9, -0.3, 0.2, 0.8}) {
                // The halfway point nearest f + push * s0 and the sine that reaches it.
                const float below = static_cast<float>(double(f) + push * s0);
                const float above = std::nextafter(below, INFINITY);
                const double half = (double(below) + double(above)) / 2;
                const double s_half = (half - double(f)) / push;
                const struct {
                    const char* what;
                    double offset;  // from s_half
                    int settles;    // 1: must settle, 0: must not, -1: either
                } offsets[] = {
                    {"on the halfway point", 0, 0},
                    {"within the error of it", 0.5 * E, 0},
                    {"within the error below it", -0.9 * E, 0},
                    {"just beyond the error", 1.5 * E, -1},
                    {"three errors off", 3 * E, -1},
                    {"a quarter of a float off", (double(above) - double(below)) / 4 / push, 1},
                };
                for (const auto& o : offsets) {
                    SCOPED_TRACE(testing::Message() << f << " + " << push << " * " << s0 << ": " << o.what);
                    const double s_near = s_half + o.offset;
                    float out = 0;
                    const bool ok = particles_settled_add(f, push, s_near, &out);
                    if (o.settles >= 0) {
                        EXPECT_EQ(ok, o.settles == 1);
                    }
                    EXPECT_EQ(out, static_cast<float>(double(f) + push * s_near));
                    (ok ? settled : open) += 1;
                    if (!ok) continue;
                    for (const double d : {-E, -0.75 * E, -0.5 * E, -1e-3 * E, 0.0, 1e-3 * E, 0.5 * E, 0.75 * E, E})
                        EXPECT_EQ(static_cast<float>(double(f) + push * (s_near + d)), out) << "sine off by " << d;
                }
            }
        }
    }
    EXPECT_GT(open, 0);
    EXPECT_GT(settled, 0);
}

// The fast tick against the plain twin for one particle at angles and pushes the scene never
// gives: each run's sines the library's where its own are refused or leave a sum open.
TEST(ParticlesMotion, StepIsThePlainTwinsAtAnyAngle) {
    ParticlesWorld world(320, 180);
    ParticlesState s = fresh();
    ParticlesSet& set = particles_sets[0];
    ParticlesSet plain;
    const Particle scene = set.particle_pool[5];
    const struct {
        const char* what;
        void (*make)(Particle& p);
    } cases[] = {
        {"the scene's", [](Particle&) {}},
        {"on quadrant edges", [](Particle& p) { p.angle_a = 1.5707963f, p.angle_b = -3.1415927f; }},
        {"turning past the limit", [](Particle& p) {
             // At 4321 ms the flutter turns angle_a down by 0.39 a step.
             p.angle_a = 0.5f - static_cast<float>(PARTICLES_SINE_LIMIT), p.spin_a = 0.4f, p.flutter_freq = 1000;
         }},
        {"beyond the limit", [](Particle& p) { p.angle_b = -1e7f; }},
        {"not a number", [](Particle& p) { p.angle_a = NAN; }},
        {"infinite", [](Particle& p) { p.angle_b = INFINITY; }},
        {"pushes no sum settles", [](Particle& p) { p.push_a = 1e30f, p.push_b = 3e29f; }},
        {"no pushes", [](Particle& p) { p.push_a = p.push_b = 0; }},
        {"tiny speeds", [](Particle& p) { p.vx = p.vy = 1e-30f, p.ix = p.iy = 0, p.push_a = 1e-20f; }},
    };
    time_now = 4321;
    for (const auto& c : cases) {
        for (const int32_t steps : {1, 31, 32, 33, 200}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << steps << " steps");
            set.particle_pool[5] = scene;
            c.make(set.particle_pool[5]);
            plain.particle_pool = set.particle_pool;
            particles_step_one(set, 5, steps, s.start_time);
            particles_step_one_plain(plain, 5, steps, s.start_time);
            EXPECT_EQ(std::memcmp(&set.particle_pool[5], &plain.particle_pool[5], sizeof(Particle)), 0);
        }
    }
    time_now = 0;
}

// The tick steps flying particles side by side, a few at a time: odd ones among them (sines
// refused, sums left open, unborn, resting) and short ends, each as the plain twin steps it,
// and nothing outside the range written.
TEST(ParticlesMotion, RangeStepsEachParticleAsThePlainTwinWhateverItsNeighbours) {
    ParticlesWorld world(320, 180);
    ParticlesState s = fresh();
    ParticlesSet& set = particles_sets[0];
    const std::vector<Particle> scene = set.particle_pool;
    ParticlesSet plain;
    const struct {
        const char* what;
        void (*make)(int i, Particle& p);
    } cases[] = {
        {"the scene's", [](int, Particle&) {}},
        {"every fifth refused", [](int i, Particle& p) { p.angle_a = i % 5 == 0 ? NAN : p.angle_a; }},
        {"every third left open", [](int i, Particle& p) { p.push_b = i % 3 == 0 ? 1e30f : p.push_b; }},
        {"every other one resting", [](int i, Particle& p) { p.at_rest = i % 2; }},
        {"unborn ones between", [](int i, Particle& p) { p.birth_time = i % 4 == 1 ? 100000 : p.birth_time; }},
        {"all refused", [](int, Particle& p) { p.angle_b = -INFINITY; }},
    };
    time_now = 2600;  // the first two emitters born, the third not
    for (const auto& c : cases) {
        for (const int first : {0, 6598}) {
            for (const int length : {1, 2, 3, 4, 5, 7, 8, 9, 33}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << length << " from " << first);
                set.particle_pool = scene;
                for (int i = 0; i < PARTICLES_COUNT; ++i) c.make(i, set.particle_pool[size_t(i)]);
                plain.particle_pool = set.particle_pool;
                particles_step_range(set, first, first + length, 23, s.start_time);
                for (int i = first; i < first + length; ++i) particles_step_one_plain(plain, i, 23, s.start_time);
                ASSERT_TRUE(same_particles(plain.particle_pool, set.particle_pool, PARTICLES_COUNT));
            }
        }
    }
    time_now = 0;
}

// ---- shapes ----

struct Canvas {
    std::vector<uint32_t> px;
    ParticlesCanvas view;
    Canvas(int32_t w, int32_t h, uint32_t value = 0xFFFFFFu) : px(size_t(w) * h, value), view{px.data(), w, h} {}
};

TEST(ParticlesShapes, SquareStandsOnItsCorners) {
    ParticleCorner c[4];
    particle_quad_corners(0, 100, 100, 10, 0, 0, 0, c);
    const float expected[4][2] = {{100, 120}, {120, 100}, {100, 80}, {80, 100}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(c[j].x, expected[j][0], 1e-4) << j;
        EXPECT_NEAR(c[j].y, expected[j][1], 1e-4) << j;
    }
    // The rectangle: corners at 18, 72, 198 and 252 degrees on a circle of 1.25 r.
    particle_quad_corners(1, 0, 0, 10, 0, 0, 0, c);
    const double r = 25, deg = 3.141592653 / 180;
    const double angles[4] = {18, 72, 198, 252};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(c[j].x, r * std::sin(angles[j] * deg), 1e-3) << j;
        EXPECT_NEAR(c[j].y, r * std::cos(angles[j] * deg), 1e-3) << j;
    }
    // Filled: the centre is coloured, a point beyond the corners is not.
    TestBlendTable blend;
    Canvas canvas(200, 200);
    const uint8_t red[3] = {255, 0, 0};
    particle_draw_quad(canvas.view, nullptr, 0, 100, 100, 0, 10, red, 0, nullptr, 0, 0, 0, 255);
    EXPECT_EQ(canvas.px[100 * 200 + 100], 0xFF0000u);
    EXPECT_EQ(canvas.px[85 * 200 + 85], 0xFFFFFFu);
}

TEST(ParticlesShapes, LandingTestCases) {
    TestBlendTable blend;
    const int32_t w = 400, h = 300;
    Picture hit = make_picture32(w, h, [](int32_t x, int32_t y) -> uint32_t {
        if (x >= 300 && y >= 200) return 0xFFFFFFFFu;       // white corner: no landing
        if (x == 150 && y == 150) return 0xFFFFFFFFu;       // one white pixel at a centre
        return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | 7u;
    });
    const uint8_t colour[3] = {10, 20, 30};
    const struct {
        const char* what;
        float x, y, size;
        bool lands;
    } cases[] = {
        {"size 15 lands", 100, 100, 15, true},
        {"size 15.5 never", 100, 100, 15.5f, false},
        {"a corner outside the canvas", 10, 100, 10, false},
        {"a corner on white", 300, 195, 10, false},
        {"the centre on white", 150, 150, 5, false},
        {"wholly on white", 350, 250, 5, false},
    };
    for (const auto& c : cases) {
        Canvas canvas(w, h);
        uint8_t picked[3] = {1, 2, 3};
        const bool landed = particle_draw_quad(canvas.view, &hit, 0, c.x, c.y, 0, c.size, colour, 0, picked, 0, 0, 0, 255);
        EXPECT_EQ(landed, c.lands) << c.what;
        if (c.lands) {
            EXPECT_EQ(picked[0], uint8_t(int(c.x) & 255)) << c.what;
            EXPECT_EQ(picked[1], uint8_t(int(c.y) & 255)) << c.what;
            EXPECT_EQ(picked[2], 7) << c.what;
        } else {
            EXPECT_EQ(picked[0], 1) << c.what;
            EXPECT_EQ(picked[1], 2) << c.what;
            EXPECT_EQ(picked[2], 3) << c.what;
        }
    }
    Canvas canvas(w, h);
    EXPECT_TRUE(particle_draw_quad(canvas.view, &hit, 1, 100, 100, 0, 8, colour, 0, nullptr, 0.3f, 0.2f, 0.1f, 255));
    // The streamer never lands and never reads the picture (a null one is fine).
    EXPECT_FALSE(particle_draw_streamer(canvas.view, 32, 100, 100, 0, 8, colour, 0, 0, 0, 255));
    free_picture(hit);
}

TEST(ParticlesShapes, RestingColourTurnsToThePickedOneOverTwoSeconds) {
    TestBlendTable blend;
    const uint8_t colour[3] = {0, 100, 200};
    uint8_t picked[3] = {200, 100, 0};
    const struct {
        int32_t ago;
        uint32_t expected;
    } cases[] = {{2000, 0xC86400u}, {5000, 0xC86400u}, {1000, 0x646464u}, {0, 0x0064C8u}};
    for (const auto& c : cases) {
        Canvas canvas(100, 100);
        time_now = 10000;
        particle_draw_quad(canvas.view, nullptr, 0, 50, 50, 0, 5, colour, 10000 - c.ago, picked, 0, 0, 0, 255);
        EXPECT_EQ(canvas.px[50 * 100 + 50] & 0xFFFFFFu, c.expected) << c.ago;
    }
    time_now = 0;
}

TEST(ParticlesShapes, StreamerIsARibbonAlongItsLength) {
    TestBlendTable blend;
    const uint8_t c[3] = {0, 0, 255};
    // Turned a quarter about the vertical axis, the ribbon's length lies along x: 31 steps of
    // rf (4 + index % 16 / 2) plus the ribbon's width of 8.
    const struct {
        int index;
        int32_t lo, hi;
    } cases[] = {{15, 440, 470}, {16, 220, 240}};
    for (const auto& k : cases) {
        Canvas canvas(800, 800);
        particle_draw_streamer(canvas.view, k.index, 100, 400, 0, 10, c, 0, -1.5707963f, 0, 255);
        int32_t right = -1, coloured = 0;
        for (int32_t y = 0; y < 800; ++y)
            for (int32_t x = 0; x < 800; ++x)
                if (canvas.px[size_t(y) * 800 + x] == 0x0000FFu) {
                    ++coloured;
                    right = std::max(right, x);
                }
        EXPECT_GT(coloured, 200) << k.index;
        EXPECT_GE(right, k.lo) << k.index;
        EXPECT_LE(right, k.hi) << k.index;
    }
}

// Shapes close to and across the canvas's left and right edges, far off, with NaN and
// infinite corners: the form that leaves out shapes beside the canvas draws what the plain
// twin draws, opaque and blended.
TEST(ParticlesShapes, ShapesBesideTheCanvasAreLeftOutAsThePlainTwinDrawsNothing) {
    TestBlendTable blend;
    const float inf = INFINITY, nan = NAN;
    const struct {
        float x[4];
        bool beside;
    } cases[] = {
        {{-30, -1, 0.5f, -8}, true},         {{-30, -1, 0.9f, -8}, false},    {{-30, -1, 1.0f, -8}, false},
        {{-30, -1, 2.0f, -8}, false},        {{-0.99f, -0.5f, 0.4f, 0.2f}, true}, {{64, 70, 65, 90}, true},
        {{63.5f, 70, 65, 90}, false},        {{62, 70, 65, 90}, false},       {{-65536, -900, -1, -3}, true},
        {{-70000, -900, -1, -3}, false},     {{65, 65536, 70, 80}, true},     {{65, 70000, 70, 80}, false},
        {{-inf, -5, -3, -4}, false},         {{65, inf, 70, 80}, false},      {{nan, -5, -3, -4}, false},
        {{-10, 80, 30, 20}, false},          {{-3e4f, 3e4f, 10, 20}, false},
    };
    const float ys[4] = {-3, 10, 40, 20};
    for (const int32_t level : {255, 100}) {
        for (const auto& c : cases) {
            Canvas fast(63, 37), plain(63, 37);
            for (size_t i = 0; i < fast.px.size(); ++i) fast.px[i] = plain.px[i] = uint32_t(i * 2654435761u);
            float xy[8];
            for (int k = 0; k < 4; ++k) xy[2 * k] = c.x[k], xy[2 * k + 1] = ys[k];
            const uint8_t colour[3] = {10, 200, 30};
            EXPECT_EQ(particles_polygon_beside(fast.view, xy, 4), c.beside) << c.x[0] << " " << c.x[1];
            particles_polygon_fill(fast.view, colour, xy, 4, level);
            particles_polygon_fill_plain(plain.view, colour, xy, 4, level);
            EXPECT_EQ(fast.px, plain.px) << c.x[0] << " " << c.x[1] << " " << c.x[2] << " " << c.x[3];
        }
    }
}

// The band filler against the engine's row filler over rows cut as bands cut them: corners on
// whole rows and between them, level edges, shapes across and beyond the canvas, NaN, infinite
// and far corners, and a ribbon of 64 points that folds over itself.
TEST(ParticlesShapes, BandFillerFillsEachRowAsTheEngineFiller) {
    TestBlendTable blend;
    const float inf = INFINITY, nan = NAN;
    std::vector<float> ribbon;
    for (int j = 0; j < 64; ++j) {
        const int k = j < 32 ? j : 63 - j;
        ribbon.push_back(30 + 25 * std::sin(0.4f * float(k)) + (j < 32 ? 0 : 3));
        ribbon.push_back(-4 + 1.4f * float(k) + (j < 32 ? 0 : 2.5f));
    }
    const struct {
        const char* what;
        std::vector<float> xy;
    } cases[] = {
        {"quad inside", {10.3f, 4.7f, 30.1f, 9.2f, 25.6f, 28.9f, 5.5f, 20.4f}},
        {"corners on whole rows", {10, 4, 30, 9, 25, 29, 5, 20}},
        {"level edges", {3, 6, 40, 6, 40, 18, 3, 18}},
        {"across every edge", {-20, -10.5f, 90, -3, 70, 50.5f, -9, 44}},
        {"above and below", {5, -40, 9, -30, 12, 60, 4, 70}},
        {"a sliver", {20, 10.01f, 20.5f, 10.02f, 20.2f, 30.99f, 19.9f, 30.98f}},
        {"far corners", {-3e38f, 5, 3e38f, 12.5f, 1e9f, 3e9f, -1e9f, -2e9f}},
        {"infinite corners", {-inf, 5, 30, inf, 50, 20, 10, -inf}},
        {"a NaN corner", {10, 5, nan, 20, 50, 20.5f, 10, 30}},
        {"a triangle", {31.5f, 1.5f, 60, 35.5f, 2, 35}},
        {"a folding ribbon", ribbon},
    };
    const std::pair<int32_t, int32_t> rows[] = {{0, 37}, {0, 1}, {7, 19}, {18, 37}, {-5, 100}, {10, 10}, {20, 10}, {36, 37}};
    const uint8_t colour[3] = {10, 200, 30};
    for (const int32_t level : {255, 100, 0}) {
        for (const auto& c : cases) {
            for (const auto& [first, end] : rows) {
                SCOPED_TRACE(std::string(c.what) + " rows " + std::to_string(first) + ".." + std::to_string(end) +
                             " level " + std::to_string(level));
                Canvas fast(63, 37), plain(63, 37);
                for (size_t i = 0; i < fast.px.size(); ++i) fast.px[i] = plain.px[i] = uint32_t(i * 2654435761u);
                const int32_t count = int32_t(c.xy.size() / 2);
                particles_polygon_rows(fast.view, colour, c.xy.data(), count, level, first, end);
                particles_polygon_rows_plain(plain.view, colour, c.xy.data(), count, level, first, end);
                EXPECT_EQ(fast.px, plain.px);
            }
        }
    }
}

// ---- scene ----

TEST(ParticlesReveal, RampSlidesDownOneMaskValueEvery30Ms) {
    uint8_t ramp[256];
    particles_reveal_ramp(13029, ramp);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(ramp[k], 0) << k;
    particles_reveal_ramp(13030, ramp);
    EXPECT_EQ(ramp[255], 17);
    EXPECT_EQ(ramp[254], 0);
    particles_reveal_ramp(13450, ramp);
    EXPECT_EQ(ramp[255], 255);
    EXPECT_EQ(ramp[241], 17);
    EXPECT_EQ(ramp[240], 0);
    particles_reveal_ramp(21070, ramp);
    EXPECT_EQ(ramp[0], 0);
    for (int k = 1; k < 256; ++k) ASSERT_EQ(ramp[k], 255) << k;
}

TEST(ParticlesReveal, RenderWritesTheRampIntoTheSlotsRevealCopy) {
    ParticlesWorld world(160, 90);
    ParticlesState s = fresh();
    const int32_t centre = 90 * 320 + 160;  // mask 255 in the middle
    const struct {
        int32_t t;
        uint8_t alpha;
    } cases[] = {{13030, 17}, {13450, 255}};
    for (const auto& c : cases) {
        time_now = c.t;
        particles_call(MSG_RENDER, 0, s, world.frame());
        ASSERT_NE(particles_sets[0].reveal.pixels, nullptr);
        EXPECT_EQ(particles_sets[0].reveal.pixels[centre * 4 + 3], c.alpha) << c.t;
    }
    // The load-time picture is never touched.
    EXPECT_EQ(particles_reveal_picture.pixels[centre * 4 + 3], 255);
}

TEST(ParticlesRender, StreamersNeverRestAndNothingRestsBefore4000) {
    ParticlesWorld world(160, 90);
    ParticlesState s = fresh();
    std::vector<Particle>& pool = particles_sets[0].particle_pool;
    // Indices 0, 32, 64 (streamers) and 1, 2, 33 (quads), all small, on the coloured middle.
    for (int i : {0, 1, 2, 32, 33, 64}) {
        pool[size_t(i)].x = 160;
        pool[size_t(i)].y = 90;
        pool[size_t(i)].z = -5;
        pool[size_t(i)].landings_left = 3;
    }
    for (int f = 0; f < 5; ++f) {
        time_now = 3000 + f;
        particles_call(MSG_RENDER, 0, s, world.frame());
    }
    for (int i : {0, 1, 2, 32, 33, 64}) EXPECT_EQ(pool[size_t(i)].at_rest, 0) << i;
    for (int f = 0; f < 3; ++f) {
        time_now = 4001 + f;
        particles_call(MSG_RENDER, 0, s, world.frame());
    }
    for (int i : {0, 32, 64}) {
        EXPECT_EQ(pool[size_t(i)].at_rest, 0) << i;
        EXPECT_EQ(pool[size_t(i)].landings_left, 3) << i;
    }
    for (int i : {1, 2, 33}) {
        EXPECT_EQ(pool[size_t(i)].at_rest, 1) << i;
        EXPECT_EQ(pool[size_t(i)].rest_time, 4003) << i;
        EXPECT_EQ(pool[size_t(i)].picked_colour[2], 0x40) << i;
    }
}

TEST(ParticlesRender, LayersByDrawnSize) {
    // Particle 1 (colour 0x00FF00, drawn 0x00DC00) alone on the canvas, turned to face the
    // view. At 14000 ms the middle of the reveal is opaque: only the front layer shows over it.
    // At 21000 ms every front particle has faded out; where the mask is 0 the reveal never
    // covers, so the back layer shows there.
    const struct {
        float z;
        bool back, front;
    } cases[] = {{5, true, false}, {15, true, true}, {25, false, true}};
    for (const auto& c : cases) {
        ParticlesWorld world(160, 90);
        ParticlesState s = fresh();
        for (int32_t y = 0; y < 90; ++y)
            std::memset(particles_reveal_mask.pixels + size_t(y) * 320, 0, 160);  // top-left quarter
        Particle& p = particles_sets[0].particle_pool[1];
        p.z = c.z;
        p.angle_a = -1.134f;
        p.angle_b = 1.134f;
        p.x = 160;
        p.y = 90;
        time_now = 14000;
        particles_call(MSG_RENDER, 0, s, world.frame());
        EXPECT_EQ(world.frame()[45 * 160 + 80] & 0xFFFFFFu, c.front ? 0x00DC00u : 0xA05A40u) << c.z;
        p.x = 60;
        p.y = 40;
        time_now = 21000;
        particles_call(MSG_RENDER, 0, s, world.frame());
        EXPECT_EQ(world.frame()[20 * 160 + 30] & 0xFFFFFFu, c.back ? 0x00DC00u : 0xFFFFFFu) << c.z;
    }
}

TEST(ParticlesRender, OpeningShowsTheLogoThenTheDissolve) {
    ParticlesWorld world(160, 90);
    ParticlesState s = fresh();
    const size_t centre = 45 * 160 + 80;
    time_now = 1000;
    particles_call(MSG_RENDER, 0, s, world.frame());
    const uint32_t logo = world.frame()[centre] & 0xFFFFFFu;
    EXPECT_NE(logo, 0xFFFFFFu);
    EXPECT_EQ(world.frame()[0] & 0xFFFFFFu, 0xFFFFFFu);  // white ground at the corner
    time_now = 5001;  // logo and squares gone
    particles_call(MSG_RENDER, 0, s, world.frame());
    EXPECT_EQ(world.frame()[centre] & 0xFFFFFFu, 0xFFFFFFu);
    time_now = 5000;  // level 0 logo, 10240 full squares of white over the middle half
    particles_call(MSG_RENDER, 0, s, world.frame());
    EXPECT_EQ(world.frame()[centre] & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(ParticlesSource, ParametersChangeNothingAndEveryMessageReportsTheBlock) {
    ParticlesWorld world(160, 90);
    ParticlesState s = fresh();
    const ParticlesState before = s;
    for (const char* line : {"red,100", "", "nocomma", static_cast<const char*>(nullptr)})
        particles_call(MSG_PARSE, 0, s, nullptr, line);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    for (int m : {int(MSG_INPUT), int(MSG_SAVE), int(MSG_CLOSE), int(MSG_OPEN), int(MSG_UNLOAD), int(MSG_SWAPPED), 200}) {
        ModuleCall call;
        call.state = &s;
        particles_source(m, &call);
        EXPECT_EQ(call.state_block, &particles_state) << m;
        EXPECT_EQ(call.state_size, 16) << m;
    }
    // The panel's levels do not reach the picture.
    time_now = 8000;
    particles_call(MSG_RENDER, 0, s, world.frame());
    const uint64_t plain = world.checksum();
    s.red = 200;
    s.green = 10;
    particles_call(MSG_RENDER, 0, s, world.frame());
    EXPECT_EQ(world.checksum(), plain);
}

TEST(ParticlesSource, MissingPicturesOrPoolGiveABlackFrameAndOneLine) {
    {
        ParticlesWorld world(160, 90, false);
        ParticlesState s = fresh();
        std::fill_n(world.frame(), 160 * 90, 0x123456u);
        time_now = 1000;
        particles_call(MSG_RENDER, 0, s, world.frame());
        for (int i = 0; i < 160 * 90; ++i) ASSERT_EQ(world.frame()[i], 0u) << i;
        EXPECT_TRUE(log_has("particles: a picture or the canvas is missing"));
    }
    {
        // Rendered before any MSG_DEFAULTS: no particles yet.
        ParticlesWorld world(160, 90);
        ParticlesState s{};
        std::fill_n(world.frame(), 160 * 90, 0x123456u);
        particles_call(MSG_RENDER, 2, s, world.frame());
        EXPECT_EQ(world.frame()[0], 0u);
    }
}

// PNG of 8-bit samples (one or four a pixel), rows unfiltered.
std::vector<uint8_t> png(int w, int h, int channels, uint32_t (*value)(int, int)) {
    return png_of_pixels(w, h, channels, value);
}

// Pictures made for another screen size are scaled to this canvas at load; a missing one
// leaves the scene black.
TEST(ParticlesSource, LoadScalesPicturesToTheCanvasAndMissingOnesGiveBlack) {
    ParticlesWorld world(160, 90, false);
    const auto target = [](int x, int y) -> uint32_t { return x < 20 && y < 10 ? 0xFF102030u : 0xFFFFFFFFu; };
    const auto mask = [](int x, int) -> uint32_t { return uint32_t(x * 255 / 79); };
    const auto logo = [](int, int y) -> uint32_t { return y < 20 ? 0x80FF0000u : 0u; };
    std::vector<uint8_t> row;
    {
        const uint32_t colours[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
        row = tga_row({colours[0], colours[1], colours[2]});
    }
    {
        PackFolder pack({{PARTICLES_COLOURS_NAME, row},
                         {PARTICLES_TARGET_NAME, png(80, 45, 4, target)},
                         {PARTICLES_MASK_NAME, png(80, 45, 1, mask)},
                         {PARTICLES_LOGO_NAME, png(80, 45, 4, logo)}});
        ModuleCall call;
        particles_source(MSG_LOAD, &call);
        EXPECT_EQ(call.state_size, 16);
    }
    for (const Picture* p : {&particles_hit_picture, &particles_reveal_picture, &particles_reveal_mask, &particles_logo}) {
        EXPECT_EQ(p->width, 320);
        EXPECT_EQ(p->height, 180);
    }
    EXPECT_NE(particles_hit_picture.pixels, particles_reveal_picture.pixels);
    EXPECT_EQ(particles_colours.width, 3);
    EXPECT_EQ(particles_reveal_mask.kind, PICTURE_GREY);
    // Scaled by 4: the coloured corner covers 80 x 40 canvas pixels.
    uint32_t v;
    std::memcpy(&v, particles_hit_picture.pixels + (39 * 320 + 79) * 4, 4);
    EXPECT_EQ(v, 0xFF102030u);
    std::memcpy(&v, particles_hit_picture.pixels + (40 * 320 + 79) * 4, 4);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    ParticlesState s = fresh();
    time_now = 1000;
    particles_call(MSG_RENDER, 0, s, world.frame());
    EXPECT_NE(world.frame()[5 * 160 + 5] & 0xFFFFFFu, 0xFFFFFFu);  // the logo's top band
    EXPECT_EQ(world.frame()[80 * 160 + 5] & 0xFFFFFFu, 0xFFFFFFu);

    // Without the mask the scene is black.
    free_picture(particles_reveal_mask);
    particles_call(MSG_RENDER, 0, s, world.frame());
    EXPECT_EQ(world.frame()[80 * 160 + 5], 0u);
}

// Golden reduced frames at fixed scene times: ticked to 2000 ms, then rendered at times on
// both sides of the opening, the landing and the reveal (an unticked slot's particles stand).
struct GoldenCase {
    int32_t w, h;
    uint64_t prints[4];
};

void golden(const GoldenCase& g) {
    ParticlesWorld world(g.w, g.h);
    ParticlesState s = fresh();
    particles_tick_to(0, s, 2000);
    const int32_t times[4] = {2000, 4600, 9000, 13700};
    for (int k = 0; k < 4; ++k) {
        time_now = times[k];
        particles_call(MSG_RENDER, 0, s, world.frame());
        EXPECT_EQ(world.checksum(), g.prints[k]) << g.w << "x" << g.h << " at " << times[k];
    }
}

TEST(ParticlesGolden, ReducedFramesAt1280x720) { golden({1280, 720, {3880419363133505313ull, 7047963002030010791ull, 5549138597378752775ull, 7862743552386718558ull}}); }
TEST(ParticlesGolden, ReducedFramesAt1920x1080) { golden({1920, 1080, {5154523827082782727ull, 5713414754848843179ull, 7390981482780481657ull, 8377665331174214771ull}}); }
// The tick and the render's canvas passes cut into pieces on threads of their own give the
// same frames.
TEST(ParticlesGolden, SharedTickAndPassesGiveTheSameFrames) {
    const auto saved = mixer_slice_runner;
    mixer_slice_runner = threads_runner;
    golden({1280, 720, {3880419363133505313ull, 7047963002030010791ull, 5549138597378752775ull, 7862743552386718558ull}});
    mixer_slice_runner = saved;
}

// The render's shapes made on threads and its bands filled there give the plain twin's frames
// and landings through the whole scene: the opening, the landings, resting colours in both
// layers, the reveal and the front layer's fade.
TEST(ParticlesRender, SharedRenderDrawsAndLandsAsThePlainTwin) {
    ParticlesWorld world(320, 180);
    time_now = 0;
    ParticlesState s = fresh(0);
    (void)fresh(1);
    for (ParticlesSet* set : {&particles_sets[0], &particles_sets[1]}) {
        // Resting since 4 s on the coloured middle, drawn in both layers.
        Particle& p = set->particle_pool[3];
        p.x = 320;
        p.y = 180;
        p.z = 15;
        p.at_rest = 1;
        p.rest_time = 4000;
        p.picked_colour[0] = 10;
        p.picked_colour[2] = 250;
    }
    const auto saved = mixer_slice_runner;
    mixer_slice_runner = threads_runner;
    // Short ticks for long frames keep the run short; the twins move as one.
    for (int32_t now = 500; now <= 20000; now += 500) {
        SCOPED_TRACE(now);
        time_now = now;
        particles_step_all_plain(particles_sets[0], 40, s.start_time);
        particles_sets[1].particle_pool = particles_sets[0].particle_pool;
        particles_render(particles_sets[0], s, world.frame(0), 320, 180);
        particles_render_plain(particles_sets[1], s, world.frame(1), 320, 180);
        ASSERT_EQ(world.checksum(0), world.checksum(1));
        ASSERT_TRUE(same_particles(particles_sets[0].particle_pool, particles_sets[1].particle_pool, PARTICLES_COUNT));
    }
    mixer_slice_runner = saved;
    int resting = 0;
    for (const Particle& p : particles_sets[0].particle_pool) resting += p.at_rest;
    EXPECT_GT(resting, 1);
    EXPECT_EQ(pieces_run, PARTICLES_ROW_BANDS);
}

// The depth sort by the depths' bits against the comparison sort: ties keep index order, both
// zeros are one depth, and negative, tiny, huge and infinite depths sort as numbers.
TEST(ParticlesRender, DepthOrderIsThePlainTwins) {
    ParticlesWorld world(320, 180);
    (void)fresh();
    particles_tick_to(0, particles_state, 1500);  // the first emitter's particles apart, the others at 0
    const std::vector<Particle> scene = particles_sets[0].particle_pool;
    const auto bits = [](uint32_t b) {
        float z;
        std::memcpy(&z, &b, 4);
        return z;
    };
    const struct {
        const char* what;
        float (*z)(int i, float scene_z, float (*bits)(uint32_t));
    } cases[] = {
        {"all equal", [](int, float, float (*)(uint32_t)) { return 0.0f; }},
        {"both zeros", [](int i, float, float (*)(uint32_t)) { return i % 3 == 0 ? -0.0f : 0.0f; }},
        {"clusters of ties across zero", [](int i, float, float (*)(uint32_t)) { return float(i * 7919 % 13 - 6) * 0.5f; }},
        {"tiny and subnormal", [](int i, float, float (*b)(uint32_t)) { return b(uint32_t(i % 40)) * (i % 2 ? -1.0f : 1.0f); }},
        {"huge and infinite",
         [](int i, float, float (*)(uint32_t)) { return i % 5 == 0 ? (i % 10 ? INFINITY : -INFINITY) : float(i % 7) * 1e37f - 3e38f; }},
        {"any finite bits", [](int i, float, float (*b)(uint32_t)) {
             const float z = b(uint32_t(i) * 2654435761u);
             return std::isfinite(z) ? z : 1.0f;
         }},
        {"a played scene", [](int, float z, float (*)(uint32_t)) { return z; }},
    };
    std::vector<Particle> pool(PARTICLES_COUNT);
    std::vector<int32_t> fast(PARTICLES_COUNT), plain(PARTICLES_COUNT);
    std::vector<uint64_t> keys(2 * PARTICLES_COUNT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < PARTICLES_COUNT; ++i) pool[size_t(i)].z = c.z(i, scene[size_t(i)].z, bits);
        std::fill(fast.begin(), fast.end(), -1);
        particles_depth_order(pool.data(), fast.data(), keys.data());
        particles_depth_order_plain(pool.data(), plain.data());
        EXPECT_EQ(fast, plain);
    }
}

// A few particles at a time around the edges of the canvas, from inside to far outside, the
// rest far off: quads of both kinds and streamers of every size in both layers, each frame
// with the shared render and the plain twin, on a picture where every pixel lands. Few at a
// time, so that no shape hides another's fault.
TEST(ParticlesRender, ShapesAtTheCanvasEdgesDrawAndLandAsThePlainTwin) {
    ParticlesWorld world(160, 90);
    const int32_t cw = 320, ch = 180;
    for (int32_t i = 0; i < cw * ch; ++i) {
        const uint32_t v = 0xFF000000u | uint32_t(i * 40503u & 0xFFFFFFu);
        std::memcpy(particles_hit_picture.pixels + size_t(i) * 4, &v, 4);
    }
    time_now = 0;
    ParticlesState s = fresh(0);
    (void)fresh(1);
    std::vector<Particle>& pool = particles_sets[0].particle_pool;
    uint32_t seed = 12345;
    const auto uniform = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const auto saved = mixer_slice_runner;
    mixer_slice_runner = threads_runner;
    int landed = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < PARTICLES_COUNT; ++i) {
            Particle& p = pool[size_t(i)];
            p.at_rest = 0;
            p.landings_left = 1;
            // Streamers, few and thin, take part in a quarter of the rounds.
            if ((i * 2654435761u >> 7) % (i % 32 == 0 ? 4 : 60) != uint32_t(round) % (i % 32 == 0 ? 4 : 60)) {
                p.x = -5000;
                continue;
            }
            p.z = uniform(-9.5f, 31.0f);
            // Half of them about as far out as their farthest point can reach in, half farther in.
            const float r = 2 * std::clamp(p.z + 10, 1.0f, 40.0f);
            const float reach = i % 32 == 0 ? std::sqrt(r * r + 132 * 132) : i % 2 ? 1.25f * r : r;
            const float out = i % 4 < 2 ? reach * uniform(0.85f, 1.0f) + uniform(0, 3) : reach * uniform(-0.6f, 0.85f);
            const float along = uniform(-50, 370);
            const int edge = static_cast<int>(uniform(0, 4));
            p.x = edge == 0 ? -out : edge == 1 ? static_cast<float>(cw) + out : along;
            p.y = edge == 2 ? -out : edge == 3 ? static_cast<float>(ch) + out : along;
            p.angle_a = uniform(-7, 7);
            p.angle_b = uniform(-7, 7);
        }
        particles_sets[1].particle_pool = pool;
        time_now = round % 2 ? 14500 : 6000;
        particles_render(particles_sets[0], s, world.frame(0), 160, 90);
        particles_render_plain(particles_sets[1], s, world.frame(1), 160, 90);
        ASSERT_EQ(world.checksum(0), world.checksum(1));
        ASSERT_TRUE(same_particles(particles_sets[0].particle_pool, particles_sets[1].particle_pool, PARTICLES_COUNT));
        for (const Particle& p : pool) landed += p.at_rest;
    }
    mixer_slice_runner = saved;
    EXPECT_GT(landed, 50);
}

class ParticlesPages : public PictureSourceTest {};

TEST_F(ParticlesPages, TwoBoundPagesOfThreeFadersOnTheBlackPage) {
    ModuleCall c;
    particles_source(MSG_GUI, &c);
    ASSERT_NE(c.gui_page, nullptr);
    ASSERT_NE(c.gui_page2, nullptr);
    EXPECT_NE(c.gui_page, c.gui_page2);
    const std::vector<PageRow> expected = {
        {GUI_WIDGET_FADER, 1, 0, "  r", &particles_state.red, 0, 255},
        {GUI_WIDGET_FADER, 7, 0, "  g", &particles_state.green, 0, 255},
        {GUI_WIDGET_FADER, 13, 0, "  b", &particles_state.blue, 0, 255},
    };
    for (GuiWindow* page : {c.gui_page, c.gui_page2}) {
        EXPECT_STREQ(page->title, "PARTICLES");
        EXPECT_EQ(page->bound, 1);
        EXPECT_EQ(page_rows(*page), expected);
    }
    EXPECT_EQ(c.state_size, 16);
    // Built again, each page holds only its newest widgets.
    particles_source(MSG_GUI, &c);
    EXPECT_EQ(page_rows(*c.gui_page).size(), 3u);
    page_reset(*c.gui_page);
    page_reset(*c.gui_page2);
}

}  // namespace
