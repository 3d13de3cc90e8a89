// The pin-field tables of "nadrel" and the five scene generators that fill their columns at
// load. Every draw comes from the calling thread's crt_rand in a fixed order, so the tables
// depend only on the seeds and the mask.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/text.h"
#include "data/picture.h"
#include "gfx/curves.h"
#include "platform/crt_rand.h"
#include "sources/pins/nadrel/nadrel.h"

// Builds the point, pin and target tables column by column, one scene per column, and turns a
// scene's transformed points into pin centres and normals. A builder places the points first, then
// links neighbours, picks three corner indices per pin and finally fixes the corner order, since
// each stage reads what the previous ones stored. The distance queries share nadrel_pairs as
// scratch, so its contents last only until the next query. The builders also share one random
// stream, so adding, dropping or reordering a draw changes what is generated after it until the
// next crt_srand.
NadrelPoint nadrel_points[NADREL_POINTS];
NadrelPin nadrel_pins[NADREL_PINS];
NadrelTarget nadrel_targets[NADREL_TARGETS];
NadrelPair nadrel_pairs[NADREL_PAIRS];
Picture nadrel_mask;

namespace {

// A draw of 8192 becomes about 1.5708 radians, a quarter turn.
constexpr double TURN_STEP = 6.283185306 / 32768;  // radians per unit of a 16-bit angle draw
constexpr int32_t CANDIDATES = 33;
constexpr int32_t PROBES = 17;
constexpr int32_t NO_CLEARANCE = 7777777;

// Placed points of the column being built, as separate arrays so the distance loops vectorise.
float placed_x[NADREL_POINTS], placed_y[NADREL_POINTS], placed_z[NADREL_POINTS];
// Keeps the square roots apart from the summing loop in nadrel_build_rect_field, whose truncated
// running total has to be added up in index order.
float distance_scratch[NADREL_POINTS];

// The mask as the scene-3 generator reads it: 1920 x 1080 bytes, or null (all free).
const uint8_t* mask_bytes = nullptr;

float angle_draw() { return static_cast<float>((crt_rand() % 65536) * TURN_STEP); }

NadrelVec model(int i, int c) {
    const NadrelPoint& p = nadrel_points[i];
    return {p.model_x[c], p.model_y[c], p.model_z[c]};
}

float distance(NadrelVec a, NadrelVec b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Smallest squared distance from (x, y, z) to the first n placed points.
float nearest_squared(int n, float x, float y, float z) {
    // With n at 0 the result stays infinite, which nadrel_to_int turns into INT32_MIN;
    // nadrel_place_points therefore handles its first point separately.
    float best = INFINITY;
    for (int i = 0; i < n; ++i) {
        const float dx = x - placed_x[i], dy = y - placed_y[i], dz = z - placed_z[i];
        best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
    return best;
}

// Writes both the table and the placed arrays. Scoring point l reads placed entries 0 to l - 1, so
// points must be stored in ascending order within a column.
void store_point(int l, int c, NadrelVec v) {
    NadrelPoint& p = nadrel_points[l];
    p.model_x[c] = v.x;
    p.model_y[c] = v.y;
    p.model_z[c] = v.z;
    placed_x[l] = v.x;
    placed_y[l] = v.y;
    placed_z[l] = v.z;
}

// Orders the first `keep` entries nearest first. Equal distances go by point index, the order a
// stable sort of the index-ordered list leaves, so a partial sort gives the same entries.
void sort_pairs(int keep) {
    auto nearer = [](const NadrelPair& a, const NadrelPair& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
    };
    keep = std::clamp(keep, 0, NADREL_POINTS);
    if (keep == NADREL_POINTS) std::sort(nadrel_pairs, nadrel_pairs + NADREL_POINTS, nearer);
    else std::partial_sort(nadrel_pairs, nadrel_pairs + keep, nadrel_pairs + NADREL_POINTS, nearer);
}

NadrelVec shell_candidate() {
    // The radius runs from 10240 to 10359. The draws are separate statements because C++ leaves
    // the evaluation order of function arguments open, and a different order would give different
    // points.
    const float radius = static_cast<float>(10240 + crt_rand() % 120);
    const float ax = angle_draw();
    const float ay = angle_draw();
    const float az = angle_draw();
    NadrelVec v;
    gfx_rotate3d(&v.x, &v.y, &v.z, radius, 0, 0, ax, ay, az);
    return v;
}

// Uses three draws where shell_candidate uses four, as the radius is fixed at 10240.
NadrelVec shell_probe() {
    const float ax = angle_draw();
    const float ay = angle_draw();
    const float az = angle_draw();
    NadrelVec v;
    gfx_rotate3d(&v.x, &v.y, &v.z, 10240, 0, 0, ax, ay, az);
    return v;
}

// Redraws until it hits a zero byte, so the number of draws depends on the mask. The loop can end
// because usable_mask hands over only a mask with at least one zero byte.
NadrelVec masked_candidate() {
    for (;;) {
        const int32_t rx = crt_rand() % NADREL_MASK_W;
        const int32_t ry = crt_rand() % NADREL_MASK_H;
        if (!mask_bytes || mask_bytes[rx + NADREL_MASK_W * ry] == 0)
            return {static_cast<float>(rx - 960), static_cast<float>(540 - ry), 0};
    }
}

// Six draws per target: positions from the scene's rule, then the pivots.
void draw_targets(int c, bool shell) {
    for (NadrelTarget& t : nadrel_targets) {
        const int32_t r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand();
        if (shell) {
            t.model_x[c] = static_cast<float>(2 * ((r1 % 18600) - 9300));
            t.model_y[c] = static_cast<float>(2 * ((r2 % 18600) - 9300));
            t.model_z[c] = static_cast<float>(2 * (r3 % 20960));
        } else {
            // A draw of 0 gives x = -75000, y = 6000 and z = -5000; x and y grow with their draws
            // while z falls further below zero.
            t.model_x[c] = static_cast<float>(5 * ((r1 % 60000) - 15000));
            t.model_y[c] = static_cast<float>(2 * ((r2 % 20960) + 3000));
            t.model_z[c] = static_cast<float>(-2 * ((r3 % 3000) + 2500));
        }
        // The pivot lies from 2560 below to 2559 above the target position on each axis.
        t.pivot_x[c] = t.model_x[c] - 2560 + static_cast<float>(crt_rand() % 5120);
        t.pivot_y[c] = t.model_y[c] - 2560 + static_cast<float>(crt_rand() % 5120);
        t.pivot_z[c] = t.model_z[c] - 2560 + static_cast<float>(crt_rand() % 5120);
    }
}

// Scene 0's facets: corner 1 more than 100 from the nearest point, corner 2 also more than 100
// away and off the line from corner 1 by a slope margin.
void pick_polar_facets(int c) {
    for (NadrelPin& pin : nadrel_pins) {
        for (int probe = 0; probe < PROBES; ++probe) {
            const NadrelVec v = nadrel_polar_draw();
            nadrel_pairs_from_position(c, v.x, v.y, v.z, 400);
            const int i0 = nadrel_pairs[0].index;
            const NadrelVec p0 = model(i0, c);
            // Stays 399 when none of the entries is more than 100 from corner 0. Then d1 is at
            // most 100 too, and the search for corner 2 is skipped.
            int k1 = 399;
            for (int k = 1; k < 400; ++k)
                if (distance(model(nadrel_pairs[k].index, c), p0) > 100) {
                    k1 = k;
                    break;
                }
            const NadrelVec p1 = model(nadrel_pairs[k1].index, c);
            const float d1 = distance(p1, p0);
            // The slope is x over y. With corner 0 at (0, 0) and corner 1 at (200, 100) it is 2; a
            // point at (420, 210) also gives 2 and is passed over, while (200, 300) gives 0 and is
            // taken.
            const double slope = (p1.x - p0.x) / (p1.y - p0.y);
            int k2 = -1;
            for (int k = 1; k < 400 && d1 > 100; ++k) {
                if (k == k1) continue;
                const NadrelVec q = model(nadrel_pairs[k].index, c);
                if (distance(q, p0) <= 100) continue;
                const double s = (q.x - p1.x) / (q.y - p1.y);
                // A point coinciding with corner 1 gives 0 / 0, a NaN that fails both comparisons,
                // so it is not chosen.
                if (s > slope + 0.5 || s < slope - 0.5) {
                    k2 = k;
                    break;
                }
            }
            // Stored even when no third corner was found, so after 17 failed probes the pin keeps
            // the last probe's corners, with entry 399 as corner 2.
            pin.corner[c][0] = i0;
            pin.corner[c][1] = nadrel_pairs[k1].index;
            pin.corner[c][2] = nadrel_pairs[k2 < 0 ? 399 : k2].index;
            if (k2 >= 0) break;
        }
    }
}

// Points the scene-3 generator may use; logs once when the mask cannot serve.
const uint8_t* usable_mask() {
    const int64_t need = int64_t{NADREL_MASK_W} * NADREL_MASK_H;
    if (!nadrel_mask.pixels || picture_bytes(nadrel_mask) < need) {
        log_printf("nadrel: mask %s missing or under 1920 x 1080 bytes, every pixel counts as free", NADREL_MASK_NAME);
        return nullptr;
    }
    // Without a zero byte masked_candidate would loop forever, so such a mask is treated like a
    // missing one.
    if (!std::memchr(nadrel_mask.pixels, 0, static_cast<size_t>(need))) {
        log_printf("nadrel: mask %s has no free pixel, every pixel counts as free", NADREL_MASK_NAME);
        return nullptr;
    }
    return nadrel_mask.pixels;
}

}  // namespace

int32_t nadrel_to_int(double v) {
    // Written as a negated range test so that NaN also lands on INT32_MIN. The bounds are open
    // because the cast truncates: 2147483647.9 still fits, while casting a value outside them
    // would be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t nadrel_to_int(float v) { return nadrel_to_int(static_cast<double>(v)); }

// Ranks by distance alone and returns 0 for a tie, unlike sort_pairs, which goes on to the index.
int nadrel_distance_compare(const NadrelPair& a, const NadrelPair& b) {
    if (a.distance > b.distance) return 1;
    if (a.distance != b.distance) return -1;
    return 0;
}

// Rewrites the whole of nadrel_pairs from column c, then orders only the first `keep` entries.
void nadrel_pairs_from_position(int c, float x, float y, float z, int keep) {
    const NadrelVec from{x, y, z};
    for (int i = 0; i < NADREL_POINTS; ++i) {
        nadrel_pairs[i].index = i;
        nadrel_pairs[i].distance = distance(model(i, c), from);
    }
    sort_pairs(keep);
}

// The list includes p itself at distance 0, so callers wanting neighbours have to skip it.
void nadrel_pairs_from_point(int p, int c, int keep) {
    const NadrelVec v = model(p, c);
    nadrel_pairs_from_position(c, v.x, v.y, v.z, keep);
}

void nadrel_find_neighbours(int c) {
    for (int p = 0; p < NADREL_POINTS; ++p) {
        // The point itself, and at worst one twin at distance 0 before it, come first.
        nadrel_pairs_from_point(p, c, NADREL_NEAR + 2);
        int k = 0;
        // The bound on k stops after NADREL_NEAR neighbours, whether or not p turned up among the
        // sorted entries.
        for (int e = 0; e < NADREL_NEAR + 2 && k < NADREL_NEAR; ++e) {
            if (nadrel_pairs[e].index == p) continue;
            nadrel_points[p].near_index[k++][c] = nadrel_pairs[e].index;
        }
    }
}

// Reads the stored model coordinates, truncated to whole numbers, so it must run after the
// column's points are placed.
void nadrel_point_phases(int c) {
    for (NadrelPoint& p : nadrel_points) {
        p.phase_a[c] = angle512(0, 0, nadrel_to_int(p.model_x[c]), nadrel_to_int(p.model_y[c]));
        p.phase_b[c] = angle512(0, 0, nadrel_to_int(p.model_y[c]), nadrel_to_int(p.model_z[c]));
    }
}

NadrelVec nadrel_polar_draw() {
    const int32_t r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand();
    // The sum runs from 0 to 510 with middle values most frequent, and squaring it stretches the
    // outer distances. Remainders 100 and 55 give 155, hence a radius of 24025.
    const int32_t root = (r2 % 256) + (r3 % 256);
    const float s = static_cast<float>(root * root);
    const float theta = static_cast<float>((r1 % 65536) * TURN_STEP);
    return {std::sin(theta) * s, std::cos(theta) * s, 0};
}

// Takes the first probe whose nearest point is more than 50 away, meaning it fell into a gap, and
// uses the three nearest points as corners. If 17 probes fail, the pin's corners stay as they
// were, which is index 0 three times after the clearing in nadrel_build_tables.
void nadrel_pick_facets(int c, NadrelVec (*probe)()) {
    for (NadrelPin& pin : nadrel_pins)
        for (int k = 0; k < PROBES; ++k) {
            const NadrelVec v = probe();
            nadrel_pairs_from_position(c, v.x, v.y, v.z, 3);
            if (nadrel_pairs[0].distance > 50) {
                for (int j = 0; j < 3; ++j) pin.corner[c][j] = nadrel_pairs[j].index;
                break;
            }
        }
}

// For r from 0 to 255 the result goes from 1000 to about 1249; r = 128 gives 1125. The sum is
// formed in double and only then rounded to float.
float nadrel_base_offset(int32_t r) {
    const float q = static_cast<float>(r) / 1280.0f;
    return 1250.0f * static_cast<float>(0.8 + q);
}

// Exchanging corners 1 and 2 reverses the cross product and so the side the facet faces. This
// needs the final corners, and takes one draw per pin whether or not they are exchanged.
void nadrel_orient_pins(int c, bool outward) {
    for (NadrelPin& pin : nadrel_pins) {
        const NadrelVec p0 = model(pin.corner[c][0], c);
        const NadrelVec p1 = model(pin.corner[c][1], c);
        const NadrelVec p2 = model(pin.corner[c][2], c);
        const float e1x = p1.x - p0.x, e1y = p1.y - p0.y, e1z = p1.z - p0.z;
        const float e2x = p2.x - p0.x, e2y = p2.y - p0.y, e2z = p2.z - p0.z;
        const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        bool swap;
        if (outward) {
            const float ax = p0.x - 100 * nx, ay = p0.y - 100 * ny, az = p0.z - 100 * nz;
            const float bx = p0.x + 100 * nx, by = p0.y + 100 * ny, bz = p0.z + 100 * nz;
            // Steps 100 normals each way from corner 0; if the backward step ends farther from the
            // origin, the normal points inwards and the corners are exchanged.
            swap = ax * ax + ay * ay + az * az > bx * bx + by * by + bz * bz;
        } else {
            // Leaves the normal's z at or below zero: corners (0, 0), (1, 0), (0, 1) give nz = 1
            // and are exchanged.
            swap = nz > 0;
        }
        if (swap) std::swap(pin.corner[c][1], pin.corner[c][2]);
        pin.base_offset = nadrel_base_offset(crt_rand() % 256);
        pin.length = 2500 - pin.base_offset;
    }
}

// Works on the view's points, which must already hold column c's scene. The sign of the normal
// follows the corner order set by nadrel_orient_pins.
void nadrel_pin_centres(NadrelView& view, int c) {
    for (int i = 0; i < NADREL_PINS; ++i) {
        const NadrelPin& pin = nadrel_pins[i];
        const NadrelPointView& a = view.points[pin.corner[c][0]];
        const NadrelPointView& b = view.points[pin.corner[c][1]];
        const NadrelPointView& d = view.points[pin.corner[c][2]];
        NadrelPinView& v = view.pins[i];
        v.centre_x = (a.x + b.x + d.x) / 3;
        v.centre_y = (a.y + b.y + d.y) / 3;
        v.centre_z = (a.z + b.z + d.z) / 3;
        const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
        const float e2x = d.x - a.x, e2y = d.y - a.y, e2z = d.z - a.z;
        const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A facet of coinciding or collinear corners keeps a zero normal instead of NaN.
        const float inv = len > 0 ? 1 / len : 0;
        v.normal_x = nx * inv;
        v.normal_y = ny * inv;
        v.normal_z = nz * inv;
    }
}

// Of 33 candidates, keeps the one whose nearest placed point is farthest away, which spreads the
// points out.
void nadrel_place_points(int c, NadrelVec (*candidate)()) {
    for (int l = 0; l < NADREL_POINTS; ++l) {
        NadrelVec kept{0, 0, 0};
        // Starting below zero lets a candidate with clearance 0 win, so a point on top of another
        // is accepted if nothing better comes.
        int32_t best = -1;
        for (int k = 0; k < CANDIDATES; ++k) {
            const NadrelVec v = candidate();
            // Clearances are compared as whole numbers: 12.9 after 12.2 is a tie at 12 and the
            // earlier candidate stays. Point 0 keeps its first candidate but still uses up the
            // draws of all 33.
            const int32_t clearance = l == 0 ? NO_CLEARANCE : nadrel_to_int(std::sqrt(nearest_squared(l, v.x, v.y, v.z)));
            if (clearance > best) {
                best = clearance;
                kept = v;
            }
        }
        store_point(l, c, kept);
    }
}

void nadrel_build_polar_field(int c) {
    crt_srand(3735928559u);
    nadrel_place_points(c, nadrel_polar_draw);
    nadrel_find_neighbours(c);
    draw_targets(c, false);
    pick_polar_facets(c);
    nadrel_orient_pins(c, false);
}

// Starts from a fixed corner and scores candidates by their mean distance to the placed points,
// not by the nearest one as nadrel_place_points does.
void nadrel_build_rect_field(int c) {
    crt_srand(957900356u);
    store_point(0, c, {-960, -540, 0});
    for (int l = 1; l < NADREL_POINTS; ++l) {
        NadrelVec kept{0, 0, 0};
        int32_t best = -1;
        for (int k = 0; k < CANDIDATES; ++k) {
            const float x = static_cast<float>(crt_rand() % 1920 - 960);
            const float y = static_cast<float>(crt_rand() % 1080 - 540);
            for (int i = 0; i < l; ++i) {
                const float dx = x - placed_x[i], dy = y - placed_y[i], dz = 0 - placed_z[i];
                distance_scratch[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
            }
            int32_t sum = 0;  // a whole number after every addition
            // The truncation at each step affects the score: distances 10.9 and 11.9 add up to 10,
            // then 21, and score 10, where the exact sum 22.8 would score 11.
            for (int i = 0; i < l; ++i) sum = static_cast<int32_t>(static_cast<float>(sum) + distance_scratch[i]);
            const int32_t score = sum / l;
            if (score > best) {
                best = score;
                kept = {x, y, 0};
            }
        }
        store_point(l, c, kept);
    }
    nadrel_find_neighbours(c);
    nadrel_pick_facets(c, nadrel_polar_draw);
    nadrel_orient_pins(c, false);
}

// Does not seed, so it continues the stream where the preceding builder left it.
void nadrel_build_masked_field(int c) {
    mask_bytes = usable_mask();
    nadrel_place_points(c, masked_candidate);
    // The pointer is needed only during placement; clearing it keeps it from outliving the
    // picture's pixels.
    mask_bytes = nullptr;
    nadrel_find_neighbours(c);
    nadrel_pick_facets(c, nadrel_polar_draw);
    nadrel_orient_pins(c, false);
}

void nadrel_build_shell_field(int c) {
    nadrel_place_points(c, shell_candidate);
    nadrel_find_neighbours(c);
    // Seeding comes after placement, so the points depend on the stream left by the builder
    // before, while the targets come out the same in each column built here.
    crt_srand(61888);
    draw_targets(c, true);
    nadrel_pick_facets(c, shell_probe);
    nadrel_orient_pins(c, true);
    nadrel_point_phases(c);
}

void nadrel_build_tables() {
    free_picture(nadrel_mask);
    nadrel_mask = Picture{};
    load_picture(NADREL_MASK_NAME, nadrel_mask, -1, -1);
    // The zeros matter beyond the first fill: columns 2 and 3 get no targets, and only columns 1
    // and 4 get phases.
    std::memset(nadrel_points, 0, sizeof nadrel_points);
    std::memset(nadrel_pins, 0, sizeof nadrel_pins);
    std::memset(nadrel_targets, 0, sizeof nadrel_targets);
    // The order is part of the result: column 1 places its points from the stream column 0 leaves,
    // column 3 continues column 2's, and column 4 continues column 3's, so its points also vary
    // with the mask.
    nadrel_build_polar_field(0);
    nadrel_build_shell_field(1);
    nadrel_build_rect_field(2);
    nadrel_build_masked_field(3);
    nadrel_build_shell_field(4);
}
