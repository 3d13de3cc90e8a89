// The clipboard tool: the copy, the paste request and the paste between frames, over mock
// modules in the four source slots and a mock posteffects module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/timing.h"
#include "tests/core/module_fixture.h"
#include "tools/clipboard.h"
#include "tools/tools.h"

namespace {
constexpr int ROWS[4] = {14, 20, 23, 24};  // shifter, picliner, picwave, picmaze

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        clipboard_store_reset_for_test();
        engine_test_reset();
    }

    // Mocks A-D in slots 0-3 with values 10-13, sets 20-23, the store empty.
    void reset() {
        clipboard_store_reset_for_test();
        engine_test_reset();
        for (int row : ROWS) mock_install(row, {.default_value = row});
        mock_install_posteffects();
        for (const char* line : {"source_shifter", "source_picliner", "source_picwave", "source_picmaze"})
            ini_add_line(line);
        ASSERT_TRUE(engine_init());
        ASSERT_TRUE(sources_load());
        ASSERT_TRUE(posteffects_init());
        for (int i = 0; i < 4; ++i) {
            slot_assign(i, ROWS[i]);
            mock_set_value(i, 10 + i);
            set_of(i).value = 20 + i;
        }
        ModuleCall call;
        clipboard_tool(MSG_LOAD, &call);
        clipboard_tool(MSG_DEFAULTS, &call);
        mock_clear_events();
    }

    static MockState& state_of(int slot) { return *reinterpret_cast<MockState*>(source_slots[slot].state); }
    static MockState& set_of(int channel) { return *reinterpret_cast<MockState*>(posteffect_sets.set[channel]); }
    // The live set moves on after the copy, so that a paste shows.
    static void change_live() {
        for (int i = 0; i < 4; ++i) {
            if (source_slots[i].module.load() >= 0) mock_set_value(i, 90 + i);
            set_of(i).value = 80 + i;
        }
        mixer_state.cross_fade_gen.inv = 0;
        mock_clear_events();
    }
};

// Every paste setting against what each slot and set holds afterwards and which messages
// the modules and the posteffects get.
TEST_F(ClipboardTest, PasteCases) {
    struct Expect {
        int row;    // module in the slot, -1 empty
        int value;  // its state's value (ignored when empty)
    };
    struct Case {
        const char* name;
        bool empty_slot2_at_copy;
        uint8_t src_choice[4], paste_src[4], pfx_choice[4], paste_pfx[4], paste_mixer;
        Expect slots[4];
        int sets[4];
        uint8_t mixer_inv;
    };
    const int A = ROWS[0], B = ROWS[1], C = ROWS[2], D = ROWS[3];
    const Case cases[] = {
        {"nothing set", false, {0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, 0,
         {{A, 90}, {B, 91}, {C, 92}, {D, 93}}, {80, 81, 82, 83}, 0},
        {"mixer only", false, {0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, 1,
         {{A, 90}, {B, 91}, {C, 92}, {D, 93}}, {80, 81, 82, 83}, 1},
        {"each slot back", false, {0, 1, 2, 3}, {1, 1, 1, 1}, {0, 1, 2, 3}, {0, 0, 0, 0}, 0,
         {{A, 10}, {B, 11}, {C, 12}, {D, 13}}, {80, 81, 82, 83}, 0},
        {"down and up exchanged", false, {1, 0, 2, 3}, {1, 1, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, 0,
         {{B, 11}, {A, 10}, {C, 92}, {D, 93}}, {80, 81, 82, 83}, 0},
        {"down duplicated into up", false, {0, 0, 2, 3}, {1, 1, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, 0,
         {{A, 10}, {A, 10}, {C, 92}, {D, 93}}, {80, 81, 82, 83}, 0},
        {"empty slot pasted", true, {0, 1, 2, 2}, {0, 0, 0, 1}, {0, 1, 2, 3}, {0, 0, 0, 0}, 0,
         {{A, 90}, {B, 91}, {-1, 0}, {-1, 0}}, {80, 81, 82, 83}, 0},
        {"set 3 into channel 1", false, {0, 1, 2, 3}, {0, 0, 0, 0}, {0, 3, 2, 3}, {0, 1, 0, 0}, 0,
         {{A, 90}, {B, 91}, {C, 92}, {D, 93}}, {80, 23, 82, 83}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.empty_slot2_at_copy) slot_close(2);
        mixer_state.cross_fade_gen.inv = 1;
        clipboard_button(0);
        ASSERT_EQ(clipboard_store.have_copy, 1);
        change_live();
        ClipboardState& st = clipboard_state;
        std::memcpy(st.src_choice, c.src_choice, 4);
        std::memcpy(st.paste_src, c.paste_src, 4);
        std::memcpy(st.pfx_choice, c.pfx_choice, 4);
        std::memcpy(st.paste_pfx, c.paste_pfx, 4);
        st.paste_mixer = c.paste_mixer;
        clipboard_button(1);
        ASSERT_EQ(clipboard_paste_pending.load(), 1);
        clipboard_tool_tick();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(source_slots[i].module.load(), c.slots[i].row);
            if (c.slots[i].row >= 0) EXPECT_EQ(state_of(i).value, c.slots[i].value);
            EXPECT_EQ(set_of(i).value, c.sets[i]);
        }
        EXPECT_EQ(mixer_state.cross_fade_gen.inv, c.mixer_inv);
        // Every pasted slot: MSG_CLOSE to the module leaving, then MSG_OPEN and MSG_PASTE to
        // the one put there; an empty stored slot gets no message. MSG_PASTE to the
        // posteffects only for the pasted channels.
        std::vector<std::pair<int, int>> want;  // (slot, message) of the slot modules
        for (int i = 0; i < 4; ++i) {
            if (!c.paste_src[i]) continue;
            want.push_back({i, MSG_CLOSE});
            if (c.slots[i].row >= 0) {
                want.push_back({i, MSG_OPEN});
                want.push_back({i, MSG_PASTE});
            }
        }
        std::vector<std::pair<int, int>> got;
        std::vector<int> pe_pasted;
        for (const MockEvent& e : mock_events()) {
            if (e.row >= 0) got.push_back({e.slot, e.message});
            else if (e.message == MSG_PASTE) pe_pasted.push_back(e.slot);
        }
        EXPECT_EQ(got, want);
        std::vector<int> want_pe;
        for (int i = 0; i < 4; ++i)
            if (c.paste_pfx[i]) want_pe.push_back(i);
        EXPECT_EQ(pe_pasted, want_pe);
    }
}

// Two slots exchanged and pasted again: each slot's state is its own bytes, never the other's.
TEST_F(ClipboardTest, ExchangeTwiceKeepsSeparateStates) {
    ClipboardState& st = clipboard_state;
    st.src_choice[0] = 1;
    st.src_choice[1] = 0;
    st.paste_src[0] = st.paste_src[1] = 1;
    for (int round = 0; round < 2; ++round) {
        clipboard_button(0);
        clipboard_button(1);
        clipboard_tool_tick();
        clipboard_paste_pending = 0;
    }
    EXPECT_EQ(source_slots[0].module.load(), ROWS[0]);
    EXPECT_EQ(source_slots[1].module.load(), ROWS[1]);
    EXPECT_EQ(state_of(0).value, 10);
    EXPECT_EQ(state_of(1).value, 11);
    EXPECT_NE(source_slots[0].state, source_slots[1].state);
    mock_set_value(0, 55);
    EXPECT_EQ(state_of(1).value, 11);
}

// No copy yet: the paste button asks for nothing. A copy whose allocation fails at any step
// keeps no copy, so no later paste reads a missing buffer.
TEST_F(ClipboardTest, PasteNeedsACompleteCopy) {
    clipboard_button(1);
    EXPECT_EQ(clipboard_paste_pending.load(), 0);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        clipboard_store_reset_for_test();
        alloc_mem_fail_nth(n);
        clipboard_button(0);
        alloc_mem_fail_nth(0);
        EXPECT_EQ(clipboard_store.have_copy, 0);
        clipboard_button(1);
        EXPECT_EQ(clipboard_paste_pending.load(), 0);
        clipboard_tool_tick();
        EXPECT_EQ(source_slots[0].module.load(), ROWS[0]);
    }
    clipboard_button(0);
    EXPECT_EQ(clipboard_store.have_copy, 1);
}

// The defaults, the block every call reports, no parameter lines, and the tick hook.
TEST_F(ClipboardTest, ModuleProtocol) {
    ClipboardState& st = clipboard_state;
    std::memset(&st, 7, sizeof st);
    std::vector<std::string> lines;
    ModuleCall call;
    call.save_context = &lines;
    call.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    for (int message : {MSG_DEFAULTS, MSG_SAVE, MSG_TICK, MSG_PASTE}) {
        call.state_block = nullptr;
        clipboard_tool(message, &call);
        EXPECT_EQ(call.state_block, &st);
        EXPECT_EQ(call.state_size, static_cast<int32_t>(sizeof(ClipboardState)));
    }
    EXPECT_TRUE(lines.empty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(st.src_choice[i], i);
        EXPECT_EQ(st.pfx_choice[i], i);
        EXPECT_EQ(st.paste_src[i], 0);
        EXPECT_EQ(st.paste_pfx[i], 0);
    }
    EXPECT_EQ(st.paste_mixer, 0);
    tools_install_hooks();
    EXPECT_EQ(engine_hooks.tools.clipboard_tool_tick, &clipboard_tool_tick);
}

}  // namespace
