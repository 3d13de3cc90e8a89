// The node graph's links by ring order and nearness, the turning of its link slots, and the
// checks of an answer against the walk's targets.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/log.h"
#include "sources/crypto/crypto_figures.h"

namespace {
// Fills each node's links and steps its current link, then compares answers with targets. Linking
// sorts all nodes by distance once per node and writes only link targets and distances; the
// switches and link counts stay as they were. Advancing goes through one guarded routine, whether
// for a given node, the current one or the whole table.
constexpr int32_t NEAR_SKIPPED = 3;  // sorted entries 0..2: the node itself and its two nearest
constexpr int32_t DIST_WORD = 2;     // link distances from spare word 2 on

// Clamped so that a damaged count cannot index past the node table.
int32_t node_count(const CryptoState& s) {
    return std::clamp(s.walk_node_count, 0, WALK_NODES);
}

// A link count outside 1..WALK_LINKS counts as no links, which keeps the loop inside the array.
bool has_switched_on(const GraphNode& node) {
    if (node.link_count <= 0 || node.link_count > WALK_LINKS) return false;
    for (int32_t c = 0; c < node.link_count; ++c)
        if (node.link_on[c]) return true;
    return false;
}
}  // namespace

// Returns 0 and leaves out untouched when k is not a node in use. Node k has distance 0 and sorts
// first unless a lower-numbered node shares its position.
int32_t node_distances_from(const CryptoState& s, int32_t k, NodeDistance* out) {
    const int32_t count = node_count(s);
    if (k < 0 || k >= count) return 0;
    for (int32_t i = 0; i < count; ++i) {
        // Widened before subtracting, so coordinates far apart cannot wrap in 32 bits.
        const int64_t dx = int64_t(s.walk_nodes[i].x) - s.walk_nodes[k].x;
        const int64_t dy = int64_t(s.walk_nodes[i].y) - s.walk_nodes[k].y;
        out[i] = {i, std::sqrt(float(dx * dx + dy * dy))};
    }
    // Stable, so equal distances keep index order from run to run.
    std::stable_sort(out, out + count,
                     [](const NodeDistance& a, const NodeDistance& b) { return a.distance < b.distance; });
    return count;
}

void graph_link_nodes(CryptoState& s) {
    const int32_t count = node_count(s);
    if (count > 0 && count < NEAR_SKIPPED + WALK_LINKS - 2)
        log_printf("crypto: graph of %d nodes, links past the nearest repeat the ring", count);
    NodeDistance sorted[WALK_NODES];
    for (int32_t a = 0; a < count; ++a) {
        node_distances_from(s, a, sorted);
        GraphNode& node = s.walk_nodes[a];
        // The modulo closes the ring. With two nodes the second link leads back to the node
        // itself, with one node both do.
        node.link[0] = (a + 1) % count;
        node.link[1] = (a + 2) % count;
        for (int32_t j = 0; j < WALK_LINKS - 2; ++j) {
            const int32_t e = NEAR_SKIPPED + j;
            // A graph too small for the sixth-nearest node links on round the ring instead.
            node.link[2 + j] = e < count ? sorted[e].index : (a + 1) % count;
            // The spare word has the same number as the link it measures: j = 0 fills link 2 and
            // word 2.
            node.spare[DIST_WORD + j] = e < count ? int32_t(sorted[e].distance) : 0;
        }
    }
}

bool node_advance(CryptoState& s, int32_t node, int32_t backwards) {
    if (node < 0 || node >= WALK_NODES) {
        log_printf("crypto: node %d is outside the graph, the walk stops", node);
        return false;
    }
    GraphNode& n = s.walk_nodes[node];
    if (!has_switched_on(n)) {
        log_printf("crypto: node %d has no switched-on link, the walk stops", node);
        return false;
    }
    if (backwards)
        walk_link_prev(n);
    else
        walk_link_next(n);
    return true;
}

bool node_advance_current(CryptoState& s) {
    return node_advance(s, s.walk_node, 0);
}

// Leaves walk_node on the last table entry. A node without a switched-on link is logged and passed
// over.
void graph_advance_all(CryptoState& s) {
    for (int32_t n = 0; n < WALK_NODES; ++n) {
        s.walk_node = n;
        node_advance(s, n, 0);
    }
}

// An n above len can never match, since fewer than n positions are compared; an n of 0 compares
// nothing and matches.
int walk_answer_matches(const CryptoState& s, int32_t len, int32_t n) {
    int32_t count = 0;
    if (len > 0 && n > 0) {
        const int32_t end = std::min({len, n, WALK_POSITIONS});
        for (int32_t i = 0; i < end; ++i) count += s.solve_labels[i] == s.walk_bits[i];
    }
    if (count != n) return 0;
    log_printf("DONE: %s", " <---------- WIN");
    return 1;
}

void log_target_bits(const CryptoState& s, int32_t len) {
    len = std::clamp(len, 0, WALK_POSITIONS);
    std::string row;
    for (int32_t i = 0; i < len; ++i) {
        row += s.walk_bits[i] ? '1' : '0';
        // Only full rows are logged: 40 targets give two rows, and the last eight digits are not
        // printed.
        if (row.size() == 16) {
            log_printf("PRIV: %s", row.c_str());
            row.clear();
        }
    }
}
