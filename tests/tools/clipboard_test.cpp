// The clipboard tool: the copy, the paste request and the paste between frames, over mock
// modules in the four source slots and a mock posteffects module, and over two real slider
// slots, whose states own their pictures, and two real picblur slots, whose states count
// themselves as users of the pictures they hold, real render slots, each counted once as a
// reader of the mixer's stored frames, and real picblock slots, whose blocks sit in their
// channels' work pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "mixer/mixer.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picblur.h"
#include "sources/picture/render.h"
#include "sources/plain/slider.h"
#include "tests/core/module_fixture.h"
#include "tests/tools/clipboard_fixture.h"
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
            if (c.slots[i].row >= 0) {
                EXPECT_EQ(state_of(i).value, c.slots[i].value);
            }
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

// Real sources in the slots on a small screen, their pictures served from a pack of texts and
// flat pictures of the screen's size.
class ClipboardPackTest : public ::testing::Test {
protected:
    static constexpr int32_t W = 64, H = 48;

    void open_pack(const std::vector<std::pair<std::string, std::string>>& texts,
                   const std::vector<std::pair<std::string, uint32_t>>& flats) {
        std::vector<DatapackInput> inputs;
        for (const auto& [name, body] : texts) inputs.push_back({name, {body.begin(), body.end()}, false});
        for (const auto& [name, colour] : flats) {
            // An uncompressed 32-bit TGA of the screen's size in one colour.
            std::vector<uint8_t> tga(18, 0);
            tga[2] = 2;
            tga[12] = W, tga[14] = H;
            tga[16] = 32, tga[17] = 0x28;
            for (int32_t n = 0; n < W * H; ++n)
                for (uint8_t b : {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(0xFF)}) tga.push_back(b);
            inputs.push_back({name, tga, false});
        }
        std::vector<uint8_t> pack;
        std::string error;
        ASSERT_TRUE(datapack_build(inputs, pack, &error)) << error;
        pack_path = (std::filesystem::temp_directory_path() /
                     ("velmora_clipboard_" + std::to_string(getpid()) + ".dat")).string();
        std::ofstream(pack_path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        ASSERT_EQ(datapack_open_paths(nullptr, pack_path.c_str()), 0);
    }
    static void parse(int slot, const char* line) { clipboard_test_parse(slot, line); }
    static void paste(uint8_t choice0, uint8_t choice1) { clipboard_test_paste(choice0, choice1); }
    std::string pack_path;
};

// Two slider slots, each showing a bank of two flat pictures of its own, loaded from a pack.
class ClipboardSliderTest : public ClipboardPackTest {
protected:
    static constexpr uint32_t RED = 0xFF0000u, GREEN = 0x00FF00u, BLUE = 0x0000FFu, GREY = 0x808080u;

    void SetUp() override {
        clipboard_store_reset_for_test();
        engine_test_reset(W, H);
        open_pack({{"slider\\list.txt", "1 one 1000 500\n2 two 1000 500\n"},
                   {"slider\\one\\list.txt", "a.tga\nb.tga\n"},
                   {"slider\\two\\list.txt", "c.tga\nd.tga\n"}},
                  {{"slider\\one\\a.tga", RED}, {"slider\\one\\b.tga", GREEN},
                   {"slider\\two\\c.tga", BLUE}, {"slider\\two\\d.tga", GREY}});
        ASSERT_NO_FATAL_FAILURE(clipboard_test_start(MODULE_ROW_SLIDER, slider_source, "source_slider"));
        ASSERT_EQ(slider_picture_count, 4);
        baseline = mem_counter.load();
        for (int i = 0; i < 2; ++i) {
            slot_assign(i, MODULE_ROW_SLIDER);
            parse(i, i == 0 ? "bank,1" : "bank,2");
        }
        clipboard_test_tool_defaults();
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) slot_close(i);
        clipboard_store_reset_for_test();
        slider_reset_for_test();
        datapack_close();
        if (!pack_path.empty()) std::filesystem::remove(pack_path);
        engine_test_reset();
    }

    static SliderState& state_of(int slot) { return *reinterpret_cast<SliderState*>(source_slots[slot].state); }
    // The slot at `time` after a tick: the colour its render shows everywhere, or 1 when the
    // frame is not one colour.
    static uint32_t shown_at(int slot, int32_t time) {
        parse(slot, ("time," + std::to_string(time)).c_str());
        ModuleCall tick;
        slot_send(slot, MSG_TICK, &tick);
        std::vector<uint32_t> frame(size_t(W) * H, 0x123456u);
        uint32_t* f = frame.data();
        ModuleCall render;
        render.frame = &f;
        slot_send(slot, MSG_RENDER, &render);
        const uint32_t first = frame[0] & 0xFFFFFFu;
        for (uint32_t p : frame)
            if ((p & 0xFFFFFFu) != first) return 1;
        return first;
    }
    int64_t baseline = 0;
};

// Exchanged twice, then pasted back into the same slots: after each paste every slot shows its
// bank's own pictures, both the one on show and the next, and the two slots never share pixels
// (a slot keeping the copied records would read pixels another slot, or its own MSG_CLOSE,
// freed, and free them a second time). Closing both slots and dropping the copy gives every
// byte back.
TEST_F(ClipboardSliderTest, PastedSliderSlotsLoadPicturesOfTheirOwn) {
    struct Step {
        const char* name;
        uint8_t choice0, choice1;
        int32_t bank0, bank1;
    } steps[] = {
        {"before any paste", 0, 1, 1, 2},
        {"exchanged", 1, 0, 2, 1},
        {"exchanged back", 1, 0, 1, 2},
        {"each into itself", 0, 1, 1, 2},
    };
    const uint32_t first[3] = {0, RED, BLUE}, second[3] = {0, GREEN, GREY};
    bool pasted = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (pasted) paste(s.choice0, s.choice1);
        pasted = true;
        ASSERT_EQ(source_slots[0].module.load(), MODULE_ROW_SLIDER);
        ASSERT_EQ(source_slots[1].module.load(), MODULE_ROW_SLIDER);
        EXPECT_EQ(state_of(0).bank, s.bank0);
        EXPECT_EQ(state_of(1).bank, s.bank1);
        EXPECT_EQ(shown_at(0, 0), first[s.bank0]);
        EXPECT_EQ(shown_at(1, 0), first[s.bank1]);
        EXPECT_NE(state_of(0).current.pixels, state_of(1).current.pixels);
        EXPECT_NE(state_of(0).next.pixels, state_of(1).next.pixels);
        // The next picture, taken over as the one on show.
        EXPECT_EQ(shown_at(0, 1600), second[s.bank0]);
        EXPECT_EQ(shown_at(1, 1600), second[s.bank1]);
        EXPECT_EQ(shown_at(0, 0), first[s.bank0]);
        EXPECT_EQ(shown_at(1, 0), first[s.bank1]);
    }
    for (int i = 0; i < 2; ++i) slot_close(i);
    clipboard_store_reset_for_test();
    EXPECT_EQ(mem_counter.load(), baseline);
}

// Two picblur slots over a "noload" bank of two flat pictures: a picture is loaded while a
// slot holds it and freed when its last holder leaves.
class ClipboardPicblurTest : public ClipboardPackTest {
protected:
    static constexpr uint32_t RED = 0xFF0000u, BLUE = 0x0000FFu;

    void SetUp() override {
        clipboard_store_reset_for_test();
        engine_test_reset(W, H);
        open_pack({{"pictures\\list.txt", "bank,0,lazy,noload\n"}, {"pictures\\lazy\\list.txt", "a one.tga\nb two.tga\n"}},
                  {{"pictures\\lazy\\one.tga", RED}, {"pictures\\lazy\\two.tga", BLUE}});
        ASSERT_NO_FATAL_FAILURE(clipboard_test_start(MODULE_ROW_PICBLUR, picblur_source, "source_picblur"));
        ASSERT_EQ(picblur_entry_count.load(), 2);
        baseline = mem_counter.load();
        for (int i = 0; i < 2; ++i) {
            slot_assign(i, MODULE_ROW_PICBLUR);
            parse(i, "blur,0");  // the trail takes the picture at once
        }
        clipboard_test_tool_defaults();
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) slot_close(i);
        clipboard_store_reset_for_test();
        picblur_reset_for_test();
        datapack_close();
        if (!pack_path.empty()) std::filesystem::remove(pack_path);
        engine_test_reset();
    }

    static PicblurState& state_of(int slot) { return *reinterpret_cast<PicblurState*>(source_slots[slot].state); }
    static int32_t users(int entry) { return picblur_entries[entry].users.load(); }
    static bool loaded(int entry) { return picblur_entries[entry].picture.pixels != nullptr; }
    // The slots holding `entry`.
    static int32_t holders(int entry) {
        int32_t n = 0;
        for (int i = 0; i < 2; ++i) n += state_of(i).held && state_of(i).pic == entry;
        return n;
    }
    // The channels the slot's render shows brightly in the middle of the frame; 0 for black.
    static uint32_t shown(int slot) {
        std::vector<uint32_t> frame(size_t(W) * H, 0x123456u);
        uint32_t* f = frame.data();
        ModuleCall render;
        render.frame = &f;
        slot_send(slot, MSG_RENDER, &render);
        const uint32_t p = frame[size_t(H / 2) * W + W / 2];
        uint32_t channels = 0;
        for (uint32_t mask : {0xFF0000u, 0x00FF00u, 0x0000FFu})
            if ((p & mask) > (0x808080u & mask)) channels |= mask;
        return channels;
    }
    int64_t baseline = 0;
};

// Pastes of slots that hold pictures: shared, exchanged, each into itself while it is the only
// holder (its MSG_CLOSE freed the picture before the paste), and one slot into both. After
// every paste each entry counts each slot holding it once, and a held picture is loaded; after
// the renders each slot shows its own picture and a picture no slot shows is freed. A paste
// that took over the hold without adding a use would let the next close free a picture the
// other slot still shows. Closing both slots and dropping the copy gives every use and byte back.
TEST_F(ClipboardPicblurTest, PastedPicblurSlotsCountAsUsersOfTheirPictures) {
    struct Step {
        const char* name;
        const char* pick1;  // a parameter line for slot 1 before the copy, or null
        uint8_t choice0, choice1;
        int32_t pic0, pic1;
    } steps[] = {
        {"both on one picture, exchanged", nullptr, 1, 0, 0, 0},
        {"both on one picture, each into itself", nullptr, 0, 1, 0, 0},
        {"one picture each, exchanged", "pic,two.tga", 1, 0, 1, 0},
        {"one picture each, each into itself", nullptr, 0, 1, 1, 0},
        {"slot 0 into both", nullptr, 0, 0, 1, 1},
        {"one picture in both, exchanged", nullptr, 1, 0, 1, 1},
    };
    const uint32_t colour[2] = {RED, BLUE};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(shown(i), RED);
    ASSERT_EQ(users(0), 2);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.pick1) parse(1, s.pick1);
        for (int i = 0; i < 2; ++i) shown(i);  // the holds the copy takes
        paste(s.choice0, s.choice1);
        ASSERT_EQ(source_slots[0].module.load(), MODULE_ROW_PICBLUR);
        ASSERT_EQ(source_slots[1].module.load(), MODULE_ROW_PICBLUR);
        EXPECT_EQ(state_of(0).pic, s.pic0);
        EXPECT_EQ(state_of(1).pic, s.pic1);
        for (int e = 0; e < 2; ++e) {
            SCOPED_TRACE(e);
            EXPECT_EQ(users(e), holders(e));
            if (holders(e) > 0) {
                EXPECT_TRUE(loaded(e));
            }
        }
        EXPECT_EQ(shown(0), colour[s.pic0]);
        EXPECT_EQ(shown(1), colour[s.pic1]);
        for (int e = 0; e < 2; ++e) {
            SCOPED_TRACE(e);
            const int32_t showing = (s.pic0 == e) + (s.pic1 == e);
            EXPECT_EQ(users(e), showing);
            EXPECT_EQ(holders(e), showing);
            EXPECT_EQ(loaded(e), showing > 0);
        }
    }
    for (int i = 0; i < 2; ++i) slot_close(i);
    clipboard_store_reset_for_test();
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(users(e), 0);
        EXPECT_FALSE(loaded(e));
    }
    EXPECT_EQ(mem_counter.load(), baseline);
}

// Render slots in slots 0 and 1, each counted once as a reader of the mixer's stored frames.
class ClipboardRenderTest : public ClipboardPackTest {
protected:
    void SetUp() override {
        clipboard_store_reset_for_test();
        engine_test_reset(W, H);
        store_point_users = store_point = 0;
        ASSERT_NO_FATAL_FAILURE(clipboard_test_start(MODULE_ROW_RENDER, render_source, "source_render"));
        for (int i = 0; i < 2; ++i) slot_assign(i, MODULE_ROW_RENDER);
        clipboard_test_tool_defaults();
    }
    void TearDown() override {
        for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) slot_close(i);
        clipboard_store_reset_for_test();
        store_point_users = store_point = 0;
        engine_test_reset();
    }
    static int32_t render_slots() {
        int32_t n = 0;
        for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) n += source_slots[i].module.load() == MODULE_ROW_RENDER;
        return n;
    }
};

// Pasted and copied render slots: the count of readers is the number of render slots after
// every paste and copy (a paste closes the slot, taking its count away, so the module arriving
// counts again), and closing them all leaves none. A count below the slots would stop the
// mixer storing frames while a render slot still shows them.
TEST_F(ClipboardRenderTest, PastedAndCopiedRenderSlotsCountOnceEach) {
    struct Step {
        const char* name;
        bool empty1;  // slot 1 emptied before the copy
        uint8_t choice0, choice1;
    } steps[] = {
        {"exchanged", false, 1, 0},
        {"each into itself", false, 0, 1},
        {"slot 0 into both", false, 0, 0},
        {"slot 1 emptied, each into itself", true, 0, 1},
        {"slot 1 emptied, slot 0 into both", true, 0, 0},
    };
    ASSERT_EQ(int(store_point_users), 2);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.empty1) slot_close(1);
        paste(s.choice0, s.choice1);
        EXPECT_EQ(render_slots(), s.empty1 && s.choice1 == 1 ? 1 : 2);
        EXPECT_EQ(int(store_point_users), render_slots());
        if (render_slots() < 2) slot_assign(1, MODULE_ROW_RENDER);
        ASSERT_EQ(int(store_point_users), 2);
    }
    slot_copy(0, 2, false);
    slot_copy(1, 0, false);  // onto a render slot: its close and the copy's arrival
    EXPECT_EQ(render_slots(), 3);
    EXPECT_EQ(int(store_point_users), 3);
    for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) slot_close(i);
    EXPECT_EQ(int(store_point_users), 0);
}

// Picblock slots in slots 0 and 1 over one flat picture, fading one block in over a long
// period, so that every render of the period draws the block it keeps.
class ClipboardPicblockTest : public ClipboardPackTest {
protected:
    void SetUp() override {
        clipboard_store_reset_for_test();
        engine_test_reset(W, H);
        ASSERT_NO_FATAL_FAILURE(clipboard_test_start(MODULE_ROW_PICBLOCK, picblock_source, "source_picblock"));
        pixels.assign(size_t(W) * H * 4, 0xC0);
        picture = Picture{PICTURE_COLOR, W, H, pixels.data()};
        ModuleCall added;
        added.picture = &picture;
        picblock_source(MSG_PICTURE_ADDED, &added);
        ASSERT_EQ(picblock_pictures.size(), 1);
        time_now.store(500);
        for (int i = 0; i < 2; ++i) {
            slot_assign(i, MODULE_ROW_PICBLOCK);
            for (const char* line : {"fade_pic,1", "v9,100000", "keep_bg,0"}) parse(i, line);
        }
        clipboard_test_tool_defaults();
    }
    void TearDown() override {
        for (int i = 0; i < SOURCE_SLOT_COUNT; ++i) slot_close(i);
        clipboard_store_reset_for_test();
        picblock_pictures.reset_for_test();
        picblock_reset_for_test();
        time_now.store(0);
        engine_test_reset();
    }
    static PicblockState& state_of(int slot) { return *reinterpret_cast<PicblockState*>(source_slots[slot].state); }
    static void render(int slot) {
        std::vector<uint32_t> frame(size_t(W) * H, 0);
        uint32_t* f = frame.data();
        ModuleCall call;
        call.frame = &f;
        slot_send(slot, MSG_RENDER, &call);
    }
    // The slot's block, if it keeps one, lies in its own channel's work picture.
    static bool block_is_own(int slot) {
        const uint8_t* block = state_of(slot).block.pixels;
        return !block || block == picblock_work_pictures[slot].pixels;
    }
    std::vector<uint8_t> pixels;
    Picture picture;
};

// Pasted and copied picblock slots, all within one period: a state arriving with a block made
// in another channel's work picture would go on drawing from that picture, which the other
// channel's render rewrites at the same time on its own thread. Each slot keeps or makes its
// block in its own channel's work picture.
TEST_F(ClipboardPicblockTest, PastedAndCopiedPicblockSlotsDrawBlocksOfTheirOwnChannel) {
    struct Step {
        const char* name;
        uint8_t choice0, choice1;
    } steps[] = {{"exchanged", 1, 0}, {"each into itself", 0, 1}, {"slot 0 into both", 0, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (int i = 0; i < 2; ++i) render(i);
        ASSERT_NE(state_of(0).block.pixels, nullptr);
        ASSERT_TRUE(block_is_own(0) && block_is_own(1));
        paste(s.choice0, s.choice1);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(block_is_own(i));
            render(i);
            EXPECT_EQ(state_of(i).block.pixels, picblock_work_pictures[i].pixels);
        }
    }
    slot_copy(0, 2, false);
    EXPECT_TRUE(block_is_own(2));
    render(2);
    EXPECT_EQ(state_of(2).block.pixels, picblock_work_pictures[2].pixels);
}

}  // namespace
