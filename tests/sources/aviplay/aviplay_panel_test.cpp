// The clip player's panel behaviour on the shown slot's state: markers, transport buttons,
// time display, scratch pad, loop cycles, and the clip keyboard with its bank selector.
#include <gtest/gtest.h>

#include <cstring>

#include "core/timing.h"
#include "sources/aviplay/aviplay_panel.h"
#include "tests/sources/aviplay/aviplay_fixture.h"

namespace {

// The base fixture comes up first, then two clip files and two lists give four clips: index 0 is
// "first" and 1 is "second", both on key Q of bank 3, 2 is "ell" on key L of bank 3, and 3 is
// "other" on key W of bank 4. The last two share group g. The tests work on aviplay_defaults,
// which the panel functions read and write as the shown slot.
class AviplayPanel : public AviplayTest {
protected:
    void SetUp() override {
        AviplayTest::SetUp();
        aviplay_panel_pages_reset();
        write_clip("a.avi", WIDTH, HEIGHT, 160);
        write_clip("b.avi", WIDTH, HEIGHT, 30);
        write_list("3 q a.avi name=first\n3 q b.avi name=second\n3 l a.avi name=ell group=g\n"
                   "4 w b.avi name=other group=g\n");
        aviplay_load_lists();
        // Later tests name clips by the bare indices 1, 2 and 3, so a changed list has to change
        // those numbers too.
        ASSERT_EQ(aviplay_clip_count, 4);
        aviplay_defaults = fresh_state();
    }
    // The close goes out whether or not a clip is held, and before the base class takes its own
    // setup down.
    void TearDown() override {
        send(MSG_CLOSE, 0, aviplay_defaults);
        aviplay_panel_pages_reset();
        AviplayTest::TearDown();
    }
    // A reference to the global state, so what a test sets here is what the panel functions see.
    AviplayState& D() { return aviplay_defaults; }
    // Opens a clip as a parameter line would. A failed ASSERT in here returns from this helper
    // alone; the calling test runs on.
    void open(const char* name) {
        send(MSG_PARSE, 0, D(), (std::string("file,") + name).c_str());
        ASSERT_NE(D().clip, -1);
    }
};

}  // namespace

TEST_F(AviplayPanel, WithoutAClipTheWidgetsShowNothingAndChangeNothing) {
    EXPECT_EQ(aviplay_panel_clip_text(), "~181~no video            ");
    EXPECT_EQ(aviplay_panel_time_text(), "-- : -- : -- . ---");
    EXPECT_EQ(aviplay_panel_start_marker_get(), -1);
    EXPECT_EQ(aviplay_panel_play_marker_get(), -1);
    EXPECT_TRUE(aviplay_panel_button_lit(0, 7));
    // These buttons act on a clip, and clip is -1 here, which is no valid index into
    // aviplay_clips. They have to return without touching that table.
    for (int i : {2, 3, 7, 8}) aviplay_panel_button_click(0, 0, i);
    aviplay_panel_loop_set(0);
    EXPECT_EQ(D().clip, -1);
    EXPECT_EQ(aviplay_panel_loop_get(), 0);
}

TEST_F(AviplayPanel, MarkersMoveOnlyWithinTheirLimits) {
    open("first");  // 160 frames: pixel x is frame x
    D().frame_start = 10, D().frame_end = 100, D().frame = 50;
    EXPECT_EQ(aviplay_panel_start_marker_get(), 10);
    EXPECT_EQ(aviplay_panel_end_marker_get(), 100);
    EXPECT_EQ(aviplay_panel_play_marker_get(), 50);
    // The rows are one continuous session: each starts from the markers the row before left. The
    // end marker dragged to 30 stops at the play position 50, for example, and the next row then
    // moves it from 50 to 120.
    const struct {
        int marker;  // 0 start, 1 end, 2 play
        int32_t x, start, end, frame;
    } drags[] = {
        {0, 70, 50, 100, 50},   // past the play position: stops there
        {0, 20, 20, 100, 50},
        {1, 30, 20, 50, 50},    // before the play position: stops there
        {1, 120, 20, 120, 50},
        {2, 130, 20, 120, 50},  // outside the window: ignored
        {2, 60, 20, 120, 60},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(testing::Message() << d.marker << " to " << d.x);
        if (d.marker == 0) aviplay_panel_start_marker_set(d.x);
        if (d.marker == 1) aviplay_panel_end_marker_set(d.x);
        if (d.marker == 2) aviplay_panel_play_marker_set(d.x);
        EXPECT_EQ(D().frame_start, d.start);
        EXPECT_EQ(D().frame_end, d.end);
        EXPECT_EQ(D().frame, d.frame);
    }
    // In scratch mode on a deinterlaced clip the play marker asks for the field position.
    D().scratch = 1;
    // The flag belongs to the clip entry and not to the slot's state, so it is put back once the
    // check is done.
    aviplay_clips[D().clip].deinterlace = 1;
    D().frame = 4;
    aviplay_panel_play_marker_set(10);
    // Pixel 10 is frame 10, whose first field is 2 x 10 = 20; from position 4 that is a step of 20
    // - 4 = 16.
    EXPECT_EQ(D().scratch_step, 16);
    aviplay_clips[D().clip].deinterlace = 0;
}

TEST_F(AviplayPanel, AOneFrameRangeShowsTheWholeTrack) {
    open("first");
    D().range_length = 1, D().frame_start = D().frame_end = D().frame = 0;
    // Both start at -1 so that an output left unwritten fails the checks.
    int32_t first = -1, last = -1;
    aviplay_panel_bar_window(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 159);
    EXPECT_EQ(aviplay_panel_play_marker_get(), 0);
    // Start, end and play position all stand at 0, so a drag to 80 has nowhere to go.
    aviplay_panel_start_marker_set(80);
    EXPECT_EQ(D().frame_start, 0);
}

TEST_F(AviplayPanel, TransportButtonsLightAndAct) {
    open("first");
    D().frame_start = 0, D().frame_end = 100, D().frame = 40;
    // Fast forward twice: on (fast backward off), then off.
    D().rewind_backward = 500;
    aviplay_panel_button_click(0, 0, 1);
    EXPECT_EQ(D().rewind_forward, 250);
    EXPECT_EQ(D().rewind_backward, 0);
    EXPECT_TRUE(aviplay_panel_button_lit(0, 1));
    aviplay_panel_button_click(0, 0, 1);
    EXPECT_EQ(D().rewind_forward, 0);
    aviplay_panel_button_click(0, 0, 0);
    // Backward winds at 500 where forward winds at 250; the two speeds differ.
    EXPECT_EQ(D().rewind_backward, 500);
    aviplay_panel_button_click(0, 0, 2);
    EXPECT_EQ(D().direction, 1);
    EXPECT_TRUE(aviplay_panel_button_lit(0, 2));
    EXPECT_FALSE(aviplay_panel_button_lit(0, 3));
    aviplay_panel_button_click(0, 0, 4);  // scratch
    EXPECT_EQ(D().scratch, 1);
    // Entering scratch mode takes over the current frame, so the picture stays where it was.
    EXPECT_EQ(D().scratch_pos, 40);
    aviplay_panel_button_click(0, 0, 6);
    EXPECT_EQ(D().scratch_step, 1);
    // Asking for this light uses it up: one click gives four lit answers, then dark. An extra
    // button_lit call for button 6 before this loop would break the count.
    for (int pass = 0; pass < 4; ++pass) EXPECT_TRUE(aviplay_panel_button_lit(0, 6)) << pass;
    EXPECT_FALSE(aviplay_panel_button_lit(0, 6));
    aviplay_panel_button_click(0, 0, 4);
    EXPECT_EQ(D().scratch, 0);
    // Window start here one frame below the end: only the light.
    D().frame = 99;
    aviplay_panel_button_click(0, 0, 8);
    EXPECT_EQ(D().frame_start, 0);
    EXPECT_TRUE(aviplay_panel_button_lit(0, 8));
    D().frame = 20;
    aviplay_panel_button_click(0, 0, 9);
    EXPECT_EQ(D().frame_end, 20);
    aviplay_panel_button_click(0, 0, 8);
    EXPECT_EQ(D().frame_start, 0) << "18 frames to spare is enough, 20 - 20 is not";
    // With the end now at 20, a start at 10 leaves room enough and is accepted.
    D().frame = 10;
    aviplay_panel_button_click(0, 0, 8);
    EXPECT_EQ(D().frame_start, 10);
}

TEST_F(AviplayPanel, StopReleasesTheClipAndGroupPlayOpensAnother) {
    open("ell");
    // Kept because the stop sets clip to -1, while the use count to check is in the clip's entry.
    const int32_t held = D().clip;
    aviplay_panel_button_click(0, 0, 7);
    EXPECT_EQ(D().clip, -1);
    EXPECT_EQ(aviplay_clips[held].use_count, 0);
    open("ell");
    // The countdown is far from over, so a clip found after the click comes from the stop button
    // and not from an expired period.
    D().group_countdown = 5000, D().group_period = 7000;
    std::strcpy(D().group, "g");
    aviplay_panel_button_click(0, 0, 7);
    EXPECT_NE(D().clip, -1) << "group play opens a clip of the group at once";
    // Group g holds "ell" and "other" and either may be chosen, so the check is on the group and
    // not on an index.
    EXPECT_EQ(aviplay_clips[D().clip].group, "g");
}

TEST_F(AviplayPanel, TimeDisplayAndScratchPad) {
    open("first");
    // The rate counts as a whole number: 1500 frames at 29.97 are 1500 / 29 = 51.724 s, not 50.05.
    // A rate of 0.5 becomes 0, which can't divide, so dashes are shown.
    const struct {
        double fps;
        int32_t frame;
        const char* text;
    } times[] = {
        {25, 1500, "00 : 01 : 00 . 000"}, {29.97, 1500, "00 : 00 : 51 . 724"}, {25, 0, "00 : 00 : 00 . 000"},
        {0.5, 10, "-- : -- : -- . ---"},
    };
    for (const auto& t : times) {
        aviplay_clips[D().clip].fps = t.fps;
        D().frame = t.frame;
        EXPECT_EQ(aviplay_panel_time_text(), t.text) << t.fps;
    }
    // The pad's centre is 64, 64 with a dead zone around it, so x = 62 gives no speed. Reading
    // back halves the speed: 120 backward is 64 - 60 = 4, 120 forward is 124. Vertically the dead
    // zone is 16: y = 100 gives 36 - 16 = 20 and y = 10 gives -(54 - 16) = -38, and reading adds
    // the 16 again.
    const struct {
        int32_t x, y, backward, forward, offset, read_x, read_y;  // the point read back from the speeds
    } pads[] = {
        {0, 64, 120, 0, 0, 4, 64},    {62, 64, 0, 0, 0, 64, 64},   {127, 64, 0, 120, 0, 124, 64},
        {64, 100, 0, 0, 20, 64, 100}, {64, 10, 0, 0, -38, 64, 10},
    };
    for (const auto& p : pads) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        aviplay_panel_pad_write(p.x, p.y);
        EXPECT_EQ(D().rewind_backward, p.backward);
        EXPECT_EQ(D().rewind_forward, p.forward);
        EXPECT_EQ(D().frame_offset, p.offset);
        int32_t x = -1, y = -1;
        aviplay_panel_pad_read(x, y);
        EXPECT_EQ(x, p.read_x);
        EXPECT_EQ(y, p.read_y);
    }
}

TEST_F(AviplayPanel, BankSelectorAndKeyCells) {
    D().bank = 37;
    EXPECT_EQ(aviplay_panel_bank_tens_text(aviplay_panel_bank_tens_get()), "#01#30+");
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(aviplay_panel_bank_digit_lit(i), i == 7) << i;
    // Step 0 goes down and 2 goes up, and the banks form a ring from 0 to 99.
    const struct {
        int32_t bank, step, after;
    } steps[] = {{37, 0, 36}, {37, 2, 38}, {99, 2, 0}, {0, 0, 99}};
    for (const auto& s : steps) {
        D().bank = s.bank;
        aviplay_panel_bank_step(s.step);
        EXPECT_EQ(D().bank, s.after) << s.bank << " " << s.step;
    }
    D().bank = 37;
    // Setting the tens keeps the digit, 37 to 57, and the digit click below keeps the tens, 57 to
    // 52.
    aviplay_panel_bank_tens_set(5);
    EXPECT_EQ(D().bank, 57);
    aviplay_panel_bank_digit_click(2);
    EXPECT_EQ(D().bank, 52);
    // Each keyboard row starts at a multiple of ten: Q to P fill 0 to 9, A to L take 10 to 18, Z
    // to M take 20 to 26. Other keys have no cell and give -1.
    const struct {
        char key;
        int32_t cell;
    } keys[] = {{'Q', 0}, {'P', 9}, {'A', 10}, {'L', 18}, {'Z', 20}, {'M', 26}, {'?', -1}, {'1', -1}};
    for (const auto& k : keys) EXPECT_EQ(aviplay_panel_key_cell(k.key), k.cell) << k.key;
}

TEST_F(AviplayPanel, TheKeyboardFollowsTheBankAndThePlayingClip) {
    D().bank = 3;
    time_now = 1234;
    EXPECT_TRUE(aviplay_panel_keys_refresh(0));
    // A reference to the global page, so the checks below see what later refreshes write.
    const AviplayPanelPage& p = aviplay_panel_pages[0];
    EXPECT_EQ(p.cells[0], 1) << "the later clip of one key takes the cell";
    EXPECT_EQ(p.cells[18], 2);
    EXPECT_EQ(p.live_cell, -1);
    // Nothing changed since the last call, so the refresh reports false.
    EXPECT_FALSE(aviplay_panel_keys_refresh(0));
    aviplay_panel_cell_click(0, 0, 18);
    EXPECT_EQ(D().clip, 2);
    time_now = 2000;
    EXPECT_TRUE(aviplay_panel_keys_refresh(0));
    EXPECT_EQ(p.live_cell, 18);
    // The blink starts at the time of the refresh that first finds the clip live.
    EXPECT_EQ(p.blink_start, 2000);
    D().bank = 4;  // the clip is not in bank 4
    EXPECT_TRUE(aviplay_panel_keys_refresh(0));
    EXPECT_EQ(p.live_cell, -1);
    EXPECT_EQ(p.cells[1], 3);
    aviplay_panel_cell_click(0, 0, 2);  // an empty cell
    EXPECT_EQ(D().clip, 2);
}
