// Source slots: rendering, the slot operations and the posteffects channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "tests/core/module_fixture.h"

namespace {
// The numbers serve twice. They must match the names in the "source_" lines of start(), because
// mocks are installed by number and loaded by name; and each is its mock's default_value, so a
// freshly assigned slot holding 20 shows that picliner's defaults were copied.
constexpr int A = 14;  // shifter
constexpr int B = 20;  // picliner
constexpr int C = 23;  // picwave
constexpr int D = 24;  // picmaze

// start() is kept out of SetUp because some tests pass extra configuration lines, one builds its
// own start-up, and the case loops need it again after each engine_test_reset().
class SlotsTest : public ::testing::Test {
protected:
    void SetUp() override { engine_test_reset(); }
    void TearDown() override { engine_test_reset(); }

    // Mocks in rows A-D, the engine started, modules and posteffects loaded.
    void start(std::vector<const char*> extra_lines = {}) {
        // Handlers and configuration lines have to be in place before sources_load(), which reads
        // the lines and sends MSG_LOAD to the handlers.
        for (int row : {A, B, C, D}) mock_install(row, {.default_value = row});
        mock_install_posteffects();
        for (const char* line : {"source_shifter", "source_picliner", "source_picwave", "source_picmaze"})
            ini_add_line(line);
        for (const char* line : extra_lines) ini_add_line(line);
        // A failed ASSERT_TRUE in a helper returns from the helper only; the calling test runs on,
        // with the engine partly started.
        ASSERT_TRUE(engine_init());
        ASSERT_TRUE(sources_load());
        ASSERT_TRUE(posteffects_init());
        mock_clear_events();
    }

    // Usable only once sources_load() has given the slots their buffers. A slot's buffer stays
    // with it when contents are swapped, so the reference then shows the other module's state.
    static MockState& state_of(int slot) { return *reinterpret_cast<MockState*>(source_slots[slot].state); }
    // Posteffect sets are moved by exchanging the pointers, so this must look the pointer up at
    // each call; a reference kept across a swap would follow the set to its new channel.
    static MockState& set_of(int channel) { return *reinterpret_cast<MockState*>(posteffect_sets.set[channel]); }
    static std::vector<int> modules() {
        std::vector<int> rows;
        for (const SourceSlot& s : source_slots) rows.push_back(s.module.load());
        return rows;
    }
};

TEST_F(SlotsTest, EmptySlotRendersBlackUnderItsChannelsPosteffects) {
    start();
    // White is filled in first, so that a black frame proves the render cleared it. The
    // posteffects mock then adds its set's value, which is 0 by default, and leaves the frame
    // black.
    std::fill_n(channel_buffers[1], screen_width * screen_height, 0xffffffffu);
    slot_render(1, &channel_buffers[1]);
    EXPECT_TRUE(frame_is(channel_buffers[1], 0));
    const std::vector<MockEvent> seen = mock_events();
    ASSERT_EQ(seen.size(), 1u);  // no overlay for an empty slot
    EXPECT_EQ(seen[0].row, -1);
    EXPECT_EQ(seen[0].message, MSG_RENDER);
    EXPECT_EQ(seen[0].slot, 1);
    EXPECT_EQ(seen[0].state, posteffect_sets.set[1]);
    EXPECT_EQ(source_slots[1].pe_result.load(), 2);
}

// Which posteffect sets a slot render applies.
TEST_F(SlotsTest, RenderAppliesTheChannelSetsTheSlotOwns) {
    struct Case {
        const char* name;
        const char* config;  // extra configuration line, or null
        int slot;
        std::vector<int> pe_slots;  // channels of the posteffects passes
    };
    // Slots 0-3 use the posteffect set with their own number. The master slot 3 does so only under
    // "master_with_fx", and the tool slot 4 has no channel of its own.
    const Case cases[] = {
        {"slot 2", nullptr, 2, {2}},
        {"master without master_with_fx", nullptr, 3, {}},
        {"master with master_with_fx", "master_with_fx", 3, {3}},
        {"tool slot", nullptr, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_test_reset();
        start(c.config ? std::vector<const char*>{c.config} : std::vector<const char*>{});
        slot_assign(c.slot, A);
        mock_clear_events();
        // slot_render takes the address of a frame pointer. Passing a local copy keeps the entry
        // in frame_scratch out of its reach.
        uint32_t* frame = frame_scratch[0];
        slot_render(c.slot, &frame);
        std::vector<int> pe_slots;
        std::vector<int> module_messages;
        for (const MockEvent& e : mock_events()) {
            if (e.row == -1) {
                pe_slots.push_back(e.slot);
                EXPECT_EQ(e.state, posteffect_sets.set[e.slot]);
            } else {
                module_messages.push_back(e.message);
                EXPECT_EQ(e.slot, c.slot);
            }
        }
        EXPECT_EQ(pe_slots, c.pe_slots);
        EXPECT_EQ(module_messages, (std::vector<int>{MSG_RENDER, MSG_OVERLAY}));
    }

    // The fill is neither black nor a mock's value, so a frame left untouched cannot pass for a
    // cleared one.
    std::fill_n(frame_scratch[1], screen_width * screen_height, 0x12345678u);
    uint32_t* frame = frame_scratch[1];
    slot_render(5, &frame);  // above the tool slot: cleared, nothing called
    EXPECT_TRUE(frame_is(frame_scratch[1], 0));
}

TEST_F(SlotsTest, NamedNextChannelGetsExactlyOneFurtherPass) {
    start();
    // Channel 0 names 2, so set 2 is applied after set 0. Channel 2 names 1 in turn, but set 1
    // must not run; without this limit, two channels naming each other would go on forever.
    pe_next_channel[0] = 2;
    pe_next_channel[2] = 1;  // not followed: one further pass only
    slot_assign(0, A);
    mock_clear_events();
    slot_render(0, nullptr);
    std::vector<const void*> sets;
    for (const MockEvent& e : mock_events(-1)) sets.push_back(e.state);
    EXPECT_EQ(sets, (std::vector<const void*>{posteffect_sets.set[0], posteffect_sets.set[2]}));
    EXPECT_EQ(set_of(2).renders, 1);
    EXPECT_EQ(source_slots[2].pe_result.load(), 1);
}

TEST_F(SlotsTest, TwoSlotsHoldingOneModuleRenderWithSeparateState) {
    start();
    slot_assign(0, A);
    slot_assign(1, A);
    EXPECT_EQ(state_of(0).value, A);  // the module's defaults were copied in
    // The parameter line reaches one slot's state only. Were the state shared, both frames would
    // come out as 9.
    mock_set_value(0, 7);
    mock_set_value(1, 9);
    uint32_t* frame0 = channel_buffers[0];
    uint32_t* frame1 = channel_buffers[1];
    slot_render_into(0, &frame0);
    slot_render_into(1, &frame1);
    EXPECT_TRUE(frame_is(channel_buffers[0], 7));
    EXPECT_TRUE(frame_is(channel_buffers[1], 9));
    EXPECT_EQ(state_of(0).renders, 1);
    EXPECT_EQ(state_of(1).renders, 1);
    EXPECT_TRUE(mock_events(-1).empty());  // no posteffects when rendering into a caller's frame
}

TEST_F(SlotsTest, RenderIntoTellsTheModuleWhichGuiPanelShowsIt) {
    start();
    slot_assign(0, A);
    slot_assign(1, B);
    // Index 1 belongs to gui_view2. Module A is therefore flagged there once the GUI is shown,
    // while B is in neither panel.
    gui_panel_module[1].store(A);
    uint32_t* frame = frame_scratch[0];
    slot_render_into(0, &frame);  // GUI not shown: no flags
    gui_shown.store(1);
    slot_render_into(0, &frame);
    slot_render_into(1, &frame);
    slot_render(0, &frame);  // only slot_render_into sets the flags
    std::vector<std::pair<int, int>> flags;
    for (const MockEvent& e : mock_events())
        if (e.message == MSG_RENDER && e.row >= 0) flags.emplace_back(e.gui_view1, e.gui_view2);
    // In order: A with the GUI hidden, A with it shown, B with it shown, and A again through
    // slot_render. Only the second has a flag set.
    EXPECT_EQ(flags, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 0}, {0, 0}}));
}

TEST_F(SlotsTest, SwapExchangesContentsAndKeepsNames) {
    start();
    slot_assign(0, A);
    slot_assign(1, B);
    mock_set_value(0, 5);
    mock_set_value(1, 6);
    // The value differs from the default speed of 100, so the later checks can see that speed
    // travels with the module.
    source_slots[0].speed = 50;
    uint8_t* const state0 = source_slots[0].state;
    uint8_t* const set0 = posteffect_sets.set[0];
    uint8_t* const set1 = posteffect_sets.set[1];
    mock_clear_events();

    slot_swap(0, 1, true);
    std::vector<std::pair<int, int>> notices;  // (row, slot) of MSG_SWAPPED
    for (const MockEvent& e : mock_events()) {
        EXPECT_EQ(e.message, MSG_SWAPPED);
        EXPECT_EQ(e.swap_first, 0);
        EXPECT_EQ(e.swap_second, 1);
        notices.emplace_back(e.row, e.slot);
    }
    // Each module is told under the slot it held before the swap, although it ends up in the other
    // one. The posteffects get a single notice for the pair, under the first slot.
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{A, 0}, {B, 1}, {-1, 0}}));
    EXPECT_EQ(source_slots[0].module.load(), B);
    EXPECT_EQ(source_slots[1].module.load(), A);
    EXPECT_EQ(state_of(0).value, 6);
    EXPECT_EQ(state_of(1).value, 5);
    EXPECT_EQ(source_slots[0].state, state0);  // the buffers stay with their slots
    EXPECT_EQ(source_slots[0].speed, 100);
    EXPECT_EQ(source_slots[1].speed, 50);
    EXPECT_STREQ(source_slots[0].row_name, "down");
    EXPECT_STREQ(source_slots[1].short_row_name, "s2");
    // The sets change places by pointer, unlike the slot states, whose bytes are exchanged between
    // fixed buffers.
    EXPECT_EQ(posteffect_sets.set[0], set1);
    EXPECT_EQ(posteffect_sets.set[1], set0);
}

TEST_F(SlotsTest, SwapOfOneModuleNotifiesOnce) {
    struct Case {
        int a, b;
        int second_module;  // module put into slot b (when b differs from a)
    };
    // In the first case a slot is swapped with itself and must keep its value of 3. In the second,
    // both slots hold the same module, and the 3 must arrive in slot 1. Either way the module
    // hears of it once, not once per slot.
    const Case cases[] = {{2, 2, A}, {0, 1, A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        engine_test_reset();
        start();
        slot_assign(c.a, A);
        slot_assign(c.b, c.second_module);
        mock_set_value(c.a, 3);
        mock_clear_events();
        slot_swap(c.a, c.b, false);
        EXPECT_EQ(mock_messages(A), std::vector<int>{MSG_SWAPPED});
        EXPECT_EQ(source_slots[c.a].module.load(), A);
        EXPECT_EQ(state_of(c.b).value, 3);
    }
}

TEST_F(SlotsTest, RotateMovesWholeRowsUpward) {
    struct Case {
        // This selects a range and is no number of slots or steps: 0 rotates slots 0-2 and leaves
        // the master alone, 1 rotates slots 0-3. Each row moves up one slot and the last wraps
        // round to slot 0, so 14, 20, 23 becomes 23, 14, 20.
        int count;
        bool with_pe;
        std::vector<int> before, after;  // modules of slots 0-3
        // Unlike in a swap, the names travel with their rows, so after a rotation a slot's name no
        // longer tells its position.
        std::vector<std::string> names;  // row names of slots 0-3 afterwards
    };
    const Case cases[] = {
        {0, false, {A, B, C, -1}, {C, A, B, -1}, {"right", "down", "up", "master"}},
        {1, true, {A, B, C, D}, {D, A, B, C}, {"master", "down", "up", "right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        engine_test_reset();
        start();
        for (int i = 0; i < 4; ++i)
            if (c.before[static_cast<size_t>(i)] >= 0) slot_assign(i, c.before[static_cast<size_t>(i)]);
        uint8_t* sets[4];
        std::copy(std::begin(posteffect_sets.set), std::end(posteffect_sets.set), sets);
        mock_clear_events();
        slots_rotate(c.count, c.with_pe);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(source_slots[i].module.load(), c.after[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(source_slots[i].row_name, c.names[static_cast<size_t>(i)]) << i;
        }
        int rotates = 0;
        for (const MockEvent& e : mock_events())
            if (e.row >= 0 && e.message == MSG_ROTATE) ++rotates;
        EXPECT_EQ(rotates, c.count == 0 ? 3 : 4);
        const int n = c.count == 0 ? 3 : 4;
        // With posteffects each rotated channel gets its own MSG_ROTATE, and the set pointers move
        // up in step with the slots: set 3 ends in channel 0 and set 0 in channel 1.
        if (c.with_pe) {
            EXPECT_EQ(mock_messages(-1), std::vector<int>(static_cast<size_t>(n), MSG_ROTATE));
            EXPECT_EQ(posteffect_sets.set[0], sets[n - 1]);
            EXPECT_EQ(posteffect_sets.set[1], sets[0]);
        } else {
            EXPECT_TRUE(mock_messages(-1).empty());
            EXPECT_EQ(posteffect_sets.set[0], sets[0]);
        }
    }
}

TEST_F(SlotsTest, CopyPutsTheModuleWithAStateCopyIntoTheTarget) {
    start();
    slot_assign(0, A);
    slot_assign(1, B);
    mock_set_value(0, 11);
    set_of(0).value = 42;
    source_slots[1].speed = 30;
    mock_clear_events();

    slot_copy(0, 1, true);
    // The module being replaced is closed before its slot is reused. The newcomer gets MSG_OPEN
    // and no MSG_DEFAULTS, which would overwrite the copied state.
    EXPECT_EQ(mock_messages(B), std::vector<int>{MSG_CLOSE});
    const std::vector<MockEvent> a_events = mock_events(A);
    ASSERT_EQ(a_events.size(), 1u);
    EXPECT_EQ(a_events[0].message, MSG_OPEN);
    EXPECT_EQ(a_events[0].slot, 1);
    EXPECT_EQ(a_events[0].state, source_slots[1].state);
    EXPECT_EQ(state_of(1).value, 11);
    // The source's counter is 0, so a 1 here means the state was copied first and MSG_OPEN ran on
    // the copy. In the other order the copy would have put the counter back to 0.
    EXPECT_EQ(state_of(1).opened, 1);
    EXPECT_EQ(state_of(0).opened, 0);
    EXPECT_EQ(source_slots[1].speed, 30);  // the target keeps its own settings
    EXPECT_EQ(set_of(1).value, 42);
    const std::vector<MockEvent> pe = mock_events(-1);
    ASSERT_EQ(pe.size(), 1u);
    EXPECT_EQ(pe[0].message, MSG_OPEN);
    EXPECT_EQ(pe[0].slot, 1);
    EXPECT_EQ(pe[0].source_slot, 0);

    // Later changes stay in their own slot.
    mock_set_value(1, 12);
    EXPECT_EQ(state_of(0).value, 11);
}

TEST_F(SlotsTest, CopyFromAnEmptySlotOrOntoItself) {
    start();
    slot_assign(0, A);
    mock_clear_events();
    slot_copy(0, 0, false);  // copying a slot onto itself changes nothing
    EXPECT_EQ(source_slots[0].module.load(), A);
    EXPECT_TRUE(mock_events().empty());

    // Copying an empty slot empties the target: its module is closed and nothing is opened in its
    // place.
    slot_copy(2, 0, false);
    EXPECT_EQ(mock_messages(A), std::vector<int>{MSG_CLOSE});  // and no MSG_OPEN
    EXPECT_EQ(source_slots[0].module.load(), -1);

    slot_copy(0, 9, false);  // outside the table: nothing
    slot_copy(-1, 0, false);
    // The events were not cleared since the copy from slot 2, so the same single MSG_CLOSE shows
    // that neither call sent anything.
    EXPECT_EQ(mock_messages(A), std::vector<int>{MSG_CLOSE});
}

TEST_F(SlotsTest, CloseAndResetRefuseSlotsOutsideTheTable) {
    start();
    // Slot 5 is the last one in the table, which makes 6 the first index that must be refused.
    slot_assign(5, A);
    std::strcpy(source_slots[5].pending_name, "noise");
    mock_clear_events();
    slot_close(6);
    slot_close(-1);
    // slot_reset returns 0 both for an index outside the table and for an empty slot, and 1 when a
    // module was reset.
    EXPECT_EQ(slot_reset(6), 0);
    EXPECT_EQ(slot_reset(4), 0);  // empty
    EXPECT_TRUE(mock_events().empty());
    slot_close(5);
    EXPECT_EQ(mock_messages(A), std::vector<int>{MSG_CLOSE});
    EXPECT_EQ(source_slots[5].module.load(), -1);
    EXPECT_STREQ(source_slots[5].pending_name, "");
    slot_close(5);  // nothing is sent to an empty slot
    EXPECT_EQ(mock_messages(A).size(), 1u);

    // A module that asks to leave while it is being closed is closed once.
    mock_config(A).close_on = MSG_CLOSE;
    slot_assign(4, A);
    mock_clear_events();
    slot_close(4);
    EXPECT_EQ(mock_messages(A), std::vector<int>{MSG_CLOSE});
    EXPECT_EQ(source_slots[4].module.load(), -1);
}

TEST_F(SlotsTest, ResetTakesTheModulesFixedTickRequest) {
    start();
    // The mock passes this on in its answer to MSG_DEFAULTS, so it has to be set before the reset
    // sends that message. Slot 0 holds a module that asks for nothing, which shows that the flag
    // is kept per slot.
    mock_config(B).fixed_tick = 1;
    slot_assign(0, A);
    slot_assign(1, B);
    mock_set_value(1, 99);
    ASSERT_EQ(slot_reset(1), 1);
    EXPECT_EQ(source_slots[1].fixed_tick, 1);
    EXPECT_EQ(source_slots[0].fixed_tick, 0);
    EXPECT_EQ(state_of(1).value, B);  // back to the module's defaults
}

TEST_F(SlotsTest, ChannelCallsOutsideTheChannelsDoNothing) {
    start();
    ModuleCall call;
    EXPECT_EQ(pe_send(4, MSG_INPUT, &call), 0);
    EXPECT_TRUE(mock_events().empty());

    set_of(2).value = 17;
    // Loading and storing go through one block between the channels, so loading 2 and storing to 3
    // copies set 2 over set 3: the 1 becomes 17. Channels 4 and 7 do not exist and must leave the
    // sets alone.
    pe_load_channel(2);
    set_of(3).value = 1;
    pe_store_channel(3);
    EXPECT_EQ(set_of(3).value, 17);
    pe_load_channel(4);
    pe_store_channel(7);
    pe_reset_channel(3);
    EXPECT_EQ(set_of(3).value, 0);
    EXPECT_EQ(set_of(2).value, 17);
}

// The hook lambdas capture nothing, so they need a list with static storage to write to. It
// outlives the test, which therefore clears it first.
std::vector<std::string> start_calls;

TEST_F(SlotsTest, PosteffectsStartUpRunsItsSteps) {
    for (int row : {A}) mock_install(row);
    mock_install_posteffects();
    start_calls.clear();
    engine_hooks.posteffects.combos_load = [] { start_calls.push_back("combos"); };
    engine_hooks.gfx.raster_row_table_init = [] { start_calls.push_back("raster"); };
    ASSERT_TRUE(engine_init());
    ASSERT_TRUE(sources_load());
    // Loading the modules logs lines of its own; clearing them leaves the start-up's lines as the
    // recent text.
    log_reset_for_test();
    ASSERT_TRUE(posteffects_init());

    EXPECT_EQ(start_calls, (std::vector<std::string>{"combos", "raster"}));
    EXPECT_EQ(log_recent_text(3),
              (std::vector<std::string>{"> posteffects < init", ". loading combos", "> 3dsystem < init"}));
    std::vector<std::pair<int, int>> seen;
    for (const MockEvent& e : mock_events(-1)) seen.emplace_back(e.message, e.slot);
    // A single MSG_LOAD serves all channels, then each channel's set gets its own MSG_DEFAULTS,
    // and one more follows with slot 0.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {MSG_LOAD, 0}, {MSG_DEFAULTS, 0}, {MSG_DEFAULTS, 1}, {MSG_DEFAULTS, 2}, {MSG_DEFAULTS, 3},
                        {MSG_DEFAULTS, 0}}));
    EXPECT_EQ(posteffect_sets.set_size, static_cast<int32_t>(sizeof(MockState)));
    EXPECT_NE(posteffect_sets.edit_block, nullptr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(posteffect_sets.set[i], nullptr);
        // Each set is compared with the ones before it, since two channels sharing a block would
        // change each other's settings.
        for (int j = 0; j < i; ++j) EXPECT_NE(posteffect_sets.set[i], posteffect_sets.set[j]);
    }
}
}  // namespace
