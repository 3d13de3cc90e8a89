// The launch pad: its lights as the messages that reach the loopback output, the pad input
// with the requests it leaves, and the records cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "control/control.h"
#include "control/launcher/launcher.h"
#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "control/midi/midi_mapper.h"
#include "core/hooks.h"
#include "core/log.h"
#include "platform/crt_rand.h"
#include "platform/midi.h"
#include "posteffects/combos.h"
#include "tests/control/records_fixture.h"

namespace {
using Msg = std::tuple<int, int, int>;  // status, data 1, data 2

std::vector<std::pair<int32_t, int32_t>> launches;
void spy_launch(int32_t bank, int32_t entry) { launches.emplace_back(bank, entry); }

class Launchpad : public Records {
protected:
    void SetUp() override {
        Records::SetUp();
        midi_loopback_use({"pad"}, {"pad out"});
        ASSERT_TRUE(midi_system_start());
        ASSERT_TRUE(midi_output_open(0));
        midi_out_handle = 0;
        launchpad_device = -1;
        launchpad_reset();
        combo_count = 0;
        for (ComboSlot& slot : combo_slots) slot.used = 0;
        launches.clear();
        saved_launch = engine_hooks.gui.presets_launch;
        engine_hooks.gui.presets_launch = spy_launch;
        seen = 0;
    }
    void TearDown() override {
        engine_hooks.gui.presets_launch = saved_launch;
        midi_out_handle = -1;
        launchpad_device = -1;
        midi_system_stop();
        midi_loopback_off();
        launchpad_reset();
        Records::TearDown();
    }
    // The messages sent since the last call.
    std::vector<Msg> sent() {
        const std::vector<uint32_t> all = midi_loopback_sent(0);
        std::vector<Msg> out;
        for (size_t i = seen; i < all.size(); ++i)
            out.emplace_back(all[i] & 0xFF, (all[i] >> 8) & 0xFF, (all[i] >> 16) & 0xFF);
        seen = all.size();
        return out;
    }
    static void fill(int page, int row, int column, const std::string& text = "blur,1") {
        launchpad_cells[page][row][column].text = text;
    }
    size_t seen = 0;
    void (*saved_launch)(int32_t, int32_t) = nullptr;
};

int pad_colour(const std::vector<Msg>& messages, int note) {
    int colour = -1;
    for (const auto& [status, data1, data2] : messages)
        if (status == 0x90 && data1 == note) colour = data2;
    return colour;
}
}  // namespace

TEST_F(Launchpad, PageAndSelectorButtons) {
    launchpad_page = 4;
    launchpad_page_buttons();
    EXPECT_EQ(sent(), (std::vector<Msg>{{0xB0, 104, 0x0C}, {0xB0, 105, 0x0C}, {0xB0, 106, 0x0C}, {0xB0, 107, 0x0C},
                                        {0xB0, 108, 0x0F}, {0xB0, 109, 0x0C}, {0xB0, 110, 0x0C}, {0xB0, 111, 0x0C}}));
    struct Case {
        int page, selector, note, colour;
    };
    for (const Case& c : {Case{0, 3, 56, 0x3C}, Case{0, 5, 88, 63}, Case{6, 6, 104, 0x0C}}) {
        SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.selector));
        launchpad_page = static_cast<uint8_t>(c.page);
        launchpad_selector[c.page] = static_cast<uint8_t>(c.selector);
        launchpad_group_buttons();
        const std::vector<Msg> m = sent();
        ASSERT_EQ(m.size(), 8u);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(m[static_cast<size_t>(k)], Msg(0x90, k * 16 + 8, k * 16 + 8 == c.note ? c.colour : 0x0C));
    }
    launchpad_page = 3;
    launchpad_page_buttons();
    EXPECT_EQ(std::get<2>(sent()[3]), 60);
}

TEST_F(Launchpad, PadLightsFollowPageCellsSelectionAndToggleMode) {
    fill(0, 0, 0);
    launchpad_leds_update();
    std::vector<Msg> m = sent();
    ASSERT_EQ(m.size(), 64u);
    EXPECT_EQ(m[0], Msg(0x90, 0x00, 0x0D));
    EXPECT_EQ(m[1], Msg(0x90, 0x01, 0x0C));
    launchpad_sel_col[0][0] = 0;
    launchpad_sel_row[0][0] = 0;
    launchpad_leds_update();
    EXPECT_EQ(sent()[0], Msg(0x90, 0x00, 0x0F));

    // Toggle mode on page 4: enabled, filled, empty.
    launchpad_page = 4;
    launchpad_selector[4] = 2;
    fill(4, 0, 0);
    fill(4, 0, 1);
    launchpad_cell_enabled[4][0][0] = 1;
    launchpad_leds_update();
    m = sent();
    EXPECT_EQ(pad_colour(m, 0), 0x3D);
    EXPECT_EQ(pad_colour(m, 1), 0x1D);
    EXPECT_EQ(pad_colour(m, 2), 0x0C);

    // Page 5 never shows the selection; page 4 does.
    launchpad_selector[4] = 0;
    fill(5, 1, 1);
    for (int page : {4, 5}) {
        fill(page, 1, 1);
        launchpad_page = static_cast<uint8_t>(page);
        launchpad_sel_col[page][0] = 1;
        launchpad_sel_row[page][0] = 1;
        launchpad_leds_update();
        EXPECT_EQ(pad_colour(sent(), 0x11), page == 4 ? (0x13 | 0x0C) : (0x11 | 0x0C)) << page;
    }
    // Pages 2 and 7 leave the pads; their page relight is the 16 buttons only.
    for (int page : {2, 7}) {
        launchpad_page = static_cast<uint8_t>(page);
        launchpad_leds_update();
        EXPECT_TRUE(sent().empty());
        launchpad_leds_dirty = 1;
        launchpad_page_leds();
        EXPECT_EQ(sent().size(), 16u);
        EXPECT_EQ(launchpad_leds_dirty.load(), 0);
    }
    // The switch-off needs a launch-pad input.
    launchpad_leds_clear();
    EXPECT_TRUE(sent().empty());
    launchpad_device = 0;
    launchpad_leds_clear();
    m = sent();
    ASSERT_EQ(m.size(), 80u);
    for (const Msg& msg : m) EXPECT_EQ(std::get<2>(msg), 0);
}

TEST_F(Launchpad, SelectingAPadRelightsTheOldOne) {
    fill(0, 3, 2);
    fill(0, 3, 4);
    launchpad_select_pad(2, 3);
    EXPECT_EQ(sent(), (std::vector<Msg>{{0x90, 50, 15}}));
    EXPECT_EQ(launchpad_sel_col[0][0], 2);
    EXPECT_EQ(launchpad_sel_row[0][0], 3);
    launchpad_select_pad(4, 3);
    EXPECT_EQ(sent(), (std::vector<Msg>{{0x90, 50, 13}, {0x90, 52, 15}}));

    // Upper half: stored as row 11; back on the lower half it is not relit.
    launchpad_selector[0] = 1;
    launchpad_select_pad(5, 3);
    sent();
    EXPECT_EQ(launchpad_sel_row[0][0], 11);
    launchpad_selector[0] = 0;
    launchpad_select_pad(6, 1);
    EXPECT_EQ(sent(), (std::vector<Msg>{{0x90, 0x16, 15}}));

    // Page 1 with 10 combos: number 10 relights idle, 11 goes dark.
    launchpad_page = 1;
    combo_count = 10;
    for (const auto& [column, expected] : {std::pair{2, 13}, std::pair{3, 12}}) {
        launchpad_sel_col[1][0] = static_cast<uint8_t>(column);
        launchpad_sel_row[1][0] = 1;
        launchpad_select_pad(0, 0);
        EXPECT_EQ(pad_colour(sent(), 16 + column), expected) << column;
    }

    // Mark mode on page 4: the colour follows the mark, the selection stays.
    launchpad_page = 4;
    launchpad_selector[4] = 2;
    fill(4, 2, 2);
    launchpad_cell_enabled[4][2][2] = 1;
    launchpad_select_pad(2, 2);
    EXPECT_EQ(pad_colour(sent(), 0x22), 0x31 | 12);
    launchpad_cell_enabled[4][2][2] = 0;
    launchpad_select_pad(2, 2);
    EXPECT_EQ(pad_colour(sent(), 0x22), 0x11 | 12);
    EXPECT_EQ(launchpad_sel_col[4][0], LAUNCHPAD_NONE);
}

TEST_F(Launchpad, ExpandSourceName) {
    std::string out = "old";
    expand_source_name(out, "source,%source%,a;%source%,b", 3);
    EXPECT_EQ(out, "source,mst,a;mst,b");
    expand_source_name(out, "plain", 0);
    EXPECT_EQ(out, "plain");
}

TEST_F(Launchpad, PadInputSwitchesPagesSelectorsAndActsOnCells) {
    launchpad_handle_message(0xB0, 110, 0);
    EXPECT_EQ(launchpad_page, 6);
    EXPECT_EQ(launchpad_leds_dirty.load(), 1);
    launchpad_handle_message(0x90, 0x38, 100);
    EXPECT_EQ(launchpad_selector[6], 0);
    launchpad_handle_message(0x90, 0x38, 127);
    EXPECT_EQ(launchpad_selector[6], 3);
    launchpad_handle_message(0x90, 0x0A, 127);  // column 10
    EXPECT_EQ(launchpad_selector[6], 3);
    EXPECT_TRUE(sent().empty());

    // Page 1: the i-th used combo for channel s >> 1.
    launchpad_page = 1;
    combo_count = 70;
    for (int slot : {5, 9, 14}) combo_slots[slot].used = 1;
    launchpad_selector[1] = 4;
    launchpad_handle_message(0x90, 0x03, 127);
    ASSERT_EQ(launchpad_combo_requests.size(), 1u);
    EXPECT_EQ(launchpad_combo_requests[0].channel, 2);
    EXPECT_EQ(launchpad_combo_requests[0].slot, 14);
    launchpad_combo_requests.clear();
    launchpad_selector[1] = 5;
    launchpad_handle_message(0x90, 0x00, 127);  // the 64th: only three are used
    EXPECT_TRUE(launchpad_combo_requests.empty());

    // Page 4 in toggle mode: two presses flip the enable byte back and launch twice.
    launchpad_page = 4;
    launchpad_selector[4] = 1;
    fill(4, 0, 3);
    for (int k = 0; k < 2; ++k) launchpad_handle_message(0x90, 0x03, 127);
    EXPECT_EQ(launchpad_cell_enabled[4][0][3], 0);
    EXPECT_EQ(launches, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {0, 3}}));
    launchpad_handle_message(0x90, 0x04, 127);  // empty
    EXPECT_EQ(launches.size(), 2u);

    // Page 0: the source request, carried out by the record pass into slot 3's lines.
    launchpad_page = 0;
    launchpad_selector[0] = 6;
    fill(0, 1, 1, "%source%,blur,4");
    launchpad_handle_message(0x90, 0x11, 127);
    ASSERT_EQ(launchpad_source_requests.size(), 1u);
    ASSERT_TRUE(launchpad_source_requests[0].text);
    EXPECT_EQ(launchpad_source_requests[0].slot, 3);
    launchpad_requests_run();
    EXPECT_TRUE(launchpad_source_requests.empty());
    const std::vector<Ev> events = record_snapshot();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, "mst");
    EXPECT_EQ(events[0].args, "blur,4");
}

TEST_F(Launchpad, PadsPressedInOneFrameAllActInItsTick) {
    // Two pads pressed together reach the queue before the core thread's frame comes: one tick
    // takes both, not one a frame.
    launchpad_page = 4;
    launchpad_selector[4] = 0;
    fill(4, 0, 3);
    fill(4, 2, 5);
    launchpad_post_message(0x90, 0x03, 127);
    launchpad_post_message(0x90, 0x25, 127);
    midi_mapper_tick();
    EXPECT_EQ(launches, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {0, 21}}));
    LaunchpadMessage left{};
    EXPECT_FALSE(launchpad_message_take(&left));
}

TEST_F(Launchpad, RecordsCellsAddReloadAndRandomPick) {
    namespace fs = std::filesystem;
    // State scripts lie below the data folder; the engine names them with backslashes.
    const std::string name = "padtest" + std::to_string(::getpid());
    const fs::path folder = fs::path("dat") / name;
    fs::create_directories(folder);
    const std::string a = "dat\\" + name + "\\a.crs";
    std::ofstream(folder / "a.crs") << "blur,1\n";
    launcher_records_add(a.c_str());
    EXPECT_EQ(launchpad_cells[4][0][0].text, "blur,1\n");
    EXPECT_EQ(launchpad_cell_names[4][0][0], a);
    EXPECT_EQ(launchpad_records_count, 1);
    launchpad_cell_enabled[4][0][0] = 1;
    std::ofstream(folder / "a.crs") << "blur,2\n";
    launcher_records_reload(a.c_str());
    EXPECT_EQ(launchpad_cells[4][0][0].text, "blur,2\n");
    EXPECT_EQ(launchpad_cell_enabled[4][0][0], 1);
    sent();
    launcher_records_reload(("dat\\" + name + "\\none.crs").c_str());  // no cell: only the relight
    EXPECT_EQ(sent().size(), 64u);
    launcher_records_add(("dat\\" + name + "\\missing.crs").c_str());  // unreadable: logged, no relight
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(launchpad_records_count, 1);

    // Random pick among three enabled filled cells, in walk order.
    fill(5, 2, 2, "second");
    fill(6, 7, 7, "third");
    launchpad_cell_enabled[5][2][2] = launchpad_cell_enabled[6][7][7] = 1;
    const std::vector<std::string> texts = {"blur,2\n", "second", "third"};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        crt_srand(seed);
        const int k = crt_rand() % 3;
        crt_srand(seed);
        launcher_records_pick_random();
        ASSERT_TRUE(launchpad_random_pick);
        EXPECT_EQ(*launchpad_random_pick, texts[static_cast<size_t>(k)]);
    }
    // The pick becomes the pending preset at the record pass.
    launchpad_requests_run();
    EXPECT_TRUE(launcher_pending.text);
    launcher_pending = LauncherPending{};

    launchpad_random_pick.reset();
    launchpad_records_count = 0;
    launcher_records_pick_random();
    EXPECT_FALSE(launchpad_random_pick);

    // The 193rd: every records cell full, nothing read, the pads relit.
    for (int p = 4; p <= 6; ++p)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (!launchpad_cells[p][r][c].text) fill(p, r, c);
    launchpad_records_count = 192;
    const size_t lines = log_recent_text(400).size();
    sent();
    launcher_records_add(("dat\\" + name + "\\missing.crs").c_str());
    EXPECT_EQ(launchpad_records_count, 192);
    EXPECT_EQ(log_recent_text(400).size(), lines);
    EXPECT_EQ(sent().size(), 64u);
    fs::remove_all(folder);
    std::error_code kept;
    fs::remove("dat", kept);  // only when the test made it and left it empty
}
