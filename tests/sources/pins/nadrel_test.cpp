// The pin-field source: the load-time tables, the parameter lines, the scene updates and the
// frame render.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/picture.h"
#include "guikit/core/window.h"
#include "platform/crt_rand.h"
#include "sources/pins/nadrel/nadrel.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/pins/nadrel_fixture.h"

namespace {

// Holds the global clock at a set value for one scope. The destructor puts it back to 0 even when
// an ASSERT leaves the test early, so the time does not carry over into the next test. Tests that
// assign time_now by hand must reset it on their last line.
struct Clock {
    explicit Clock(int32_t now) { time_now.store(now); }
    ~Clock() { time_now.store(0); }
};

// Straight-line distance between two points in model column c. Each point stores one set of
// coordinates per scene, so the same pair has a different distance in each column.
float model_distance(int a, int b, int c) {
    const NadrelPoint &p = nadrel_points[a], &q = nadrel_points[b];
    const float dx = p.model_x[c] - q.model_x[c], dy = p.model_y[c] - q.model_y[c], dz = p.model_z[c] - q.model_z[c];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct Normal {
    float x, y, z;
};
// Cross product of the edges from corner 0 to corner 1 and from corner 0 to corner 2, left at its
// raw length. The sign depends on the corner order: swapping corners 1 and 2 turns the normal
// round, which is what the facing test relies on.
Normal facet_normal(const NadrelPin& pin, int c) {
    const NadrelPoint &a = nadrel_points[pin.corner[c][0]], &b = nadrel_points[pin.corner[c][1]],
                      &d = nadrel_points[pin.corner[c][2]];
    const float e1x = b.model_x[c] - a.model_x[c], e1y = b.model_y[c] - a.model_y[c], e1z = b.model_z[c] - a.model_z[c];
    const float e2x = d.model_x[c] - a.model_x[c], e2y = d.model_y[c] - a.model_y[c], e2z = d.model_z[c] - a.model_z[c];
    return {e1y * e2z - e1z * e2y, e1z * e2x - e1x * e2z, e1x * e2y - e1y * e2x};
}

// The sequence of the tables' random source, written out apart from the code under test.
struct Lcg {
    // Unsigned on purpose: the product wraps modulo 2^32, which is part of the sequence. A signed
    // state would overflow with undefined behaviour.
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        // Bits 16 to 30 of the new state, so a draw lies between 0 and 32767.
        return int((state >> 16) & 0x7fff);
    }
};

// Copies the three global tables at the moment of construction, through the member initialisers.
// Snapshot{} therefore means "the tables as they are now", and a named one keeps the earlier
// contents for a comparison or for restore().
struct Snapshot {
    std::vector<NadrelPoint> points{nadrel_points, nadrel_points + NADREL_POINTS};
    std::vector<NadrelPin> pins{nadrel_pins, nadrel_pins + NADREL_PINS};
    std::vector<NadrelTarget> targets{nadrel_targets, nadrel_targets + NADREL_TARGETS};
    // Writes the saved bytes back over the globals. A test that edits the tables has to call this
    // before it ends, since the tables are shared by the whole test program.
    void restore() const {
        std::memcpy(nadrel_points, points.data(), sizeof nadrel_points);
        std::memcpy(nadrel_pins, pins.data(), sizeof nadrel_pins);
        std::memcpy(nadrel_targets, targets.data(), sizeof nadrel_targets);
    }
    // Compares bytes and not values, so even a last-bit difference in a float counts as a change.
    bool operator==(const Snapshot& o) const {
        return std::memcmp(points.data(), o.points.data(), sizeof nadrel_points) == 0 &&
               std::memcmp(pins.data(), o.pins.data(), sizeof nadrel_pins) == 0 &&
               std::memcmp(targets.data(), o.targets.data(), sizeof nadrel_targets) == 0;
    }
};

// Googletest makes a new fixture object for each test, so each one gets its own NadrelWorld before
// its body runs. The table tests read the globals straight away and rely on that.
class NadrelTest : public ::testing::Test {
protected:
    NadrelWorld world;
};

// ---- tables ----

TEST_F(NadrelTest, SecondLoadBuildsTheSameTables) {
    // Taken while only the fixture's world exists. The second world has other constructor
    // arguments, so the comparison also shows that these do not influence the tables.
    const Snapshot first;
    NadrelWorld again(320, 240, true);
    EXPECT_TRUE(Snapshot{} == first);
}

TEST_F(NadrelTest, FirstPointOfEachSeededColumnFollowsItsSeed) {
    // Column 0: the first candidate of point 0 is kept, a polar draw of the first three values.
    Lcg r{3735928559u};
    // The three draws are separate initialisers because their order matters; inside one expression
    // the compiler could evaluate the calls in another order.
    const int r1 = r.next(), r2 = r.next(), r3 = r.next();
    // The sum of two values of 0 to 255 is squared to give the radius. With 10 and 20 the root is
    // 30 and the point lies 900 from the centre; the largest radius is 510 * 510 = 260100.
    const int root = r2 % 256 + r3 % 256;
    // A draw of 0 to 32767 is spread over one full turn: 16384 gives half a turn, about 3.14159.
    const float theta = static_cast<float>((r1 % 65536) * (6.283185306 / 32768));
    EXPECT_FLOAT_EQ(nadrel_points[0].model_x[0], std::sin(theta) * float(root * root));
    EXPECT_FLOAT_EQ(nadrel_points[0].model_y[0], std::cos(theta) * float(root * root));
    // Column 2: a fixed corner, then the candidate farthest from it among the first 33 draws.
    EXPECT_EQ(nadrel_points[0].model_x[2], -960.0f);
    EXPECT_EQ(nadrel_points[0].model_y[2], -540.0f);
    Lcg s{957900356u};
    // Starts below any distance, so the first candidate is taken even at distance 0.
    int best = -1;
    float bx = 0, by = 0;
    for (int k = 0; k < 33; ++k) {
        const float x = float(s.next() % 1920 - 960), y = float(s.next() % 1080 - 540);
        // The distance is cut to a whole number before the comparison. Candidates at 500.2 and
        // 500.9 both count as 500, and the strict test below then keeps the earlier one. Comparing
        // the untruncated distances could pick another point.
        const int d = int(std::sqrt((x + 960) * (x + 960) + (y + 540) * (y + 540)));
        if (d > best) best = d, bx = x, by = y;
    }
    EXPECT_EQ(nadrel_points[1].model_x[2], bx);
    EXPECT_EQ(nadrel_points[1].model_y[2], by);
}

TEST_F(NadrelTest, ColumnsKeepTheirShapes) {
    for (int i = 0; i < NADREL_POINTS; ++i) {
        const NadrelPoint& p = nadrel_points[i];
        // Columns 1 and 4 are shells: each point lies between 10240 and 10359 from the origin. The
        // sum is formed in double, and the margin of 0.01 allows for the rounding of the stored
        // float coordinates.
        for (int c : {1, 4}) {
            const double r = std::sqrt(double(p.model_x[c]) * p.model_x[c] + double(p.model_y[c]) * p.model_y[c] +
                                       double(p.model_z[c]) * p.model_z[c]);
            EXPECT_GE(r, 10240 - 0.01) << "point " << i << " column " << c;
            EXPECT_LE(r, 10359 + 0.01) << "point " << i << " column " << c;
        }
        // The other three columns are flat fields in the plane z = 0.
        for (int c : {0, 2, 3}) EXPECT_EQ(p.model_z[c], 0.0f);
        // Columns 2 and 3 hold whole pixel positions, so truncation must leave them unchanged.
        for (int c : {2, 3}) {
            EXPECT_EQ(p.model_x[c], std::trunc(p.model_x[c]));
            EXPECT_EQ(p.model_y[c], std::trunc(p.model_y[c]));
        }
        EXPECT_GE(p.model_x[2], -960.0f);
        EXPECT_LE(p.model_x[2], 959.0f);
        EXPECT_GE(p.model_y[2], -540.0f);
        EXPECT_LE(p.model_y[2], 539.0f);
        // Column 3 lies on free mask pixels: x = rx - 960, y = 540 - ry.
        const int32_t rx = int32_t(p.model_x[3]) + 960, ry = 540 - int32_t(p.model_y[3]);
        ASSERT_TRUE(rx >= 0 && rx < 1920 && ry >= 0 && ry < 1080) << i;
        EXPECT_FALSE(nadrel_test_mask_blocked(rx, ry)) << "point " << i;
    }
}

TEST_F(NadrelTest, NeighboursAreOtherPointsNearestFirst) {
    for (int c = 0; c < NADREL_SCENES; ++c)
        for (int i = 0; i < NADREL_POINTS; ++i) {
            const NadrelPoint& p = nadrel_points[i];
            for (int k = 0; k < NADREL_NEAR; ++k) {
                ASSERT_NE(p.near_index[k][c], i) << "column " << c << " point " << i;
                // Must come before the distance check, which uses the index to read nadrel_points.
                ASSERT_TRUE(p.near_index[k][c] >= 0 && p.near_index[k][c] < NADREL_POINTS);
                // Slot 0 has no slot before it to compare with. Equal distances are allowed, so
                // the order among ties is left open.
                if (k) {
                    ASSERT_LE(model_distance(i, p.near_index[k - 1][c], c), model_distance(i, p.near_index[k][c], c));
                }
            }
        }
}

TEST_F(NadrelTest, ShellTargetsAgreeAndPivotsStayNear) {
    for (const NadrelTarget& t : nadrel_targets) {
        EXPECT_EQ(t.model_x[1], t.model_x[4]);
        EXPECT_EQ(t.model_y[1], t.model_y[4]);
        EXPECT_EQ(t.model_z[1], t.model_z[4]);
        EXPECT_EQ(t.pivot_x[1], t.pivot_x[4]);
        EXPECT_EQ(t.pivot_y[1], t.pivot_y[4]);
        EXPECT_EQ(t.pivot_z[1], t.pivot_z[4]);
        // Pivots exist for the three columns checked here. Each axis of the offset from target to
        // pivot lies in -2560 to 2559, independently of the other two.
        for (int c : {0, 1, 4}) {
            const float d[3] = {t.pivot_x[c] - t.model_x[c], t.pivot_y[c] - t.model_y[c], t.pivot_z[c] - t.model_z[c]};
            for (float v : d) {
                EXPECT_GE(v, -2560.0f);
                EXPECT_LE(v, 2559.0f);
            }
        }
        EXPECT_LE(t.model_z[0], -5000.0f);
        EXPECT_GE(t.model_z[0], -10998.0f);
        for (int c : {2, 3}) EXPECT_EQ(t.model_x[c] + t.model_y[c] + t.model_z[c] + t.pivot_x[c], 0.0f);
    }
}

TEST_F(NadrelTest, FacetsFaceTheirWayAndPinsSpanTheirLength) {
    for (const NadrelPin& pin : nadrel_pins) {
        for (int c : {1, 4}) {
            const Normal n = facet_normal(pin, c);
            const NadrelPoint& p0 = nadrel_points[pin.corner[c][0]];
            // Steps 100 normals inwards and outwards from corner 0 and compares the squared
            // distances to the origin. Their difference is 400 times the dot product of corner and
            // normal, so the check says that a shell facet faces away from the centre. A facet
            // without area has a zero normal and passes as equal.
            const double ax = p0.model_x[c] - 100.0 * n.x, ay = p0.model_y[c] - 100.0 * n.y, az = p0.model_z[c] - 100.0 * n.z;
            const double bx = p0.model_x[c] + 100.0 * n.x, by = p0.model_y[c] + 100.0 * n.y, bz = p0.model_z[c] + 100.0 * n.z;
            EXPECT_LE(ax * ax + ay * ay + az * az, bx * bx + by * by + bz * bz);
        }
        // In the flat columns the normal may not point towards positive z. The presets put the
        // camera at negative z there, so the facets face the camera.
        for (int c : {0, 2, 3}) EXPECT_LE(facet_normal(pin, c).z, 0.0f);
        // Offset and length share a fixed total: a base offset of 1000 leaves a length of 1500,
        // and the largest, 1249.0234375, leaves 1250.9765625.
        EXPECT_FLOAT_EQ(pin.base_offset + pin.length, 2500.0f);
        EXPECT_GE(pin.base_offset, 1000.0f);
        EXPECT_LE(pin.base_offset, 1249.0235f);
    }
    EXPECT_EQ(nadrel_base_offset(0), 1000.0f);
    EXPECT_EQ(nadrel_base_offset(255), 1249.0234375f);
}

TEST_F(NadrelTest, PhasesOnlyInShellColumns) {
    for (const NadrelPoint& p : nadrel_points)
        for (int c : {0, 2, 3}) {
            EXPECT_EQ(p.phase_a[c], 0);
            EXPECT_EQ(p.phase_b[c], 0);
        }
    const NadrelPoint& p = nadrel_points[5];
    // The phases are angles of the model position seen from the origin: phase_a in the x-y plane
    // and phase_b in the y-z plane. Coordinates are cut to integers first, so an angle from the
    // raw floats could differ.
    EXPECT_EQ(p.phase_a[1], angle512(0, 0, int32_t(p.model_x[1]), int32_t(p.model_y[1])));
    EXPECT_EQ(p.phase_b[4], angle512(0, 0, int32_t(p.model_y[4]), int32_t(p.model_z[4])));
}

// An unusable mask counts as all free, with one log line, and placement still ends.
TEST_F(NadrelTest, UnusableMaskCountsAsAllFree) {
    // nadrel_build_masked_field rewrites column 3 of the global tables in each case below, so the
    // proper contents are kept here and put back at the end.
    const Snapshot saved;
    struct Case {
        const char* what;
        int32_t w, h;
        bool (*blocked)(int32_t, int32_t);
        const char* log;
    };
    const Case cases[] = {
        {"missing", 0, 0, nullptr, "missing or under"},
        {"too small", 64, 48, [](int32_t, int32_t) { return false; }, "missing or under"},
        {"all blocked", 1920, 1080, [](int32_t, int32_t) { return true; }, "no free pixel"},
    };
    for (const Case& k : cases) {
        std::vector<DatapackInput> entries;
        // The missing case has no blocked function and adds no mask. The extra text entry below
        // keeps the pack from being empty, so it is the absent name that is tested.
        if (k.blocked) entries.push_back({NADREL_MASK_NAME, nadrel_mask_tga(k.w, k.h, k.blocked)});
        entries.push_back({"other.txt", {'x'}});
        PackFolder pack(entries);
        // The picture is released before the struct is overwritten, because the overwrite drops
        // whatever it still refers to. Each case then starts from an empty Picture instead of the
        // mask of the case before.
        free_picture(nadrel_mask);
        nadrel_mask = Picture{};
        load_picture(NADREL_MASK_NAME, nadrel_mask, -1, -1);
        // The same seed for each case makes the placement repeatable.
        crt_srand(5);
        nadrel_build_masked_field(3);
        EXPECT_TRUE(log_has(k.log)) << k.what;
        bool spread = false;
        for (const NadrelPoint& p : nadrel_points) {
            ASSERT_TRUE(p.model_x[3] >= -960 && p.model_x[3] <= 959 && p.model_y[3] >= -539 && p.model_y[3] <= 540);
            // One point within 200 of the centre on both axes is enough: that region can only be
            // filled when the mask is treated as free there.
            spread |= std::abs(p.model_x[3]) < 200 && std::abs(p.model_y[3]) < 200;  // inside the test disc
        }
        EXPECT_TRUE(spread) << k.what;
    }
    free_picture(nadrel_mask);
    nadrel_mask = Picture{};
    saved.restore();
}

TEST_F(NadrelTest, FloatToIntFollowsOneRule) {
    // Truncation goes towards zero. Whatever does not fit, including infinities and NaN, gives
    // INT32_MIN. A plain C++ cast of such values is undefined behaviour, hence the fixed rule.
    // 2147483648.0 is the first value too large, and INT32_MIN itself converts to the same result.
    const struct {
        double in;
        int32_t out;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {2147483647.0, INT32_MAX}, {2147483648.0, INT32_MIN},
                 {-2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN}, {INFINITY, INT32_MIN},
                 {-INFINITY, INT32_MIN}, {NAN, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(nadrel_to_int(c.in), c.out) << c.in;
    EXPECT_EQ(nadrel_to_int(1e30f), INT32_MIN);
}

// ---- procedure and parameter lines ----

TEST_F(NadrelTest, DefaultsAndEveryCallReportTheBlock) {
    Clock clock(4321);
    auto s = nadrel_fresh();
    EXPECT_EQ(s->scene, 1);
    EXPECT_EQ(s->start_time, 4321);
    EXPECT_EQ(s->focal, 512.0f);
    EXPECT_EQ(s->fade_time, 7777777);
    // A zeroed state with just the four non-zero defaults filled in. The byte comparison then
    // proves that the rest of a fresh state is zero, so a new field with another default has to be
    // added here as well.
    NadrelState zero{};
    zero.scene = 1, zero.start_time = 4321, zero.focal = 512.0f, zero.fade_time = 7777777;
    EXPECT_EQ(std::memcmp(s.get(), &zero, sizeof zero), 0);
    for (int message : {int(MSG_INPUT), int(MSG_SAVE), int(MSG_CLOSE), int(MSG_UNLOAD), 17, 200}) {
        // A copy on the heap taken before the call, to show that these messages leave the state
        // alone. The call must still fill in state_block and state_size.
        auto before = std::make_unique<NadrelState>(*s);
        ModuleCall call;
        call.state = s.get();
        int lines = 0;
        call.save_context = &lines;
        // Counts the lines a save would emit. The expected count is 0, also for MSG_SAVE: this
        // source writes no parameter lines.
        call.save_line = [](void* c, const char*) { ++*static_cast<int*>(c); };
        nadrel_source(message, &call);
        EXPECT_EQ(call.state_block, &nadrel_state) << message;
        EXPECT_EQ(call.state_size, int32_t(sizeof(NadrelState)));
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(std::memcmp(before.get(), s.get(), sizeof(NadrelState)), 0) << message;
    }
}

TEST_F(NadrelTest, PresetsSetTheirFieldsOnly) {
    auto s = nadrel_fresh();
    // Marks in every field a preset may leave alone.
    auto mark = [](NadrelState& x) {
        x.scene = 9, x.pins_on = 7, x.shard_mode = 7, x.shard_level = 7, x.targets_on = 7, x.underlay_on = 7;
        x.angle_x = 0.5f, x.angle_y = 0.25f, x.angle_z = 0.125f, x.camera_x = 11, x.camera_y = 12, x.camera_z = 13;
        x.climb_speed = 3, x.type = 77, x.fade_time = 5555, x.mix_count = 66, x.crash_on = 0;
    };
    struct Case {
        const char* line;
        int scene, pins, shard_mode, targets;
        float angle_x, camera_y, camera_z, climb;
        int type, mix;
    };
    // Key case and blanks do not matter, a negative number or plain text counts as scene 0, and
    // numbers above 4 change none of the marked fields. Scene 2 leaves shard_mode at its mark and
    // scene 4 leaves targets_on, so those two depend on the earlier state. The angle of scene 0 is
    // minus a third of pi.
    const Case cases[] = {
        {"scene,0", 0, 1, 1, 1, -1.0471976f, 12, -2048, 3, 77, 66},
        {"scene,1", 1, 1, 1, 1, 0.5f, -30000, -14500, 8, 77, 66},
        {"scene,2", 2, 0, 7, 0, 0.5f, 12, -520, 3, 0, 66},
        {"scene,3", 3, 0, 2, 0, 0.5f, 12, -1024, 3, 77, 66},
        {"scene,4", 4, 1, 0, 7, 0.5f, 0, -14000, 8, 77, 0},
        {"SCENE , 3", 3, 0, 2, 0, 0.5f, 12, -1024, 3, 77, 66},
        {"scene,-2", 0, 1, 1, 1, -1.0471976f, 12, -2048, 3, 77, 66},
        {"scene,abc", 0, 1, 1, 1, -1.0471976f, 12, -2048, 3, 77, 66},
        {"scene,7", 9, 7, 7, 7, 0.5f, 12, 13, 3, 77, 66},
        {"scene,300", 9, 7, 7, 7, 0.5f, 12, 13, 3, 77, 66},
        {"scenes,1", 9, 7, 7, 7, 0.5f, 12, 13, 3, 77, 66},
    };
    for (const Case& c : cases) {
        mark(*s);
        // Marks the targets of view 2, the slot used in the call, as gone. The line handler must
        // reset them in the same view.
        for (NadrelTargetView& t : nadrel_views[2].targets) t.hit_state = 2;
        nadrel_call(MSG_PARSE, 2, *s, nullptr, c.line);
        EXPECT_EQ(s->scene, c.scene) << c.line;
        EXPECT_EQ(s->pins_on, c.pins) << c.line;
        EXPECT_EQ(s->shard_mode, c.shard_mode) << c.line;
        EXPECT_EQ(s->targets_on, c.targets) << c.line;
        EXPECT_EQ(s->underlay_on, c.scene == 9 ? 7 : 0) << c.line;
        EXPECT_EQ(s->angle_x, c.angle_x) << c.line;
        EXPECT_EQ(s->angle_y, 0.25f) << c.line;
        EXPECT_EQ(s->camera_x, 11.0f) << c.line;
        EXPECT_EQ(s->camera_y, c.camera_y) << c.line;
        EXPECT_EQ(s->camera_z, c.camera_z) << c.line;
        EXPECT_EQ(s->climb_speed, c.climb) << c.line;
        EXPECT_EQ(s->type, c.type) << c.line;
        EXPECT_EQ(s->mix_count, c.mix) << c.line;
        EXPECT_EQ(s->shard_level, 7) << c.line;
        EXPECT_EQ(s->fade_time, 5555) << c.line;
        // rfind with position 0 tests for a prefix only. The "scene" key revives the targets even
        // when its number is refused, as with "scene,7"; "scenes" is another key and leaves them
        // at 2.
        const bool scene_key = std::string(c.line).rfind("scenes", 0) != 0;
        EXPECT_EQ(nadrel_views[2].targets[100].hit_state, scene_key ? 0 : 2) << c.line;
    }
}

TEST_F(NadrelTest, ValueLinesClampAndCrashStartsTheFlash) {
    Clock clock(2500);
    auto s = nadrel_fresh();
    const struct {
        const char* line;
        // A pointer to member lets one table check different fields. The lines run on one state in
        // order, and each row looks only at its own field.
        int32_t NadrelState::*field;
        int32_t value;
    } cases[] = {
        {"fade_time,1000000", &NadrelState::fade_time, 777777}, {"fade_time,-3", &NadrelState::fade_time, 0},
        {"fade_time,1000", &NadrelState::fade_time, 1000},      {"type,-5", &NadrelState::type, 0},
        {"type,999", &NadrelState::type, 255},                  {"type, 17 ", &NadrelState::type, 17},
        {"crash", &NadrelState::crash_on, 1},                   {"crash", &NadrelState::crash_time, 2500},
    };
    for (const auto& c : cases) {
        nadrel_call(MSG_PARSE, 0, *s, nullptr, c.line);
        EXPECT_EQ((*s).*c.field, c.value) << c.line;
    }
    // 300 digits are far beyond any integer type. The line must still end at the upper limit and
    // not wrap to a small or negative number.
    std::string long_line = "type," + std::string(300, '9');
    nadrel_call(MSG_PARSE, 0, *s, nullptr, long_line.c_str());
    EXPECT_EQ(s->type, 255);
    const struct {
        int32_t after;
        int32_t level;
    } flash[] = {{0, 255}, {150, 128}, {299, 1}, {300, 0}};
    for (const auto& f : flash) {
        // Set again for each row, because nadrel_crash_level itself clears crash_on once 300 ms
        // have passed.
        s->crash_on = 1;
        s->crash_time = 1000;
        EXPECT_EQ(nadrel_crash_level(*s, 1000 + f.after), f.level) << f.after;
        EXPECT_EQ(s->crash_on, f.after < 300 ? 1 : 0);
    }
}

TEST_F(NadrelTest, SceneTimeRunsOnAcrossSceneLines) {
    auto s = nadrel_fresh();
    // Set after the state was made, so start_time stays 0 and the scene line arrives 10 s into its
    // life.
    time_now = 10000;
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,1");
    EXPECT_EQ(s->start_time, 0);
    nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 20);
    // From 7000 ms on the camera moves back by sqrt(20), about 4.47, per ms: 3000 ms give 13416.4,
    // hence -27416.4.
    EXPECT_NEAR(s->camera_z, -14000 - std::sqrt(20.0f) * 3000, 0.1);  // t = 10000, not 0
    time_now = 0;
}

// ---- scene updates ----

TEST_F(NadrelTest, SceneOutsideRangeMovesNothing) {
    auto s = nadrel_fresh();
    for (int scene : {5, -1, 255}) {
        // Written straight into the state, since the parameter line refuses such numbers. The
        // update has to cope with them by itself: neither the state nor the marked view point may
        // change.
        s->scene = scene;
        const auto before = std::make_unique<NadrelState>(*s);
        nadrel_views[0].points[3].x = 42;
        nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 40);
        EXPECT_EQ(std::memcmp(before.get(), s.get(), sizeof(NadrelState)), 0) << scene;
        EXPECT_EQ(nadrel_views[0].points[3].x, 42.0f);
    }
}

TEST_F(NadrelTest, WaveAmplitudeGrowsAfterFourAndAHalfSeconds) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,0");
    const struct {
        int32_t t;
        float amplitude;
    } cases[] = {{1000, 0}, {4500, 0}, {8500, 266.6667f}, {12500, 1600}, {4000, 1600}};
    // The rows build on each other. The last one goes back to 4000 ms, before growth starts, and
    // the amplitude keeps its 1600, because it is a global value that is left alone outside the
    // growing phase.
    for (const auto& c : cases) {
        time_now = c.t;
        nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 10);
        EXPECT_NEAR(nadrel_wave_amplitude, c.amplitude, 0.01) << c.t;
    }
    // Camera-space 0 at time 15000: all three sines are 0.
    for (NadrelPointView& p : nadrel_views[0].points) p.cam_x = p.cam_y = 0;
    time_now = 15000;
    nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 10);
    for (const NadrelPointView& p : nadrel_views[0].points) ASSERT_EQ(p.z, 0.0f);
    EXPECT_EQ(nadrel_views[0].points[9].x, nadrel_points[9].model_x[0]);
    EXPECT_EQ(nadrel_views[0].targets[9].z, nadrel_targets[9].model_z[0]);
    time_now = 0;
}

TEST_F(NadrelTest, SceneOneClimbsAndGrows) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,1");
    const struct {
        int32_t t;
        float camera_z;
        int32_t shard_level;
        float growth;
    } cases[] = {{7000, -14000, 0, 1}, {8000, -18472.136f, 100, 1.4545455f}, {9200, -23838.7f, 220, 2}};
    for (const auto& c : cases) {
        time_now = c.t;
        // A time step of 0 keeps the climb from moving the camera, so only the effects of the
        // clock are seen.
        nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 0);
        EXPECT_NEAR(s->camera_z, c.camera_z, 0.1) << c.t;
        EXPECT_EQ(s->shard_level, c.shard_level) << c.t;
        // Point scale over the model: g * f * m; the pulse stays within (1 +- P)^2 of m.
        const NadrelPointView& p = nadrel_views[0].points[0];
        // The whole field also sways sideways, by u / 50 at most: 20 units at 8000 ms. The sway is
        // subtracted before dividing by the model coordinate, or the ratio would not be the scale.
        const float u = float(c.t) - 7000, w = c.t > 7000 ? u / 50 : 0;
        const float ox = w * std::sin(float(c.t) / (170 + u / 4000));
        const float scale = (p.x - ox) / nadrel_points[0].model_x[1];
        EXPECT_GT(scale, c.growth * (7.0f / 8) * (7.0f / 8) - 0.01f) << c.t;
        EXPECT_LT(scale, c.growth * (9.0f / 8) * (9.0f / 8) + 0.01f) << c.t;
    }
    // A camera above 0 is brought to 0 within one tick.
    s->camera_y = 50;
    nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 1);
    EXPECT_EQ(s->camera_y, 0.0f);
    // Preset speed 8 decays by 0.0011 a ms: rests after about 7.3 s.
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,1");
    // 400 steps of 20 ms make 8000 ms, longer than the 8 / 0.0011 = 7273 ms the speed needs to
    // reach 0. The path is about 8 * 7273 / 2 = 29090, which leaves the camera near -910; the
    // bounds below leave room for the coarse steps.
    for (int i = 0; i < 400; ++i) nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 20);
    EXPECT_EQ(s->climb_speed, 0.0f);
    EXPECT_LT(s->camera_y, -800.0f);
    EXPECT_GT(s->camera_y, -950.0f);
    time_now = 0;
}

TEST_F(NadrelTest, SceneTwoShrinksThenWidens) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,2");
    auto scale = [](int i) {
        const int c = 2;
        const float mx = nadrel_points[i].model_x[c];
        // The scale is read back as view x over model x, so it is only defined for points with a
        // model x other than 0.
        return nadrel_views[0].points[i].x / mx;
    };
    int a = 0, b = NADREL_POINTS - 1;  // indices of points off the y axis
    while (nadrel_points[a].model_x[2] == 0) ++a;
    while (nadrel_points[b].model_x[2] == 0) --b;
    const struct {
        int32_t type, fade, t;
        float first, last;
    } cases[] = {
        {0, 7777777, 0, 1.3f, 1.3f - (float(b) / 30) / 2000}, {0, 7777777, 600, 1, 1}, {1, 7777777, 100, 1, 1},
        {0, 1000, 3000, 2.0f, 1 + (float(b) / 30 + 2000) / 2000}, {7, 1000, 3000, 2.0f, 1 + (float(b) / 30 + 2000) / 2000},
    };
    for (const auto& c : cases) {
        s->type = c.type;
        s->fade_time = c.fade;
        time_now = c.t;
        nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 10);
        EXPECT_NEAR(scale(a), c.first, 0.0005) << c.t;
        EXPECT_NEAR(scale(b), c.last, 0.0005) << c.t;
    }
    EXPECT_NEAR(1.3f - (2047.0f / 30) / 2000, 1.2659f, 0.0001);
    time_now = 0;
}

TEST_F(NadrelTest, SceneThreeFollowsTheSpectrumAndRestsInSilence) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,3");
    NadrelView& v = nadrel_views[0];
    // Non-zero values that the update must replace, so that untouched points cannot pass.
    for (NadrelPointView& p : v.points) p = {1, 2, 3, 0, 0, 0, 0, 0};
    // A flat spectrum has a range of 0. The update divides by the range in the other case, so here
    // the points must go to their model places with z at 0.
    nadrel_set_spectrum(0.25f);
    nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 10);
    EXPECT_NEAR(s->camera_z, -1024 + 1.1f, 0.001);
    for (int i = 0; i < NADREL_POINTS; ++i) {
        const NadrelPointView& p = v.points[i];
        ASSERT_TRUE(p.x == nadrel_points[i].model_x[3] && p.y == nadrel_points[i].model_y[3] && p.z == 0) << i;
    }
    nadrel_set_spectrum(0, 0.001f);  // range 1.023
    nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 10);
    const float range = 1023 * 0.001f;
    for (int i = 0; i < NADREL_POINTS; ++i) {
        const NadrelPointView& p = v.points[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // The sideways shift is at most 1 / range, here about 0.98 units.
        ASSERT_NEAR(p.x, nadrel_points[i].model_x[3], 1 / range + 0.001);
        // The ring is the distance from the centre divided by 32, cut to an integer and wrapped at
        // 256: a point 320 out reads bin 10. A bin value of 0.01 then gives a height of 0.01 *
        // 500.5 / 10, about 0.5.
        const int ring = int(std::sqrt(p.x * p.x + p.y * p.y) * 0.03125f) & 255;
        ASSERT_NEAR(p.z, spectrum_data[ring] * (512 / range) / 10, 0.001);
    }
}

TEST_F(NadrelTest, SceneFourPulsesWithinItsSizeFactor) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,4");
    const struct {
        int32_t t;
        float size;
    } cases[] = {{0, 0.5f}, {1500, 1.0f}, {3000, 1.5f}, {60000, 1.5f}};
    // The size is 0.5 + t / 3000, held at 1.5 from 3000 ms on. The pulse multiplies it by two
    // factors within a quarter of 1, so at 1500 ms the scales lie between 0.5625 and 1.5625.
    for (const auto& c : cases) {
        time_now = c.t;
        nadrel_call(MSG_TICK, 0, *s, nullptr, nullptr, 10);
        // Start values outside the possible scales, so the first point replaces both.
        float lo = 9, hi = 0;
        for (int i = 0; i < NADREL_POINTS; ++i) {
            const float k = nadrel_views[0].points[i].x / nadrel_points[i].model_x[4];
            lo = std::min(lo, k), hi = std::max(hi, k);
        }
        EXPECT_GE(lo, c.size * 0.75f * 0.75f - 0.001f) << c.t;
        EXPECT_LE(hi, c.size * 1.25f * 1.25f + 0.001f) << c.t;
    }
    EXPECT_LT(s->angle_y, 0.0f);
    time_now = 0;
}

// ---- render ----

TEST_F(NadrelTest, DepthListHoldsTheEntriesOfTheScene) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_RENDER, 1, *s, world.frame(1));
    EXPECT_EQ(nadrel_depth_count[1], NADREL_POINTS);
    for (int e = 0; e < NADREL_POINTS; ++e) ASSERT_EQ(s->depth_list[e].kind, NADREL_KIND_POINT);
    // Scene 4 switches the pins on but leaves targets_on alone. Running scene 0 first switches the
    // targets on, so that the list holds each kind of entry.
    nadrel_call(MSG_PARSE, 1, *s, nullptr, "scene,0");
    nadrel_call(MSG_PARSE, 1, *s, nullptr, "scene,4");
    time_now = 100;
    nadrel_call(MSG_TICK, 1, *s, nullptr, nullptr, 20);
    nadrel_call(MSG_RENDER, 1, *s, world.frame(1));
    const int32_t count = nadrel_depth_count[1];
    EXPECT_EQ(count, NADREL_DEPTH_ENTRIES);
    // In the build-up 3 entries appear per ms, taken from the end of the list: 100 ms show the
    // last 300. The list is sorted farthest first, so the nearest come first. The start index
    // stops at 0 when the time exceeds the list.
    EXPECT_EQ(nadrel_first_entry(*s, count, 100), count - 300);
    EXPECT_EQ(nadrel_first_entry(*s, count, 100000), 0);
    for (int e = 1; e < count; ++e) ASSERT_GE(s->depth_list[e - 1].key, s->depth_list[e].key);
    EXPECT_EQ(mixer_frame.slot_refs[1][1], 1);
    time_now = 0;
}

TEST_F(NadrelTest, LayerBlendsFromTheTenthFrame) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,4");
    s->pins_on = 0;
    time_now = 100000;
    // Every entry behind the layer is pushed far away, so only the blend can light the frame.
    for (int frame = 0; frame < 11; ++frame) {
        // Placed again before each render, together with the camera at 0, so that each frame has
        // the same empty scene. The preset line set mix_count to 0, and it rises by one per
        // render.
        for (NadrelPointView& p : nadrel_views[0].points) p.x = p.y = 0, p.z = -1e6f;
        s->camera_z = 0;
        nadrel_call(MSG_RENDER, 0, *s, world.frame(0));
        bool lit = false;
        for (size_t i = 0; i < world.count(); ++i) lit |= (world.frame(0)[i] & 0xFFFFFF) != 0;
        EXPECT_EQ(lit, frame >= 9) << frame;
        EXPECT_EQ(s->mix_count, frame + 1);
    }
    time_now = 0;
}

// Every point's six neighbour slots of the tube column name its partner, so from the second step
// on each slot leads back to the point before: the walk must still end, running to and fro
// between the pair, and its tube lies on the segment that joins them.
TEST_F(NadrelTest, TubeWalkEndsWhenEverySlotLeadsBack) {
    const Snapshot saved;
    for (int i = 0; i < NADREL_POINTS; ++i)
        for (int k = 0; k < NADREL_NEAR; ++k) nadrel_points[i].near_index[k][4] = i ^ 1;
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,4");
    s->pins_on = 0, s->targets_on = 0, s->camera_y = 0, s->camera_z = 0;
    Clock clock(100000);  // the build-up is over: every entry is drawn
    NadrelView& v = nadrel_views[0];
    for (NadrelPointView& p : v.points) p.x = p.y = 0, p.z = -1e6f;
    // Only the pair 0, 1 lies in front; the tubes of the other pairs stay behind the camera.
    v.points[0].x = -200, v.points[0].y = -100, v.points[0].z = 1000;
    v.points[1].x = 300, v.points[1].y = 150, v.points[1].z = 3000;
    nadrel_call(MSG_RENDER, 0, *s, world.frame(0));
    // Put back right after the render, before the assertion below can leave the test and keep the
    // altered neighbours for later tests.
    saved.restore();

    const float ax = v.points[0].screen_x, ay = v.points[0].screen_y;
    const float bx = v.points[1].screen_x, by = v.points[1].screen_y;
    const float dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
    // Guards the division by length squared below and makes sure that there is a segment long
    // enough to measure.
    ASSERT_GT(length, 100.0f);
    int lit = 0;
    float farthest = 0;
    for (int32_t y = 0; y < world.height(); ++y)
        for (int32_t x = 0; x < world.width(); ++x) {
            if ((world.frame(0)[size_t(y) * world.width() + x] & 0xFFFFFF) == 0) continue;
            ++lit;
            // Position of the pixel's projection along the segment, 0 at point 0 and 1 at point 1.
            // Clamping it makes the distance count from the nearer end for pixels beyond the ends,
            // so a tube running too far is noticed.
            const float t = std::clamp(((float(x) - ax) * dx + (float(y) - ay) * dy) / (length * length), 0.0f, 1.0f);
            const float ex = float(x) - (ax + t * dx), ey = float(y) - (ay + t * dy);
            farthest = std::max(farthest, std::sqrt(ex * ex + ey * ey));
        }
    EXPECT_GE(lit, int(length / 2)) << "the tubes of the pair are drawn";
    EXPECT_LE(farthest, 2.0f) << "the walk stays on the pair";
}

TEST_F(NadrelTest, CentreRingsFollowTheSpectrum) {
    const struct {
        float v;
        int32_t radius, level;
    } cases[] = {{0.1f, 1000, 250}, {0.2f, 2000, 244}, {0, 0, 0}};
    // The radius is 10000 times the spectrum value, and the level drops slightly as the ring
    // widens. Silence gives 0 for both and so no visible ring.
    for (const auto& c : cases) {
        const NadrelRing r = nadrel_centre_ring(c.v);
        EXPECT_EQ(r.radius, c.radius) << c.v;
        EXPECT_EQ(r.level, c.level) << c.v;
    }
}

// One target placed by hand in front of a camera at rest.
struct TargetScene {
    std::unique_ptr<NadrelState> s = nadrel_fresh();
    explicit TargetScene(float depth, int32_t hit_state, int32_t hit_time) {
        // The preset line has to come first: it sets the angle, the camera and the switches that
        // are overridden next, and it resets the hit states that the loop below sets.
        nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,0");
        s->angle_x = 0, s->camera_z = 0, s->pins_on = 0, s->shard_mode = 0;
        for (NadrelPointView& p : nadrel_views[0].points) p.x = p.y = 0, p.z = -1e6f;
        // Hit state 2 means gone, so the other targets stay out of the picture. Target 0 then gets
        // its own state, with depth as its z coordinate on the view axis.
        for (NadrelTargetView& t : nadrel_views[0].targets) t = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        nadrel_views[0].targets[0] = {hit_state, hit_time, 0, 0, depth, 0, 0, 0, 0, 0};
    }
};

// Counts lit pixels on the centre row. For a disc on the view axis that is its diameter. The mask
// ignores the top byte of the pixel.
int lit_columns(NadrelWorld& world) {
    int lit = 0;
    const int32_t y = world.height() / 2;
    for (int32_t x = 0; x < world.width(); ++x) lit += (world.frame(0)[size_t(y) * world.width() + x] & 0xFFFFFF) != 0;
    return lit;
}

TEST_F(NadrelTest, TargetsShrinkAfterAHitAndVanish) {
    NadrelWorld big(640, 480);
    const struct {
        float depth;
        int32_t hit_state, hit_age;
        int min_lit, max_lit;  // lit pixels on the centre row: about the disc's diameter
        int32_t state_after;
    } cases[] = {
        {2048, 0, 0, 495, 510, 0},  // radius 250
        {2048, 1, 250, 245, 262, 1},  // half the world radius
        {2048, 1, 500, 0, 0, 2},      // gone from 500 ms
        {1024, 0, 0, 0, 0, 0},        // screen radius 500: not drawn
        {-50, 0, 0, 0, 0, 0},         // behind the camera
        {40000, 0, 0, 20, 30, 0},     // radius 12.8 at level 55
        {51000, 0, 0, 0, 0, 0},       // level 0: nothing shows
    };
    for (const auto& c : cases) {
        // Created before the scene, so both the state and the render see 20000, and a hit time of
        // 20000 minus the age gives the wanted age.
        Clock clock(20000);
        TargetScene scene(c.depth, c.hit_state, 20000 - c.hit_age);
        nadrel_call(MSG_RENDER, 0, *scene.s, big.frame(0));
        const int lit = lit_columns(big);
        EXPECT_GE(lit, c.min_lit) << c.depth << " " << c.hit_age;
        EXPECT_LE(lit, c.max_lit) << c.depth << " " << c.hit_age;
        EXPECT_EQ(nadrel_views[0].targets[0].hit_state, c.state_after);
    }
}

TEST_F(NadrelTest, SceneOnePointsHitNearTargets) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,1");
    NadrelView& v = nadrel_views[0];
    for (NadrelPointView& p : v.points) p.x = p.y = 0, p.z = 5000;
    for (NadrelTargetView& t : v.targets) t = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    s->targets_on = 0;  // the hit test reads the stored camera positions
    v.targets[3].cam_y = v.targets[4].cam_y = -30000;  // the preset's camera_y shifts the points
    // The points end up at camera depth 5000 + 14500 = 19500. Target 3 is 1998 away and is hit;
    // target 4 is exactly 2000 away and is not, so the limit itself lies outside. The other
    // targets stay at the origin, far from the points.
    v.targets[3].cam_z = 5000 + 14500 + 1999 - 1;
    v.targets[4].cam_z = 5000 + 14500 + 2000;
    Clock clock(777);
    nadrel_call(MSG_RENDER, 0, *s, world.frame(0));
    EXPECT_EQ(v.targets[3].hit_state, 1);
    EXPECT_EQ(v.targets[3].hit_time, 777);
    EXPECT_EQ(v.targets[4].hit_state, 0);
}

TEST_F(NadrelTest, NoPointInFrontGivesZeroGreysNotACrash) {
    auto s = nadrel_fresh();
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,0");
    for (NadrelPointView& p : nadrel_views[0].points) p = {0, 0, -1e5f, 0, 0, 0, 0, 0};
    nadrel_call(MSG_RENDER, 0, *s, world.frame(0));
    // With no visible point there is no farthest depth, and the value stays 0. The greys are
    // scaled by depth, so this case must not end in a division by zero.
    EXPECT_EQ(s->depth_far, 0.0f);
    // A position that is not a number sorts farthest and draws nothing, in every scene's painting.
    for (const char* line : {"scene,0", "scene,2", "scene,4"}) {
        nadrel_call(MSG_PARSE, 0, *s, nullptr, line);
        for (NadrelPointView& p : nadrel_views[0].points) p = {0, 0, 100, 0, 0, 0, 0, 0};
        // A comparison with NaN is false both ways, which breaks the ordering a sort needs. The
        // entry therefore needs a fixed place, the first one in the farthest-first list.
        nadrel_views[0].points[77].x = NAN;
        nadrel_call(MSG_RENDER, 0, *s, world.frame(0));
        EXPECT_EQ(s->depth_list[0].index, 77) << line;
        EXPECT_EQ(s->depth_list[0].kind, NADREL_KIND_POINT) << line;
    }
    // All points share one position again, so each pin has zero edges and a normal of length 0
    // that cannot be normalised. Scene 0 is chosen anew because the loop ended in scene 4.
    for (NadrelPointView& p : nadrel_views[0].points) p = {0, 0, -1e5f, 0, 0, 0, 0, 0};
    nadrel_call(MSG_PARSE, 0, *s, nullptr, "scene,0");
    nadrel_call(MSG_RENDER, 0, *s, world.frame(0));
    // Coinciding corners: the normal stays zero, nothing turns NaN.
    for (const NadrelPinView& p : nadrel_views[0].pins) ASSERT_TRUE(p.normal_x == 0 && p.normal_y == 0 && p.normal_z == 0);
}

// Fixed clock, spectrum and slot-1 picture: each scene's frames repeat byte for byte, differ
// from each other and are not empty.
TEST_F(NadrelTest, GoldenFramesOfTheFiveScenes) {
    // Hides the fixture's world: the checksums belong to frames of exactly this size.
    NadrelWorld world(1920, 1080);
    nadrel_set_spectrum(0.01f, 0.0003f);
    uint64_t sums[NADREL_SCENES];
    for (int scene = 0; scene < NADREL_SCENES; ++scene) {
        uint64_t again = 0;
        for (int run = 0; run < 2; ++run) {
            // The views and the wave amplitude live outside the state, so a fresh state does not
            // clear them. Without these resets the second run would start from the end of the
            // first, and the sums would depend on the scene order.
            std::memset(nadrel_views, 0, sizeof nadrel_views);
            nadrel_wave_amplitude = 0;
            time_now = 0;
            auto s = nadrel_fresh();
            const std::string line = "scene," + std::to_string(scene);
            nadrel_call(MSG_PARSE, 1, *s, nullptr, line.c_str());
            if (scene == 0) nadrel_call(MSG_PARSE, 1, *s, nullptr, "crash");
            // Twelve frames from 5000 to 6100 ms: enough to pass the tenth frame, from which scene
            // 4 blends its layer, and late enough for the wave of scene 0, which grows after 4500
            // ms.
            for (int f = 0; f < 12; ++f) {
                time_now = 5000 + 100 * f;
                nadrel_call(MSG_TICK, 1, *s, nullptr, nullptr, 100);
                nadrel_call(MSG_RENDER, 1, *s, world.frame(1));
            }
            if (run == 0) sums[scene] = world.checksum(1);
            else again = world.checksum(1);
        }
        EXPECT_EQ(sums[scene], again) << scene;
        // Equal checksums alone could also come from black frames, so a minimum of lit pixels is
        // required too.
        int lit = 0;
        for (size_t i = 0; i < world.count(); ++i) lit += (world.frame(1)[i] & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 100) << scene;
        for (int other = 0; other < scene; ++other) EXPECT_NE(sums[other], sums[scene]) << scene;
    }
    // Frozen after looking at the pictures: a change to any drawing step shows here.
    const uint64_t golden[NADREL_SCENES] = {13817046568120670519ull, 15364305358913979725ull, 9446568420001679928ull,
                                            715613463108709081ull, 10117072699855681794ull};
    for (int scene = 0; scene < NADREL_SCENES; ++scene) EXPECT_EQ(sums[scene], golden[scene]) << scene;
    time_now = 0;
}

TEST_F(NadrelTest, PageIsTheBlackFrame) {
    auto s = nadrel_fresh();
    ModuleCall call;
    // The page is requested without a state in the call, so answering MSG_GUI must not depend on
    // one.
    nadrel_source(MSG_GUI, &call);
    ASSERT_NE(call.gui_page, nullptr);
    EXPECT_STREQ(call.gui_page->title, "BLACK");
}

}  // namespace
