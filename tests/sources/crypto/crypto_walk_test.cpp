// The crypto source's walk puzzle: the graph builder, the keys, the SVG record of the steps,
// the solver, and the guards of an empty or exhausted walk; the MIDI levels and the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/input.h"
#include "platform/crt_rand.h"
#include "tests/sources/crypto/crypto_fixture.h"

namespace {
// Gives each test a graph built from a fixed picture and seed, with position 0 begun and its four
// steps still to go. Tests that need an unbuilt or second block make one with fresh().
class CryptoWalkTest : public CryptoTest {
protected:
    // The order matters: the base set-up comes first, and the picture and the seed must be in
    // place before the build, which reads both.
    void SetUp() override {
        CryptoTest::SetUp();
        // The key picture: 256 grey bytes from a fixed sequence, about half nonzero.
        ltcpriv_picture = *picture(16, 16, PICTURE_GREY, [](int32_t x, int32_t y) {
            // Pixel (0,0) gives remainder 0 and so 9, a set bit; pixel (1,0) gives 7 % 5 = 2 and
            // so 0, a clear bit.
            return uint32_t((x * 7 + y * 13) % 5 < 2 ? 9 : 0);
        });
        crypto_settings.walk_seed = 1234;
        s = fresh();
        walk_graph_build(*s);
    }
    // Goes through the module's message entry as slot 0, so the tests cover the key handling as
    // well as the walk functions.
    void press(uint8_t code, bool ctrl = false) { key(crypto_source, 0, s.get(), code, ctrl); }
    // Walks positions until `last` is finished: four steps each, then one press to begin the next.
    void walk_through(int32_t last) {
        for (;;) {
            while (s->walk_steps_left > 0) press(' ');
            // Tested after the steps are used up and before the next press, so the walk ends on a
            // finished position and not on a newly begun one.
            if (s->walk_pos >= last) return;
            press(' ');
        }
    }
    std::unique_ptr<CryptoState> s;
};

TEST_F(CryptoWalkTest, TheBuilderCopiesTheMapAndBeginsPositionZero) {
    EXPECT_EQ(s->walk_node_count, 28);
    for (int32_t n = 0; n < 28; ++n) {
        const WalkNode& node = s->walk_nodes[n];
        EXPECT_EQ(node.x, walk_node_table[n].x);
        // Link 0 is on in every built node, so a step always has a link to follow.
        EXPECT_EQ(node.link_on[0], 1) << n;
        EXPECT_EQ(node.link_cur, 0);
        // The table ends each node's links with -1, so the expected count is found by scanning for
        // it.
        int32_t count = 0;
        while (walk_node_table[n].links[count] != -1) ++count;
        EXPECT_EQ(node.link_count, count);
        EXPECT_TRUE(count == 4 || count == 5);
        for (int32_t j = 0; j < count; ++j) EXPECT_EQ(node.link[j], walk_node_table[n].links[j]);
        EXPECT_LE(node.label, 1);
    }
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(s->walk_steps[i], 4);
        // -1 marks a position that has no final node yet.
        EXPECT_EQ(s->walk_final[i], -1);
        // Any nonzero pixel counts as 1, so the 9s of the key picture become set bits.
        EXPECT_EQ(s->walk_bits[i], ltcpriv_picture.pixels[i] ? 1 : 0);
    }
    EXPECT_EQ(s->walk_pos, 0);
    EXPECT_EQ(s->walk_steps_left, 4);
    // A position begins on a node whose label equals that position's bit.
    EXPECT_EQ(s->walk_nodes[s->walk_node].label, s->walk_bits[0]);
    // The same seed gives the same flags and labels.
    auto again = fresh();
    walk_graph_build(*again);
    for (int32_t n = 0; n < 28; ++n) {
        EXPECT_EQ(std::memcmp(again->walk_nodes[n].link_on, s->walk_nodes[n].link_on,
                              sizeof s->walk_nodes[n].link_on),
                  0);
        EXPECT_EQ(again->walk_nodes[n].label, s->walk_nodes[n].label);
    }
    // An all-zero key picture gives all-zero bits.
    ltcpriv_picture = *picture(16, 16, PICTURE_GREY, [](int32_t, int32_t) { return 0u; });
    // Rebuilding a used block must overwrite the bits of the earlier picture.
    walk_graph_build(*again);
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(again->walk_bits[i], 0);
}

TEST_F(CryptoWalkTest, APositionRecordsTwoCommentsThenTwoLinesAtItsOffset) {
    // Each case pairs a position with the shift added to both ends of its lines: position 32, for
    // example, draws 32 to the right of the nodes' own coordinates.
    struct Case {
        int32_t pos;
        float dx, dy;
    } cases[] = {{0, 0, -32}, {32, 32, 0}, {64, 0, 32}, {96, -32, 0}, {128, 0, -16}, {160, 16, 0}};
    for (const Case& c : cases) {
        auto t = fresh();
        walk_graph_build(*t);
        walk_begin_position(*t, c.pos);
        // Measured after the position has begun, so the comparison covers just what the four steps
        // append.
        const size_t start = std::strlen(t->svg_text);
        // Holds five nodes in the end, the start and one per step; step k runs from entry k to
        // entry k + 1.
        std::vector<int32_t> nodes = {t->walk_node};
        for (int k = 0; k < 4; ++k) {
            walk_step(*t);
            nodes.push_back(t->walk_node);
        }
        EXPECT_EQ(t->walk_final[c.pos], t->walk_node);
        char expected[2048] = "<!-- ? -->\n<!-- ? -->\n";
        // Steps 0 and 1 leave only comments, so the lines join entries 2 to 3 and 3 to 4.
        for (int k = 2; k < 4; ++k) {
            const WalkNode &a = t->walk_nodes[nodes[size_t(k)]], &b = t->walk_nodes[nodes[size_t(k) + 1]];
            char line[512];
            std::snprintf(line, sizeof line,
                          "<line x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\" "
                          "style=\"stroke:black;stroke-width:1;stroke-linecap:round;opacity:1\"/>\n",
                          double(a.x + c.dx), double(a.y + c.dy), double(b.x + c.dx), double(b.y + c.dy));
            std::strcat(expected, line);
        }
        EXPECT_STREQ(t->svg_text + start, expected) << c.pos;
    }
}

TEST_F(CryptoWalkTest, SpaceAfterTheLastPositionStaysAt256AndLogs) {
    // Jumps straight to a finished last position instead of walking there; with no steps left, the
    // next press moves on.
    s->walk_pos = 255;
    s->walk_steps_left = 0;
    mark_log();
    press(' ');
    // 256 is one past the end of the per-position arrays, so the counter has to stop here, and no
    // position may be begun for it.
    EXPECT_EQ(s->walk_pos, 256);
    press(' ');
    EXPECT_EQ(s->walk_pos, 256);
    EXPECT_EQ(log_since_mark(), (std::vector<std::string>{"pos: 256", "pos: 256"}));
    // A solve there does nothing.
    EXPECT_EQ(walk_solve(*s, 256, 0, 0), 0);
}

TEST_F(CryptoWalkTest, STurnsEveryPointerAndTheNextStepStartsAtNode27) {
    std::vector<int32_t> before;
    for (const WalkNode& n : s->walk_nodes) before.push_back(n.link_cur);
    press('S', true);  // with Ctrl: nothing
    for (int32_t n = 0; n < 28; ++n) EXPECT_EQ(s->walk_nodes[n].link_cur, before[size_t(n)]);
    press('S');
    EXPECT_EQ(s->walk_node, 27);
    // Taken after S has turned the pointers. Advancing the copy predicts the next step, which
    // first moves the node's pointer and then follows the link it shows, without disturbing the
    // walk itself.
    WalkNode copy = s->walk_nodes[27];
    walk_link_next(copy);
    press(' ');
    EXPECT_EQ(s->walk_node, copy.link[copy.link_cur]);
    // Next and previous undo each other.
    for (WalkNode& n : s->walk_nodes) {
        const int32_t cur = n.link_cur;
        walk_link_next(n);
        walk_link_prev(n);
        EXPECT_EQ(n.link_cur, cur);
    }
}

TEST_F(CryptoWalkTest, ASolveOfAnUnfinishedPositionReturnsZeroAndChangesNothing) {
    // Three of the four steps remain, so position 0 has no final node for a solve to start from.
    press(' ');  // one step of position 0: unfinished
    auto before = block();
    *before = *s;
    EXPECT_EQ(walk_solve(*s, 0, 0, 0), 0);
    EXPECT_EQ(std::memcmp(before->walk_nodes, s->walk_nodes, sizeof s->walk_nodes), 0);
}

TEST_F(CryptoWalkTest, DAfterPosition84FindsTheHistory) {
    mark_log();
    walk_through(84);
    ASSERT_EQ(s->walk_pos, 84);
    ASSERT_EQ(s->walk_steps_left, 0);
    // Keeps just the lines that begin with "pos", leaving out whatever else the walk logged.
    const std::vector<std::string> pos_lines = [&] {
        std::vector<std::string> out;
        for (const std::string& l : log_since_mark())
            if (l.rfind("pos", 0) == 0) out.push_back(l);
        return out;
    }();
    // Position 0 was begun in SetUp, before the mark, so only the moves to positions 1 to 84 are
    // logged.
    EXPECT_EQ(pos_lines.size(), 84u);
    EXPECT_EQ(pos_lines.front(), "pos: 1");
    mark_log();
    press('D');
    const std::vector<std::string> lines = log_since_mark();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DONE:  <---------- WIN");
    // The elapsed time differs from run to run, so only its prefix is compared.
    EXPECT_EQ(lines[1].rfind("time: ", 0), 0u);
    // Positions 0 to 84 are 85 entries, and the solver must recover the key bit of each.
    for (int32_t k = 0; k < 85; ++k) EXPECT_EQ(s->solve_labels[k], s->walk_bits[k]);
}

TEST_F(CryptoWalkTest, ASolveFromTheLastPositionEndsAndLeavesThePointersAsTheyWere) {
    walk_through(255);
    ASSERT_EQ(s->walk_steps_left, 0);
    auto before = block();
    *before = *s;
    mark_log();
    // Either outcome is accepted: a failed search must have put every pointer back, and a
    // successful one must have logged its win.
    const int r = walk_solve(*s, 255, 0, 0);
    if (r == 0)
        for (int32_t n = 0; n < 28; ++n)
            EXPECT_EQ(s->walk_nodes[n].link_cur, before->walk_nodes[n].link_cur) << n;
    else
        EXPECT_EQ(log_since_mark().front(), "DONE:  <---------- WIN");
    // Whatever the result, the solver may move pointers but not the walk's position or its
    // recorded final nodes.
    EXPECT_EQ(s->walk_pos, 255);
    EXPECT_EQ(std::memcmp(s->walk_final, before->walk_final, sizeof s->walk_final), 0);
}

TEST_F(CryptoWalkTest, AnEmptyGraphNeitherDividesNorSpins) {
    // Without walk_graph_build the link counts are zero, so turning a pointer or searching for a
    // link must stop before a modulo by zero or an endless loop.
    auto e = fresh();  // defaults only: no links, no steps
    mark_log();
    for (uint8_t k : {'S', 'D'}) key(crypto_source, 0, e.get(), k);
    EXPECT_TRUE(log_since_mark().empty());
    EXPECT_EQ(e->walk_node, 0);
    // Space: every step count is 0, so each press begins the next position; no node carries
    // bit 1 and none carries bit 0 either once labels differ from the bits.
    for (WalkNode& n : e->walk_nodes) n.label = 1;
    // The bits of a fresh block are 0 and the labels are now 1, so no node matches and the
    // position is logged as skipped.
    key(crypto_source, 0, e.get(), ' ');
    EXPECT_EQ(e->walk_pos, 1);
    const std::vector<std::string> lines = log_since_mark();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "pos: 1");
    EXPECT_NE(lines[1].find("< skipping"), std::string::npos);
    EXPECT_EQ(e->walk_steps_left, 0);
    key(crypto_source, 0, e.get(), ' ');
    EXPECT_EQ(e->walk_pos, 2);
    // Steps left on a node without a switched-on link: the walk stops there, saying so.
    e->walk_steps_left = 2;
    // Kept to show that a blocked step adds nothing to the SVG record.
    const std::string svg = e->svg_text;
    mark_log();
    key(crypto_source, 0, e.get(), ' ');
    const std::vector<std::string> stopped = log_since_mark();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_NE(stopped[0].find("has no switched-on link"), std::string::npos);
    // The blocked step is not counted, so both steps are still left.
    EXPECT_EQ(e->walk_steps_left, 2);
    EXPECT_EQ(e->svg_text, svg);
}

TEST_F(CryptoWalkTest, MidiMovesTheStaticLevelsClampedAndTheMouseThePointer) {
    // The levels live in the shared crypto_state, whereas the messages below carry the slot's own
    // block.
    crypto_state.green_level = 30;
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    e.midi_relative[1][1] = {-3, 1};
    e.midi_relative[0][0] = {5, 1};  // another slot's group
    call(crypto_source, MSG_INPUT, 1, s.get(), nullptr, nullptr, 0, &e);
    // Each controller unit moves the level by 8: 30 - 3 * 8 = 6. Red stays at 0 because slot 1
    // ignores the other group.
    EXPECT_EQ(crypto_state.green_level, 6);
    EXPECT_EQ(crypto_state.red_level, 0);
    e.lctrl = e.ctrl = 1;
    call(crypto_source, MSG_INPUT, 1, s.get(), nullptr, nullptr, 0, &e);
    // With Ctrl held the same turn would go below zero, so the level stops at 0.
    EXPECT_EQ(crypto_state.green_level, 0);
    e = InputEvent{};
    e.event_type = INPUT_MIDI_CC;
    // 63 units are far more than the whole range, so blue ends at its upper limit of 255.
    e.midi_relative[2][2] = {63, 1};
    call(crypto_source, MSG_INPUT, 2, s.get(), nullptr, nullptr, 0, &e);
    EXPECT_EQ(crypto_state.blue_level, 255);
    e = InputEvent{};
    e.event_type = INPUT_MOUSE;
    // Unlike the levels, the pointer is stored in the block passed with the call.
    e.pointer_x = 17, e.pointer_y = 29;
    call(crypto_source, MSG_INPUT, 0, s.get(), nullptr, nullptr, 0, &e);
    EXPECT_EQ(s->pointer_x, 17);
    EXPECT_EQ(s->pointer_y, 29);
}
}  // namespace
