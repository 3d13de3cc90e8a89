// The walk puzzle: the input handler, the walk over the 28-node graph with its SVG record,
// the backtracking solver and the graph builder.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/input.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto.h"

// Runs one short walk per bit over a fixed graph and can search for the way back. A walk starts on
// a node whose label equals its bit; each step turns the node's pointer to its next enabled link
// and follows it. All walks share the pointers in walk_nodes, so their order shapes the end nodes.
// walk_solve() turns the pointers back from the recorded end nodes, last position first, to
// recover the start labels. walk_graph_build() must run first, as it sets links, labels, bits and
// step counts; crypto_input() then drives the walk by key.
const WalkNodeRow walk_node_table[WALK_NODES + 1] = {
    {1084, 252, {2, 27, 25, 1, 3, -1}},
    {1053, 276, {25, 3, 2, 0, 27, -1}},
    {874, 252, {0, 1, 3, 4, 5, -1}},
    {893, 276, {1, 4, 5, 2, -1}},
    {829, 519, {3, 7, 6, 2, -1}},
    {809, 501, {2, 3, 7, 6, -1}},
    {765, 518, {5, 4, 8, 9, -1}},
    {785, 536, {4, 10, 8, 9, 5, -1}},
    {763, 619, {7, 11, 9, 6, -1}},
    {727, 658, {6, 7, 8, 11, 10, -1}},
    {772, 641, {9, 7, 11, 12, 13, -1}},
    {807, 602, {8, 12, 13, 10, 9, -1}},
    {771, 739, {11, 15, 14, 13, 10, -1}},
    {739, 764, {10, 11, 12, 15, 14, -1}},
    {1187, 764, {13, 12, 15, 17, 16, -1}},
    {1168, 739, {12, 17, 16, 14, 13, -1}},
    {1227, 610, {19, 14, 15, 17, 18, -1}},
    {1196, 634, {18, 19, 16, 14, 15, -1}},
    {958, 634, {22, 20, 19, 16, 17, -1}},
    {990, 610, {20, 16, 17, 18, 22, -1}},
    {1005, 554, {19, 18, 23, 21, -1}},
    {1048, 538, {20, 22, 27, 24, 26, -1}},
    {985, 536, {18, 23, 21, 19, -1}},
    {1028, 520, {22, 24, 26, 20, -1}},
    {1049, 438, {23, 25, 26, 21, -1}},
    {1006, 454, {24, 1, 0, 27, 26, -1}},
    {1085, 398, {21, 23, 24, 25, 27, -1}},
    {1041, 415, {26, 21, 25, 1, 0, -1}},
    {-1, 0, {-1}},
};

namespace {
// Whether the node's pointer has an enabled link to turn to; a node of a graph not yet built
// has none, and stepping it would divide by zero or spin.
bool has_link(const WalkNode& n) {
    if (n.link_count <= 0 || n.link_count > WALK_LINKS) return false;
    for (int32_t c = 0; c < n.link_count; ++c)
        if (n.link_on[c]) return true;
    return false;
}

bool any_link(const CryptoState& s) {
    for (const WalkNode& n : s.walk_nodes)
        if (has_link(n)) return true;
    return false;
}

bool valid_node(int32_t n) {
    return n >= 0 && n < WALK_NODES;
}
}  // namespace

void walk_begin_position(CryptoState& s, int32_t p) {
    if (p < 0 || p >= WALK_POSITIONS) return;
    s.walk_pos = p;
    s.walk_steps_left = s.walk_steps[p];
    bool carried = false;
    // Makes sure some node carries the bit, since the random draw below would otherwise never end.
    for (const WalkNode& n : s.walk_nodes) carried = carried || n.label == s.walk_bits[p];
    if (!carried) {
        log_printf("pos %d: no node carries bit %d < skipping", p, s.walk_bits[p]);
        s.walk_steps_left = 0;
        return;
    }
    int32_t a;
    do a = (crt_rand() + p) % WALK_NODES;
    while (s.walk_nodes[a].label != s.walk_bits[p]);
    s.walk_node = a;
}

void walk_link_next(WalkNode& node) {
    if (!has_link(node)) return;
    int32_t c = std::clamp(node.link_cur, 0, node.link_count - 1);
    // Ends because has_link() found an enabled link; a single one leads back to itself. With links
    // 0 and 3 of five enabled, the pointer goes from 0 to 3 and then to 0 again.
    do c = (c + 1) % node.link_count;
    while (!node.link_on[c]);
    node.link_cur = c;
}

// Undoes walk_link_next() exactly as long as link_cur rests on an enabled link; the solver depends
// on this to rewind and restore pointers.
void walk_link_prev(WalkNode& node) {
    if (!has_link(node)) return;
    int32_t c = std::clamp(node.link_cur, 0, node.link_count - 1);
    do {
        c = c - 1;
        if (c < 0) c = node.link_count - 1;
    } while (!node.link_on[c]);
    node.link_cur = c;
}

void walk_step(CryptoState& s) {
    const int32_t n = s.walk_node;
    if (!valid_node(n) || !has_link(s.walk_nodes[n])) {
        log_printf("walk: node %d has no switched-on link, the walk stops", n);
        return;
    }
    // The pointer turns before the move, so it still aims at the node just entered. That trace is
    // what the solver looks for.
    walk_link_next(s.walk_nodes[n]);
    const int32_t m = s.walk_nodes[n].link[s.walk_nodes[n].link_cur];
    if (!valid_node(m)) return;
    s.walk_node = m;
    // Gives each position its own offset around a node, 1/128 of a turn apart: radius 32 for 0 to
    // 127, radius 16 for the rest. Position 0 lies at about (0, -32), position 32 at (32, 0).
    const double r = s.walk_pos < 128 ? 32.0 : 16.0;
    const double a = 3.141592653 - double(s.walk_pos % 128) * 0.049087385203125;
    const float dx = float(r * std::sin(a)), dy = float(r * std::cos(a));
    // With four steps per position, the first two leave just a "?" comment in the SVG and the last
    // two are drawn.
    if (s.walk_steps_left < 3) {
        const WalkNode &from = s.walk_nodes[n], &to = s.walk_nodes[m];
        svg_line(s.svg_text, float(from.x) + dx, float(from.y) + dy, float(to.x) + dx, float(to.y) + dy,
                 "black");
    } else {
        char comment[32];
        std::snprintf(comment, sizeof comment, "<!-- %s -->\n", "?");
        svg_append(s.svg_text, comment);
    }
    // The end node is recorded with the last step. Until then walk_final keeps the -1 from the
    // build, and the solver returns 0 for that position.
    if (--s.walk_steps_left == 0 && s.walk_pos >= 0 && s.walk_pos < WALK_POSITIONS)
        s.walk_final[s.walk_pos] = s.walk_node;
}

void walk_advance_all(CryptoState& s) {
    for (int32_t n = 0; n < WALK_NODES; ++n) {
        s.walk_node = n;
        walk_link_next(s.walk_nodes[n]);
    }
}

namespace {
// A search is exhaustive and, with nothing to cut it short, exponential: a branch whose start
// label already differs from its bit is given up at once (it could only fail at the end), and
// a search that still runs past this many rewinds gives up, leaving every pointer restored.
constexpr int64_t SOLVE_REWINDS_MAX = int64_t{1} << 20;

// One budget shared by the whole recursion; exhausted tells a search that gave up from a branch
// that merely failed.
struct Solve {
    CryptoState& s;
    int64_t rewinds = 0;
    bool exhausted = false;
};

// Undoes the walk of position p one step per depth, then goes on to p - 1. t is the node that the
// step being undone led to; at depth 0 it comes from walk_final instead. Returns 1 with the
// pointers left rewound, or 0 with them as they were found.
int solve(Solve& c, int32_t p, int32_t depth, int32_t t) {
    CryptoState& s = c.s;
    if (p == -1) {
        int32_t same = 0;
        for (int32_t k = 0; k < WALK_COMPARED; ++k) same += s.solve_labels[k] == s.walk_bits[k];
        if (same != WALK_COMPARED) return 0;
        log_printf("DONE: %s", " <---------- WIN");
        return 1;
    }
    // Past the last position there is no walk to read back.
    if (p < -1 || p >= WALK_POSITIONS) return 0;
    const int32_t target = depth == 0 ? s.walk_final[p] : t;
    if (!valid_node(target)) return 0;
    for (int32_t n = WALK_NODES - 1; n >= 0; --n) {
        WalkNode& node = s.walk_nodes[n];
        if (n == target || !has_link(node)) continue;
        const int32_t cur = std::clamp(node.link_cur, 0, node.link_count - 1);
        // Only a node whose pointer aims at the target can have made the latest step to it.
        if (node.link[cur] != target) continue;
        if (++c.rewinds > SOLVE_REWINDS_MAX) {
            c.exhausted = true;
            return 0;
        }
        walk_link_prev(node);
        int r = 0;
        if (depth == 3) {
            s.solve_labels[p] = node.label;
            // The fourth undone step reaches the start node, whose label is the recovered bit.
            // Positions from WALK_COMPARED up accept either label; lower ones must match their
            // bit.
            if (p >= WALK_COMPARED || node.label == s.walk_bits[p]) r = solve(c, p - 1, 0, 0);
        } else {
            r = solve(c, p, depth + 1, n);
        }
        if (r == 1) return 1;
        walk_link_next(node);
        if (c.exhausted) return 0;
    }
    return 0;
}
}  // namespace

int walk_solve(CryptoState& s, int32_t p, int32_t depth, int32_t t) {
    Solve c{s};
    const int r = solve(c, p, depth, t);
    if (c.exhausted) log_printf("walk: solve gave up after %lld rewinds", (long long)SOLVE_REWINDS_MAX);
    return r;
}

void walk_graph_build(CryptoState& s) {
    crt_srand(crypto_settings.walk_seed);
    s.walk_node_count = 0;
    for (const WalkNodeRow& row : walk_node_table) {
        if (row.x == -1 || s.walk_node_count >= WALK_NODES) break;
        WalkNode& n = s.walk_nodes[s.walk_node_count];
        n.x = row.x, n.y = row.y;
        int32_t j = 0;
        for (; j < WALK_LINKS && row.links[j] != -1; ++j) {
            n.link[j] = row.links[j];
            // The first link is on without a draw, so each node has a way out and link_cur = 0
            // starts on an enabled link. A row of five links takes four draws here, then one for
            // the label.
            n.link_on[j] = j == 0 ? 1 : crt_rand() % 2;
        }
        n.link_cur = 0;
        n.link_count = j;
        n.label = uint8_t(crt_rand() % 2);
        ++s.walk_node_count;
    }
    // A key picture shorter than the 256 bits counts its missing bytes as 0.
    const int64_t bytes = ltcpriv_picture.pixels ? picture_bytes(ltcpriv_picture) : 0;
    if (bytes < WALK_POSITIONS)
        log_printf("crypto: key picture holds %lld of 256 bytes, the rest read as 0", (long long)bytes);
    for (int32_t i = 0; i < WALK_POSITIONS; ++i)
        s.walk_bits[i] = i < bytes && ltcpriv_picture.pixels[i] ? 1 : 0;
    // The solver undoes exactly four steps per position, so this count and its depth test must
    // change together.
    for (int32_t i = 0; i < WALK_POSITIONS; ++i) s.walk_steps[i] = 4, s.walk_final[i] = -1;
    walk_begin_position(s, 0);
}

void crypto_input(ModuleCall& call) {
    if (!call.input || !call.state) return;
    const InputEvent& e = *call.input;
    CryptoState& s = *static_cast<CryptoState*>(call.state);
    if (e.event_type == INPUT_KEY_DOWN) {
        if (e.ctrl) return;
        if (e.key == ' ') {
            // Space begins the next position once the current one has no steps left, and otherwise
            // takes one step. walk_pos stops at WALK_POSITIONS, where no further walk begins.
            if (s.walk_steps_left == 0) {
                if (s.walk_pos != WALK_POSITIONS) ++s.walk_pos;
                log_printf("pos: %d", s.walk_pos);
                if (s.walk_pos < WALK_POSITIONS) walk_begin_position(s, s.walk_pos);
            } else {
                walk_step(s);
            }
        } else if (e.key == 'S') {
            if (any_link(s)) walk_advance_all(s);
        } else if (e.key == 'D') {
            if (!any_link(s)) return;
            const uint32_t before = clock_ms();
            walk_solve(s, s.walk_pos, 0, 0);
            log_printf("time: %d", int(clock_ms() - before));
        }
        return;
    }
    if (e.event_type == INPUT_MIDI_CC) {
        if (call.slot >= 4) return;
        // The controllers change the global crypto_state, not the state passed with the call. A
        // step of 3 adds 24, or 48 with left ctrl held.
        int32_t* const levels[3] = {&crypto_state.red_level, &crypto_state.green_level,
                                    &crypto_state.blue_level};
        const int32_t scale = e.lctrl ? 16 : 8;
        for (int c = 0; c < 3; ++c)
            if (e.midi_relative[call.slot][c].changed)
                *levels[c] =
                    std::clamp(*levels[c] + int32_t(e.midi_relative[call.slot][c].step) * scale, 0, 255);
        return;
    }
    if (e.event_type == INPUT_MOUSE) s.pointer_x = e.pointer_x, s.pointer_y = e.pointer_y;
}
