// The "source" and "render" sources: another channel's live frame, and the mixer's stored
// frames shown with a delay.
#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "mixer/mixer.h"
#include "mixer/mixer_local.h"
#include "sources/picture/render.h"
#include "sources/picture/source.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Checks two sources that show frames made elsewhere: one copies a channel's live frame, the other
// reads the ring of frames the mixer stores. The helpers send single messages to either handler,
// and pass() stands in for the mixer by storing a frame at both points. A render slot is counted
// when it takes its defaults, the next pass sees the changed count and refills the ring, and
// renders then read from it. The count and the chosen store point are globals shared by the slots,
// so the order of fresh(), pass() and render() decides what a test sees.
class SourceRenderTest : public PictureSourceTest {
protected:
    // Tests open render slots without closing them all, so the reader counts and the store point
    // are zeroed here to keep them out of the next test.
    void TearDown() override {
        store_point_users = store_point = store_point_index = store_point_users_prev = 0;
        PictureSourceTest::TearDown();
    }
    // Returns a copy of the handler's block. For the render source the call has side effects as
    // well: it counts one more reader and sets the shared store point back to the mixer.
    template <typename State>
    State fresh(ModuleProc proc, State& block) {
        State s{};
        call(proc, MSG_DEFAULTS, 0, &s);
        return block;
    }
    template <typename State>
    void parse(ModuleProc proc, State& s, const std::string& line) {
        call(proc, MSG_PARSE, 0, &s, nullptr, line.c_str());
    }
    // The frame starts in a colour that no stored frame uses, so a render that writes nothing can
    // be told from one that clears or copies.
    template <typename State>
    std::vector<uint32_t> render(ModuleProc proc, State& s, int slot, uint32_t start = 0x00123456u) {
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, start);
        call(proc, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
    // The slot's first relative controller moved by `step`.
    template <typename State>
    void midi(ModuleProc proc, int slot, State& s, int8_t step) {
        InputEvent e{};
        e.event_type = INPUT_MIDI_CC;
        e.midi_relative[slot][0] = MidiRelative{step, 1};
        call(proc, MSG_INPUT, slot, &s, nullptr, nullptr, 0, &e);
    }
    static std::vector<uint32_t> flat(uint32_t colour) { return std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, colour); }
    // One full mixer pass storing a frame of `colour` at the "mixer" point and of `colour` + 1
    // at the "output" point, then noting its readers as a full pass does at its end.
    static void pass(uint32_t colour) {
        const std::vector<uint32_t> mix = flat(colour), output = flat(colour + 1);
        mixer_store_point(0, mix.data());
        mixer_store_point(1, output.data());
        // Has to follow both stores. While the two counts differ, a store fills the whole ring;
        // copying the count earlier would skip that refill, and never copying it would repeat it
        // on every pass.
        store_point_users_prev = store_point_users;
    }
};

TEST_F(SourceRenderTest, SourceCopiesTheChosenChannelAndShowsItsOwnAsBlack) {
    SourceState s = fresh(source_source, source_block);
    EXPECT_EQ(s.source, 0);
    fill_channel(0, 0xFF0A0B0Cu);
    fill_channel(1, 0xFF111111u);
    EXPECT_EQ(render(source_source, s, 1), flat(0xFF0A0B0Cu));
    parse(source_source, s, "source,1");
    // The same state gives black in slot 1 and channel 1's picture in slot 0, so the black depends
    // on the slot rendering and not on the chosen source.
    EXPECT_EQ(render(source_source, s, 1), flat(0u)) << "its own channel";
    EXPECT_EQ(render(source_source, s, 0), flat(0xFF111111u));

    struct Case {
        const char* line;
        int32_t source;
    } cases[] = {{"source,7", 3}, {"source,-2", 0}, {"source,2", 2}, {"source", 0}, {"sourc,3", 0}};
    // The rows share one state. "source" without a value follows a 2, so its 0 is a real change,
    // and "sourc,3" would show 3 if the misspelt name were taken.
    for (const Case& c : cases) {
        parse(source_source, s, c.line);
        EXPECT_EQ(s.source, c.source) << c.line;
    }
    for (const char* line : {"source,0", "source,3"}) {
        parse(source_source, s, line);
        SourceState back = fresh(source_source, source_block);
        for (const std::string& saved : save_lines(source_source, &s)) parse(source_source, back, saved);
        EXPECT_EQ(save_lines(source_source, &back), save_lines(source_source, &s));
        // The line is written even for the default channel 0.
        EXPECT_EQ(save_lines(source_source, &s), std::vector<std::string>{line});
    }
}

TEST_F(SourceRenderTest, SourceKeysAndRelativeMidiStayWithinTheFourSlots) {
    SourceState s = fresh(source_source, source_block);
    key(source_source, 2, &s, '4');
    // The keys count from one and the field from zero, so '4' gives 3. A relative step of +1 from
    // there, or of -1 from 0, is held at the end and does not wrap.
    EXPECT_EQ(s.source, 3);
    key(source_source, 2, &s, '2', true);  // with Ctrl: nothing
    EXPECT_EQ(s.source, 3);
    midi(source_source, 2, s, 1);
    EXPECT_EQ(s.source, 3);
    key(source_source, 2, &s, '1');
    midi(source_source, 2, s, -1);
    EXPECT_EQ(s.source, 0);
    midi(source_source, 2, s, 2);
    EXPECT_EQ(s.source, 2);
}

TEST_F(SourceRenderTest, RenderCountsItsSlotsAndHoldsParsedPositionsToTheRing) {
    RenderState s = fresh(render_source, render_block);
    EXPECT_EQ(store_point_users, 1);
    EXPECT_EQ(s.skip_next, 1);
    EXPECT_EQ(s.render_pos, 7);
    // Seven openings in all, more than the limit allows. The surplus is not remembered, so the six
    // closes below reach 0 where a plain count would still have 1.
    for (int k = 0; k < 6; ++k) fresh(render_source, render_block);
    EXPECT_EQ(store_point_users, RENDER_USERS_MAX) << "never more readers than slots";
    for (int k = 0; k < 6; ++k) call(render_source, MSG_CLOSE, 0, &s);
    EXPECT_EQ(store_point_users, 0) << "never below none";

    struct Case {
        const char* line;
        int32_t render_pos;
        uint8_t store_point;
    } cases[] = {{"render_pos,5", 5, 0}, {"render_pos,", 0, 0},  {"render_pos,-3", 0, 0}, {"render_pos,99", 7, 0},
                 {"store_point,output", 7, 1}, {"store_point,outputs", 7, 0}, {"store_point,output", 7, 1},
                 {"store_point,mixer", 7, 0}};
    // The store point is set to "output" before both "outputs" and "mixer", so the fall back to 0
    // is visible each time. Only the exact word "output" selects point 1, and an empty position
    // counts as 0.
    for (const Case& c : cases) {
        parse(render_source, s, c.line);
        EXPECT_EQ(s.render_pos, c.render_pos) << c.line;
        EXPECT_EQ(store_point, c.store_point) << c.line;
    }
    parse(render_source, s, "clear");
    EXPECT_EQ(s.clear, 1);
    for (const char* point : {"mixer", "output"}) {
        parse(render_source, s, std::string("store_point,") + point);
        parse(render_source, s, "render_pos,4");
        // Saved before the next fresh(), because the store point is a global and not part of the
        // state; saved afterwards, it would read "mixer" in both rounds. The clear flag is still 1
        // in this state and does not appear among the lines.
        const std::vector<std::string> saved = save_lines(render_source, &s);
        RenderState back = fresh(render_source, render_block);  // resets the shared point to mixer
        for (const std::string& line : saved) parse(render_source, back, line);
        EXPECT_EQ(save_lines(render_source, &back),
                  (std::vector<std::string>{std::string("store_point,") + point, "render_pos,4"}));
    }
}

TEST_F(SourceRenderTest, RenderKeysAndMidiMoveTheDelayAndTheSharedStorePoint) {
    RenderState a = fresh(render_source, render_block);
    RenderState b = fresh(render_source, render_block);
    key(render_source, 1, &a, '8');
    EXPECT_EQ(a.render_pos, 7);
    key(render_source, 1, &a, '3');
    EXPECT_EQ(a.render_pos, 2);
    key(render_source, 1, &a, '5', true);
    EXPECT_EQ(a.render_pos, 2);
    key(render_source, 1, &a, 'O');
    EXPECT_EQ(store_point, 1) << "both slots now read the output point";
    // Pressed in the other slot with the other state, yet it moves the point for both.
    key(render_source, 2, &b, 'M');
    EXPECT_EQ(store_point, 0);
    struct Case {
        int32_t from;
        int8_t step;
        int32_t to;
    } cases[] = {{6, 3, 7}, {1, -2, 0}, {4, 1, 5}};
    // 6 + 3 is held at 7 and 1 - 2 at 0, so the delay stays within the ring's eight entries.
    for (const Case& c : cases) {
        a.render_pos = c.from;
        midi(render_source, 1, a, c.step);
        EXPECT_EQ(a.render_pos, c.to) << c.from << " " << int(c.step);
    }
}

TEST_F(SourceRenderTest, RenderShowsTheStoredFramesWithTheirDelay) {
    RenderState s = fresh(render_source, render_block);
    pass(0x100);  // the count changed: all eight entries get this frame
    EXPECT_EQ(render(render_source, s, 1), flat(0x00123456u)) << "the first render copies nothing";
    EXPECT_EQ(render(render_source, s, 1), flat(0x100u)) << "delay 7: the frame that filled the ring";
    parse(render_source, s, "render_pos,0");
    // Nine passes are one more than the ring holds, so the write position runs past the end and
    // back to the start.
    for (uint32_t n = 1; n <= 9; ++n) {
        pass(0x100 + n * 0x10);
        EXPECT_EQ(render(render_source, s, 1), flat(0x100 + n * 0x10)) << "delay 0: the previous pass";
    }
    parse(render_source, s, "render_pos,7");
    // The newest store is number 9, and 9 - 7 = 2 gives 0x120.
    EXPECT_EQ(render(render_source, s, 1), flat(0x100 + 2 * 0x10)) << "seven stores before the newest";
    parse(render_source, s, "store_point,output");
    parse(render_source, s, "render_pos,0");
    // pass() stores 0x500 at the mixer point and 0x501 at the output point, so the last digit
    // tells which one was kept.
    pass(0x500);
    EXPECT_EQ(render(render_source, s, 1), flat(0x501u)) << "the output point";

    // A second render slot refills all eight entries with one frame.
    RenderState second = fresh(render_source, render_block);
    parse(render_source, s, "render_pos,7");
    // Opening the second slot also set the point back to the mixer, which is why 0x700 and not
    // 0x701 is expected below.
    pass(0x700);
    EXPECT_EQ(render(render_source, s, 1), flat(0x700u));
    // The skipped first render belongs to the slot's own state: the first slot already copies
    // while the new one leaves its frame untouched.
    EXPECT_EQ(render(render_source, second, 2), flat(0x00123456u));
    EXPECT_EQ(render(render_source, second, 2), flat(0x700u));
    // The reader count is unchanged since the last pass, so only one entry is replaced and a delay
    // of 7 still finds the refill.
    pass(0x800);
    EXPECT_EQ(render(render_source, s, 1), flat(0x700u)) << "older stores still show the refill";

    // A pass that stores nothing (a slot shown alone) leaves the ring standing.
    parse(render_source, s, "render_pos,0");
    const std::vector<uint32_t> shown = render(render_source, s, 1);
    EXPECT_EQ(render(render_source, s, 1), shown);
    parse(render_source, s, "clear");
    EXPECT_EQ(render(render_source, s, 1), shown) << "clear then copy";
    // Setting the skip again stops the copy, which leaves only the clear to be seen: black instead
    // of the start colour.
    s.skip_next = 1;
    parse(render_source, s, "clear");
    EXPECT_EQ(render(render_source, s, 1), flat(0u)) << "clear without a copy";
}
}  // namespace
